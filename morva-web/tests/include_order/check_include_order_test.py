#!/usr/bin/env python3
"""Tests of the include-order check: a planted rightward include fails it, the allow-list excuses exactly the
includes it names, and the engine's own tree passes with its allow-list.

    check_include_order_test.py ENGINE_DIR
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE / "check_include_order.py"
ALLOW = HERE / "rightward_includes.txt"
ENGINE = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else HERE.parent.parent


def run_check(engine, allow=None, *extra):
    command = [sys.executable, str(CHECK), str(engine), *extra]
    if allow is not None:
        command += ["--allow", str(allow)]
    return subprocess.run(command, capture_output=True, text=True)


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


class SmallTreeTest(unittest.TestCase):
    """A made-up engine of three files, one case per rule."""

    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.engine = self.root / "morva-web"
        write(self.engine / "util/text.h", '#pragma once\n#include <string>\n')
        write(self.engine / "dom/node.h", '#pragma once\n#include "morva-web/util/text.h"\n')
        write(self.engine / "layout/box.cc",
              '#include "morva-web/layout/box.h"\n#include "morva-web/dom/node.h"\n#include "morva-base/error.h"\n')

    def tearDown(self):
        shutil.rmtree(self.root)

    def plant(self, path, include):
        with open(self.engine / path, "a") as out:
            out.write(f'#include "morva-web/{include}"\n')

    def allow(self, text):
        path = self.root / "allow.txt"
        path.write_text(text)
        return path

    def test_leftward_and_own_includes_pass(self):
        result = run_check(self.engine)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_each_rightward_include_fails_with_its_place(self):
        cases = [("util/text.h", "dom/node.h"), ("dom/node.h", "runtime/commit/commit.h"),
                 ("layout/box.cc", "paint/records.h"), ("dom/node.h", "testing/fake.h"),
                 ("util/text.h", "tests/helper.h")]
        for source, included in cases:
            with self.subTest(source=source, included=included):
                self.setUp()
                self.plant(source, included)
                result = run_check(self.engine)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"morva-web/{source}:", result.stdout)
                self.assertIn(f"not morva-web/{included}", result.stdout)

    def test_allow_list_excuses_only_the_named_include(self):
        self.plant("dom/node.h", "paint/records.h")
        self.plant("dom/node.h", "style/sheet.h")
        allowed = self.allow("# one line per include\ndom/node.h -> paint/records.h\n")
        result = run_check(self.engine, allowed)
        self.assertEqual(result.returncode, 1)
        self.assertIn("not morva-web/style/sheet.h", result.stdout)
        self.assertNotIn("records.h", result.stdout)

    def test_stale_entry_is_noted_not_failed(self):
        allowed = self.allow("dom/node.h -> paint/records.h\n")
        result = run_check(self.engine, allowed)
        self.assertEqual(result.returncode, 0)
        self.assertIn("no longer needed: dom/node.h -> paint/records.h", result.stdout)

    def test_malformed_entry_fails(self):
        allowed = self.allow("dom/node.h paint/records.h\n")
        result = run_check(self.engine, allowed)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("expected", result.stderr)

    def test_list_prints_allow_list_lines(self):
        self.plant("dom/node.h", "paint/records.h")
        result = run_check(self.engine, None, "--list")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, "dom/node.h -> paint/records.h\n")


class EngineTreeTest(unittest.TestCase):
    """The engine's own stage folders, copied, with and without a planted include."""

    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.engine = self.root / "morva-web"
        for folder in ("util", "html", "dom", "style", "layout", "paint", "runtime"):
            if (ENGINE / folder).is_dir():
                shutil.copytree(ENGINE / folder, self.engine / folder)

    def tearDown(self):
        shutil.rmtree(self.root)

    def test_engine_passes_with_its_allow_list(self):
        result = run_check(self.engine, ALLOW)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_rightward_include_fails(self):
        with open(self.engine / "util/text.h", "a") as out:
            out.write('#include "morva-web/runtime/commit/document_commit.h"\n')
        result = run_check(self.engine, ALLOW)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("morva-web/util/text.h:", result.stdout)
        self.assertIn("util/ may include only util, not morva-web/runtime/commit/document_commit.h", result.stdout)


if __name__ == "__main__":
    unittest.main()
