#!/usr/bin/env python3
"""A real run's HTML report, opened in a real browser (headless Chromium).

tillbridge-run runs a sample scenario, a failing scenario made up here (its name and one
expectation hold a <script> element) and the two-lane sample against its own simulator, with
--report, --junit and --record. Chromium then reads the report back twice: --dump-dom gives the
DOM it built, which must show the run's numbers, a bar per request, failure links that land on
an anchor, the injected script as text only, and nothing fetched; --screenshot keeps a picture
of the page in the artifacts folder.

    report_browser_test.py --run TILLBRIDGE_RUN --scenarios DIR --artifacts DIR
"""

import argparse
import html.parser
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ARGS = None
INJECTED = "<script>document.title = 'pwned'; window.injected = 1</script>"
FAILING = f"""scenario: "Made up to fail {INJECTED} & more"
steps:
  - set: {{ Suppress Integration Dialogs: true }}
  - press: Server Version
  - expect:
      reply: {{ CmdStatus: {{ present: true }} }}
      text_response: "{INJECTED}"
"""


class Dom(html.parser.HTMLParser):
    """The elements of a page: tag, attributes, and the text directly inside each."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []  # [tag, attrs, text]
        self.open = []
        self.texts = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        element = [tag, dict(attrs), ""]
        self.elements.append(element)
        if tag not in ("meta", "br", "hr", "img", "input", "link", "area", "base", "col",
                       "embed", "source", "track", "wbr"):
            self.open.append(element)

    def handle_startendtag(self, tag, attrs):
        self.elements.append([tag, dict(attrs), ""])

    def handle_endtag(self, tag):
        while self.open:
            if self.open.pop()[0] == tag:
                break

    def handle_data(self, data):
        self.texts.append(data)
        if self.open:
            self.open[-1][2] += data

    def all(self, tag=None, cls=None):
        return [e for e in self.elements
                if (tag is None or e[0] == tag)
                and (cls is None or cls in e[1].get("class", "").split())]

    def by_id(self):
        return {e[1]["id"]: e for e in self.elements if "id" in e[1]}


def chromium():
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise AssertionError("chromium is not installed; scripts/deps.sh tests installs it")


def browse(page, user_data, *what):
    """Runs headless Chromium once on the page with no way to the network; its stdout."""
    command = [chromium(), "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
               "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync",
               f"--user-data-dir={user_data}", *what, page.as_uri()]
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"{command} ended with {done.returncode}:\n{done.stderr[-4000:]}")
    return done.stdout


class ReportInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="report-browser-"))
        (cls.dir / "failing.yaml").write_text(FAILING)
        scenarios = pathlib.Path(ARGS.scenarios)
        run = subprocess.run(
            [ARGS.run, str(scenarios / "sale.yaml"), "failing.yaml",
             str(scenarios / "two-lanes.yaml"), "--quiet", "--report", "report.html",
             "--junit", "junit.xml", "--record", "recorded"],
            cwd=cls.dir, env=dict(os.environ, TMPDIR=str(cls.dir)), capture_output=True,
            text=True, timeout=300)
        cls.run_output = run.stdout + run.stderr
        if run.returncode != 1:
            raise AssertionError(f"the run should fail one step, status {run.returncode}:\n"
                                 f"{cls.run_output}")
        cls.page = cls.dir / "report.html"
        cls.source = cls.page.read_text(encoding="utf-8")
        cls.dom_text = browse(cls.page, cls.dir / "profile-dom", "--dump-dom")
        cls.dom = Dom(cls.dom_text)
        cls.junit = ElementTree.parse(cls.dir / "junit.xml").getroot()
        cls.requests = sorted((cls.dir / "recorded").rglob("*-request.xml"))

    @classmethod
    def tearDownClass(cls):
        # The day log the run wrote goes where the card-number scan looks (tests/support/TempDir.h).
        kept = os.environ.get("TILLBRIDGE_KEEP_LOGS")
        if kept and (cls.dir / "HALVORN_LOGS").is_dir():
            target = pathlib.Path(kept) / "report_browser"
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(cls.dir / "HALVORN_LOGS", target)
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_summary_shows_the_runs_numbers(self):
        ids = self.dom.by_id()
        tests = int(self.junit.get("tests"))
        failures = int(self.junit.get("failures"))
        errors = int(self.junit.get("errors"))
        self.assertGreater(tests, 10)
        self.assertEqual(failures, 1)
        numbers = {name: ids["sum-" + name][2] for name in
                   ("scenarios", "steps", "passed", "failed", "errors")}
        self.assertEqual(numbers, {"scenarios": "3", "steps": str(tests),
                                   "passed": str(tests - failures - errors),
                                   "failed": str(failures), "errors": str(errors)})
        # One row per step, each with its anchor, as the browser built them.
        step_rows = [e for e in self.dom.all("tr") if "id" in e[1]]
        self.assertEqual(len(step_rows), tests)

    def test_timeline_has_a_bar_per_request(self):
        self.assertGreater(len(self.requests), 5)
        bars = self.dom.all("rect", "req")
        self.assertEqual(len(bars), len(self.requests))
        self.assertEqual(len(self.dom.all("svg", "lanetimeline")), 4)  # two lanes in one
        self.assertTrue(self.dom.all("rect", "band"), "no pad state band")
        failed_bars = [bar for bar in bars if "fail" in bar[1]["class"].split()]
        self.assertEqual(len(failed_bars), 0, "the failing step is an expect, not a press")

    def test_failed_step_links_land_on_its_anchor(self):
        ids = self.dom.by_id()
        links = self.dom.all("a", "faillink")
        self.assertEqual(len(links), 2)  # from the list of failed steps and from the timeline
        for link in links:
            target = link[1]["href"]
            self.assertTrue(target.startswith("#"), target)
            row = ids.get(target[1:])
            self.assertIsNotNone(row, target)
            self.assertEqual(row[0], "tr")
            self.assertIn("fail", row[1]["class"].split())
        for link in self.dom.all("a"):
            self.assertIn(link[1]["href"][1:], ids)

    def test_injected_script_is_text(self):
        self.assertEqual([e for e in self.dom.all("script") if "pwned" in e[2]], [])
        self.assertEqual(self.dom.all("script"), [])
        self.assertNotIn("pwned", self.dom.all("title")[0][2])
        shown = "".join(self.dom.texts)
        self.assertIn("Made up to fail " + INJECTED + " & more", shown)
        self.assertIn(INJECTED, shown)

    def test_nothing_is_fetched(self):
        for text in (self.source, self.dom_text):
            self.assertNotIn("http:", text)
            self.assertNotIn("https:", text)
        for tag, attrs, _ in self.dom.elements:
            for name in ("src", "srcset", "href", "xlink:href", "action", "data"):
                value = attrs.get(name)
                self.assertTrue(value is None or value.startswith("#"), (tag, name, value))
            self.assertNotIn(tag, ("link", "img", "iframe", "object", "embed"))

    def test_screenshot(self):
        artifacts = pathlib.Path(ARGS.artifacts)
        artifacts.mkdir(parents=True, exist_ok=True)
        picture = artifacts / "run-report.png"
        picture.unlink(missing_ok=True)
        browse(self.page, self.dir / "profile-shot", f"--screenshot={picture}",
               "--window-size=1280,2000", "--hide-scrollbars")
        with open(picture, "rb") as png:
            self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertGreater(picture.stat().st_size, 20000)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", required=True)
    parser.add_argument("--scenarios", required=True)
    parser.add_argument("--artifacts", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
