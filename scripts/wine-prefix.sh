#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX once (about 13 s and 0.7 GB) and sets what the tests need:
#  - HKCU\Software\Wine\X11 Driver Managed=N: without a window manager every hide or destroy
#    of a window would otherwise stall for 2 s;
#  - HKCU\Software\Wine\WineDbg ShowCrashDialog=0: a crash ends the program instead of waiting
#    on a dialog (the test mains' exception filter turns it into a failing exit code).
# A prefix made before is reused as it is; its marker file is written last.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
marker="$WINEPREFIX/.tillbridge-prefix"
[ -f "$marker" ] && exit 0
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "Making the Wine prefix $WINEPREFIX" >&2
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$marker"
