#!/usr/bin/env bash
# Runs a Windows program that opens windows under Wine, on the display it is given ($DISPLAY,
# e.g. xvfb-run's). Wine draws a prefix's windows on the display its server started with, and a
# server started without one (as the windows tests' shared server is) makes no window at all;
# so such a program gets a prefix of its own, build/windows/wineprefix-gui, whose server is
# started here, on this display, and stopped again when the program ends.
#   tests/win32/run-with-display.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${TILLBRIDGE_GUI_WINEPREFIX:-$root/build/windows/wineprefix-gui}"
export WINEDEBUG="${WINEDEBUG:--all}"
"$root/scripts/wine-prefix.sh"
wineserver -k 2>/dev/null || true  # one left from a run on another display
# Its output away from ours: a server holding the caller's pipe would keep ctest waiting.
(wineserver -p && /usr/lib/wine/wine64 cmd /c exit 0) </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 "$@"
