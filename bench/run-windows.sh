#!/usr/bin/env bash
# The Windows probes under Wine: cross-builds them (build/windows-bench, Release, only the
# probes and what they link), makes the build's own Wine prefix, and runs them under Xvfb with
# the prefix's wineserver started first and kept for the whole run (the server's own start-up is
# not the console's). Each program's output goes to build/windows-bench/results/NAME.txt; the
# figures are printed as one table with the load average before and after.
#
#   bench/run-windows.sh            full run
#   bench/run-windows.sh --quick    a few samples each, a smoke check of the chain
set -euo pipefail

startup_runs=30 requests=500 runner_sales=1000
case "${1:-}" in
    --quick) startup_runs=3 requests=20 runner_sales=100 ;;
    "") ;;
    *) echo "run-windows.sh: unknown option '$1'" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build/windows-bench"
launcher="$(command -v ccache || true)"

echo "== building the Windows probes" >&2
scripts/fetch-windows-deps.sh >&2
cmake --preset windows -B "$build" -DCMAKE_BUILD_TYPE=Release -DTILLBRIDGE_BUILD_TESTS=OFF \
    -DTILLBRIDGE_BUILD_SIM=ON -DTILLBRIDGE_BUILD_BENCH=ON \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher} >/dev/null
cmake --build "$build" -j2 --target WinStartupBench WinControlBench WinRunnerBench >&2

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
scripts/wine-prefix.sh
out="$build/results"
rm -rf "$out"
mkdir -p "$out"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
started="$(date -u '+%Y-%m-%d %H:%M UTC')"
# One X server for the whole run, large enough for the console's window at true colour; the
# prefix's server is started on it (Wine draws on the display its server was started with) and
# stopped on any exit.
status=0
xvfb-run -a -s "-screen 0 1280x1200x24" bash -c '
    set -u
    trap "wineserver -k >/dev/null 2>&1 || true" EXIT
    wineserver -p >/dev/null 2>&1
    /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1
    probes="$1/bench/windows" out="$2" failed=0
    echo "== WinStartup" >&2
    /usr/lib/wine/wine64 "$probes/WinStartupBench.exe" "$3" >"$out/WinStartup.txt" \
        2>"$out/WinStartup.err" || failed=1
    echo "== WinControl" >&2
    /usr/lib/wine/wine64 "$probes/WinControlBench.exe" "$4" >"$out/WinControl.txt" \
        2>"$out/WinControl.err" || failed=1
    # The scenario runs create the stand-in control by its class, which Wine reads from the
    # machine'"'"'s classes only: registered there for the probe and removed after.
    echo "== WinRunner" >&2
    key="HKLM\\Software\\Classes\\CLSID\\$6"
    dll="$(/usr/lib/wine/wine64 winepath -w "$1/tests/hlvEMVX.dll" 2>/dev/null | tr -d "\r")"
    /usr/lib/wine/wine64 reg add "$key\\InprocServer32" /ve /d "$dll" /f >/dev/null 2>&1
    /usr/lib/wine/wine64 reg add "$key\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null 2>&1
    /usr/lib/wine/wine64 "$1/tests/WinRunnerBench.exe" "$5" >"$out/WinRunner.txt" \
        2>"$out/WinRunner.err" || failed=1
    /usr/lib/wine/wine64 reg delete "$key" /f >/dev/null 2>&1
    exit "$failed"
' probes "$build" "$out" "$startup_runs" "$requests" "$runner_sales" "$(sed -n 's/^TILLBRIDGE_CONTROL_CLSID:STRING=//p' "$build/CMakeCache.txt")" || status=1
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# figure FILE NAME: the value of a "figure NAME VALUE" line, or "?" when it is missing.
figure() { awk -v n="$2" '$1 == "figure" && $2 == n { print $3; found = 1 } END { if (!found) print "?" }' \
    "$out/$1.txt" 2>/dev/null || echo "?"; }
# met VALUE OP GOAL: "met" or "missed" ("?" when the value is missing).
met() { awk -v v="$1" -v g="$3" -v op="$2" 'BEGIN { if (v == "?") print "?";
    else if ((op == "<=" && v + 0 <= g + 0)) print "met"; else print "missed" }'; }

# The start-up probes' stages (stderr lines "stage NAME MS" after "probe MODE"): the median of
# each, to show where the console's time goes beside its bare template's and the empty dialog's.
python3 - "$out/WinStartup.err" >"$out/WinStartup-stages.txt" <<'PY' || true
import statistics, sys
stages, mode = {}, None
for line in open(sys.argv[1]):
    words = line.split()
    if words[:1] == ["probe"]:
        mode = words[1]
    elif words[:1] in (["stage"], ["windows"]) and mode:
        name = words[1] if words[0] == "stage" else "child windows"
        stages.setdefault(mode, {}).setdefault(name, []).append(float(words[-1]))
for mode, named in stages.items():
    print(mode + ": " + ", ".join(f"{n} {statistics.median(v):.0f}" for n, v in named.items()))
PY
echo "start-up stages, medians in ms since the start was asked for:"
cat "$out/WinStartup-stages.txt"
ratio="$(figure WinStartup ratio)"
whole="$(figure WinControl difference_p99_us)"
inside="$(figure WinControl difference_inside_p99_us)"
commit="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
[[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]] && commit="$commit (with local changes)"
{
    echo "Windows under Wine, $started, commit $commit; load average $load_before before, $load_after after"
    echo
    echo "| Figure | Measured | Goal | Baseline (same run) | Result |"
    echo "|---|---|---|---|---|"
    echo "| console to first window, Xvfb, median of $(figure WinStartup runs) | $(figure WinStartup console_median_ms) ms (p90 $(figure WinStartup console_p90_ms)), ratio $ratio | ≤ 1.1 × its template bare | its template bare (DialogBoxIndirect, no logic) $(figure WinStartup floor_median_ms) ms (p90 $(figure WinStartup floor_p90_ms)) | $(met "$ratio" "<=" 1.1) |"
    echo "| its template bare, what the child windows cost | $(figure WinStartup floor_median_ms) ms, $(figure WinStartup floor_ratio) × | no goal | empty dialog of the same size $(figure WinStartup bare_median_ms) ms (p90 $(figure WinStartup bare_p90_ms)) | - |"
    c() { figure WinControl "$1"; }
    echo "| request through the COM test control, $(c requests) each, thread included | p50 $(c bridge_p50_us) µs, p99 $(c bridge_p99_us) µs; difference p50 $(c difference_p50_us) µs, p99 $whole µs | difference's p99 ≤ 300 µs | new thread + one creation: p50 $(c bare_p50_us) µs, p99 $(c bare_p99_us) µs | $(met "$whole" "<=" 300) |"
    echo "| the same, inside the thread | p50 $(c bridge_inside_p50_us) µs, p99 $(c bridge_inside_p99_us) µs; difference p50 $(c difference_inside_p50_us) µs, p99 $inside µs | difference's p99 ≤ 300 µs | one creation: p50 $(c bare_inside_p50_us) µs, p99 $(c bare_inside_p99_us) µs | $(met "$inside" "<=" 300) |"
    r() { figure WinRunner "$1"; }
    echo "| tillbridge-run.exe, 1 lane, $(r sales_per_lane) sales (5 steps each), against the bare round trips | $(r steps_per_s_1) steps/s, $(r steps_to_trips_1) of the round trips | ≥ 0.8 | Server Version through the stand-in: $(r bare_per_s) per second (median $(r bare_median_us) µs, p99 $(r bare_p99_us) µs); a sale's requests bare $(r floor_steps_per_s) steps/s | $(awk -v v="$(r steps_to_trips_1)" 'BEGIN { if (v == "?") print "?"; else if (v + 0 >= 0.8) print "met"; else print "missed" }') |"
    echo "| tillbridge-run.exe, 4 lanes | $(r steps_per_s_4) steps/s | no goal | - | - |"
    echo "| the same, beyond the bare lifecycle (the bench's own CoCreateInstance, OleRun, IDispatch and Invoke), inside the thread | p50 $(c beyond_bare_call_p50_us) µs, p99 $(c beyond_bare_call_p99_us) µs | no goal | bare lifecycle: p50 $(c bare_call_inside_p50_us) µs, p99 $(c bare_call_inside_p99_us) µs | - |"
} | tee "$out/performance-table.md"
((status == 0)) || echo "a probe failed; see $out/*.err" >&2
exit "$status"
