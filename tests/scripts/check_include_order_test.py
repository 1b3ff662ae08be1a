#!/usr/bin/env python3
"""Tests of the include-order check: in either mode a planted include that runs back fails it, the allow-list
excuses exactly the includes it names, and the repository's own tree passes with its allow-lists.

    check_include_order_test.py ROOT
"""

import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else HERE.parent.parent
CHECK = ROOT / "scripts/check-include-order"
ENGINE = ROOT / "morva-web"
ENGINE_STAGES = "util,html,dom,style,layout,paint,runtime"
ENGINE_ALLOW = ENGINE / "tests/include_order/rightward_includes.txt"
LIBRARY_ALLOW = HERE / "later_library_uses.txt"
SCENE = ROOT / "morva-scene"
SCRIPT_LIBRARY = ROOT / "morva-js"


def scene_stages():
    """The scene's stage order as its CMakeLists.txt registers it with the check."""
    match = re.search(r"set\(\s*MORVA_SCENE_STAGES\b([^)]*)\)", (SCENE / "CMakeLists.txt").read_text())
    return ",".join(match.group(1).split()) if match else ""


def dom_shim_stages():
    """The DOM bridge's family order as morva-js/CMakeLists.txt registers it with the check."""
    match = re.search(r"set\(\s*MORVA_JS_DOM_SHIM_STAGES\b([^)]*)\)", (SCRIPT_LIBRARY / "CMakeLists.txt").read_text())
    return ",".join(match.group(1).split()) if match else ""


def run_check(folder, allow=None, *extra, stages=ENGINE_STAGES):
    command = [sys.executable, str(CHECK), str(folder), *extra]
    command += ["--libraries"] if stages is None else ["--stages", stages]
    if allow is not None:
        command += ["--allow", str(allow)]
    return subprocess.run(command, capture_output=True, text=True)


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def append(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "a") as out:
        out.write(text)


class TreeTest(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.root)

    def allow(self, text):
        path = self.root / "allow.txt"
        path.write_text(text)
        return path


class SmallTreeTest(TreeTest):
    """A made-up engine of three files, one case per rule."""

    def setUp(self):
        super().setUp()
        self.engine = self.root / "morva-web"
        write(self.engine / "util/text.h", '#pragma once\n#include <string>\n')
        write(self.engine / "dom/node.h", '#pragma once\n#include "morva-web/util/text.h"\n')
        write(self.engine / "layout/box.cc",
              '#include "morva-web/layout/box.h"\n#include "morva-web/dom/node.h"\n#include "morva-base/error.h"\n')

    def plant(self, path, include):
        append(self.engine / path, f'#include "morva-web/{include}"\n')

    def test_leftward_and_own_includes_pass(self):
        result = run_check(self.engine)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_each_rightward_include_fails_with_its_place(self):
        cases = [("util/text.h", "dom/node.h"), ("dom/node.h", "runtime/commit/commit.h"),
                 ("layout/box.cc", "paint/records.h"), ("dom/node.h", "testing/fake.h"),
                 ("util/text.h", "tests/helper.h")]
        for source, included in cases:
            with self.subTest(source=source, included=included):
                self.tearDown()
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


class OtherLibraryStagesTest(TreeTest):
    """A library with stages of its own, one of them named like a folder that otherwise comes after every stage."""

    STAGES = "text,paint,views,window,tools"

    def setUp(self):
        super().setUp()
        self.library = self.root / "morva-scene"
        write(self.library / "text/metrics.h", '#pragma once\n#include "morva-web/runtime/commit/document_commit.h"\n')
        write(self.library / "views/walk.cc", '#include "morva-scene/paint/replay.h"\n#include "morva-scene/text/metrics.h"\n')
        write(self.library / "tools/render.cc", '#include "morva-scene/window/runner.h"\n')

    def test_its_own_order_passes(self):
        result = run_check(self.library, stages=self.STAGES)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_includes_that_run_back_fail(self):
        for source, included in [("text/metrics.h", "views/walk.h"), ("window/runner.h", "tools/render.h"),
                                 ("paint/replay.cc", "tests/fixture.h")]:
            with self.subTest(source=source, included=included):
                self.tearDown()
                self.setUp()
                append(self.library / source, f'#include "morva-scene/{included}"\n')
                result = run_check(self.library, stages=self.STAGES)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"morva-scene/{source}:", result.stdout)
                self.assertIn(f"not morva-scene/{included}", result.stdout)

    def test_after_folders_can_be_given(self):
        append(self.library / "paint/replay.cc", '#include "morva-scene/bench/fonts.h"\n')
        self.assertEqual(run_check(self.library, stages=self.STAGES).returncode, 1)
        self.assertEqual(run_check(self.library, None, "--after", "tests", stages=self.STAGES).returncode, 0)


class NestedStagesTest(TreeTest):
    """A library whose page/ folder is itself a row of stages, and files that include each other."""

    STAGES = "text,page/sources,page/runtime,page/events,window"

    def setUp(self):
        super().setUp()
        self.library = self.root / "morva-scene"
        write(self.library / "text/metrics.h", '#pragma once\n')
        write(self.library / "page/sources/page_sources.h", '#pragma once\n#include "morva-scene/text/metrics.h"\n')
        write(self.library / "page/runtime/tick.cc", '#include "morva-scene/page/sources/page_sources.h"\n')
        write(self.library / "page/events/dispatch.h", '#pragma once\n#include "morva-scene/page/runtime/tick.h"\n')
        write(self.library / "window/loop.cc", '#include "morva-scene/page/events/dispatch.h"\n')

    def test_its_own_order_passes(self):
        result = run_check(self.library, stages=self.STAGES)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_includes_that_run_back_between_nested_stages_fail(self):
        for source, included in [("page/sources/page_sources.h", "page/runtime/tick.h"),
                                 ("page/runtime/tick.cc", "page/events/dispatch.h"),
                                 ("text/metrics.h", "page/sources/page_sources.h"),
                                 ("page/events/dispatch.h", "window/loop.h")]:
            with self.subTest(source=source, included=included):
                self.tearDown()
                self.setUp()
                append(self.library / source, f'#include "morva-scene/{included}"\n')
                result = run_check(self.library, stages=self.STAGES)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"morva-scene/{source}:", result.stdout)
                self.assertIn(f"not morva-scene/{included}", result.stdout)

    def test_a_source_outside_the_nested_stages_fails(self):
        write(self.library / "page/stray.cc", '#include "morva-scene/text/metrics.h"\n')
        result = run_check(self.library, stages=self.STAGES)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("morva-scene/page/stray.cc:0: outside every stage", result.stdout)

    def test_files_that_include_each_other_fail(self):
        for ring in [["page/runtime/a.h", "page/runtime/b.h"],
                     ["page/events/a.h", "page/events/b.h", "page/events/c.h"]]:
            with self.subTest(ring=ring):
                self.tearDown()
                self.setUp()
                for source, included in zip(ring, ring[1:] + ring[:1]):
                    append(self.library / source, f'#include "morva-scene/{included}"\n')
                result = run_check(self.library, stages=self.STAGES)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("include cycle: " + " -> ".join(ring + ring[:1]), result.stdout)
                self.assertIn("1 use(s) that run back", result.stdout)


class LibraryOrderTest(TreeTest):
    """A made-up tree of three libraries in the order its top-level CMakeLists.txt gives."""

    def setUp(self):
        super().setUp()
        self.write_order("lib-a\n  lib-b  # the middle one\n  lib-c")
        write(self.root / "lib-a/core/a.h", '#pragma once\n#include <vector>\n')
        write(self.root / "lib-a/CMakeLists.txt", "add_library(lib_a core/a.cc)\nadd_library(lib::a ALIAS lib_a)\n"
                                                  "add_executable(a-tool tools/tool.cc)\n")
        write(self.root / "lib-b/core/b.cc", '#include "lib-b/core/b.h"\n#include "lib-a/core/a.h"\n')
        write(self.root / "lib-b/CMakeLists.txt",
              "# lib::c comes later\nadd_library(lib_b core/b.cc)\ntarget_link_libraries(lib_b PUBLIC lib::a)\n"
              'target_compile_definitions(lib_b PRIVATE TOOL="$<TARGET_FILE:a-tool>")\n')
        write(self.root / "lib-c/tests/c_test.cc", '#include "lib-b/core/b.h"\n#include "lib-c/c.h"\n')
        write(self.root / "lib-c/CMakeLists.txt", "add_library(lib_c c.cc)\nadd_library(lib::c ALIAS lib_c)\n"
                                                  "target_link_libraries(lib_c PUBLIC\n  lib_b)\n")

    def write_order(self, libraries):
        write(self.root / "CMakeLists.txt", f"project(x)\nset(MORVA_LIBRARIES\n  {libraries}\n)\n")

    def assert_fails_at(self, result, place, text):
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn(place, result.stdout)
        self.assertIn(text, result.stdout)

    def test_earlier_libraries_and_own_targets_pass(self):
        result = run_check(self.root, stages=None)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_an_include_of_a_later_library_fails_from_every_folder(self):
        for source in ["lib-a/core/a.h", "lib-a/tests/a_test.cc", "lib-a/testing/fixture.h", "lib-a/bench/a_bench.cc",
                       "lib-a/fuzz/a_fuzz.cc", "lib-a/tools/tool.cc", "lib-b/core/b.cc"]:
            with self.subTest(source=source):
                self.tearDown()
                self.setUp()
                append(self.root / source, '#include "lib-c/c.h"\n')
                self.assert_fails_at(run_check(self.root, stages=None), f"{source}:",
                                     "may include only the libraries up to")

    def test_the_order_is_read_from_the_list(self):
        self.write_order("lib-a\n  lib-c\n  lib-b")
        result = run_check(self.root, stages=None)
        self.assert_fails_at(result, "lib-c/tests/c_test.cc:1:", "not lib-b/core/b.h")
        self.assert_fails_at(result, "lib-c/CMakeLists.txt:4:", "not lib_b (lib-b)")

    def test_cmake_files_name_only_earlier_targets_and_change_only_their_own(self):
        cases = [("target_link_libraries(lib_a PUBLIC lib::c)\n", "lib-a/CMakeLists.txt:4:", "not lib::c (lib-c)"),
                 ("add_dependencies(lib_a\n  lib_b)\n", "lib-a/CMakeLists.txt:5:", "not lib_b (lib-b)"),
                 ('set(X "${PROJECT_SOURCE_DIR}/lib-b/core/b.cc")\n', "lib-a/CMakeLists.txt:4:",
                  "not ${PROJECT_SOURCE_DIR}/lib-b/"),
                 ("target_sources(a-tool PRIVATE more.cc)\n", "lib-c/CMakeLists.txt:5:",
                  "may add to or change only its own targets, not a-tool (lib-a)")]
        for text, place, message in cases:
            with self.subTest(text=text):
                self.tearDown()
                self.setUp()
                append(self.root / place.split(":")[0], text)
                self.assert_fails_at(run_check(self.root, stages=None), place, message)

    def test_allow_list_excuses_only_the_named_use(self):
        append(self.root / "lib-a/core/a.h", '#include "lib-b/core/b.h"\n#include "lib-c/c.h"\n')
        append(self.root / "lib-c/CMakeLists.txt", "target_sources(a-tool PRIVATE more.cc)\n"
                                                   "target_link_libraries(a-tool PRIVATE lib::c)\n")
        allowed = self.allow("lib-a/core/a.h -> lib-b/core/b.h\n"
                             "lib-c/CMakeLists.txt -> a-tool  # both lines\n")
        result = run_check(self.root, allowed, stages=None)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("not lib-c/c.h", result.stdout)
        self.assertNotIn("b.h", result.stdout)
        self.assertNotIn("a-tool", result.stdout)
        listed = run_check(self.root, None, "--list", stages=None)
        self.assertEqual(listed.stdout, "lib-a/core/a.h -> lib-b/core/b.h\nlib-a/core/a.h -> lib-c/c.h\n"
                                        "lib-c/CMakeLists.txt -> a-tool\n")


class RepositoryTest(TreeTest):
    """The repository's own trees, copied where a planted include is tried."""

    def copy_sources(self, folder):
        def ignore(directory, names):
            return [name for name in names if not (Path(directory, name).is_dir() or name == "CMakeLists.txt"
                                                   or name.endswith((".h", ".cc", ".cmake")))]
        shutil.copytree(ROOT / folder, self.root / folder, ignore=ignore)

    def test_engine_stages_pass_with_their_allow_list(self):
        result = run_check(ENGINE, ENGINE_ALLOW)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_rightward_include_in_the_engine_fails(self):
        for folder in ENGINE_STAGES.split(","):
            if (ENGINE / folder).is_dir():
                self.copy_sources(f"morva-web/{folder}")
        append(self.root / "morva-web/util/text.h", '#include "morva-web/runtime/commit/document_commit.h"\n')
        result = run_check(self.root / "morva-web", ENGINE_ALLOW)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("morva-web/util/text.h:", result.stdout)
        self.assertIn("util/ may include only util, not morva-web/runtime/commit/document_commit.h", result.stdout)

    def test_scene_stages_are_registered_and_pass(self):
        stages = scene_stages().split(",")
        self.assertEqual(stages[:4], ["text", "database", "accessibility", "paint"])
        self.assertLess(stages.index("views"), stages.index("loader"))
        self.assertLess(stages.index("loader"), stages.index("page/sources"))
        self.assertLess(stages.index("page/navigation"), stages.index("push"))
        self.assertEqual(stages[-10:], ["input", "window/loop", "window/frames", "window/snapshots", "window/runner",
                                        "window/input", "window/runtimes", "window/redraw", "window/startup", "tools"])
        result = run_check(SCENE, stages=scene_stages())
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_includes_that_run_back_in_the_scene_fail(self):
        stages = scene_stages()
        for folder in stages.split(","):
            if (SCENE / folder).is_dir():
                self.copy_sources(f"morva-scene/{folder}")
        scene = self.root / "morva-scene"
        self.assertEqual(run_check(scene, stages=stages).returncode, 0)
        # Each pair is a seam the folders' order keeps: metrics below the window, painting below the views, the
        # loader below the page, the page below push, input below the window runner, the window below its tools;
        # inside the page its sources below the runtime, the event queue below the page's input, the input below
        # the runtime, the services below the runtime and the runtime below its tick; and the window's frame
        # painting below its input glue.
        planted = [("text/text_metrics.h", "window/runner/runner_state.h"), ("paint/replay.cc", "views/view_walk.h"),
                   ("loader/page_loader.cc", "page/runtime/page.h"), ("page/runtime/page.h", "push/runtimes.h"),
                   ("page/sources/package_boot.h", "page/runtime/page_script_run.h"),
                   ("page/events/tick_stats.cc", "page/input/page_input.h"),
                   ("page/input/dispatch.cc", "page/runtime/web_page_runtime.h"),
                   ("page/services/layout_read_flush.h", "page/runtime/page_runtime.h"),
                   ("page/runtime/web_page_runtime.h", "page/tick/script_listener_side.h"),
                   ("input/window_input.cc", "window/runner/runner_state.h"),
                   ("window/runner/runner_state.h", "tools/render.h"),
                   ("window/frames/web_frame.cc", "window/input/page_input_glue.h"),
                   ("database/page_database.h", "tests/runner_fakes.h")]
        for source, included in planted:
            self.assertTrue((scene / source).is_file(), source)
            append(scene / source, f'#include "morva-scene/{included}"\n')
        result = run_check(scene, stages=stages)
        self.assertEqual(result.returncode, 1, result.stdout)
        for source, included in planted:
            with self.subTest(source=source, included=included):
                self.assertIn(f"morva-scene/{source}:", result.stdout)
                self.assertIn(f"not morva-scene/{included}", result.stdout)
        self.assertIn(f"{len(planted)} use(s) that run back", result.stdout)

    def test_dom_shim_families_are_registered_and_pass(self):
        stages = dom_shim_stages().split(",")
        self.assertEqual(stages[0], "dom_shim/core")
        self.assertEqual(stages[-1], "dom_shim/install")
        self.assertLess(stages.index("dom_shim/nodes"), stages.index("dom_shim/elements"))
        self.assertLess(stages.index("dom_shim/web_data"), stages.index("dom_shim/fetch"))
        result = run_check(SCRIPT_LIBRARY, stages=dom_shim_stages())
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_includes_that_run_back_in_the_dom_shim_fail(self):
        stages = dom_shim_stages()
        self.copy_sources("morva-js/dom_shim")
        library = self.root / "morva-js"
        self.assertEqual(run_check(library, stages=stages).returncode, 0)
        # Each pair is a seam the families' order keeps: the core below the window, the style below the nodes, the
        # nodes below the elements, the elements below the installation that gathers every family, the window below
        # media, web data below fetch; and no family includes the tests.
        planted = [("dom_shim/core/page_dom_state.h", "dom_shim/window/window_natives.h"),
                   ("dom_shim/style/cssom_rule_natives.cc", "dom_shim/nodes/selector_query.h"),
                   ("dom_shim/nodes/document_natives.cc", "dom_shim/elements/element_natives.h"),
                   ("dom_shim/elements/element_natives.cc", "dom_shim/install/install_dom_shim.h"),
                   ("dom_shim/window/window_natives.cc", "dom_shim/media/media_natives.h"),
                   ("dom_shim/web_data/web_data.cc", "dom_shim/fetch/fetch_native.h"),
                   ("dom_shim/events/listener_registry.h", "tests/live_page_fixture.h")]
        for source, included in planted:
            self.assertTrue((library / source).is_file(), source)
            append(library / source, f'#include "morva-js/{included}"\n')
        # A file left beside the family folders belongs to none of them.
        write(library / "dom_shim/loose_helpers.h", "#pragma once\n")
        result = run_check(library, stages=stages)
        self.assertEqual(result.returncode, 1, result.stdout)
        for source, included in planted:
            with self.subTest(source=source, included=included):
                self.assertIn(f"morva-js/{source}:", result.stdout)
                self.assertIn(f"not morva-js/{included}", result.stdout)
        self.assertIn("morva-js/dom_shim/loose_helpers.h:0: outside every stage", result.stdout)
        self.assertIn(f"{len(planted) + 1} use(s) that run back", result.stdout)

    def test_libraries_pass_with_their_allow_list(self):
        result = run_check(ROOT, LIBRARY_ALLOW, stages=None)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_include_of_a_later_library_fails(self):
        shutil.copy(ROOT / "CMakeLists.txt", self.root / "CMakeLists.txt")
        self.copy_sources("morva-base")
        self.copy_sources("platform")
        self.assertEqual(run_check(self.root, stages=None).returncode, 0)
        append(self.root / "morva-base/testing/temp_dir.h", '#include "platform/webgpu/webgpu.h"\n')
        result = run_check(self.root, stages=None)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("morva-base/testing/temp_dir.h:", result.stdout)
        self.assertIn("morva-base/ may include only the libraries up to morva-base", result.stdout)


if __name__ == "__main__":
    unittest.main()
