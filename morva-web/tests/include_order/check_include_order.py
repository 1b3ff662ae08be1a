#!/usr/bin/env python3
"""Checks that each stage folder of the engine includes only folders before it.

    check_include_order.py [--allow FILE] [--list] ENGINE_DIR

The stages in data-flow order are util, html, dom, style, layout, paint and runtime. A header or source file of
a stage may include headers of its own stage and of the stages before it; an include of a later stage (or of
tests/, testing/, tools/, bench/ or fuzz/) is a rightward include and fails the check, unless the allow-list names
it. Each allow-list line is "FROM -> INCLUDED" (paths relative to ENGINE_DIR); "#" starts a comment. An entry that
no longer matches an include is reported, not failed.

With --list, prints every rightward include as an allow-list line and exits 0.
"""

import argparse
import re
import sys
from pathlib import Path

STAGES = ["util", "html", "dom", "style", "layout", "paint", "runtime"]
# Folders of the engine that no stage may include: they come after all of them.
AFTER_STAGES = ["testing", "tests", "tools", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"morva-web/([^"]+)"')


def rank(folder):
    if folder in STAGES:
        return STAGES.index(folder)
    if folder in AFTER_STAGES:
        return len(STAGES)
    return None


def rightward_includes(engine):
    found = []
    for stage in STAGES:
        folder = engine / stage
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cc") or not path.is_file():
                continue
            source = path.relative_to(engine).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target_rank = rank(included.split("/")[0])
                if target_rank is not None and target_rank > STAGES.index(stage):
                    found.append((source, number, included))
    return found


def read_allow_list(path):
    entries = set()
    if path is None:
        return entries
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        parts = [part.strip() for part in text.split("->")]
        if len(parts) != 2 or not all(parts):
            sys.exit(f"{path}:{number}: expected \"FROM -> INCLUDED\", got: {line}")
        entries.add((parts[0], parts[1]))
    return entries


def main():
    parser = argparse.ArgumentParser(description="Fails on an include of a stage folder to the right.")
    parser.add_argument("engine", type=Path, help="the engine folder (morva-web)")
    parser.add_argument("--allow", type=Path, help="the allow-list file")
    parser.add_argument("--list", action="store_true", help="print every rightward include as an allow-list line")
    args = parser.parse_args()

    found = rightward_includes(args.engine)
    if args.list:
        for source, _, included in found:
            print(f"{source} -> {included}")
        return 0

    allowed = read_allow_list(args.allow)
    failures = [(s, n, i) for s, n, i in found if (s, i) not in allowed]
    stale = sorted(allowed - {(s, i) for s, _, i in found})
    for source, included in stale:
        print(f"note: allow-list entry no longer needed: {source} -> {included}")
    for source, number, included in failures:
        stage = source.split("/")[0]
        print(f"{args.engine.name}/{source}:{number}: rightward include: {stage}/ may include only "
              f"{', '.join(STAGES[:STAGES.index(stage) + 1])}, not morva-web/{included}")
    if failures:
        print(f"{len(failures)} rightward include(s); the order is {' < '.join(STAGES)}")
        return 1
    print(f"include order kept ({len(found)} allowed rightward include(s))")
    return 0


if __name__ == "__main__":
    sys.exit(main())
