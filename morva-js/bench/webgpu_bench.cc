// What WebGPU adds to an empty page's construction: the constants, the natives and the shim installed into a fresh
// realm (time, and the heap the realm holds afterwards beyond what it held before), with the shim's code cache
// warm as it is for every page after the first.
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

}  // namespace
}  // namespace morva::js
