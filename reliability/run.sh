#!/usr/bin/env bash
# Builds the fault and load runs and runs each at full size, printing its figures. Fails when a
# run's check fails. A count after the run's name overrides its size, e.g.
#   reliability/run.sh            # every run
#   reliability/run.sh kills 20   # one run, smaller
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
cmake --preset default >/dev/null
cmake --build build/default -j2 --target soak_console >/dev/null
soak="$here/build/default/reliability/soak_console"

run() {
    echo "== $*"
    local start=$SECONDS
    "$soak" "$@"
    echo "   ($((SECONDS - start)) s wall, load $(cut -d' ' -f1-3 /proc/loadavg))"
}

if [ $# -gt 0 ]; then
    run "$@"
    exit
fi
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
run requests 10000
run reports 10000
run kills 100
run logdir 40
