#!/usr/bin/env bash
# Builds the fuzz preset and runs every harness on its seed corpus for the given number of
# seconds each (default 30). Fails on the first finding; new inputs go to build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for harness in build/fuzz/fuzz/fuzz_*; do
    name="$(basename "$harness")"
    name="${name#fuzz_}"
    work="build/fuzz/corpus/$name"
    mkdir -p "$work"
    echo "== $name (${seconds} s)"
    status=0
    "$harness" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/$name-" >"build/fuzz/$name.log" 2>&1 || status=$?
    grep -E "^stat::number_of_executed_units" "build/fuzz/$name.log" || true
    if [ "$status" -ne 0 ]; then
        tail -40 "build/fuzz/$name.log" >&2
        echo "finding in $name (input saved as build/fuzz/$name-*)" >&2
        exit 1
    fi
done
