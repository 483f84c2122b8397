#!/usr/bin/env bash
# Builds everything and runs every test: the plain build first, then the sanitizer builds.
# Fails when any build or any test fails. Names of presets as arguments run only those;
# TILLBRIDGE_WERROR=ON in the environment makes every compiler warning an error.
# `./test.sh windows` cross-builds for Windows and runs those tests under Wine (never run by
# default: .ci/run calls it on its own).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh tests
for preset in "$@"; do
    if [ "$preset" = windows ]; then
        scripts/deps.sh windows
        scripts/fetch-windows-deps.sh
    fi
done

# The Windows tests run under Wine in the build tree's own prefix, headless. Its server is
# started before ctest and stopped after: a server started by the first test would hold ctest's
# output pipe, and every test would wait for it.
run_windows_tests() {
    export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
    scripts/wine-prefix.sh
    wineserver -k 2>/dev/null || true
    trap 'wineserver -k 2>/dev/null || true' EXIT
    (wineserver -p && /usr/lib/wine/wine64 cmd /c exit 0) </dev/null >/dev/null 2>&1
    # A screen large enough for the picture of the whole Win32 window.
    xvfb-run -a -s "-screen 0 1280x1200x24" ctest --preset windows -j2
    wineserver -k 2>/dev/null || true
}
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
    if [ "$preset" = windows ]; then
        run_windows_tests
    else
        ctest --preset "$preset" -j2
    fi
done
