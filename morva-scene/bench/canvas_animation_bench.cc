// A 2D canvas animation in the window runner: 500 circles moving over a 500 × 500 canvas, the canvas cleared and
// every circle filled again each frame, in an 800 × 600 window under a private Xvfb with SwiftShader. One
// iteration is one frame: the page's frame script, the commit, and the runner drawing and presenting the frame
// (the canvas's pixels uploaded). A repetition is 60 frames; the figure is the time per frame, the counter
// script_ms the page's drawing alone. Nothing should grow from frame to frame: every frame draws the same amount.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-scene/bench/whole_window.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/startup/app_loop_init.h"

namespace {

using namespace morva::scene;
using morva::scene::bench::WholeWindowFactory;
using Clock = std::chrono::steady_clock;

constexpr const char* kPageUrl = "https://bench.test/circles.html";
constexpr int kFrames = 60;

// The same drawing as compare-speed's browser page: each circle moves by its own step and bounces off the edges.
constexpr const char* kPage =
    "<!DOCTYPE html><html><body style=\"margin:0\"><canvas id=c width=500 height=500 onclick=\"\"></canvas></body></html>";
// The page's script, run once the page is shown: a page handed to the runner this way brings no scripts of its own
// (the canvas's empty onclick gives it its script runtime).
constexpr const char* kScript =
    "const context = document.getElementById('c').getContext('2d');"
    "const circles = [];"
    "for (let i = 0; i < 500; i++) {"
    "  circles.push({x: (i * 37) % 490 + 5, y: (i * 91) % 490 + 5, dx: 1 + i % 5, dy: 1 + (i * 3) % 7,"
    "    colour: 'rgb(' + (i * 47) % 256 + ',' + (i * 89) % 256 + ',' + (i * 13) % 256 + ')'});"
    "}"
    "globalThis.__frame = () => {"
    "  context.clearRect(0, 0, 500, 500);"
    "  for (const c of circles) {"
    "    c.x += c.dx; c.y += c.dy;"
    "    if (c.x < 5 || c.x > 495) c.dx = -c.dx;"
    "    if (c.y < 5 || c.y > 495) c.dy = -c.dy;"
    "    context.fillStyle = c.colour;"
    "    context.beginPath(); context.arc(c.x, c.y, 5, 0, 2 * Math.PI); context.fill();"
    "  }"
    "  return 'drawn';"
    "}; 'ready'";

// The window showing the circles page with its script, its first frames drawn; an error text when it cannot.
std::unique_ptr<bench::ShownPage> show_page() {
  auto shown = bench::show_in_window(kPage, kPageUrl);
  if (!shown->error.empty()) return shown;
  RunnerState& runner = *shown->loop->state;
  if (runner.page_runtime->eval_to_string(kScript) != "ready") {
    shown->error = "the circles page's script failed";
    return shown;
  }
  // A few frames first: the software driver compiles the canvas programs at their first draw.
  for (int i = 0; i < 3; ++i) {
    if (runner.page_runtime->eval_to_string("__frame()") != "drawn") {
      shown->error = "the circles page's frame script failed";
      return shown;
    }
    (void)runner.commit_page_writes();
    runner.frame_needed = true;
    runner.handle_redraw();
    runner.about_to_wait_js_tick();
  }
  return shown;
}

void BM_CanvasAnimation_500Circles(benchmark::State& state) {
  const auto shown = show_page();
  if (!shown->error.empty()) {
    std::fprintf(stderr, "%s\n", shown->error.c_str());
    state.SkipWithError(shown->error.c_str());
    return;
  }
  RunnerState& runner = *shown->loop->state;
  double script_seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (runner.page_runtime->eval_to_string("__frame()") != "drawn") {
      state.SkipWithError("the circles page's frame script failed");
      return;
    }
    script_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    (void)runner.commit_page_writes();
    if (!runner.frame_needed) {
      state.SkipWithError("the canvas drawing asked for no frame");
      return;
    }
    runner.handle_redraw();
  }
  state.counters["script_ms"] = benchmark::Counter(script_seconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CanvasAnimation_500Circles)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
