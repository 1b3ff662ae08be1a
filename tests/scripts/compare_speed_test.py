#!/usr/bin/env python3
"""The script speed pages' own making: the large page read into the tree its script builds (and back into the same
document as markup), and the start-up page's script of the size it claims."""

import importlib.machinery
import importlib.util
import json
import re
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[2] / "scripts" / "compare-speed"


def load_script():
    loader = importlib.machinery.SourceFileLoader("compare_speed", str(SCRIPT))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("compare_speed", loader))
    loader.exec_module(module)
    return module


compare_speed = load_script()


class ScriptPages(unittest.TestCase):
    def test_a_body_reads_as_a_tree_without_scripts_or_svg_and_writes_back_as_markup(self):
        markup = ('<html><head><title>t</title></head><body class=x><p id="a">one <b>two</b><br>three &amp; '
                  '<svg viewBox="0 0 1 1"><path d="M0"/><g><rect></rect></g></svg>four'
                  '<script>if (a < b) document.write("<p>")</script></p><img src="i.png" alt="">'
                  '</body></html>')
        tree = compare_speed.body_tree(markup)
        self.assertEqual(tree, ["body", {}, [
            ["p", {"id": "a"}, ["one ", ["b", {}, ["two"]], ["br", {}, []], "three & ", "four"]],
            ["img", {"src": "i.png", "alt": ""}, []]]])
        self.assertEqual(compare_speed.tree_markup(tree[2][0]),
                         '<p id="a">one <b>two</b><br>three &amp; four</p>')
        self.assertEqual(compare_speed.count_elements(tree), 5)

    def test_the_pages_hold_what_their_scripts_need(self):
        with tempfile.TemporaryDirectory() as folder:
            pages = {name: path for name, path, _ in compare_speed.script_pages(Path(folder) / "script")}
            self.assertEqual(sorted(pages), ["build", "events", "inner-html", "layout-loop", "queries", "startup"])
            build = pages["build"].read_text(encoding="utf-8")
            tree = json.loads(re.search(r'id="tree">(.*?)</script>', build, re.S).group(1))
            # The large page's 5,000 elements or so, less its scripts and icons, under the host.
            self.assertGreater(compare_speed.count_elements(tree), 5000)
            markup = (Path(folder) / "script" / "build-markup.html").read_text(encoding="utf-8")
            self.assertEqual(compare_speed.body_tree(markup)[2][0][2], tree[2])
            for name in ("build", "layout-loop", "inner-html", "events", "queries"):
                self.assertIn("globalThis.__speed = {ms:", pages[name].read_text(encoding="utf-8"), name)
            script = (Path(folder) / "script" / "startup.js").read_bytes()
            self.assertGreaterEqual(len(script), 300_000)
            self.assertLess(len(script), 330_000)


if __name__ == "__main__":
    unittest.main()
