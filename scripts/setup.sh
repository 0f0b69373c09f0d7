#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the outside-program
# stand-ins need (listed in .ci/packages.txt), then configures and builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=$(grep -v '^[[:space:]]*#' .ci/packages.txt | tr -s '[:space:]' ' ')
missing=""
for package in $packages; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

cmake -S . -B build
cmake --build build -j"$(nproc)"
