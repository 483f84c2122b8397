#!/usr/bin/env bash
# Builds what is missing and starts the console in the current directory, where it keeps
# settings.dat and HALVORN_LOGS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: run it as 'xvfb-run -a ./run.sh' (or set DISPLAY)." >&2
    exit 1
fi
(cd "$here" && cmake --preset default >/dev/null && cmake --build --preset default --target tillbridge-console >/dev/null)
exec "$here/build/default/src/tillbridge-console"
