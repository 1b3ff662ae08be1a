#!/usr/bin/env python3
"""The layout comparison's own rules: which boxes agree, which boxes a listed rule covers, and that the page set's
list of expected differences reads and names only pages of the set."""

import importlib.machinery
import importlib.util
import io
import sys
import tempfile
import unittest
from contextlib import redirect_stderr
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[2] / "scripts" / "compare-layout"


def load_script():
    loader = importlib.machinery.SourceFileLoader("compare_layout", str(SCRIPT))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("compare_layout", loader))
    loader.exec_module(module)
    return module


compare_layout = load_script()


def box(i, tag, x, y, w, h, path=None):
    return {"i": i, "tag": tag, "x": x, "y": y, "w": w, "h": h, **({"path": path} if path else {})}


class CompareLayout(unittest.TestCase):
    def test_a_box_agrees_within_1px_on_every_side_and_with_its_own_tag(self):
        theirs = [box(0, "div", 0, 0, 100, 20), box(1, "p", 0, 20, 100, 20), box(2, "span", 5, 5, 10, 10),
                  box(3, "b", 0, 0, 1, 1)]
        ours = [box(0, "div", 1, -1, 101, 19, "html"), box(1, "p", 0, 21.5, 100, 20, "html>p"),
                box(2, "em", 5, 5, 10, 10, "html>em")]
        boxes, differences = compare_layout.compare(ours, theirs)
        self.assertEqual([agrees for _, _, agrees in boxes], [True, False, False, False])
        self.assertEqual([(d.index, d.path, d.mine is None) for d in differences],
                         [(1, "html>p", False), (2, "html>em", False), (3, None, True)])

    def test_rules_cover_boxes_by_path_patterns_or_index_ranges(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "expected-differences.txt"
            path.write_text("# a comment\n"
                            "a.html  html>body>p:*>span*,html  inline boxes  # trailing comment\n"
                            "a.html  i=4-6  a float rule\n"
                            "b.html  i=2  one box\n")
            rules = compare_layout.read_expected(path)
        self.assertEqual(sorted(rules), ["a.html", "b.html"])
        by_path, by_index = rules["a.html"]
        self.assertEqual(by_path.reason, "inline boxes")
        cases = [(by_path, 0, "html", True), (by_path, 1, "html>body", False),
                 (by_path, 9, "html>body>p:2>span:1", True), (by_path, 9, "html>body>div>span", False),
                 (by_path, 9, None, False), (by_index, 3, "x", False), (by_index, 4, None, True),
                 (by_index, 6, "x", True), (by_index, 7, "x", False), (rules["b.html"][0], 2, "y", True)]
        for rule, index, box_path, covered in cases:
            self.assertEqual(rule.covers(index, box_path), covered, (rule.boxes, index, box_path))

    def test_a_malformed_line_stops_with_its_line_number(self):
        for text, message in (("a.html  reason-only\n", "line 1"), ("a.html  i=x-2  bad range\n", "line 1"),
                              ("# c\na.html  i=3-  no end\nb.html i=1 ok\n", "line 2")):
            with tempfile.TemporaryDirectory() as folder:
                path = Path(folder) / "expected-differences.txt"
                path.write_text(text)
                errors = io.StringIO()
                with redirect_stderr(errors), self.assertRaises(SystemExit):
                    compare_layout.read_expected(path)
                self.assertIn(message, errors.getvalue(), text)

    def test_the_page_sets_list_reads_and_names_only_its_pages(self):
        pages = compare_layout.PAGES
        rules = compare_layout.read_expected(pages / "expected-differences.txt")
        self.assertTrue(rules)
        for name in rules:
            self.assertTrue((pages / name).is_file(), name)


if __name__ == "__main__":
    unittest.main()
