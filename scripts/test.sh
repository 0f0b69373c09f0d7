#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test, then
# fuzzes every reader of outside input briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A test that fails is run once more before the run fails: the whole-program
# tests drive real transfer programs over ptys and sockets, and on a machine
# loaded by other work a transfer can miss its time-out once.
ctest --test-dir build --output-on-failure -j"$(nproc)" --repeat until-pass:2
# Every fuzz target for a short while; scripts/fuzz.sh SECONDS runs longer.
scripts/fuzz.sh 15
