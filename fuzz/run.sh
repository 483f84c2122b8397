#!/usr/bin/env bash
# Builds the fuzz preset and runs every harness on its seed corpus for the given number of
# seconds each (default 30). Fails on the first finding; new inputs go to build/fuzz/corpus and
# a line per harness (name, seconds, executions, corpus size) to build/fuzz/summary.txt.
# TILLBRIDGE_WERROR=ON in the environment makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/deps.sh fuzz
cmake --preset fuzz -DTILLBRIDGE_WERROR="${TILLBRIDGE_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz
summary=build/fuzz/summary.txt
: >"$summary"
for corpus in fuzz/corpus/*/; do
    name="$(basename "$corpus")"
    harness="build/fuzz/fuzz/fuzz_$name"
    work="build/fuzz/corpus/$name"
    mkdir -p "$work"
    echo "== $name (${seconds} s)"
    status=0
    "$harness" "$work" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/$name-" >"build/fuzz/$name.log" 2>&1 || status=$?
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$name.log")"
    units="$(ls "$work" | wc -l)"
    echo "$name ${seconds}s execs=${execs:-?} corpus=$units" | tee -a "$summary"
    if [ "$status" -ne 0 ] || [ -z "$execs" ]; then
        tail -40 "build/fuzz/$name.log" >&2
        echo "finding in $name (exit $status; input saved as build/fuzz/$name-*)" >&2
        exit 1
    fi
done
