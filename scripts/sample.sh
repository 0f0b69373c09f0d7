#!/usr/bin/env bash
# The door's main job on the bundled sample host: builds the project, writes
# a sample GT Power installation with gthost, and runs a local packet build
# for JOHN DOE that leaves the QWK packet in the sample's download folder,
# and lists what the packet holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
sample=${1:-build/sample}
rm -rf "$sample"
build/gthost make "$sample" > build/sample.env
# shellcheck disable=SC1091
source build/sample.env
outbox="$sample/OUTBOX"
mkdir -p "$outbox"
NORDA_SCREEN=build/sample-screen.txt build/norda - C: XXD-JOHN DOE 'C:\OUTBOX' </dev/null
echo
echo "The door's local screen at the end:"
cat build/sample-screen.txt
echo
echo "Packet folder $outbox:"
ls -l "$outbox"
echo
echo "What the packet holds, read back from it:"
build/gthost packet "$outbox"/*.QWK
