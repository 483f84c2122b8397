#!/usr/bin/env bash
# Builds the fault and load runs and runs each at full size, printing its figures. Fails when a
# run's check fails. Runs: requests, qt_reports (the Qt window, offscreen), reports (the headless
# UI thread), kills, logdir. A count after the run's name overrides its size, e.g.
#   reliability/run.sh            # every run
#   reliability/run.sh kills 20   # one run, smaller
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
cmake --preset default >/dev/null
cmake --build build/default -j2 --target soak_console soak_reports >/dev/null
bin="$here/build/default/reliability"

run() {
    echo "== $*"
    local start=$SECONDS
    if [ "$1" = qt_reports ]; then
        shift
        QT_QPA_PLATFORM=offscreen "$bin/soak_reports" "$@" 2>/dev/null
    else
        "$bin/soak_console" "$@"
    fi
    echo "   ($((SECONDS - start)) s wall, load $(cut -d' ' -f1-3 /proc/loadavg))"
}

if [ $# -gt 0 ]; then
    run "$@"
    exit
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
run requests 10000
run qt_reports 10000
run reports 10000
run kills 100
run logdir 40
