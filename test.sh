#!/usr/bin/env bash
# Builds everything and runs every test: the plain build first, then the sanitizer builds.
# Fails when any build or any test fails. Names of presets as arguments run only those;
# TILLBRIDGE_WERROR=ON in the environment makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh tests
# A sanitizer report ends the process that made it (AddressSanitizer does so by itself), the
# simulator and the console started by a test included, so no report goes unnoticed in a
# child's output.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
presets=(default asan tsan)
[ $# -gt 0 ] && presets=("$@")
for preset in "${presets[@]}"; do
    echo "== $preset"
    cmake --preset "$preset" -DTILLBRIDGE_WERROR="${TILLBRIDGE_WERROR:-OFF}" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j2
done
