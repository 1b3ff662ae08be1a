#!/usr/bin/env python3
"""The web-platform-tests set in the engine, held to its floor: scripts/run-wpt over the whole set, and a failure
when fewer subtests pass than the floor file says (the figure of the last landing; raise it as the engine improves,
never lower it). With --every, the named pages (the project's own, whose expectations are all PASS) must pass every
subtest, with no page crashed or timed out. With --set DIR, DIR is run in place of the shared set (the canvas set).

    wpt_conformance_test.py [--set DIR] RUN_WPT BUILD FLOOR_FILE [JOBS]
    wpt_conformance_test.py [--set DIR] --every RUN_WPT BUILD JOBS PAGES...
"""

import re
import subprocess
import sys
from pathlib import Path

LAST_LINE = re.compile(r"wpt: (\d+) of (\d+) subtests pass \(.*, (\d+) pages, (\d+) crashed, (\d+) timed out\)")


def read_floor(path):
    """The floor file's number: its first line that is not empty or a # comment."""
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            return int(line)
    raise ValueError(f"{path} holds no floor")


def run(run_wpt, build, jobs, pages, chosen_set=None):
    """run-wpt's last line as (passed, subtests, pages, crashed, timed out), or None when it failed."""
    options = ["--set", chosen_set] if chosen_set else []
    result = subprocess.run([sys.executable, run_wpt, "--build", build, "--jobs", jobs, *options, *pages],
                            capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    lines = result.stdout.strip().splitlines()
    found = LAST_LINE.fullmatch(lines[-1]) if lines else None
    if result.returncode != 0 or not found:
        print(f"run-wpt failed (exit status {result.returncode}) or printed no last line", file=sys.stderr)
        return None
    return tuple(int(number) for number in found.groups())


def every(run_wpt, build, jobs, pages, chosen_set):
    figures = run(run_wpt, build, jobs, pages, chosen_set)
    if figures is None:
        return 1
    passed, subtests, count, crashed, timed_out = figures
    if subtests == 0 or passed != subtests or crashed or timed_out:
        print(f"{passed} of {subtests} subtests pass on {count} pages ({crashed} crashed, {timed_out} timed out): "
              "every one must pass", file=sys.stderr)
        return 1
    return 0


def main():
    arguments = sys.argv[1:]
    chosen_set = None
    if arguments[:1] == ["--set"]:
        chosen_set, arguments = arguments[1], arguments[2:]
    if arguments[:1] == ["--every"]:
        run_wpt, build, jobs, *pages = arguments[1:]
        return every(run_wpt, build, jobs, pages, chosen_set)
    run_wpt, build, floor_file = arguments[:3]
    jobs = arguments[3] if len(arguments) > 3 else "4"
    floor = read_floor(floor_file)
    figures = run(run_wpt, build, jobs, [], chosen_set)
    if figures is None:
        return 1
    passed = figures[0]
    if passed < floor:
        print(f"{passed} subtests pass, below the floor of {floor} in {floor_file}", file=sys.stderr)
        return 1
    if passed > floor:
        print(f"{passed} subtests pass, above the floor of {floor}: raise the floor in {floor_file}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
