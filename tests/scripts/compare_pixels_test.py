#!/usr/bin/env python3
"""The pixel comparison's own figures: identical pictures agree fully, a planted 2 px shift does not, and the
worst region is where the shift is."""

import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[2] / "scripts" / "compare-pixels"


def picture(path, *draw):
    subprocess.run(["convert", "-size", "800x600", "xc:white", *draw, str(path)], check=True)


def compare(ours, theirs, *extra):
    result = subprocess.run([sys.executable, str(SCRIPT), "--compare", str(ours), str(theirs), *extra],
                            capture_output=True, text=True, check=True)
    last = result.stdout.strip().splitlines()[-1]
    share = re.fullmatch(r"pixel agreement: ([0-9.]+)% of pixels \(1 pages\)", last)
    assert share, last
    return float(share.group(1)), result.stdout


class ComparePixels(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def test_a_solid_page_identical_in_both_agrees_fully(self):
        picture(self.dir / "a.png", "-fill", "#3366cc", "-draw", "rectangle 0,0 799,599")
        picture(self.dir / "b.png", "-fill", "#3366cc", "-draw", "rectangle 0,0 799,599")
        share, _ = compare(self.dir / "a.png", self.dir / "b.png")
        self.assertEqual(share, 100.0)

    def test_a_box_painted_2px_off_is_found_in_its_region(self):
        picture(self.dir / "theirs.png", "-fill", "blue", "-draw", "rectangle 508,308 607,357")
        picture(self.dir / "ours.png", "-fill", "blue", "-draw", "rectangle 510,310 609,359")
        share, output = compare(self.dir / "ours.png", self.dir / "theirs.png", "--diff", str(self.dir / "d.png"))
        self.assertLess(share, 100.0)
        self.assertGreater(share, 99.0)
        self.assertIn("worst region (500,300)", output)
        self.assertTrue((self.dir / "d.png").is_file())

    def test_channels_within_16_levels_agree_and_17_do_not(self):
        for level, agrees in (("#101010", True), ("#111111", False)):
            picture(self.dir / "black.png", "-fill", "black", "-draw", "rectangle 0,0 799,599")
            picture(self.dir / "grey.png", "-fill", level, "-draw", "rectangle 0,0 799,599")
            share, _ = compare(self.dir / "grey.png", self.dir / "black.png")
            self.assertEqual(share, 100.0 if agrees else 0.0, level)

    def test_transparent_pixels_are_flattened_on_white(self):
        subprocess.run(["convert", "-size", "800x600", "xc:none", str(self.dir / "clear.png")], check=True)
        picture(self.dir / "white.png")
        share, _ = compare(self.dir / "clear.png", self.dir / "white.png")
        self.assertEqual(share, 100.0)


if __name__ == "__main__":
    unittest.main()
