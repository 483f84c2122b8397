#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark and probe of bench/, and prints one table: each
# figure, what it measured, its goal, the baseline measured beside it in the same run, and
# whether the goal was met. The same table is written as Markdown to
# build/bench/performance-table.md; each program's own output stays in build/bench/results/.
#
#   bench/run.sh            full run (several minutes)
#   bench/run.sh --quick    fewer repetitions and shorter probes, a smoke check of the whole chain
#   bench/run.sh windows [--quick]
#                           the Windows probes under Wine instead (bench/run-windows.sh)
#
# The figures are timings on whatever else the machine is doing: the load average before and
# after the run is recorded beside them. Exit status 1 when a program failed or a figure is
# missing; a missed goal is a figure, not a failure.
set -euo pipefail

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; }

if [[ "${1:-}" == windows ]]; then
    shift
    exec "$(dirname "${BASH_SOURCE[0]}")/run-windows.sh" "$@"
fi

quick=0
for arg in "$@"; do
    case "$arg" in
        --quick) quick=1 ;;
        -h | --help) usage; exit 0 ;;
        *) echo "run.sh: unknown option '$arg'" >&2; usage >&2; exit 2 ;;
    esac
done

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

echo "== building the bench preset" >&2
cmake --preset bench >/dev/null
cmake --build --preset bench >&2

bin="$root/build/bench/bench"
out="$root/build/bench/results"
rm -rf "$out"
mkdir -p "$out"

if ((quick)); then
    mode=quick repetitions=1 startup_runs=5 ui_waits=1 idle_seconds=2 sim_seconds=0.5
    runner_sales=100 history_rounds=5
else
    mode=full repetitions=3 startup_runs=30 ui_waits=3 idle_seconds=10 sim_seconds=2
    runner_sales=1000 history_rounds=20
fi

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
started="$(date '+%Y-%m-%d %H:%M %Z')"
failed=()

# run NAME COMMAND...: the command's stdout to results/NAME.txt, its stderr to NAME.err.
run() {
    local name="$1"
    shift
    echo "== $name" >&2
    if ! "$@" >"$out/$name.txt" 2>"$out/$name.err"; then
        echo "   $name failed; see $out/$name.err" >&2
        failed+=("$name")
    fi
}

# Google Benchmark programs: JSON to results/NAME.json, repeated in a full run.
run_gbench() {
    local name="$1"
    shift
    run "$name" "$bin/$name" "$@" --benchmark_out="$out/$name.json" --benchmark_out_format=json \
        --benchmark_repetitions="$repetitions"
}

# Qt programs choose offscreen themselves when there is no display.
run Startup-offscreen env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin/StartupBench" "$startup_runs"
if command -v xvfb-run >/dev/null; then
    run Startup-xvfb env -u QT_QPA_PLATFORM xvfb-run -a "$bin/StartupBench" "$startup_runs"
else
    echo "== Startup-xvfb skipped: xvfb-run is not installed" >&2
fi
run_gbench ComposeBench
run_gbench LogBench
run_gbench ControlBench
run UiDispatch env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin/UiDispatchBench" "$ui_waits"
run_gbench ReplyBench
run_gbench StatusBench --idle-seconds="$idle_seconds"
run Sim "$bin/SimBench" "$sim_seconds"
run SimAnswer "$bin/SimAnswerBench"
run Runner "$bin/RunnerBench" "$runner_sales"
run History env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin/HistoryBench" "$history_rounds"

load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
qt_version="$(pkg-config --modversion Qt6Core 2>/dev/null || echo unknown)"
compiler="$(grep -m1 '^CMAKE_CXX_COMPILER:' build/bench/CMakeCache.txt | cut -d= -f2)"
compiler="$("${compiler:-c++}" --version 2>/dev/null | head -n1 || echo unknown)"
os="$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")"
commit="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
if [[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]]; then
    commit="$commit (with local changes)"
fi

# Conditions of the run, as NAME VALUE pairs, for the table's heading.
python3 - "$out/meta.json" date "$started" mode "$mode" repetitions "$repetitions" \
    startup_runs "$startup_runs" ui_waits "$ui_waits" idle_seconds "$idle_seconds" \
    sim_seconds "$sim_seconds" runner_sales "$runner_sales" history_rounds "$history_rounds" \
    load_before "$load_before" load_after "$load_after" cores "$(nproc)" os "$os" \
    qt "$qt_version" compiler "$compiler" commit "$commit" failed "${failed[*]:-}" <<'EOF'
import json, sys
pairs = sys.argv[2:]
json.dump(dict(zip(pairs[::2], pairs[1::2])), open(sys.argv[1], "w"), indent=1)
EOF

status=0
python3 "$root/bench/report.py" "$out" "$root/build/bench/performance-table.md" || status=$?
if ((${#failed[@]})); then
    echo "failed: ${failed[*]}" >&2
    status=1
fi
exit "$status"
