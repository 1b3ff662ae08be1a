// Scripts that never end, or that exhaust the heap, are terminated; the engine stays usable.
#include <gtest/gtest.h>

#include <chrono>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using namespace std::chrono_literals;
using testing::make_engine;
using testing::run;

EngineOptions short_budget() { return EngineOptions{.script_budget = 200ms}; }

TEST(ScriptWatchdogTest, AnEndlessScriptTimesOutAndTheEngineRunsOn) {
  ScriptEngine engine = make_engine("https://app.test/", short_budget());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(engine, "while (true) {}"), "error: script execution timed out before completion");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(run(engine, "1 + 1"), "2");
  // A later script gets its own budget again.
  EXPECT_EQ(run(engine, "let n = 0; const end = Date.now() + 100; while (Date.now() < end) n++; n > 0"), "true");
}

TEST(ScriptWatchdogTest, TerminationPassesThroughNestedCallsToTheOutermostEntry) {
  ScriptEngine engine = make_engine("https://app.test/", short_budget());
  EngineRealm& realm = engine.realm();
  std::string inner_error;
  // A native that calls back into script: the helper inside sees the termination and hands it on.
  ASSERT_TRUE(register_global_fn(realm, "callBack", [&](const NativeArgs& args) -> base::Result<ScriptValue> {
    base::Result<ScriptValue> result = call_function(args.realm(), native_arg(args, 0), ScriptValue(), {});
    if (!result) inner_error = result.error().message();
    return result;
  }));
  EXPECT_EQ(run(engine, "try { callBack(() => { for (;;) {} }); 'caught nothing' } catch (e) { 'caught ' + e }"),
            "error: script execution timed out before completion");
  EXPECT_EQ(inner_error, "script execution timed out before completion");
  EXPECT_EQ(run(engine, "callBack(() => 3)"), "3");
}

TEST(ScriptWatchdogTest, ASpentBudgetRefusesLaterEntriesUnderIt) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  {
    ScriptBudget budget(realm, std::chrono::steady_clock::now() + 150ms);
    EXPECT_EQ(run(engine, "1"), "1");
    EXPECT_FALSE(budget.spent());
    EXPECT_EQ(run(engine, "for (;;) {}"), "error: script execution timed out before completion");
    EXPECT_TRUE(script_budget_spent(realm));
    EXPECT_EQ(run(engine, "globalThis.ran = true"), "error: script execution timed out before completion");
  }
  EXPECT_FALSE(script_budget_spent(realm));
  EXPECT_EQ(run(engine, "typeof ran"), "undefined");
}

// A window closed while a script loops: the stop check, asked from inside the script, ends it long before its
// budget, and no script of any realm runs after.
TEST(ScriptWatchdogTest, AStopCheckThatAnswersTrueEndsTheRunningScriptAndRefusesLaterOnes) {
  ScriptEngine engine = make_engine("https://app.test/", EngineOptions{.script_budget = 60s});
  ScriptEngine other = make_engine();
  int asked = 0;
  set_script_stop_check([&] { return ++asked == 3; });
  EXPECT_EQ(run(engine, "1 + 1"), "2");
  EXPECT_EQ(asked, 0) << "a short script is never interrupted";
  EXPECT_EQ(run(engine, "for (;;) {}"), "error: script execution stopped: the page is closing");
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(script_stop_requested());
  EXPECT_EQ(run(engine, "globalThis.ran = 1"), "error: script execution stopped: the page is closing");
  EXPECT_EQ(run(other, "2"), "error: script execution stopped: the page is closing");
  // Removing the check keeps the stop; a new check starts afresh.
  set_script_stop_check({});
  EXPECT_TRUE(script_stop_requested());
  set_script_stop_check([] { return false; });
  EXPECT_FALSE(script_stop_requested());
  EXPECT_EQ(run(engine, "typeof ran"), "undefined");
  set_script_stop_check({});
}

TEST(ScriptWatchdogTest, ExhaustingTheHeapTerminatesTheScriptInsteadOfTheProcess) {
  ScriptEngine engine =
      make_engine("https://app.test/", EngineOptions{.heap_limit_bytes = std::size_t{48} << 20});
  EXPECT_EQ(run(engine, "(() => { const keep = []; for (;;) keep.push(new Array(4096).fill(keep.length)); })()"),
            "error: script heap limit exceeded before completion");
  EXPECT_EQ(run(engine, "[1, 2].map(v => v * 2).join()"), "2,4");
}

}  // namespace
}  // namespace morva::js
