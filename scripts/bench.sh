#!/usr/bin/env bash
# Runs every benchmark at two input sizes, the second ten times the first,
# and prints one table: each figure at both sizes, how it grew, and the
# door's figure beside its reference measured in the same run (cat, zip -9,
# plain pty writes, plain sz). Prints figures only; nothing is checked.
#
#   scripts/bench.sh            build, run, print the table
#   scripts/bench.sh --readme   the same, and the table replaces the last
#                               one kept in README.md
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target norda gthost packet_bench download_bench startup_bench posting_bench serial_bench \
  dsz_bench dosbin_pkzip dosbin_pkunzip dosbin_command dosbin_dsz >/dev/null

declare -A figure
# Runs a benchmark; its "figure NAME VALUE" lines are kept as figure[TAG.NAME].
run() {
  local tag=$1
  shift
  echo "running $*" >&2
  while read -r word name value; do
    [[ "$word" == figure ]] && figure[$tag.$name]=$value
  done < <("$@" 2>/dev/null)
}

run packet.small build/qwk/packet_bench 20 500
run packet.large build/qwk/packet_bench 20 5000
run download.small build/door/download_bench 6000
run download.large build/door/download_bench 60000
run startup.small build/door/startup_bench 50 10000
run startup.large build/door/startup_bench 500 10000
run users.small build/door/startup_bench 500 1000
run users.large build/door/startup_bench 500 10000
run sample.c21 build/door/startup_bench 21 10000
run sample.c510 build/door/startup_bench 510 10000
run posting.small build/door/posting_bench 500 6000
run posting.large build/door/posting_bench 500 60000
run serial.small build/terminal/serial_bench 4 0
run serial.large build/terminal/serial_bench 40 0
run serial.idle build/terminal/serial_bench 1 5
run dsz.small build/dosbin/dsz_bench 8
run dsz.large build/dosbin/dsz_bench 80

value() { echo "${figure[$1]:-}"; }
# a / b with two decimals; "-" when either is missing.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'
}
number() { awk -v a="$1" 'BEGIN { if (a == "") print "-"; else if (a >= 100) printf "%.0f", a; else printf "%.3g", a }'; }

table() {
  printf '| %-32s | %10s | %10s | %6s | %-24s | %7s |\n' \
    "figure" "small" "x10 input" "growth" "reference (x10 input)" "ratio"
  printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..34})" "$(printf -- '-%.0s' {1..12})" \
    "$(printf -- '-%.0s' {1..12})" "$(printf -- '-%.0s' {1..8})" "$(printf -- '-%.0s' {1..26})" \
    "$(printf -- '-%.0s' {1..9})"
  # row LABEL BENCH NAME [REFERENCE-LABEL REFERENCE-NAME]
  row() {
    local small large ref shown="" r="-"
    small=$(value "$2.small.$3")
    large=$(value "$2.large.$3")
    if [[ -n "${4:-}" ]]; then
      ref=$(value "$2.large.$5")
      shown="$4 $(number "$ref")"
      r=$(ratio "$large" "$ref")
    fi
    printf '| %-32s | %10s | %10s | %6s | %-24s | %7s |\n' "$1" "$(number "$small")" \
      "$(number "$large")" "$(ratio "$large" "$small")" "$shown" "$r"
  }
  row "packet build, s" packet build_s "cat s" cat_s
  row "  system calls per message" packet syscalls_per_message
  row "  stat and open calls per open" packet lookups_per_open
  row "download: start-up, s" download startup_s
  row "  start-up system calls" download startup_syscalls
  row "  packet build, s" download build_s
  row "  system calls per message" download syscalls_per_message
  row "  compress, s" download compress_s "zip -9 s" zip_s
  row "start-up, many conferences, s" startup startup_s
  row "  start-up system calls" startup startup_syscalls
  row "start-up, many users, s" users startup_s
  row "  start-up system calls" users startup_syscalls
  row "posting 500 replies, replies/s" posting replies_per_s
  row "  duplicate scan pass, ms" posting scan_ms "cat MESSAGE.CTL ms" cat_ms
  row "serial: Print, MB/s" serial print_mb_s "plain pty MB/s" plain_mb_s
  row "  SendByte, MB/s" serial sendbyte_mb_s "plain pty MB/s" plain_mb_s
  row "ZMODEM send via DSZ.COM, s" dsz dsz_s "plain sz s" sz_s
  printf '\nsmall: packet 20 x 500 messages, download 6,000, start-up 50 conferences (and 10,000 users) or 1,000 users'
  printf ' (and 500 conferences), posting into 6,000, serial 4 MB, ZMODEM 8 MB; growth = x10 / small.\n'
  printf 'Start-up with 510 conferences %s s against %s s with 21 (ratio %s; %s and %s system calls).\n' \
    "$(number "$(value sample.c510.startup_s)")" "$(number "$(value sample.c21.startup_s)")" \
    "$(ratio "$(value sample.c510.startup_s)" "$(value sample.c21.startup_s)")" \
    "$(number "$(value sample.c510.startup_syscalls)")" "$(number "$(value sample.c21.startup_syscalls)")"
  printf 'Idle at a prompt: GetKey %s %% of a core, the whole door at its menu %s %% (5 s each).\n' \
    "$(number "$(value serial.idle.getkey_idle_percent)")" "$(number "$(value serial.idle.door_idle_percent)")"
}

result=$(table)
echo "$result"

if [[ "${1:-}" == "--readme" ]]; then
  begin='<!-- benchmark table: scripts/bench.sh --readme -->'
  end='<!-- end of benchmark table -->'
  stamp="Last run $(date -u '+%Y-%m-%d') on $(nproc) processors."
  awk -v begin="$begin" -v end="$end" -v table="$result" -v stamp="$stamp" '
    $0 == begin { print; print ""; print stamp; print ""; print table; print ""; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
  ' README.md > README.md.new
  mv README.md.new README.md
fi
