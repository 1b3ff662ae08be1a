// What WebGPU adds to an empty page's construction: the constants, the natives and the shim installed into a fresh
// realm (time, and the heap the realm holds afterwards beyond what it held before), with the shim's code cache
// warm as it is for every page after the first; and what the first touch of navigator.gpu adds, when the shim runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/install.h"

namespace morva::js {
namespace {

void BM_InstallWebGpuIntoAnEmptyRealm(benchmark::State& state) {
  {
    EngineRealm warm{RealmOptions{}};
    base::SharedCell<WebGpuHost> host{WebGpuHost()};
    if (!install_webgpu(warm, host)) std::abort();
  }
  double heap_growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto realm = std::make_unique<EngineRealm>(RealmOptions{});
    base::SharedCell<WebGpuHost> host{WebGpuHost()};
    // A page's engine has run its own scripts before WebGPU comes: the realm's first script is not WebGPU's cost.
    if (!eval_builtin_script(*realm, "morva:bench-first", "globalThis.first = 1")) std::abort();
    collect_all_garbage(*realm);
    const std::size_t before = used_heap_bytes(*realm);
    state.ResumeTiming();
    const base::Result<void> installed = install_webgpu(*realm, host);
    state.PauseTiming();
    if (!installed) state.SkipWithError(installed.error().one_line().c_str());
    collect_all_garbage(*realm);
    heap_growth = static_cast<double>(used_heap_bytes(*realm)) - static_cast<double>(before);
    release_realm_handles(*realm);
    realm.reset();
    state.ResumeTiming();
  }
  state.counters["heap_growth_bytes"] = heap_growth;
}
BENCHMARK(BM_InstallWebGpuIntoAnEmptyRealm)->Unit(benchmark::kMicrosecond);

// What a page that uses WebGPU pays on top, at its first touch of navigator.gpu: the shim's run.
void BM_FirstTouchOfNavigatorGpu(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto realm = std::make_unique<EngineRealm>(RealmOptions{});
    base::SharedCell<WebGpuHost> host{WebGpuHost()};
    if (!install_webgpu(*realm, host)) std::abort();
    state.ResumeTiming();
    const base::Result<ScriptValue> touched = eval_script(*realm, "typeof navigator.gpu.requestAdapter");
    state.PauseTiming();
    if (!touched) state.SkipWithError(touched.error().one_line().c_str());
    release_realm_handles(*realm);
    realm.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstTouchOfNavigatorGpu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::js
