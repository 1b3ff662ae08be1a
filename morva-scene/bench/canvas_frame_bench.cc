// A page's 2D canvas in the frame step, on SwiftShader: a frame whose script queues 10,000 fillRects (replayed on
// the GPU), one whose script fills 1,000 arcs (the bitmap uploaded) and one that draws 20 small sprites in a band
// of the canvas (the rows they reach uploaded). The iteration time is the whole frame: the
// page's drawing, the canvas step and the GPU finishing its work; the counter "gpu_submit_us" is the step with its
// submission until the queue is idle. Run with repetitions for the median and the 95th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/bench/bench_runtime.h"
#include "morva-scene/window/frames/canvas_executor.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"

namespace {

using namespace morva;
using Clock = std::chrono::steady_clock;

constexpr const char* kRects =
    "for (let i = 0; i < 10000; i++) {"
    "  context.fillStyle = 'rgb(' + (i % 256) + ',' + ((i >> 8) % 256) + ',' + ((i * 7) % 256) + ')';"
    "  context.fillRect((i * 13) % 490, (i * 29) % 490, 10, 10);"
    "} 0";
constexpr const char* kArcs =
    "for (let i = 0; i < 1000; i++) {"
    "  context.beginPath(); context.arc(10 + (i * 13) % 480, 10 + (i * 29) % 480, 10, 0, 2 * Math.PI);"
    "  context.fill();"
    "} 0";

constexpr const char* kSprites =
    "globalThis.sprite = globalThis.sprite || (() => { const c = document.createElement('canvas');"
    "  c.width = c.height = 16; c.getContext('2d').fillRect(0, 0, 16, 16); return c; })();"
    "globalThis.turn = (globalThis.turn || 0) + 1;"
    "for (let i = 0; i < 20; i++) context.drawImage(sprite, (i * 24 + turn) % 480, 200 + (i * 7) % 40, 16, 16);"
    "0";

double p95(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.95 * sorted.size())) - 1)];
}

void canvas_frame(benchmark::State& state, const char* script) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  auto headless = zog::draw::HeadlessRenderer::create();
  if (!headless) {
    state.SkipWithError("no GPU device");
    return;
  }
  const zog::draw::GpuContext& gpu = (*headless)->context();
  {
    zog::draw::Renderer renderer(gpu.device(), gpu.queue(), WGPUTextureFormat_RGBA8Unorm);
    auto made = scene::bench::bench_runtime("<body><canvas id=c width=500 height=500></canvas></body>");
    if (!made) {
      state.SkipWithError(made.error().one_line().c_str());
      return;
    }
    scene::WebPageRuntime& page = *made->runtime;
    if (js::eval_to_string(page.engine, "var context = document.getElementById('c').getContext('2d'); 0")
            .value_or("") != "0") {
      state.SkipWithError("no 2D context");
      return;
    }
    const web::NodeId canvas = [&] {
      const auto document = made->documents.document.borrow();
      const auto found = document->id_index.find("c");
      return found == document->id_index.end() ? web::NodeId{0} : found->second;
    }();
    std::vector<web::WebPaintCommand> commands;
    commands.push_back(
        web::WebPaintCommand{web::paint_command::Canvas{web::CanvasPaint{.rect = {0, 0, 500, 500}}}, canvas, 0});
    // One frame first: the software driver compiles the canvas programs at their first draw.
    (void)js::eval_to_string(page.engine, script);
    (void)scene::execute_canvas2d_streams(page, commands, renderer);
    gpu.wait_for_queue();
    double gpu_us = 0;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      if (js::eval_to_string(page.engine, script).value_or("") != "0") {
        state.SkipWithError("the page's drawing failed");
        break;
      }
      const Clock::time_point drawn = Clock::now();
      const scene::PageCanvasImages shown = scene::execute_canvas2d_streams(page, commands, renderer);
      renderer.sweep_orphan_images();
      gpu.wait_for_queue();
      const Clock::time_point done = Clock::now();
      benchmark::DoNotOptimize(shown);
      gpu_us += std::chrono::duration<double, std::micro>(done - drawn).count();
      state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    }
    state.counters["gpu_submit_us"] = benchmark::Counter(gpu_us, benchmark::Counter::kAvgIterations);
  }
  headless->reset();
}

void BM_CanvasFrame_10000FillRectsReplayed(benchmark::State& state) { canvas_frame(state, kRects); }
void BM_CanvasFrame_1000ArcsUploaded(benchmark::State& state) { canvas_frame(state, kArcs); }
void BM_CanvasFrame_20SpritesUploaded(benchmark::State& state) { canvas_frame(state, kSprites); }

BENCHMARK(BM_CanvasFrame_10000FillRectsReplayed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(12)
    ->ComputeStatistics("p95", p95);
BENCHMARK(BM_CanvasFrame_1000ArcsUploaded)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(12)
    ->ComputeStatistics("p95", p95);

BENCHMARK(BM_CanvasFrame_20SpritesUploaded)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(12)
    ->ComputeStatistics("p95", p95);

}  // namespace
