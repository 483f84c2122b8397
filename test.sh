#!/usr/bin/env bash
# Builds everything and runs every test: the plain build first, then the sanitizer builds.
# Fails when any build or any test fails. Names of presets as arguments run only those;
# TILLBRIDGE_WERROR=ON in the environment makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
presets=(default asan tsan)
[ $# -gt 0 ] && presets=("$@")
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" -DTILLBRIDGE_WERROR="${TILLBRIDGE_WERROR:-OFF}" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
