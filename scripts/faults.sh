#!/usr/bin/env bash
# Runs the whole sessions of tests/fault_injection_test.cc with a fault at
# every file operation, and those of tests/crash_test.cc killed at every
# write (the tests alone try every few of them).
#   scripts/faults.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build > /dev/null
cmake --build build -j"$(nproc)"
NORDA_FAULT_STRIDE=1 ctest --test-dir build -R '^(Faults|Crashes)/' --output-on-failure -j"$(nproc)"
