#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the console need, and only those that
# are missing or older than the build needs, so a second run costs one dpkg query.
# `scripts/deps.sh tests` adds what only the tests need (Chromium, which reads a run's HTML
# report back headless, with axe-core from the npm registry checking it; xmllint, which checks
# every JUnit report against its schema; Node.js and npm, which also install the CI recipes'
# linters); `scripts/deps.sh fuzz` adds clang and its libFuzzer runtime for the fuzz preset;
# `scripts/deps.sh windows` the mingw-w64 cross compilers, Wine, the NSIS installer compiler,
# GoogleTest's source, zlib and what RE2's generated tables are made from for the windows preset.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libexpat1-dev libgtest-dev
          libgmock-dev libbenchmark-dev libyaml-cpp-dev libre2-dev libarchive-dev libssl-dev
          libcli11-dev dpkg-dev lintian xvfb xauth fonts-dejavu-core fonts-liberation
          desktop-file-utils)
# Versions below these are upgraded: expat's before 2.5.0-1+deb12u2 expands a long chain of
# entity references by recursion, and a reply of such a chain overflows the stack.
declare -A least=([libexpat1-dev]=2.5.0-1+deb12u2)
# The accessibility checker the report test runs in the browser, pinned.
axe_core_version=4.14.1
tests=0
for extra in "$@"; do
    case "$extra" in
        tests)
            tests=1
            packages+=(chromium libxml2-utils)
            command -v node >/dev/null || packages+=(nodejs)
            command -v npm >/dev/null || packages+=(npm)
            ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        windows) packages+=(g++-mingw-w64-x86-64-posix wine64 xvfb xauth nsis googletest
                            libz-mingw-w64-dev unicode-data python3-six) ;;
        *) echo "deps.sh: unknown group '$extra'" >&2; exit 2 ;;
    esac
done
missing=()
for p in "${packages[@]}"; do
    version="$(dpkg-query -W -f='${Status} ${Version}' "$p" 2>/dev/null || true)"
    if [[ "$version" != "install ok installed "* ]]; then
        missing+=("$p")
    elif [[ -n "${least[$p]:-}" ]] &&
        dpkg --compare-versions "${version##* }" lt "${least[$p]}"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# axe-core into a cache of the build tree that every preset's report test reads.
if ((tests)); then
    axe_dir=build/npm
    installed="$(sed -n 's/^  "version": "\(.*\)",$/\1/p' \
        "$axe_dir/node_modules/axe-core/package.json" 2>/dev/null || true)"
    if [ "$installed" != "$axe_core_version" ]; then
        echo "Installing axe-core $axe_core_version into $axe_dir"
        mkdir -p "$axe_dir"
        npm install --prefix "$axe_dir" --no-save --no-package-lock --no-audit --no-fund \
            --silent "axe-core@$axe_core_version"
    fi
fi
