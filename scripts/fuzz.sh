#!/usr/bin/env bash
# Fuzzes every target of fuzz/ for SECONDS each (60 when not given), all at
# once, under AddressSanitizer and UndefinedBehaviorSanitizer, after running
# each over its seeds and kept inputs once. Builds with clang in build-fuzz/;
# the corpus each run grows is kept in build-fuzz/corpus/<target>. A crash
# leaves its input in build-fuzz/crashes/ and fails the run: fix it, and
# keep the input in fuzz/regressions/<target>/. Naming targets fuzzes only
# those (by their program names, as gt_config_fuzz).
#   scripts/fuzz.sh [SECONDS [TARGET ...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-fuzz
chosen=("$@")

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DNORDA_FUZZ=ON -DNORDA_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" -L fuzz --output-on-failure -j"$(nproc)"

mkdir -p "$build/crashes" "$build/logs"
pids=()
names=()
for target in "$build"/fuzz/*_fuzz; do
  name=$(basename "$target")
  if [ ${#chosen[@]} -gt 0 ] && [[ " ${chosen[*]} " != *" $name "* ]]; then
    continue
  fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  inputs=("$build/fuzz-seeds/$name")
  for kept in fuzz/seeds/"$name" fuzz/regressions/"$name"; do
    [ -d "$kept" ] && inputs+=("$kept")
  done
  # The whole-session targets take long inputs from the first run (a
  # session's keys, a packet of many replies) rather than growing them slowly.
  lengths=()
  case "$name" in
    menu_keys_fuzz) lengths=(-len_control=0 -max_len=1024) ;;
    reply_packet_fuzz) lengths=(-len_control=0 -max_len=16384) ;;
  esac
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -dict=fuzz/files.dict \
    -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "${lengths[@]}" \
    "$corpus" "${inputs[@]}" > "$build/logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

failed=0
for k in "${!pids[@]}"; do
  if wait "${pids[$k]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/${names[$k]}.log" | grep -o '[0-9]*$' || true)
    echo "${names[$k]}: no findings in ${runs:-?} runs"
  else
    failed=1
    echo "${names[$k]}: FAILED (log: $build/logs/${names[$k]}.log)"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$build/logs/${names[$k]}.log" | head -5 || true
  fi
done
exit $failed
