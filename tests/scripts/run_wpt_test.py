#!/usr/bin/env python3
"""The web-platform-tests runner's own rules, over a small set of its own served as the real one is and a stand-in
engine whose pages report, crash, hang, or answer only through the report shim: which subtests count, how a
crashed or timed-out page counts, and the table and last line it prints."""

import contextlib
import importlib.machinery
import importlib.util
import io
import json
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[2] / "scripts" / "run-wpt"


def load_script():
    loader = importlib.machinery.SourceFileLoader("run_wpt", str(SCRIPT))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("run_wpt", loader))
    loader.exec_module(module)
    return module


run_wpt = load_script()

# The stand-in engine: what it does depends on the page's name; it first fetches the page from the server, as the
# engine does, and wants the test environment the runner sets up.
FAKE_RUNPAGE = r'''#!/usr/bin/env python3
import json, os, signal, sys, time, urllib.request
url = sys.argv[1]
urllib.request.urlopen(url).read()
if not os.path.isfile(os.environ.get("MORVA_EXTRA_ROOT_CERT", "")):
    sys.exit(4)
if json.loads(os.environ["MORVA_WPT_HOST_RESOLUTION"]) != {"127.0.0.1": "127.0.0.1", "localhost": "127.0.0.1"}:
    sys.exit(4)
report = os.environ["MORVA_WPT_REPORT"]
name = url.rsplit("/", 1)[1]

def write(subtests, harness="ok"):
    with open(report + ".tmp", "w") as out:
        json.dump({"schema_version": 1, "status": "complete", "subtests": subtests,
                   "harness": {"status": harness, "status_code": 0, "message": None, "stack": None},
                   "duration_ms": 1}, out)
    os.rename(report + ".tmp", report)

if name == "reported.html":
    write([{"name": "one", "status": "pass", "message": None},
           {"name": "two", "status": "fail", "message": "assert_equals: expected 1 but got 2"},
           {"name": "dup", "status": "pass", "message": None},
           {"name": "dup", "status": "fail", "message": "the second one"},
           {"name": "extra", "status": "pass", "message": None}])
    time.sleep(60)  # the runner ends the process once the report is there
elif name == "harness-timeout.html":
    write([{"name": "one", "status": "pass", "message": None}], harness="timeout")
elif name == "crash.html":
    os.kill(os.getpid(), signal.SIGSEGV)
elif name == "hang.html":
    time.sleep(60)
elif name == "shim.html":
    print(json.dumps({"done": True, "harness": {"status": "OK", "message": None},
                      "results": [{"name": "one", "status": "PASS", "message": None},
                                  {"name": "two", "status": "PRECONDITION_FAILED", "message": "no API"}]}))
elif name == "unfinished.html":
    print(json.dumps({"done": False, "harness": None, "results": [{"name": "one", "status": "PASS"}]}))
'''

HARNESS = '<script src="/resources/testharness.js"></script><script src="/resources/testharnessreport.js"></script>'

# page -> the reference browser's subtests
PAGES = {
    "a/reported.html": {"one": "PASS", "two": "PASS", "dup": "PASS", "dup [2]": "PASS", "broken": "FAIL"},
    "a/crash.html": {"one": "PASS", "two": "PASS", "three": "FAIL"},
    "b/c/hang.html": {"one": "PASS"},
    "b/c/harness-timeout.html": {"one": "PASS"},
    "b/shim.html": {"one": "PASS", "two": "PASS"},
    "b/unfinished.html": {"one": "PASS"},
}


class RunWpt(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="run-wpt-test-"))
        cls.set = cls.folder / "set"
        for rel, subtests in PAGES.items():
            page = cls.set / rel
            page.parent.mkdir(parents=True, exist_ok=True)
            page.write_text(f"<!doctype html>{HARNESS}<p>{rel}</p>\n")
            page.with_suffix(".expected.json").write_text(json.dumps({"harness": "OK", "subtests": subtests}))
        (cls.set / "a" / "helper.html").write_text("<p>an iframe's document, not a page</p>")
        (cls.set / "resources").mkdir()
        (cls.set / "resources" / "page.html").write_text(HARNESS)
        shutil.copy(run_wpt.SET / "serve", cls.set / "serve")
        engine = cls.folder / "build" / "morva-scene" / "morva-runpage"
        engine.parent.mkdir(parents=True)
        engine.write_text(FAKE_RUNPAGE.replace("#!/usr/bin/env python3", f"#!{sys.executable}", 1))
        engine.chmod(0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_wpt(self, *pages):
        """The runner's output lines over the set, with a 2-second limit per page."""
        saved = run_wpt.SET, run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S, sys.argv
        run_wpt.SET, run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S = self.set, 2, 0
        sys.argv = ["run-wpt", "--build", str(self.folder / "build"), "--jobs", "3", *pages]
        output = io.StringIO()
        try:
            with contextlib.redirect_stdout(output):
                run_wpt.main()
        finally:
            run_wpt.SET, run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S, sys.argv = saved
        return output.getvalue().splitlines()

    def test_canvas_pages_are_counted_by_their_folder_hand_written_ones_with_the_generated(self):
        cases = {
            "html/canvas/element/path-objects/2d.path.arc.angle.1.html": "canvas/path-objects",
            "html/canvas/element/manual/drawing-images-to-the-canvas/drawimage_canvas.html":
                "canvas/drawing-images-to-the-canvas",
            "html/canvas/element/stray.html": "canvas",
            "morva/html/canvas/taint.html": "morva/html/canvas",
            "dom/nodes/Node-cloneNode.html": "dom/nodes",
        }
        for rel, area in cases.items():
            self.assertEqual(run_wpt.area_of(rel), area, rel)

    def test_the_whole_set_scores_reported_pages_and_counts_crashed_and_timed_out_ones_failed(self):
        started = time.monotonic()
        lines = self.run_wpt()
        # Each page ends at its report or its limit, never at the stand-in's minute of sleep.
        self.assertLess(time.monotonic() - started, 30)
        # 13 subtests; passed: one and dup on the reported page, one on the shim's page. The reference passes 11 of
        # them; the harness time-out counts its page failed whatever its subtests said.
        self.assertEqual(lines[-1], "wpt: 3 of 13 subtests pass (27.3% of the reference's passes, 6 pages, "
                                    "1 crashed, 3 timed out)")
        failures = [line.strip() for line in lines[1:lines.index("")]]
        self.assertEqual(failures, [
            "a/crash.html: crashed, all 2 counted failed (killed by SIGSEGV)",
            "a/reported.html: two: FAIL: assert_equals: expected 1 but got 2",
            "a/reported.html: dup [2]: FAIL: the second one",
            "b/c/hang.html: timed out, all 1 counted failed (no report within 2 s)",
            "b/c/harness-timeout.html: timed out, all 1 counted failed (the harness timed out)",
            "b/shim.html: two: PRECONDITION_FAILED: no API",
            "b/unfinished.html: timed out, all 1 counted failed "
            "(the harness did not complete before the engine's turns ended)",
        ])
        table = {line.split()[0]: line.split()[1:] for line in lines[lines.index("") + 2:-1]}
        # pages, all-pass, subtests, passed, reference, of ref, crashed, timed out
        self.assertEqual(table["a"], ["2", "0", "8", "2", "6", "33.3%", "1", "0"])
        self.assertEqual(table["b"], ["2", "0", "3", "1", "3", "33.3%", "0", "1"])
        self.assertEqual(table["b/c"], ["2", "0", "2", "0", "2", "0.0%", "0", "2"])
        self.assertEqual(table["total"], ["6", "0", "13", "3", "11", "27.3%", "1", "3"])

    def test_pages_and_folders_choose_what_runs(self):
        lines = self.run_wpt("b/shim.html", "b/c")
        self.assertEqual(lines[-1], "wpt: 1 of 4 subtests pass (25.0% of the reference's passes, 3 pages, "
                                    "0 crashed, 2 timed out)")
        errors = io.StringIO()
        for wanted in ("b/sh", "a/helper.html", "resources/page.html"):
            with contextlib.redirect_stderr(errors), self.assertRaises(SystemExit) as stopped:
                self.run_wpt(wanted)
            self.assertEqual(stopped.exception.code, 2, wanted)
        self.assertIn("no page of the set is b/sh", errors.getvalue())

    def test_another_folder_laid_out_as_the_set_runs_in_its_place(self):
        shared = run_wpt.SET
        saved = run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S, sys.argv
        run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S = 2, 0
        output, errors = io.StringIO(), io.StringIO()
        try:
            sys.argv = ["run-wpt", "--build", str(self.folder / "build"), "--set", str(self.set), "b/shim.html"]
            with contextlib.redirect_stdout(output):
                run_wpt.main()
            sys.argv = ["run-wpt", "--build", str(self.folder / "build"), "--set", str(self.folder), "a"]
            with contextlib.redirect_stderr(errors), self.assertRaises(SystemExit) as stopped:
                run_wpt.main()
        finally:
            run_wpt.SET = shared
            run_wpt.HARNESS_TIMEOUT_S, run_wpt.MARGIN_S, sys.argv = saved
        self.assertEqual(output.getvalue().splitlines()[-1], "wpt: 1 of 2 subtests pass (50.0% of the reference's "
                                                             "passes, 1 pages, 0 crashed, 0 timed out)")
        self.assertEqual(stopped.exception.code, 2)
        self.assertIn("has no serve script", errors.getvalue())

    def test_a_page_with_a_long_time_out_gets_the_long_limit(self):
        page = self.set / "a" / "long.html"
        page.write_text('<meta name="timeout" content="long">' + HARNESS)
        try:
            self.assertEqual(run_wpt.page_limit_s(self.set, "a/long.html"),
                             run_wpt.HARNESS_LONG_TIMEOUT_S + run_wpt.MARGIN_S)
            self.assertEqual(run_wpt.page_limit_s(self.set, "a/crash.html"),
                             run_wpt.HARNESS_TIMEOUT_S + run_wpt.MARGIN_S)
        finally:
            page.unlink()


if __name__ == "__main__":
    unittest.main()
