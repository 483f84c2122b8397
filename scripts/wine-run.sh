#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build tree's own Wine prefix
# (build/windows/wineprefix, or $WINEPREFIX when set), made on first use by
# scripts/wine-prefix.sh. ctest starts every test program of the windows preset through it
# (CMAKE_CROSSCOMPILING_EMULATOR). The program's exit code is passed on.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="${WINEPREFIX:-$here/../build/windows/wineprefix}"
"$here/wine-prefix.sh"
export WINEDEBUG="${WINEDEBUG:--all}"
exec /usr/lib/wine/wine64 "$@"
