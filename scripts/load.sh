#!/usr/bin/env bash
# Runs the load test of tests/load_test.cc (eight doors downloading and
# uploading at once) for longer than ctest's few seconds.
#   scripts/load.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build > /dev/null
cmake --build build -j"$(nproc)"
NORDA_LOAD_SECONDS="${1:-60}" ctest --test-dir build -R '^Load\.' --output-on-failure --timeout 0
