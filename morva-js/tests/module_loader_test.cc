// Module graphs through a counting fetcher: import maps by the standard's scope rule, failures by kind, the module
// map's sharing, and evaluations polled to their end.
#include "morva-js/engine/v8/module_loader.h"

#include <gtest/gtest.h>

#include <map>

#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::make_engine;
using testing::run;

// Takes the value without checking the result, so use it for well-formed literals only.
base::Url url(std::string_view text) { return base::Url::parse(text).value(); }

TEST(ModuleSpecifierTest, ResolvesByTheImportMapsStandard) {
  ModuleImportMap map;
  // Keys ending in a slash map whole prefixes. "pkg/" and "pkg/special/" overlap on purpose: the
  // longer key has to win. The last key shows that a specifier that is a full URL is mapped too.
  map.imports = {{"lib", "https://app.test/lib.js"},
                 {"pkg/", "https://cdn.test/pkg/"},
                 {"pkg/special/", "https://cdn.test/special/"},
                 {"https://old.test/", "https://new.test/"}};
  // A scope ending in a slash covers the referrers below it, while one without, such as exact.js,
  // covers that one URL.
  map.scopes["https://app.test/a/"] = {{"lib", "https://app.test/a-lib.js"}};
  map.scopes["https://app.test/a/deep/"] = {{"lib", "https://app.test/deep-lib.js"}};
  map.scopes["https://app.test/exact.js"] = {{"lib", "https://app.test/exact-lib.js"}};
  const struct {
    const char* specifier;
    const char* referrer;
    const char* resolved;
  } cases[] = {
      {"lib", "https://app.test/main.js", "https://app.test/lib.js"},
      {"lib", "https://app.test/a/x.js", "https://app.test/a-lib.js"},
      {"lib", "https://app.test/a/deep/x.js", "https://app.test/deep-lib.js"},
      {"lib", "https://app.test/exact.js", "https://app.test/exact-lib.js"},
      {"lib", "https://app.test/ab/x.js", "https://app.test/lib.js"},
      {"pkg/x/y.js", "https://app.test/", "https://cdn.test/pkg/x/y.js"},
      {"pkg/special/z.js", "https://app.test/", "https://cdn.test/special/z.js"},
      {"https://old.test/m.js", "https://app.test/", "https://new.test/m.js"},
      {"./rel.js", "https://app.test/a/x.js", "https://app.test/a/rel.js"},
      {"../up.js", "https://app.test/a/x.js", "https://app.test/up.js"},
      {"/root.js", "https://app.test/a/x.js", "https://app.test/root.js"},
  };
  // For a/deep/x.js both slash scopes match and the longer one decides. For ab/x.js neither does,
  // since "/ab/" does not start with "/a/", so the top-level entry applies. Relative specifiers
  // match no key and resolve against the referrer.
  for (const auto& c : cases) {
    base::Result<base::Url> resolved = resolve_module_specifier(map, c.specifier, url(c.referrer));
    ASSERT_TRUE(resolved) << c.specifier << ": " << resolved.error().one_line();
    EXPECT_EQ(resolved->href(), c.resolved) << c.specifier << " from " << c.referrer;
  }
  // "li" is the beginning of the key "lib", but a key without a trailing slash has to match as a
  // whole.
  EXPECT_EQ(resolve_module_specifier(map, "li", url("https://app.test/")).error().message(),
            "cannot resolve \"li\" from \"https://app.test/\": a bare specifier needs an import map entry");
  EXPECT_FALSE(resolve_module_specifier(map, "pkg/../../escape.js", url("https://app.test/")));
}

class ModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fetcher captures the fixture and reads `files` at each call, so a test can add modules
    // after this has run.
    auto fetcher = std::make_shared<const ModuleFetcher>(
        [this](std::string_view module_url, std::string_view) -> base::Result<std::string> {
          // Counted before the lookup, so a fetch that fails counts as well.
          ++fetches[std::string(module_url)];
          const auto found = files.find(std::string(module_url));
          if (found == files.end()) return base::fail("404 Not Found");
          return found->second;
        });
    module_config(engine.realm()).borrow_mut()->fetcher = std::move(fetcher);
  }

  // Loads a graph and drives it to its end as the page runtime does; "ok" or the failure's text.
  std::string load_and_finish(std::string_view entry, std::string_view source, std::string_view label = "entry") {
    // A graph that cannot be resolved, fetched or compiled fails here, before there is an
    // evaluation to poll.
    base::Result<std::uint64_t> handle = load_module_graph(engine.realm(), 30s, entry, source);
    if (!handle) return handle.error().one_line();
    // The deadline is one second on the manual clock, which this helper does not move. The limit
    // of ten polls, not the deadline, is what ends a graph that never finishes.
    const PendingModuleEvaluation pending{std::string(label), clock.now + 1s, engine.realm_id, *handle};
    engine.module_deadlines[*handle] = pending.deadline;
    // Checked before pumping, so a module that is done when loaded needs no step. An error ends
    // the loop with its text, true with "ok", and false leads to another step.
    for (int poll = 0; poll < 10; ++poll) {
      base::Result<bool> finished = check_module_evaluation(engine, pending);
      if (!finished) return finished.error().one_line();
      if (*finished) return "ok";
      (void)pump_step_with_frame(engine);
    }
    return "still running";
  }

  // Declared before `engine`, whose initialiser calls `clock.fn()`.
  ManualClock clock;
  ScriptEngine engine = make_engine("https://app.test/index.html", EngineOptions{.clock = clock.fn()});
  std::map<std::string, std::string> files;
  std::map<std::string, int> fetches;
};

TEST_F(ModuleLoaderTest, AnImportMapEntryLoadsItsTargetAndAPartialKeyDoesNot) {
  files["https://app.test/lib.js"] = "export const value = 42; export const where = import.meta.url;";
  module_config(engine.realm()).borrow_mut()->import_map.imports = {{"lib", "https://app.test/lib.js"}};
  EXPECT_EQ(load_and_finish("https://app.test/main.js",
                            "import {value, where} from 'lib'; globalThis.got = value + ' ' + where;"),
            "ok");
  // `import.meta.url` is the address the map led to, not the specifier "lib".
  EXPECT_EQ(run(engine, "got"), "42 https://app.test/lib.js");

  // The new map replaces the old one. lib.js was loaded before, but that does not help: "lib" has
  // to resolve to a URL before a loaded module can be found.
  module_config(engine.realm()).borrow_mut()->import_map.imports = {{"li", "https://app.test/lib.js"}};
  const std::string failure = load_and_finish("https://app.test/other.js", "import 'lib';");
  // `rfind` with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(failure.rfind("[module resolution error] https://app.test/other.js: ", 0), 0u) << failure;
}

TEST_F(ModuleLoaderTest, FailuresNameTheirKind) {
  // The entry itself must be a URL; this fails before its source matters.
  EXPECT_EQ(load_and_finish("not a url", "").rfind("[module specifier error] not a url: ", 0), 0u);
  const std::string missing = load_and_finish("https://app.test/main.js", "import './missing.js';");
  EXPECT_EQ(missing,
            "[module resolution error] https://app.test/main.js: module fetch failed for "
            "'https://app.test/missing.js': 404 Not Found");
  // A syntax error in the entry is reported as a resolution error, because it stops the graph
  // before evaluation.
  const std::string syntax = load_and_finish("https://app.test/bad.js", "export {");
  EXPECT_EQ(syntax.rfind("[module resolution error] https://app.test/bad.js: SyntaxError: ", 0), 0u) << syntax;
  // Errors of the evaluation name the label given to the pending evaluation; the ones above name
  // the entry's URL.
  EXPECT_EQ(load_and_finish("https://app.test/throws.js", "throw new Error('boom');", "throws").rfind(
                "[module eval error] throws: Error: boom", 0),
            0u);
  // Without a fetcher a module the page does not hold cannot load.
  module_config(engine.realm()).borrow_mut()->fetcher.reset();
  // The entry and its dependency are new names, so nothing loaded earlier in this test can stand
  // in for the fetch.
  EXPECT_EQ(load_and_finish("https://app.test/main2.js", "import './dep.js';"),
            "[module resolution error] https://app.test/main2.js: module 'https://app.test/dep.js' is not "
            "available: the page has no module fetcher");
}

TEST_F(ModuleLoaderTest, AModuleSharedByTwoGraphsIsFetchedAndRunOnce) {
  files["https://app.test/shared.js"] = "globalThis.runs = (globalThis.runs || 0) + 1; export default 'shared';";
  // A source the page already holds is used without asking the fetcher, so held.js must have no
  // count at all.
  module_config(engine.realm()).borrow_mut()->sources["https://app.test/held.js"] = "export const held = 'held';";
  ASSERT_EQ(load_and_finish("https://app.test/one.js", "import s from './shared.js'; import {held} from './held.js';"),
            "ok");
  // "/shared.js" and "./shared.js" resolve to one URL, and modules are shared by that URL, not by
  // the text of the import.
  ASSERT_EQ(load_and_finish("https://app.test/two.js", "import s from '/shared.js'; globalThis.two = s;"), "ok");
  EXPECT_EQ(fetches["https://app.test/shared.js"], 1);
  EXPECT_EQ(fetches.count("https://app.test/held.js"), 0u);
  // shared.js raises `runs` each time it is evaluated, so a second run would show as 2.
  EXPECT_EQ(run(engine, "runs + ' ' + two"), "1 shared");
}

TEST_F(ModuleLoaderTest, AScopeMapsOnlyTheImportersUnderIt) {
  files["https://app.test/lib.js"] = "export default 'top';";
  files["https://app.test/a-lib.js"] = "export default 'scoped';";
  files["https://app.test/a/inner.js"] = "import v from 'lib'; export default v;";
  // The two inner modules have the same source. Only their own URLs differ, and those decide which
  // entry "lib" takes.
  files["https://app.test/b/inner.js"] = "import v from 'lib'; export default v;";
  auto config = module_config(engine.realm());
  config.borrow_mut()->import_map.imports = {{"lib", "https://app.test/lib.js"}};
  config.borrow_mut()->import_map.scopes["https://app.test/a/"] = {{"lib", "https://app.test/a-lib.js"}};
  // main.js lies outside the scope, so its own import of "lib" gets the top-level module even
  // though a module it imports gets the scoped one.
  ASSERT_EQ(load_and_finish("https://app.test/main.js",
                            "import a from './a/inner.js'; import b from './b/inner.js'; import t from 'lib'; "
                            "globalThis.seen = [a, b, t].join();"),
            "ok");
  EXPECT_EQ(run(engine, "seen"), "scoped,top,top");
}

TEST_F(ModuleLoaderTest, EvaluationsAreNumberedAndTopLevelAwaitIsPolledToItsEnd) {
  // The timer runs on the manual clock, so the graph cannot finish until the test advances it by
  // 10 ms.
  files["https://app.test/later.js"] = "await new Promise(r => setTimeout(r, 10)); export const done = true;";
  base::Result<std::uint64_t> first = load_module_graph(engine.realm(), 30s, "https://app.test/m1.js", "1;");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 1u);
  // This second load is the one that is polled. The first was started only to show that handles
  // count up from 1.
  const PendingModuleEvaluation pending{"awaits", clock.now + 1s, engine.realm_id,
                                        load_module_graph(engine.realm(), 30s, "https://app.test/m2.js",
                                                          "import {done} from './later.js'; globalThis.ended = done;")
                                            .value()};
  EXPECT_EQ(pending.handle, 2u);
  EXPECT_EQ(check_module_evaluation(engine, pending), false);
  clock.now += 10ms;
  (void)pump_step_with_frame(engine);
  // After 10 ms the timer is due and one pump step carries the await through to the importing
  // module, well within the deadline of one second.
  EXPECT_EQ(check_module_evaluation(engine, pending), true);
  EXPECT_EQ(run(engine, "ended"), "true");
  // Reporting the end also gives up the handle, so a caller may not poll again after true.
  EXPECT_EQ(check_module_evaluation(engine, pending).error().message(), "unknown or completed module evaluation");
  // The copy still carries the finished handle, yet the error is about the realm: the realm is
  // checked before the handle is looked up.
  PendingModuleEvaluation foreign = pending;
  foreign.realm_id += 1000;
  EXPECT_EQ(check_module_evaluation(engine, foreign).error().message(), "module evaluation belongs to another realm");
}

TEST_F(ModuleLoaderTest, AnEvaluationPastItsDeadlineTimesOut) {
  base::Result<std::uint64_t> handle =
      load_module_graph(engine.realm(), 30s, "https://app.test/forever.js", "await new Promise(() => {});");
  ASSERT_TRUE(handle);
  const PendingModuleEvaluation pending{"https://app.test/forever.js", clock.now + 1s, engine.realm_id, *handle};
  // Records the deadline under the handle, as `load_and_finish` does, so that the last check can
  // show the entry being removed.
  engine.module_deadlines[*handle] = pending.deadline;
  EXPECT_EQ(check_module_evaluation(engine, pending), false);
  // The clock now stands exactly on the deadline, and that already counts as timed out.
  clock.now += 1s;
  EXPECT_EQ(check_module_evaluation(engine, pending).error().message(),
            "[module execution timed out] https://app.test/forever.js");
  // A timeout drops the evaluation's entry, so no stale deadline is left in the engine.
  EXPECT_TRUE(engine.module_deadlines.empty());
}

TEST_F(ModuleLoaderTest, PageScriptsImportThroughTheSameLoader) {
  files["https://app.test/dyn.js"] = "export const n = 7;";
  // The closing 0 is the script's value, so the result does not depend on the promise. "./dyn.js"
  // resolves against the page's own URL.
  ASSERT_EQ(run(engine, "import('./dyn.js').then(m => globalThis.n = m.n, e => globalThis.n = String(e)); 0"), "0");
  // Draining the microtasks is enough here, with no pump step and no change of the clock, because
  // the fetcher answers at once.
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "n"), "7");
  ASSERT_EQ(run(engine, "import('./gone.js').catch(e => globalThis.err = e.name + ': ' + e.message); 0"), "0");
  pump_queued_microtasks(engine);
  // A dynamic import rejects with a TypeError that holds the loader's message, without the
  // bracketed kind that a failed graph puts in front.
  EXPECT_EQ(run(engine, "err"), "TypeError: module fetch failed for 'https://app.test/gone.js': 404 Not Found");
}

}  // namespace
}  // namespace morva::js
