// One createBindGroup on the native device (Dawn on SwiftShader): a storage buffer, a sampler and a texture view
// bound through a layout, from the descriptor text to the registered token; the group is let go after each.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "morva-js/bench/webgpu_bench_page.h"
#include "morva-js/webgpu/state/bind.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/samplers.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {
namespace {

using base::json::Json;

void BM_CreateBindGroup(benchmark::State& state) {
  const std::unique_ptr<BenchGpuPage> page = bench_gpu_page(state);
  if (!page) return;
  WebGpuHost& host = page->host;
  const GpuToken device = page->device;
  const GpuToken layout = create_bind_group_layout(host, device,
      R"({"entries":[{"binding":0,"visibility":4,"buffer":{"type":"storage"}},{"binding":1,"visibility":4,"sampler":{}},
          {"binding":2,"visibility":4,"texture":{}}]})").at("token");
  const GpuToken buffer = create_buffer(host, device, R"({"size":256,"usage":128})").at("token");
  const GpuToken sampler = create_sampler(host, device, "{}").at("token");
  const GpuToken texture =
      create_texture(host, device, R"({"format":"rgba8unorm","width":4,"height":4,"usage":4})").at("token");
  const GpuToken view = create_texture_view(host, texture, "{}").at("token");
  const std::string descriptor =
      Json{{"layout", layout},
           {"entries",
            {{{"binding", 0}, {"kind", "buffer"}, {"token", buffer}},
             {{"binding", 1}, {"kind", "sampler"}, {"token", sampler}},
             {{"binding", 2}, {"kind", "textureView"}, {"token", view}}}}}
          .dump();
  for (auto _ : state) {
    const Json made = create_bind_group(host, device, descriptor);
    if (made.value("result", "") != "ok") {
      state.SkipWithError(made.dump().c_str());
      break;
    }
    (void)forget_object(host, made.at("token").get<GpuToken>());
  }
}
BENCHMARK(BM_CreateBindGroup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::js
