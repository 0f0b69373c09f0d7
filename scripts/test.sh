#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test, then
# fuzzes every reader of outside input briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Each test runs once: a test that fails now and then has found a fault, in
# the door or in the test's own waiting, and is mended there.
ctest --test-dir build --output-on-failure -j"$(nproc)"
# Every fuzz target for a short while; scripts/fuzz.sh SECONDS runs longer.
scripts/fuzz.sh 15
