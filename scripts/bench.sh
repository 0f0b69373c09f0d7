#!/usr/bin/env bash
# Runs every benchmark three times, each at two input sizes, the second ten
# times the first, and prints one table: each figure's median at both sizes
# with the range of the three runs in brackets, how it grew, and the door's
# figure beside its reference measured in the same run (cat, zip -9, plain
# pty writes, plain sz, the whole door), their ratio taken run by run.
# Prints figures only; nothing is checked.
#
#   scripts/bench.sh            build, run, print the table
#   scripts/bench.sh --readme   the same, and the table replaces the last
#                               one kept in README.md
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

cmake -S . -B build >/dev/null
cmake --build build -j"$(( $(nproc) < 5 ? $(nproc) : 5 ))" --target norda gthost packet_bench download_bench prepack_bench startup_bench posting_bench serial_bench \
  dsz_bench dosbin_pkzip dosbin_pkunzip dosbin_command dosbin_dsz >/dev/null

started=$(cut -d' ' -f1 /proc/loadavg)
passes=3
declare -A figure
# Runs a benchmark; its "figure NAME VALUE" lines are kept as
# figure[PASS.TAG.NAME]. A figure a run could not take is left out, and a
# run that failed leaves the others to go on.
run() {
  local tag=$1
  shift
  echo "pass $pass: $*" >&2
  while read -r word name value; do
    if [[ "$word" == figure ]]; then figure[$pass.$tag.$name]=$value; fi
  done < <("$@" 2>/dev/null || true)
}

# The passes take turns, so that a burst of load on the shared machine
# lands in one run of each figure rather than in all three.
for pass in $(seq 1 $passes); do
  run packet.small build/bench/packet_bench 20 500
  run packet.large build/bench/packet_bench 20 5000
  run download.small build/bench/download_bench 6000
  run download.large build/bench/download_bench 60000
  run startup.small build/bench/startup_bench 50 10000
  run startup.large build/bench/startup_bench 500 10000
  run users.small build/bench/startup_bench 500 1000
  run users.large build/bench/startup_bench 500 10000
  run sample build/bench/startup_bench 510 10000 5 --against 21
  run prepack.small build/bench/prepack_bench 1000
  run prepack.large build/bench/prepack_bench 10000
  run posting.small build/bench/posting_bench 500 6000 3
  run posting.large build/bench/posting_bench 500 60000 3
  run serial.small build/bench/serial_bench 4 0
  run serial.large build/bench/serial_bench 40 0
  run serial.idle build/bench/serial_bench 1 5
  run dsz.small build/bench/dsz_bench 8
  run dsz.large build/bench/dsz_bench 80
done

# The values of a figure, one a pass that took it: values TAG.NAME
values() {
  local pass
  for pass in $(seq 1 $passes); do
    [[ -n "${figure[$pass.$1]:-}" ]] && echo "${figure[$pass.$1]}"
  done
  return 0
}
# The ratio of two figures in each pass that took both: ratios A B
ratios() {
  local pass a b
  for pass in $(seq 1 $passes); do
    a=${figure[$pass.$1]:-}
    b=${figure[$pass.$2]:-}
    [[ -n "$a" && -n "$b" ]] && awk -v a="$a" -v b="$b" 'BEGIN { if (b + 0 != 0) print a / b }'
  done
  return 0
}
# Median, lowest and highest of the values on standard input; nothing for none.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
number() { awk -v a="$1" 'BEGIN { if (a == "") print "-"; else if (a >= 100) printf "%.0f", a; else printf "%.3g", a }'; }
fixed() { awk -v a="$1" 'BEGIN { if (a == "") print "-"; else printf "%.2f", a }'; }
# "median [lowest-highest]" of a figure's values, in the given format (number or fixed).
cell() {
  local format=$1 m lo hi
  read -r m lo hi < <(spread) || true
  if [[ -z "${m:-}" ]]; then echo "-"; return; fi
  if [[ "$lo" == "$hi" ]]; then echo "$($format "$m")"; return; fi
  echo "$($format "$m") [$($format "$lo")-$($format "$hi")]"
}
median() { spread | awk '{ print $1 }'; }
# a / b with two decimals; "-" when either is missing.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'
}

table() {
  local format='| %-32s | %-22s | %-22s | %6s | %-30s | %-18s |\n'
  printf "$format" "figure" "small" "x10 input" "growth" "reference (x10 input)" "ratio"
  printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..34})" "$(printf -- '-%.0s' {1..24})" \
    "$(printf -- '-%.0s' {1..24})" "$(printf -- '-%.0s' {1..8})" "$(printf -- '-%.0s' {1..32})" \
    "$(printf -- '-%.0s' {1..20})"
  # row LABEL BENCH NAME [REFERENCE-LABEL REFERENCE-NAME]
  row() {
    local shown="" r="-"
    if [[ -n "${4:-}" ]]; then
      shown="$4 $(values "$2.large.$5" | cell number)"
      r=$(ratios "$2.large.$3" "$2.large.$5" | cell fixed)
    fi
    printf "$format" "$1" "$(values "$2.small.$3" | cell number)" "$(values "$2.large.$3" | cell number)" \
      "$(ratio "$(values "$2.large.$3" | median)" "$(values "$2.small.$3" | median)")" "$shown" "$r"
  }
  row "packet build, s" packet build_s "cat s" cat_s
  row "  system calls per message" packet syscalls_per_message
  row "  stat and open calls per open" packet lookups_per_open
  row "download: start-up, s" download startup_s
  row "  start-up system calls" download startup_syscalls
  row "  packet build, s" download build_s
  row "  system calls per message" download syscalls_per_message
  row "  compress, s" download compress_s "zip -9 s" zip_s
  # A row of two figures of one run, the smaller size's and the larger's,
  # with a reference and a ratio of the smaller size's:
  # pair LABEL SMALL-FIGURE LARGE-FIGURE REFERENCE-LABEL REFERENCE-FIGURE RATIO-FIGURE
  pair() {
    local shown="-"
    [[ -n "$5" ]] && shown="$4 $(values "$5" | cell number)"
    printf "$format" "$1" "$(values "$2" | cell number)" "$(values "$3" | cell number)" \
      "$(ratio "$(values "$3" | median)" "$(values "$2" | median)")" "$shown" "$(values "$6" | cell fixed)"
  }
  pair "prepack download less programs, s" prepack.small.prepack_s prepack.large.prepack_s "cat s (1,000)" \
    prepack.small.cat_s prepack.small.ratio
  row "  of it start-up, s" prepack startup_s
  row "start-up, many conferences, s" startup startup_s
  row "  start-up system calls" startup startup_syscalls
  row "start-up, many users, s" users startup_s
  row "  start-up system calls" users startup_syscalls
  pair "start-up, 21 and 510 conf., s" sample.base_startup_s sample.startup_s "510 / 21, paired" "" sample.time_ratio
  pair "  system calls" sample.base_startup_syscalls sample.startup_syscalls "a conference:" \
    sample.syscalls_per_conference ""
  pair "  whole session, s" sample.base_session_s sample.session_s "510 / 21, paired" "" sample.session_ratio
  row "posting 500 replies, replies/s" posting replies_per_s "whole door r/s" door_replies_per_s
  row "  whole door, replies/s" posting door_replies_per_s
  row "  in process / whole door" posting agreement
  row "  duplicate scan pass, ms" posting scan_ms "cat MESSAGE.CTL ms" cat_ms
  row "serial: Print, MB/s" serial print_mb_s "plain pty MB/s" plain_mb_s
  row "  SendByte, MB/s" serial sendbyte_mb_s "plain pty MB/s" plain_mb_s
  row "ZMODEM send via DSZ.COM, s" dsz dsz_s "plain sz s" sz_s
  printf '\nEach figure: the median of %d runs [lowest-highest]; a ratio is taken within each run.\n' "$passes"
  printf 'small: packet 20 x 500 messages, download 6,000, start-up 50 conferences (and 10,000 users) or 1,000 users'
  printf ' (and 500 conferences), prepack 1,000, posting into 6,000, serial 4 MB, ZMODEM 8 MB; growth = x10 / small (medians).\n'
  printf 'Posting: the door'"'"'s U command in process against the whole door (build/norda), each the quickest of five runs a round less the quickest empty packet'"'"'s run.\n'
  printf 'Start-up with 510 conferences %s s against %s s with 21, in turn in five rounds of each run (ratio %s, the' \
    "$(values sample.startup_s | cell number)" "$(values sample.base_startup_s | cell number)" \
    "$(values sample.time_ratio | cell fixed)"
  printf ' median of the rounds; %s and %s system calls: %s a conference).\n' \
    "$(values sample.startup_syscalls | cell number)" "$(values sample.base_startup_syscalls | cell number)" \
    "$(values sample.syscalls_per_conference | cell number)"
  printf 'A whole session (build/norda run locally, the new caller'"'"'s help and Goodbye typed, exec to exit): %s s with 510' \
    "$(values sample.session_s | cell number)"
  printf ' conferences against %s s with 21 (ratio %s).\n' "$(values sample.base_session_s | cell number)" \
    "$(values sample.session_ratio | cell fixed)"
  printf 'Prepack download of 1,000 messages: the door less its outside programs %s s, cat of the files it read %s s' \
    "$(values prepack.small.prepack_s | cell number)" "$(values prepack.small.cat_s | cell number)"
  printf ' (ratio %s, the median of seven rounds), each less its process start.\n' \
    "$(values prepack.small.ratio | cell fixed)"
  printf 'Idle at a prompt: GetKey %s %% of a core, the whole door at its menu %s %% (5 s each).\n' \
    "$(values serial.idle.getkey_idle_percent | cell number)" "$(values serial.idle.door_idle_percent | cell number)"
}

model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
machine="$(nproc) processors (${model:-model not given}), load average $started at the start"
result=$(table)
echo "Machine: $machine."
echo "$result"

if [[ "${1:-}" == "--readme" ]]; then
  begin='<!-- benchmark table: scripts/bench.sh --readme -->'
  end='<!-- end of benchmark table -->'
  stamp="Last run $(date -u '+%Y-%m-%d') on $machine."
  awk -v begin="$begin" -v end="$end" -v table="$result" -v stamp="$stamp" '
    $0 == begin { print; print ""; print stamp; print ""; print table; print ""; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
  ' README.md > README.md.new
  mv README.md.new README.md
fi
