#!/usr/bin/env python3
"""The web-platform-tests set in the engine, held to its floor: scripts/run-wpt over the whole set, and a failure
when fewer subtests pass than the floor file says (the figure of the last landing; raise it as the engine improves,
never lower it).

    wpt_conformance_test.py RUN_WPT BUILD FLOOR_FILE [JOBS]
"""

import re
import subprocess
import sys
from pathlib import Path

LAST_LINE = re.compile(r"wpt: (\d+) of (\d+) subtests pass \(.*\)")


def read_floor(path):
    """The floor file's number: its first line that is not empty or a # comment."""
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            return int(line)
    raise ValueError(f"{path} holds no floor")


def main():
    run_wpt, build, floor_file = sys.argv[1:4]
    jobs = sys.argv[4] if len(sys.argv) > 4 else "4"
    floor = read_floor(floor_file)
    result = subprocess.run([sys.executable, run_wpt, "--build", build, "--jobs", jobs], capture_output=True,
                            text=True)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    lines = result.stdout.strip().splitlines()
    found = LAST_LINE.fullmatch(lines[-1]) if lines else None
    if result.returncode != 0 or not found:
        print(f"run-wpt failed (exit status {result.returncode}) or printed no last line", file=sys.stderr)
        return 1
    passed = int(found.group(1))
    if passed < floor:
        print(f"{passed} subtests pass, below the floor of {floor} in {floor_file}", file=sys.stderr)
        return 1
    if passed > floor:
        print(f"{passed} subtests pass, above the floor of {floor}: raise the floor in {floor_file}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
