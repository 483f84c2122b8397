#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the console need, and only those that
# are missing, so a second run costs one dpkg query. `scripts/deps.sh tests` adds what only the
# tests need (Chromium, which reads a run's HTML report back headless; Node.js and npm, which
# install the CI recipes' linters); `scripts/deps.sh fuzz`
# adds clang and its libFuzzer runtime for the fuzz preset; `scripts/deps.sh windows` the
# mingw-w64 cross compilers, Wine, the NSIS installer compiler, GoogleTest's source, zlib and
# what RE2's generated tables are made from for the windows preset.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libpugixml-dev libgtest-dev libgmock-dev
          libbenchmark-dev libyaml-cpp-dev libre2-dev libarchive-dev libssl-dev libcli11-dev
          dpkg-dev lintian xvfb xauth fonts-dejavu-core fonts-liberation desktop-file-utils)
for extra in "$@"; do
    case "$extra" in
        tests) packages+=(chromium nodejs) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        windows) packages+=(g++-mingw-w64-x86-64-posix wine64 xvfb xauth nsis googletest
                            libz-mingw-w64-dev unicode-data python3-six) ;;
        *) echo "deps.sh: unknown group '$extra'" >&2; exit 2 ;;
    esac
done
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
