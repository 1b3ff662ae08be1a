// The script engine's hot paths: a native call from script (against a plain script function call), engine creation
// with and without the code cache of the built-in scripts (time and heap), and an idle pump step.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"

namespace morva::js {
namespace {

constexpr int kCallsPerRun = 100'000;

ScriptEngine engine_or_die() {
  base::Result<ScriptEngine> engine = create_script_engine(page_security_origin("https://bench.test/", false));
  if (!engine) std::abort();
  return std::move(*engine);
}

void run_calls(benchmark::State& state, ScriptEngine& engine, const std::string& call) {
  const std::string source = "(() => { let s = 0; for (let i = 0; i < " + std::to_string(kCallsPerRun) +
                             "; i++) s += " + call + "; return s; })()";
  for (auto _ : state) {
    base::Result<ScriptValue> result = eval_script(engine.realm(), source);
    if (!result) state.SkipWithError(result.error().one_line().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

// Two numbers in, a number out: the trampoline, two reads and a result, no handle made.
void BM_NativeCallNumbers(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  (void)register_global_fn(engine.realm(), "add", [](const NativeArgs& args) -> base::Result<ScriptValue> {
    return ScriptValue::number(native_arg_f64(args, 0, 0) + native_arg_f64(args, 1, 0));
  });
  run_calls(state, engine, "add(i, 1)");
}
BENCHMARK(BM_NativeCallNumbers);

// A short text in, its length out: the text read costs one copy to UTF-8.
void BM_NativeCallText(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  (void)register_global_fn(engine.realm(), "measure", [](const NativeArgs& args) -> base::Result<ScriptValue> {
    return ScriptValue::number(static_cast<double>(native_arg_string(args, 0).size()));
  });
  run_calls(state, engine, "measure('node-42')");
}
BENCHMARK(BM_NativeCallText);

// The same loop calling a script function, for scale.
void BM_ScriptFunctionCall(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  (void)eval_script(engine.realm(), "globalThis.add = function (a, b) { return a + b; }; globalThis.add2 = add;");
  run_calls(state, engine, "add2(i, 1)");
}
BENCHMARK(BM_ScriptFunctionCall);

void create_engines(benchmark::State& state, bool use_code_cache) {
  std::size_t heap = 0;
  for (auto _ : state) {
    base::Result<ScriptEngine> engine = create_script_engine(page_security_origin("https://bench.test/", false),
                                                             EngineOptions{.use_code_cache = use_code_cache});
    if (!engine) state.SkipWithError(engine.error().one_line().c_str());
    heap = used_heap_bytes(engine->realm());
  }
  state.counters["heap_bytes"] = static_cast<double>(heap);
}

void BM_CreateEngineWithCodeCache(benchmark::State& state) {
  // The first creation fills the cache.
  { ScriptEngine warm = engine_or_die(); }
  create_engines(state, true);
}
BENCHMARK(BM_CreateEngineWithCodeCache)->Unit(benchmark::kMillisecond);

void BM_CreateEngineWithoutCodeCache(benchmark::State& state) { create_engines(state, false); }
BENCHMARK(BM_CreateEngineWithoutCodeCache)->Unit(benchmark::kMillisecond);

// A step of a page with nothing to do: every stage looks and finds nothing.
void BM_IdlePumpStep(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  for (auto _ : state) benchmark::DoNotOptimize(pump_step_with_frame(engine));
}
BENCHMARK(BM_IdlePumpStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::js
