// The script engine's hot paths: a native call from script (against a plain script function call), engine creation
// with and without the code cache of the built-in scripts (time and heap), an idle pump step, and the share of a
// core that 1,000 `setInterval(f, 0)` take when the pump sleeps between wake-ups as the window does.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>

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

std::chrono::nanoseconds process_cpu_time() {
  timespec spec{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spec);
  return std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec);
}

// 1,000 zero-delay intervals for five seconds of wall time, the pump sleeping until each wake-up the engine asks
// for. `cpu_percent` is the process's CPU time over the wall time; `turns` the pump steps that fired timers.
void BM_ThousandZeroIntervals(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  constexpr const char kIntervals[] =
      "globalThis.runs = 0; for (let i = 0; i < 1000; i++) setInterval(() => runs++, 0);";
  if (!eval_script(engine.realm(), kIntervals)) {
    state.SkipWithError("the intervals were not set");
    return;
  }
  double cpu_percent = 0;
  std::uint64_t turns = 0;
  for (auto _ : state) {
    const auto wall_start = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds cpu_start = process_cpu_time();
    while (std::chrono::steady_clock::now() - wall_start < std::chrono::seconds(5)) {
      if (const std::optional<MonotonicInstant> wake = next_wakeup_deadline(engine)) {
        std::this_thread::sleep_until(*wake);
      }
      if (pump_step_without_frame(engine).timers_fired > 0) ++turns;
    }
    const auto wall = std::chrono::steady_clock::now() - wall_start;
    cpu_percent = 100.0 * static_cast<double>((process_cpu_time() - cpu_start).count()) /
                  static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
  }
  state.counters["cpu_percent"] = cpu_percent;
  state.counters["turns"] = static_cast<double>(turns);
}
BENCHMARK(BM_ThousandZeroIntervals)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace morva::js
