#!/usr/bin/env python3
"""One table of the performance figures from a results folder of bench/run.sh.

    bench/report.py RESULTS_DIR MARKDOWN_OUT

Reads the Google Benchmark JSON files (NAME.json) and the probes' "figure NAME VALUE" lines
(NAME.txt), prints the table, and writes it as Markdown. Every figure is reported as measured;
a figure that is missing reads "not measured" and makes the exit status 1.
"""

import json
import statistics
import sys
from pathlib import Path

MET, MISSED, NO_GOAL, NOT_MEASURED = "met", "missed", "-", "not measured"


class Results:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.missing = []

    def figures(self, name):
        """The "figure NAME VALUE" lines of results/NAME.txt, or {} when it did not run."""
        found = {}
        path = self.folder / (name + ".txt")
        if path.exists():
            for line in path.read_text(errors="replace").splitlines():
                parts = line.split()
                if len(parts) == 3 and parts[0] == "figure":
                    try:
                        found[parts[1]] = float(parts[2])
                    except ValueError:
                        pass
        return found

    def counters(self, name, prefix, counter):
        """A counter of one Google Benchmark over its repetitions, or [] when absent."""
        path = self.folder / (name + ".json")
        if not path.exists():
            return []
        try:
            data = json.loads(path.read_text())
        except ValueError:
            return []
        values = []
        for run in data.get("benchmarks", []):
            if run.get("run_type", "iteration") != "iteration" or run.get("error_occurred"):
                continue
            if (run.get("run_name", run["name"]) + "/").startswith(prefix + "/") and counter in run:
                values.append(float(run[counter]))
        return values


class Figure:
    """One value: the median over repetitions, with its range when there were several."""

    def __init__(self, values):
        self.values = sorted(values)

    @property
    def ok(self):
        return bool(self.values)

    @property
    def value(self):
        return statistics.median(self.values) if self.values else None

    def show(self, fmt, spread=True):
        """The median, and with `spread` the range when it differs: "1.41 µs (1.40–1.44 µs)"."""
        if not self.values:
            return NOT_MEASURED
        text = fmt(self.value)
        low, high = fmt(self.values[0]), fmt(self.values[-1])
        if spread and low != high:
            low_number, _, low_unit = low.rpartition(" ")
            high_number, _, high_unit = high.rpartition(" ")
            if low_number and low_unit == high_unit:
                text += " (%s–%s %s)" % (low_number, high_number, high_unit)
            else:
                text += " (%s–%s)" % (low, high)
        return text


def us(v):
    """A duration given in microseconds, in the unit that reads best."""
    if v is None:
        return NOT_MEASURED
    if v < 1:
        return "%.0f ns" % (v * 1000)
    if v < 10:
        return "%.2f µs" % v
    if v < 1000:
        return "%.1f µs" % v
    if v < 100000:
        return "%.2f ms" % (v / 1000)
    return "%.1f ms" % (v / 1000)


def ms(v):
    return us(None if v is None else v * 1000)


def ns(v):
    return us(None if v is None else v / 1000)


def rate(v):
    return "%.2f M/s" % (v / 1e6) if v >= 1e6 else "{:,.0f}/s".format(v)


def verdict(condition, *figures):
    if not all(f.ok for f in figures):
        return NOT_MEASURED
    return MET if condition() else MISSED


def rows(r, meta):
    """(area, figure, measured, goal, baseline, result) for every figure of the report."""
    out = []

    def add(area, figure, measured, goal, baseline, result):
        out.append((area, figure, measured, goal, baseline, result))

    def fig(name, key):
        found = r.figures(name)
        if key not in found:
            r.missing.append("%s: %s" % (name, key))
            return Figure([])
        return Figure([found[key]])

    def gb(name, prefix, counter):
        values = r.counters(name, prefix, counter)
        if not values:
            r.missing.append("%s: %s %s" % (name, prefix, counter))
        return Figure(values)

    # Start-up: fresh processes to the first window exposed, against the same window's widgets
    # built bare (no logic behind them), and those against an empty dialog of the same size.
    for platform, label in (("offscreen", "offscreen"), ("xvfb", "Xvfb")):
        name = "Startup-" + platform
        if platform == "xvfb" and not (r.folder / (name + ".txt")).exists():
            add("Start-up", "console to first window, %s, median" % label, "not run (no xvfb-run)",
                "≤ 1.1 × its widgets bare", "the same widgets, no logic", NOT_MEASURED)
            continue
        console, widgets, bare, ratio, widgets_ratio = (
            fig(name, k) for k in ("console_median_ms", "floor_median_ms", "bare_median_ms",
                                   "ratio", "floor_ratio"))
        measured = console.show(ms)
        if ratio.ok:
            measured += ", %.2f ×" % ratio.value
        add("Start-up", "console to first window, %s, median" % label, measured,
            "≤ 1.1 × its widgets bare", "the same widgets, no logic " + widgets.show(ms),
            verdict(lambda: ratio.value <= 1.1, ratio))
        measured = widgets.show(ms)
        if widgets_ratio.ok:
            measured += ", %.2f ×" % widgets_ratio.value
        add("Start-up", "its widgets bare, %s, median: what the widgets cost" % label, measured,
            "no goal", "empty QDialog " + bare.show(ms), NO_GOAL)

    # Composition of the largest directive request on the in-memory window.
    compose = "BM_ComposeAuthorizationEveryOption"
    for key, label in (("median_ns", "median"), ("p99_ns", "p99")):
        f = gb("ComposeBench", compose, key)
        add("Compose", "Authorization, every option, %s per request" % label, f.show(ns),
            "< 10 µs", "none measured", verdict(lambda: f.value < 10000, f))

    # Trace log: caller cost beside a bare format and copy, and writer throughput.
    floor_median = gb("LogBench", "BM_FormatAndCopyBaseline", "median_ns")
    floor_tail = gb("LogBench", "BM_FormatAndCopyBaseline", "p99.9_ns")
    for case, label in (("BM_LogCallerBurst", "burst"), ("BM_LogCallerPaced", "paced, 200 µs")):
        median = gb("LogBench", case, "median_ns")
        tail = gb("LogBench", case, "p99.9_ns")
        add("Trace log", "Log caller, %s, median" % label, median.show(ns), "≤ 1 µs",
            "bare format and copy " + floor_median.show(ns),
            verdict(lambda: median.value <= 1000, median))
        add("Trace log", "Log caller, %s, p99.9" % label, tail.show(ns), "≤ 10 µs",
            "bare format and copy " + floor_tail.show(ns),
            verdict(lambda: tail.value <= 10000, tail))
    writer_case = "BM_WriterVersusBufferedLoop"
    writer = gb("LogBench", writer_case, "writer_records_per_s")
    loop = gb("LogBench", writer_case, "loop_records_per_s")
    share = gb("LogBench", writer_case, "writer_to_loop")
    measured = writer.show(rate)
    if share.ok:
        measured += ", %.2f × loop" % share.value
    add("Trace log", "writer, records per second to tmpfs", measured, "≥ 0.5 × loop",
        "buffered fwrite loop " + loop.show(rate), verdict(lambda: share.value >= 0.5, share))

    # One request through the control bridge beside, in the same iterations, the direct call
    # of the same control and an empty worker thread: the cost beyond the call against that floor.
    bridge = "BM_RequestThroughTheBridge/"
    echo = bridge + "echo_test_control"
    beyond, empty99 = (gb("ControlBench", echo, k) for k in ("beyond_p99_us", "empty_p99_us"))
    over = gb("ControlBench", echo, "beyond_over_empty_p99_us")
    measured = beyond.show(us)
    if over.ok:
        measured += (", %s over the floor" % us(over.value) if over.value >= 0 else
                     ", %s under the floor" % us(-over.value))
    add("Control bridge", "echo control request beyond the call, p99", measured,
        "≤ empty worker p99 + 100 µs", "empty worker thread p99 " + empty99.show(us),
        verdict(lambda: over.value <= 100, over))
    bm, dm = gb("ControlBench", echo, "bridge_median_us"), gb("ControlBench", echo,
                                                               "direct_median_us")
    em = gb("ControlBench", echo, "empty_median_us")
    add("Control bridge", "echo control request, median", bm.show(us), "no goal",
        "direct call median %s, empty worker %s" % (dm.show(us), em.show(us, False)), NO_GOAL)
    minimal = bridge + "minimal_control"
    mm, mb99 = gb("ControlBench", minimal, "bridge_median_us"), gb("ControlBench", minimal,
                                                                    "beyond_p99_us")
    me99 = gb("ControlBench", minimal, "empty_p99_us")
    add("Control bridge", "minimal C control request, median (beyond the call, p99)",
        "%s (%s)" % (mm.show(us), mb99.show(us, False)), "no goal",
        "empty worker thread p99 " + me99.show(us), NO_GOAL)
    first, mfirst = gb("ControlBench", echo, "first_request_us"), gb("ControlBench", minimal,
                                                                     "first_request_us")
    add("Control bridge", "first request, loads the library: echo (minimal)",
        "%s (%s)" % (first.show(us), mfirst.show(us, False)), "no goal",
        "later requests: median above", NO_GOAL)

    # The UI thread's dispatches during a two-second wait.
    for source, label in (("timer", "0 ms timer gap"), ("posted", "posted task gap"),
                          ("sent", "sent task latency")):
        p99, most = fig("UiDispatch", source + "_p99_us"), fig("UiDispatch", source + "_max_us")
        add("UI thread wait", "%s, p99 (max)" % label,
            "%s (%s)" % (p99.show(us), most.show(us)), "≤ 16 ms at p99", "none measured",
            verdict(lambda: p99.value <= 16000, p99))

    # Reading a 5 KB reply beside a bare parse by the same processor (expat), and the floor: that
    # parse with an empty handler per element; and a "billion laughs" reply refused.
    reply = "BM_ReadReplyBesideBareParse"
    rm, r99 = gb("ReplyBench", reply, "read_median_us"), gb("ReplyBench", reply, "read_p99_us")
    bare_m, bare_99 = gb("ReplyBench", reply, "bare_median_us"), gb("ReplyBench", reply,
                                                                     "bare_p99_us")
    ratio = gb("ReplyBench", reply, "ratio")
    floor_m, floor_ratio = (gb("ReplyBench", reply, k) for k in ("floor_median_us", "floor_ratio"))
    times = lambda v: "%.2f ×" % v  # noqa: E731
    add("Reply", "5 KB reply: fields and receipt in one walk, median", rm.show(us), "< 50 µs",
        "bare expat parse " + bare_m.show(us), verdict(lambda: rm.value < 50, rm))
    add("Reply", "same, ratio of medians to bare parse", ratio.show(times),
        "≤ 2 × bare parse", "parse and least walk %s, %s" % (floor_m.show(us, False),
                                                             floor_ratio.show(times, False)),
        verdict(lambda: ratio.value <= 2, ratio))
    add("Reply", "same, p99", r99.show(us), "no goal", "bare expat parse " + bare_99.show(us),
        NO_GOAL)
    laughs_m, laughs_99 = (gb("ReplyBench", reply, k) for k in ("laughs_median_us", "laughs_p99_us"))
    add("Reply", "billion laughs reply refused, median (p99)",
        "%s (%s)" % (laughs_m.show(us), laughs_99.show(us, False)), "no goal",
        "5 KB reply read above", NO_GOAL)

    # Pad status reports.
    s = "StatusBench"
    block_m, block_99 = fig(s, "block_median_ms"), fig(s, "block_p99_ms")
    add("Status", "shared block report to row, median", block_m.show(ms), "≤ 6 ms",
        "none measured (10 ms poll)", verdict(lambda: block_m.value <= 6, block_m))
    add("Status", "shared block report to row, p99", block_99.show(ms), "≤ 12 ms",
        "none measured (10 ms poll)", verdict(lambda: block_99.value <= 12, block_99))
    push_m, push_99 = fig(s, "pushed_median_ms"), fig(s, "pushed_p99_ms")
    add("Status", "pushed report to row, p99 (median)",
        "%s (%s)" % (push_99.show(ms), push_m.show(ms)), "< 1 ms", "none measured",
        verdict(lambda: push_99.value < 1, push_99))
    floor = fig(s, "idle_bare_wakeups_percent")
    pct = lambda v: "%.2f %%" % v  # noqa: E731
    for key, label, goal in (("monitor_block", "block present", "< 0.1 % of a core"),
                             ("monitor_no_block", "no block yet", "no goal")):
        f = fig(s, "idle_%s_percent" % key)
        add("Status", "idle monitor CPU, %s" % label, f.show(pct), goal,
            "bare 10 ms wake-ups " + floor.show(pct),
            verdict(lambda: f.value < 0.1, f) if goal != "no goal" else NO_GOAL)
    reader_m = fig(s, "reader_median_ns")
    add("Status", "reader: parse + 3 lookups, median", reader_m.show(ns), "< 1 µs",
        "none measured", verdict(lambda: reader_m.value < 1000, reader_m))
    large = fig(s, "reader_1mb_ms")
    add("Status", "reader: 1 MB report, parse + 3 lookups, median", large.show(ms), "no goal",
        "none measured", NO_GOAL)
    for key, label in (("keys", "object of 100,000 keys"),
                       ("arrays", "array of 100,000 empty arrays"),
                       ("deep", "1,000,000 levels of nesting")):
        worst, worst_max = fig(s, "reader_%s_ms" % key), fig(s, "reader_%s_max_ms" % key)
        add("Status", "reader: %s, median (max)" % label,
            "%s (%s)" % (worst.show(ms), worst_max.show(ms, False)), "< 50 ms", "none measured",
            verdict(lambda: worst_max.value < 50, worst_max))
    allocs = gb(s, "BM_ReaderParse", "allocs/report")
    allocs3 = gb(s, "BM_ReaderParseAndThreeLookups", "allocs/report")
    add("Status", "reader: allocations per parse (with 3 lookups)",
        "%s (%s)" % (allocs.show(lambda v: "%g" % v), allocs3.show(lambda v: "%g" % v, False)),
        "1 per parse", "none measured", verdict(lambda: allocs.value <= 1, allocs))

    # The checkout server simulator.
    for n in (1, 4):
        f = fig("Sim", "authorizations_per_s_%d" % n)
        add("Simulator", "Authorizations, %d control%s" % (n, "" if n == 1 else "s"),
            f.show(rate), "no goal", "none measured", NO_GOAL)
    plugin_m, plugin_90 = fig("Sim", "plugin_median_us"), fig("Sim", "plugin_p90_us")
    chan_m, chan_90 = fig("Sim", "bare_median_us"), fig("Sim", "bare_p90_us")
    add("Simulator", "Server Version through the plug-in, median (p90)",
        "%s (%s)" % (plugin_m.show(us), plugin_90.show(us)), "no goal",
        "bare channel %s (%s)" % (chan_m.show(us), chan_90.show(us)), NO_GOAL)
    cancel_m, cancel_max = fig("Sim", "cancel_median_ms"), fig("Sim", "cancel_max_ms")
    add("Simulator", "cancel event to cancelled reply, max of 20 (median)",
        "%s (%s)" % (cancel_max.show(ms), cancel_m.show(ms)), "≤ 50 ms", "none measured",
        verdict(lambda: cancel_max.value <= 50, cancel_max))
    # The simulator's answers in-process: a replayed day log's match, and the rules.
    match, match99 = fig("SimAnswer", "replay_match_median_us"), fig("SimAnswer",
                                                                     "replay_match_p99_us")
    own, whole = fig("SimAnswer", "own_answer_median_us"), fig("SimAnswer",
                                                               "replay_answer_median_us")
    add("Simulator", "replay: match one request against a 10,000-exchange day log, median (p99)",
        "%s (%s)" % (match.show(us), match99.show(us, False)), "< 100 µs",
        "own answer of the same requests %s; whole replayed answer %s" % (
            own.show(us), whole.show(us, False)),
        verdict(lambda: match.value < 100, match))
    missed = fig("SimAnswer", "replay_miss_median_us")
    add("Simulator", "replay: a request nothing recorded answers, closest found, median",
        missed.show(us), "no goal", "match above", NO_GOAL)
    ruled, coded = fig("SimAnswer", "rules_auth_median_us"), fig("SimAnswer",
                                                                 "coded_auth_median_us")
    ratio = fig("SimAnswer", "rules_to_coded")
    add("Simulator", "Authorization through the default rules file, median",
        "%s, %s" % (ruled.show(us), ratio.show(lambda v: "%.2f ×" % v)), "≤ 1.2 × coded rules",
        "coded rules %s" % coded.show(us), verdict(lambda: ratio.value <= 1.2, ratio))

    # Scenario runs beside the bare round trip through the plug-in; one lane's steps per second
    # as a share of the round trips per second.
    trip_m, trip_99 = fig("Runner", "bare_median_us"), fig("Runner", "bare_p99_us")
    trips, share = fig("Runner", "bare_per_s"), fig("Runner", "steps_to_trips_1")
    floor = fig("Runner", "floor_steps_per_s")
    sales = r.figures("Runner").get("sales_per_lane")
    for n in (1, 4):
        f = fig("Runner", "steps_per_s_%d" % n)
        measured = f.show(rate)
        baseline = "bare plug-in round trip %s (p99 %s), %s back to back" % (
            trip_m.show(us), trip_99.show(us), trips.show(rate))
        if n == 1:
            if share.ok:
                measured += ", %.2f × round trips/s" % share.value
            baseline += "; floor, a sale's own requests bare: %s" % floor.show(rate)
        add("Scenario runs", "tillbridge-run, %s sales, %d lane%s, steps per second"
            % ("{:,.0f}".format(sales) if sales else "?", n, "" if n == 1 else "s"),
            measured, "≥ 0.8 × round trips/s" if n == 1 else "no goal", baseline,
            verdict(lambda: share.value >= 0.8, share) if n == 1 else NO_GOAL)
    # The exchange history with 10,000 exchanges: the core alone, then the window open on it.
    h = "History"
    times = lambda v: "%.2f ×" % v  # noqa: E731
    core_fill, qt_fill = fig(h, "core_fill_total_ms"), fig(h, "qt_fill_total_ms")
    add("History", "fill with 10,000 exchanges, window open", qt_fill.show(ms), "no goal",
        "core alone " + core_fill.show(ms), NO_GOAL)
    qt_m, qt_99 = fig(h, "qt_append_median_us"), fig(h, "qt_append_p99_us")
    core_m, core_99 = fig(h, "core_append_median_us"), fig(h, "core_append_p99_us")
    add("History", "append, window open, median (p99)",
        "%s (%s)" % (qt_m.show(us), qt_99.show(us)), "no goal",
        "core alone %s (%s)" % (core_m.show(us), core_99.show(us)), NO_GOAL)
    qt_growth, core_growth = (fig(h, k + "_append_last_to_first") for k in ("qt", "core"))
    add("History", "append, last 1,000 against first 1,000, window open",
        qt_growth.show(times), "≤ 1.5 ×", "core alone " + core_growth.show(times),
        verdict(lambda: qt_growth.value <= 1.5, qt_growth))
    for key, label in (("core_filter_columns", "filter 10,000 by the columns"),
                       ("core_filter_bytes", "filter 10,000 by columns and bytes"),
                       ("qt_filter", "window's filter field, 10,000 rows")):
        median, most = fig(h, key + "_median_ms"), fig(h, key + "_max_ms")
        baseline = ("core, columns " + fig(h, "core_filter_columns_median_ms").show(ms)
                    if key == "qt_filter" else "none measured")
        add("History", "%s, median (max)" % label, "%s (%s)" % (median.show(ms), most.show(ms)),
            "< 100 ms", baseline, verdict(lambda: median.value < 100, median))
    pm, pmax = fig(h, "pretty_10mb_median_ms"), fig(h, "pretty_10mb_max_ms")
    add("History", "10 MB reply pretty-printed (cut), median (first)",
        "%s (%s)" % (pm.show(ms), pmax.show(ms)), "no goal",
        "5 KB reply " + fig(h, "pretty_5kb_median_us").show(us), NO_GOAL)
    sm, smax = fig(h, "qt_show_10mb_median_ms"), fig(h, "qt_show_10mb_max_ms")
    add("History", "10 MB exchange shown, marked against another, median (max)",
        "%s (%s)" % (sm.show(ms), smax.show(ms)), "< 200 ms",
        "diff of the two " + fig(h, "diff_10mb_all_changed_ms").show(ms),
        verdict(lambda: sm.value < 200, sm))
    return out


HEADER = ("Area", "Figure", "Measured", "Goal", "Baseline (same run)", "Result")


def conditions(meta):
    reps = meta.get("repetitions", "?")
    return [
        "%s run of %s, commit %s" % (meta.get("mode", "?"), meta.get("date", "?"),
                                     meta.get("commit", "?")),
        "%s cores, %s, Qt %s, %s" % (meta.get("cores", "?"), meta.get("os", "?"),
                                     meta.get("qt", "?"), meta.get("compiler", "?")),
        "load average (1, 5, 15 min) before: %s, after: %s" % (meta.get("load_before", "?"),
                                                               meta.get("load_after", "?")),
        "Google Benchmark programs repeated %s time(s): median of the repetitions, range in "
        "parentheses; probes run once" % reps,
    ]


def text_table(table):
    widths = [max(len(row[i]) for row in [HEADER] + table) for i in range(len(HEADER))]
    lines = []
    for n, row in enumerate([HEADER] + table):
        lines.append("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
        if n == 0:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def markdown_table(table):
    escape = lambda cell: cell.replace("|", "\\|")  # noqa: E731
    lines = ["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)]
    for row in table:
        lines.append("| " + " | ".join(escape(c) for c in row) + " |")
    return "\n".join(lines)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    folder, markdown = Path(argv[1]), Path(argv[2])
    meta_path = folder / "meta.json"
    meta = json.loads(meta_path.read_text()) if meta_path.exists() else {}
    results = Results(folder)
    table = rows(results, meta)

    print()
    for line in conditions(meta):
        print(line)
    print()
    print(text_table(table))
    counts = {verdict_: sum(1 for row in table if row[5] == verdict_) for verdict_ in
              (MET, MISSED, NOT_MEASURED)}
    summary = "%d goals met, %d missed, %d not measured" % (counts[MET], counts[MISSED],
                                                            counts[NOT_MEASURED])
    print()
    print(summary)
    for item in results.missing:
        print("missing figure: " + item, file=sys.stderr)

    markdown.parent.mkdir(parents=True, exist_ok=True)
    markdown.write_text("\n".join(["- " + line for line in conditions(meta)] +
                                  ["", markdown_table(table), "", summary, ""]))
    print("Markdown table: %s" % markdown)
    return 1 if results.missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
