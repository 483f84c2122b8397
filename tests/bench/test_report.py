"""The performance table's reading of bench results: which file and key each figure comes from,
the verdict against its goal, repetitions, and what a missing program does to the table."""

import contextlib
import importlib.util
import io
import json
import sys
import tempfile
import unittest
from pathlib import Path

# The module is loaded from the source tree: leave no compiled copy beside it.
sys.dont_write_bytecode = True
SOURCE = Path(__file__).resolve().parents[2] / "bench" / "report.py"
spec = importlib.util.spec_from_file_location("report", SOURCE)
report = importlib.util.module_from_spec(spec)
spec.loader.exec_module(report)

# Every probe figure the table reads, at a value that meets its goal where there is one.
PROBES = {
    "Startup-offscreen": {"bare_median_ms": 10, "floor_median_ms": 14, "console_median_ms": 15.4,
                          "ratio": 1.1, "floor_ratio": 1.4},
    "Startup-xvfb": {"bare_median_ms": 30, "floor_median_ms": 40, "console_median_ms": 60,
                     "ratio": 1.5, "floor_ratio": 1.33},
    "UiDispatch": {"timer_p99_us": 5, "timer_max_us": 9000, "posted_p99_us": 16000,
                   "posted_max_us": 40000, "sent_p99_us": 16001, "sent_max_us": 20000},
    "StatusBench": {"block_median_ms": 5.9, "block_p99_ms": 12.5, "pushed_median_ms": 0.02,
                    "pushed_p99_ms": 0.05, "idle_bare_wakeups_percent": 0.5,
                    "idle_monitor_block_percent": 0.6, "idle_monitor_no_block_percent": 1.0,
                    "reader_median_ns": 500, "reader_1mb_ms": 9, "reader_1mb_max_ms": 12,
                    "reader_keys_ms": 5, "reader_keys_max_ms": 49.9, "reader_arrays_ms": 3,
                    "reader_arrays_max_ms": 50, "reader_deep_ms": 20, "reader_deep_max_ms": 30,
                    "reader_deep_levels": 1000000},
    "Sim": {"authorizations_per_s_1": 650, "authorizations_per_s_4": 1200,
            "plugin_median_us": 650, "plugin_p90_us": 3000, "bare_median_us": 110,
            "bare_p90_us": 230, "cancel_median_ms": 0.4, "cancel_max_ms": 51},
    "SimAnswer": {"replay_exchanges": 10000, "replay_match_median_us": 100,
                  "replay_match_p99_us": 140, "own_answer_median_us": 5,
                  "replay_answer_median_us": 6, "replay_miss_median_us": 900,
                  "rules_auth_median_us": 24, "coded_auth_median_us": 20, "rules_to_coded": 1.2},
    "Runner": {"sales_per_lane": 1000, "bare_median_us": 660, "bare_p99_us": 1100,
               "steps_per_s_1": 1050, "steps_per_s_4": 1400, "bare_per_s": 1312.5,
               "steps_to_trips_1": 0.8, "floor_steps_per_s": 1500},
    "History": {"core_fill_total_ms": 300, "core_append_median_us": 30, "core_append_p99_us": 75,
                "core_append_last_to_first": 1.6, "qt_fill_total_ms": 350,
                "qt_append_median_us": 33, "qt_append_p99_us": 90,
                "qt_append_last_to_first": 1.5, "core_filter_columns_median_ms": 0.4,
                "core_filter_columns_max_ms": 3, "core_filter_bytes_median_ms": 100,
                "core_filter_bytes_max_ms": 120, "qt_filter_median_ms": 2,
                "qt_filter_max_ms": 5, "pretty_5kb_median_us": 24, "pretty_10mb_median_ms": 7,
                "pretty_10mb_max_ms": 150, "diff_10mb_all_changed_ms": 6,
                "qt_show_10mb_median_ms": 200, "qt_show_10mb_max_ms": 190},
}

# Google Benchmark counters: (program, benchmark run name, counters of each repetition).
GBENCH = [
    ("ComposeBench", "BM_ComposeAuthorizationEveryOption/min_time:2.000",
     {"median_ns": 850, "p99_ns": 10000}),
    ("LogBench", "BM_LogCallerBurst/iterations:1000000",
     {"median_ns": 300, "p99.9_ns": 12000}),
    ("LogBench", "BM_LogCallerPaced/iterations:20000", {"median_ns": 5000, "p99.9_ns": 70000}),
    ("LogBench", "BM_FormatAndCopyBaseline/iterations:1000000",
     {"median_ns": 40, "p99.9_ns": 3000}),
    ("LogBench", "BM_WriterVersusBufferedLoop/200000/iterations:5",
     {"writer_records_per_s": 7e6, "loop_records_per_s": 11e6, "writer_to_loop": 0.63}),
    ("ControlBench", "BM_RequestThroughTheBridge/echo_test_control/min_time:3.000/real_time",
     {"first_request_us": 900, "bridge_median_us": 60, "bridge_p99_us": 390,
      "direct_median_us": 1, "direct_p99_us": 10, "beyond_median_us": 59, "beyond_p99_us": 381,
      "empty_median_us": 40, "empty_p99_us": 280, "beyond_over_empty_p99_us": 101}),
    ("ControlBench", "BM_RequestThroughTheBridge/minimal_control/min_time:3.000/real_time",
     {"first_request_us": 300, "bridge_median_us": 50, "beyond_p99_us": 300,
      "empty_p99_us": 290}),
    ("ReplyBench", "BM_ReadReplyBesideBareParse/min_time:2.000",
     {"read_median_us": 49.9, "read_p99_us": 55, "bare_median_us": 4.5, "bare_p99_us": 10,
      "ratio": 2.01, "floor_median_us": 5, "floor_ratio": 1.11, "laughs_median_us": 13,
      "laughs_p99_us": 20}),
    ("StatusBench", "BM_ReaderParse", {"allocs/report": 1}),
    ("StatusBench", "BM_ReaderParseAndThreeLookups", {"allocs/report": 2}),
]


def write_results(folder, skip=(), repetitions=None):
    """A results folder as bench/run.sh leaves it; `repetitions` scales each counter per run."""
    for name, figures in PROBES.items():
        if name in skip:
            continue
        lines = ["some human-readable line 1.0"] + ["figure %s %s" % kv for kv in figures.items()]
        (folder / (name + ".txt")).write_text("\n".join(lines) + "\n")
    programs = {}
    for program, run_name, counters in GBENCH:
        if program in skip:
            continue
        runs = programs.setdefault(program, [])
        for index, scale in enumerate(repetitions or [1]):
            run = {"name": run_name, "run_name": run_name, "run_type": "iteration",
                   "repetition_index": index}
            run.update({k: v * scale for k, v in counters.items()})
            runs.append(run)
        # Aggregates and failed runs are not figures of their own.
        runs.append(dict(counters, name=run_name + "_mean", run_name=run_name,
                         run_type="aggregate", median_ns=1e9, bridge_p99_us=1e9,
                         beyond_over_empty_p99_us=1e9))
        runs.append(dict(name=run_name, run_name=run_name, run_type="iteration",
                         error_occurred=True))
    for program, runs in programs.items():
        (folder / (program + ".json")).write_text(json.dumps({"benchmarks": runs}))
    (folder / "meta.json").write_text(json.dumps({"mode": "full", "load_before": "1.0 1.0 1.0"}))


def run_report(folder):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
        status = report.main(["report.py", str(folder), str(folder / "table.md")])
    return status, out.getvalue(), (folder / "table.md").read_text()


def row(markdown, figure):
    """The cells of the Markdown row whose Area and Figure cells are `figure`."""
    for line in markdown.splitlines():
        cells = [c.strip() for c in line.strip("|").split(" | ")]
        if len(cells) == len(report.HEADER) and " / ".join(cells[:2]) == figure:
            return cells
    raise AssertionError("no row " + figure)


class ReportTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp())

    def tearDown(self):
        for path in self.folder.iterdir():
            path.unlink()
        self.folder.rmdir()

    def test_each_goal_is_judged_at_its_boundary(self):
        write_results(self.folder)
        status, text, markdown = run_report(self.folder)
        self.assertEqual(status, 0)
        cases = [
            ("Start-up / console to first window, offscreen, median", "met"),  # 1.1 x exactly
            ("Start-up / console to first window, Xvfb, median", "missed"),
            ("Start-up / its widgets bare, offscreen, median: what the widgets cost", "-"),
            ("Compose / Authorization, every option, median per request", "met"),
            ("Compose / Authorization, every option, p99 per request", "missed"),  # 10 us is not under
            ("Trace log / Log caller, burst, median", "met"),
            ("Trace log / Log caller, burst, p99.9", "missed"),
            ("Trace log / writer, records per second to tmpfs", "met"),
            ("Control bridge / echo control request beyond the call, p99", "missed"),  # 101 us
            ("Control bridge / echo control request, median", "-"),
            ("UI thread wait / posted task gap, p99 (max)", "met"),  # 16 ms exactly
            ("UI thread wait / sent task latency, p99 (max)", "missed"),
            ("Reply / 5 KB reply: fields and receipt in one walk, median", "met"),
            ("Reply / same, ratio of medians to bare parse", "missed"),  # 2.01 x
            ("Status / shared block report to row, median", "met"),
            ("Status / shared block report to row, p99", "missed"),
            ("Status / idle monitor CPU, block present", "missed"),
            ("Status / reader: allocations per parse (with 3 lookups)", "met"),
            ("Status / reader: object of 100,000 keys, median (max)", "met"),  # 49.9 ms
            ("Status / reader: array of 100,000 empty arrays, median (max)", "missed"),  # 50 ms
            ("Status / reader: 1 MB report, parse + 3 lookups, median", "-"),
            ("Simulator / cancel event to cancelled reply, max of 20 (median)", "missed"),
            # 100 us is not under 100 us; 1.2 x is at most 1.2 x.
            ("Simulator / replay: match one request against a 10,000-exchange day log, median "
             "(p99)", "missed"),
            ("Simulator / Authorization through the default rules file, median", "met"),
            ("Scenario runs / tillbridge-run, 1,000 sales, 1 lane, steps per second", "met"),  # 0.8
            ("Scenario runs / tillbridge-run, 1,000 sales, 4 lanes, steps per second", "-"),
            # The window's appends at 1.5 x exactly; the core's own 1.6 x is only its baseline.
            ("History / append, last 1,000 against first 1,000, window open", "met"),
            ("History / filter 10,000 by the columns, median (max)", "met"),
            ("History / filter 10,000 by columns and bytes, median (max)", "missed"),  # 100 ms
            ("History / window's filter field, 10,000 rows, median (max)", "met"),
            ("History / 10 MB exchange shown, marked against another, median (max)", "missed"),
            ("History / fill with 10,000 exchanges, window open", "-"),
        ]
        for figure, expected in cases:
            with self.subTest(figure=figure):
                self.assertEqual(row(markdown, figure)[5], expected)
        # Each value and its baseline come from the keys of its own case.
        self.assertEqual(row(markdown, "Start-up / console to first window, offscreen, median")
                         [2:5], ["15.40 ms, 1.10 ×", "≤ 1.1 × its widgets bare",
                                 "the same widgets, no logic 14.00 ms"])
        self.assertEqual(row(markdown, "Start-up / its widgets bare, Xvfb, median: what the "
                                       "widgets cost")[2:4], ["40.00 ms, 1.33 ×", "no goal"])
        self.assertEqual(row(markdown, "Control bridge / echo control request beyond the call, p99")
                         [2:5], ["381.0 µs, 101.0 µs over the floor",
                                 "≤ empty worker p99 + 100 µs", "empty worker thread p99 280.0 µs"])
        self.assertEqual(row(markdown, "Control bridge / minimal C control request, median "
                                       "(beyond the call, p99)")[2:5],
                         ["50.0 µs (300.0 µs)", "no goal", "empty worker thread p99 290.0 µs"])
        self.assertEqual(row(markdown, "Control bridge / first request, loads the library: echo "
                                       "(minimal)")[2], "900.0 µs (300.0 µs)")
        self.assertEqual(row(markdown, "Scenario runs / tillbridge-run, 1,000 sales, 1 lane, steps "
                                       "per second")[2:5],
                         ["1,050/s, 0.80 × round trips/s", "≥ 0.8 × round trips/s",
                          "bare plug-in round trip 660.0 µs (p99 1.10 ms), 1,312/s back to back; "
                          "floor, a sale's own requests bare: 1,500/s"])
        self.assertEqual(row(markdown, "Trace log / Log caller, burst, p99.9")[2:5],
                         ["12.0 µs", "≤ 10 µs", "bare format and copy 3.00 µs"])
        self.assertEqual(row(markdown, "Status / reader: allocations per parse (with 3 lookups)")
                         [2], "1 (2)")
        self.assertEqual(row(markdown, "Reply / same, ratio of medians to bare parse")[2:5],
                         ["2.01 ×", "≤ 2 × bare parse", "parse and least walk 5.00 µs, 1.11 ×"])
        self.assertEqual(row(markdown, "History / window's filter field, 10,000 rows, median (max)")
                         [2:5], ["2.00 ms (5.00 ms)", "< 100 ms", "core, columns 400.0 µs"])
        self.assertEqual(row(markdown, "History / 10 MB exchange shown, marked against another, "
                                       "median (max)")[2:5],
                         ["200.0 ms (190.0 ms)", "< 200 ms", "diff of the two 6.00 ms"])
        self.assertEqual(row(markdown, "Simulator / Authorization through the default rules "
                                       "file, median")[2:5],
                         ["24.0 µs, 1.20 ×", "≤ 1.2 × coded rules", "coded rules 20.0 µs"])
        self.assertIn("Control bridge", text)

    def test_repetitions_give_their_median_and_range(self):
        write_results(self.folder, repetitions=[1.0, 0.5, 2.0])
        _, _, markdown = run_report(self.folder)
        self.assertEqual(row(markdown, "Trace log / Log caller, burst, median")[2],
                         "300 ns (150–600 ns)")

    def test_a_program_that_did_not_run_leaves_its_rows_unmeasured(self):
        write_results(self.folder, skip={"Sim", "ControlBench"})
        status, _, markdown = run_report(self.folder)
        self.assertEqual(status, 1)
        self.assertEqual(row(markdown, "Simulator / cancel event to cancelled reply, max of 20 "
                                       "(median)")[5], "not measured")
        self.assertEqual(row(markdown, "Control bridge / echo control request beyond the call, "
                                       "p99")[5], "not measured")
        self.assertEqual(row(markdown, "Reply / same, ratio of medians to bare parse")[5],
                         "missed")


if __name__ == "__main__":
    unittest.main()
