#!/usr/bin/env bash
# Builds what is missing, starts the checkout server simulator at human speed (unless one of
# this user and name space is already running), then the console in the current directory,
# where it keeps settings.dat and HALVORN_LOGS. The simulator started here is stopped again
# when the console exits. TILLGATE_NAMESPACE, when set, names the name space of both.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
    echo "No display found: run it as 'xvfb-run -a ./run.sh' (or set DISPLAY)." >&2
    exit 1
fi
(cd "$here" && cmake --preset default >/dev/null &&
    cmake --build --preset default --target tillbridge-console tillgate-sim hlvEMVX >/dev/null)
bin="$here/build/default/src"

sim_pid=""
console_pid=""
stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
}
trap stop_sim EXIT

if "$bin/tillgate-sim" --check; then
    echo "run.sh: using the simulator that is already running"
else
    "$bin/tillgate-sim" --speed human &
    sim_pid=$!
    for _ in $(seq 100); do
        "$bin/tillgate-sim" --check && break
        kill -0 "$sim_pid" 2>/dev/null || { sim_pid=""; echo "run.sh: tillgate-sim did not start" >&2; exit 1; }
        sleep 0.05
    done
fi

"$bin/tillbridge-console" &
console_pid=$!
# A signal to this script closes the console like its close box; the simulator follows.
trap 'kill -TERM "$console_pid" 2>/dev/null || true' INT TERM HUP
status=0
while kill -0 "$console_pid" 2>/dev/null; do
    wait "$console_pid" && status=0 || status=$?
done
exit "$status"
