// A host call from page script, whole: the host API wrapper, JSON.stringify of the arguments, the bridge native,
// the module switch, the method and the envelope, then JSON.parse of it. Beside it, a plain native that takes and
// gives a short text, for what the bridge adds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "host-functions/dispatch.h"
#include "host-functions/install.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::host {
namespace {

constexpr int kCallsPerRun = 100'000;

// A built app granting host.env and host.path, its page in web/.
struct BenchPage {
  base::testing::TempDir app;
  std::string url;
  js::ScriptEngine engine;

  BenchPage() {
    app.write("zuno-package.json", R"({"capabilities":["host.env","host.path"],"env":{"GREETING":"hi"}})");
    const auto page = app.write("web/index.html", "<!doctype html>");
    url = base::Url::from_file_path(page.string())->href();
    base::Result<js::ScriptEngine> made = js::create_script_engine(js::page_security_origin(url, false));
    if (!made) std::abort();
    engine = std::move(*made);
  }
};

void run_calls(benchmark::State& state, js::ScriptEngine& engine, const std::string& call) {
  const std::string source = "(() => { let n = 0; for (let i = 0; i < " + std::to_string(kCallsPerRun) +
                             "; i++) n += " + call + ".length; return n; })()";
  for (auto _ : state) {
    base::Result<js::ScriptValue> result = js::eval_script(engine.realm(), source);
    if (!result) state.SkipWithError(result.error().one_line().c_str());
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_HostPathJoin(benchmark::State& state) {
  BenchPage page;
  if (!install_host_functions(page.engine, page.url)) std::abort();
  run_calls(state, page.engine, "host.path.join('a', 'b')");
}
BENCHMARK(BM_HostPathJoin)->Unit(benchmark::kMillisecond);

// The env module's get through the bridge, synchronously: the promise wrapper is left out so that only the call is
// measured, not the microtask queue.
void BM_HostEnvGet(benchmark::State& state) {
  BenchPage page;
  if (!install_host_functions(page.engine, page.url)) std::abort();
  run_calls(state, page.engine, "JSON.parse(__morva_host_call('env', 'get', JSON.stringify({ key: 'GREETING' }))).value");
}
BENCHMARK(BM_HostEnvGet)->Unit(benchmark::kMillisecond);

void BM_PlainNativeText(benchmark::State& state) {
  BenchPage page;
  (void)js::register_global_fn(page.engine.realm(), "plain", [](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
    return js::ScriptValue::string(js::native_arg_string(args, 0) + "/" + js::native_arg_string(args, 1));
  });
  run_calls(state, page.engine, "plain('a', 'b')");
}
BENCHMARK(BM_PlainNativeText)->Unit(benchmark::kMillisecond);

// The native side alone: dispatch and envelope for the same two calls, without the engine.
void BM_EnvelopeOnly(benchmark::State& state) {
  BenchPage page;
  base::Result<PageHostState> host = build_host_call_context(page.url, {});
  if (!host) std::abort();
  const bool join = state.range(0) == 0;
  for (auto _ : state) {
    std::string envelope = join ? host_call_envelope(*host->context, "path", "join", R"({"segments":["a","b"]})")
                                : host_call_envelope(*host->context, "env", "get", R"({"key":"GREETING"})");
    benchmark::DoNotOptimize(envelope);
  }
}
BENCHMARK(BM_EnvelopeOnly)->Arg(0)->Arg(1);

}  // namespace
}  // namespace morva::host
