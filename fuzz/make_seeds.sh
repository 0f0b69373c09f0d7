#!/usr/bin/env bash
# Makes the fuzz targets' seeds: a sample host from the host stand-in, a
# packet the door builds for JOHN DOE on it (unpacked into PACKET/), then
# each target's seed files taken from there.
#   fuzz/make_seeds.sh BUILD_DIR SEEDS_DIR
set -euo pipefail
build=$(realpath "$1")
seeds=$(realpath -m "$2")
rm -rf "$seeds"
mkdir -p "$seeds"
sample="$seeds/sample"

"$build/gthost" make "$sample" > "$seeds/sample.env"
(
  source "$seeds/sample.env"
  mkdir -p "$sample/OUT"
  "$build/norda" - C: XXD-JOHN DOE 'C:\OUT' < /dev/null > "$seeds/door.out" 2>&1
)
mkdir -p "$sample/PACKET"
unzip -q -o "$sample"/OUT/*.QWK -d "$sample/PACKET"
for member in "$sample"/PACKET/*; do
  upper="$sample/PACKET/$(basename "$member" | tr '[:lower:]' '[:upper:]')"
  [ "$member" = "$upper" ] || mv "$member" "$upper"
done

for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  NORDA_FUZZ_SEEDS_FROM="$sample" NORDA_FUZZ_SEEDS_TO="$seeds/$(basename "$target")" "$target"
done
