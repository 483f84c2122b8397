#!/usr/bin/env python3
"""A real run's HTML report, opened in a real browser (headless Chromium).

tillbridge-run runs a sample scenario, a failing scenario made up here (its name and one
expectation hold a <script> element) and the two-lane sample against its own simulator, with
--report, --junit and --record. Chromium then reads the report back twice: --dump-dom gives the
DOM it built, which must show the run's numbers, a bar per request, failure links that land on
an anchor, the injected script as text only, and nothing fetched; --screenshot keeps a picture
of the page in the artifacts folder. axe-core (from the npm registry, scripts/deps.sh tests)
then checks a copy of the page in the same browser: no serious or critical violation.

    report_browser_test.py --run TILLBRIDGE_RUN --scenarios DIR --artifacts DIR --axe AXE_MIN_JS
"""

import argparse
import json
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
      reply: {{ CmdStatus: {{ present: true }}, NoSuchElement: {{ present: true }} }}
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


def accessibility_violations(page, user_data):
    """axe-core's violations on a copy of the page with axe and a script that runs it added:
    the script writes the result into the page, which --dump-dom gives back once the browser's
    virtual time has let axe finish."""
    axe = pathlib.Path(ARGS.axe)
    if not axe.is_file():
        raise AssertionError(f"no axe-core at {axe}; scripts/deps.sh tests installs it")
    run_axe = """
axe.run(document, {resultTypes: ["violations"]}).then(function (result) {
  var out = document.createElement("pre");
  out.id = "axe-result";
  out.textContent = JSON.stringify(result.violations.map(function (v) {
    return {id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.length,
            first: v.nodes.slice(0, 3).map(function (n) { return n.target.join(" "); })};
  }));
  document.body.appendChild(out);
}, function (error) {
  var out = document.createElement("pre");
  out.id = "axe-result";
  out.textContent = JSON.stringify({error: String(error)});
  document.body.appendChild(out);
});
"""
    copy = page.with_name("axe-" + page.name)
    source = page.read_text(encoding="utf-8")
    scripts = ("<script>" + axe.read_text(encoding="utf-8") + "</script>\n<script>" + run_axe +
               "</script>\n")
    copy.write_text(source.replace("</body>", scripts + "</body>"), encoding="utf-8")
    dom = browse(copy, user_data, "--dump-dom", "--virtual-time-budget=60000")
    found = [e for e in Dom(dom).all("pre") if e[1].get("id") == "axe-result"]
    if not found:
        raise AssertionError("axe-core gave no result")
    result = json.loads(found[0][2])
    if isinstance(result, dict):
        raise AssertionError(f"axe-core failed: {result['error']}")
    return result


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

    def test_accessibility(self):
        violations = accessibility_violations(self.page, self.dir / "profile-axe")
        serious = [v for v in violations if v["impact"] in ("serious", "critical")]
        self.assertEqual(serious, [], json.dumps(violations, indent=1))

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


class FaultRunInBrowserTest(unittest.TestCase):
    """The sample scenarios of the simulator's faults: every one recovers, and the report of
    their run is the picture of what a lane survives."""

    def test_every_fault_family_recovers_and_shows(self):
        work = pathlib.Path(tempfile.mkdtemp(prefix="report-faults-"))
        try:
            files = sorted(pathlib.Path(ARGS.scenarios).glob("fault-*.yaml"))
            self.assertGreaterEqual(len(files), 4)
            run = subprocess.run(
                [ARGS.run, *map(str, files), "--quiet", "--report", "faults.html"],
                cwd=work, env=dict(os.environ, TMPDIR=str(work)), capture_output=True,
                text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            page = work / "faults.html"
            dom = Dom(browse(page, work / "profile-dom", "--dump-dom"))
            ids = dom.by_id()
            self.assertEqual(ids["sum-scenarios"][2], str(len(files)))
            self.assertEqual((ids["sum-failed"][2], ids["sum-errors"][2]), ("0", "0"))
            self.assertEqual(len(dom.all("svg", "lanetimeline")), len(files))
            self.assertGreater(len(dom.all("rect", "req")), 2 * len(files))
            picture = pathlib.Path(ARGS.artifacts) / "fault-run-report.png"
            picture.parent.mkdir(parents=True, exist_ok=True)
            picture.unlink(missing_ok=True)
            browse(page, work / "profile-shot", f"--screenshot={picture}",
                   "--window-size=1280,1400", "--hide-scrollbars")
            with open(picture, "rb") as png:
                self.assertEqual(png.read(8), b"\x89PNG\r\n\x1a\n")
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--run", required=True)
    parser.add_argument("--scenarios", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--axe", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
