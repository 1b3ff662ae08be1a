// The window runner's frame time on an idle page: one redraw of the window (acquire, draw, submit, present) under
// Xvfb with SwiftShader.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/bench/whole_window.h"
#include "morva-scene/window/runner/runner_state.h"

namespace {

using namespace morva::scene;
using morva::scene::bench::WholeWindowFactory;

void BM_IdlePageRedraw(benchmark::State& state) {
  morva::base::testing::XvfbDisplay display;
  if (!display.ok()) {
    state.SkipWithError(display.error().c_str());
    return;
  }
  morva::base::env_set("MORVA_WINDOW_WIDTH", "1280");
  morva::base::env_set("MORVA_WINDOW_HEIGHT", "720");
  auto loop = app_loop_init(RunnerLaunch{}, WholeWindowFactory{});
  if (!loop) {
    state.SkipWithError(loop.error().render().c_str());
    return;
  }
  RunnerState& runner = *loop->state;
  while (!runner.renderer().ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto _ : state) {
    runner.frame_needed = true;
    runner.handle_redraw();
  }
}
BENCHMARK(BM_IdlePageRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
