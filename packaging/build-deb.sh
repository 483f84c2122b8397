#!/usr/bin/env bash
# Builds the Debian package from the release preset (optimised, no tests) and prints the path
# of the .deb. Needs the build packages of scripts/deps.sh, dpkg-dev among them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/deps.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release >&2
out="$here/build/release/packages"
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "build-deb.sh: cpack made no .deb" >&2; exit 1; }
echo "${debs[0]}"
