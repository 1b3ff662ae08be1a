// A 1920 × 1080 WebGPU canvas composed each frame on the native device (Dawn on SwiftShader): the task's current
// texture is taken, the task ends (which composes it into a free frame slot), and the painter's step settles the
// frame and answers its picture. One iteration is one such frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "morva-js/bench/webgpu_bench_page.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/canvas_composition.h"

namespace morva::js {
namespace {

using base::json::Json;

void BM_ComposeAFullHdCanvasEachFrame(benchmark::State& state) {
  const std::unique_ptr<BenchGpuPage> page = bench_gpu_page(state);
  if (!page) return;
  WebGpuHost& host = page->host;
  const GpuToken device = page->device;
  const Json snapshot{{"id", "1"}, {"width", 1920}, {"height", 1080}, {"revision", 0}, {"mode", "webgpu"}};
  const Json configuration{{"alphaMode", "premultiplied"}, {"colorSpace", "srgb"}, {"device", device},
                           {"format", "rgba8unorm"},       {"usage", 16},         {"viewFormats", Json::array()}};
  if (canvas_context_operation(host, "configure", snapshot, configuration) != Json{{"ok", true}}) {
    state.SkipWithError("configure failed");
    return;
  }
  for (auto _ : state) {
    (void)canvas_context_operation(host, "acquire", snapshot, Json());
    (void)canvas_context_operation(host, "expire-all", Json(), Json());
    std::optional<WebGpuCanvasPicture> picture = webgpu_canvas_frame(host, snapshot);
    while (has_pending_canvas_frames(host)) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      picture = webgpu_canvas_frame(host, snapshot);
    }
    if (!picture) {
      state.SkipWithError("no picture");
      break;
    }
    benchmark::DoNotOptimize(picture->texture);
  }
  state.counters["skipped"] = static_cast<double>(host.canvases.at("1").skipped_count);
}
BENCHMARK(BM_ComposeAFullHdCanvasEachFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace morva::js
