#!/usr/bin/env bash
# Builds the Debian package from the release preset (optimised, no tests) with Debian's
# hardening flags, checks it with lintian (an error or warning tag fails) and prints the path
# of the .deb. Needs the build packages of scripts/deps.sh, dpkg-dev and lintian among them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
scripts/deps.sh >&2
# Fortified libc calls, stack protector, read-only relocations bound at start, and source paths
# mapped out of the debugging data, as dpkg-buildflags gives them for any Debian package.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake --preset release -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset release >&2
out="$here/build/release/packages"
rm -rf "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { echo "build-deb.sh: cpack made no .deb" >&2; exit 1; }
packaging/lint-deb.sh "${debs[0]}" >&2 ||
    { echo "build-deb.sh: lintian found faults in ${debs[0]}" >&2; exit 1; }
echo "${debs[0]}"
