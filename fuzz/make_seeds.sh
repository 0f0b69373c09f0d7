#!/usr/bin/env bash
# Makes the fuzz targets' seeds: a sample host from the host stand-in, a
# packet the door builds for JOHN DOE on it (unpacked into PACKET/), then
# each target's seed files taken from there; and a few telnet streams.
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

# Telnet: the caller's stream, the separator, the door's bytes. IAC is \xff;
# WILL WONT DO DONT \xfb-\xfe, SB \xfa, SE \xf0; options BINARY 0, ECHO 1,
# SGA 3, TTYPE \x18, NAWS \x1f, NEW-ENVIRON \x27, MSSP \x46.
telnet="$seeds/telnet_fuzz"
next='\n@@next-file@@\n'
mkdir -p "$telnet"
# The caller takes binary and suppress-go-ahead both ways and this side's echo.
printf '\xff\xfd\x00\xff\xfd\x03\xff\xfb\x00\xff\xfb\x03\xff\xfd\x01hello\r\nb\xff\xffn\r\0x'"$next"'Hi\r\n\xff\xffx\rend\r' \
  > "$telnet/binary"
# It refuses binary, sends its terminal type and window size; CR NUL and CR LF.
printf '\xff\xfe\x00\xff\xfc\x00\xff\xfb\x18\xff\xfa\x18\x00ANSI\xff\xf0\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0line\r\0next\r\nlast\r'"$next"'a\rb\r\nc\xff\xffd' \
  > "$telnet/plain"
# Commands, subnegotiations with a doubled IAC inside, one left open.
printf 'a\xff\xf1\xff\xf6\xff\xf9\xff\xf4b\xff\xfa\x27\x00\x00USER\x01b\xff\xffb\xff\xf0\xff\xfa\x46\x01NAME\x02x\xff\xf0c\xff\xfa\x18' \
  > "$telnet/commands"
