// The speed comparison's image page on a fresh page: a 256 × 256 opaque picture drawn 200 times scaled to squares
// of 100 to 298 pixels on a 500 × 500 canvas, smoothed, then getImageData(0, 0, 1, 1). The picture is an
// ImageBitmap made from ImageData (a decoded image as drawImage reads one, with no fetch); the page is made and
// the picture ready before the timing starts, so that the script is as cold as a page's first draws find it.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/bench/bench_runtime.h"

namespace {

using namespace morva;

constexpr const char* kPicture =
    "const d = new ImageData(256, 256);"
    "for (let i = 0; i < d.data.length; i += 4) {"
    "  d.data[i] = (i >> 2) % 251; d.data[i + 1] = i >> 10; d.data[i + 2] = 90; d.data[i + 3] = 255;"
    "}"
    "createImageBitmap(d).then((b) => { globalThis.picture = b; }); 0";
constexpr const char* kDraws =
    "(() => { const context = document.getElementById('c').getContext('2d');"
    "  for (let i = 0; i < 200; i++) {"
    "    const side = 100 + (i * 7) % 200;"
    "    context.drawImage(picture, (i * 13) % 300, (i * 29) % 300, side, side);"
    "  }"
    "  return context.getImageData(0, 0, 1, 1).data[3]; })()";

void BM_FreshPageScaledImages(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto made = scene::bench::bench_runtime("<body><canvas id=c width=500 height=500></canvas></body>");
    if (!made) {
      state.SkipWithError(made.error().one_line().c_str());
      return;
    }
    js::ScriptEngine& engine = made->runtime->engine;
    if (js::eval_to_string(engine, kPicture).value_or("") != "0") {
      state.SkipWithError("the picture was not made");
      return;
    }
    bool ready = false;
    for (int turn = 0; turn < 10000 && !ready; ++turn) {
      (void)js::pump_step_without_frame(engine);
      ready = js::eval_to_string(engine, "globalThis.picture !== undefined").value_or("") == "true";
    }
    if (!ready) {
      state.SkipWithError("the picture never became ready");
      return;
    }
    state.ResumeTiming();
    const base::Result<std::string> drawn = js::eval_to_string(engine, kDraws);
    state.PauseTiming();
    if (!drawn || *drawn != "255") {
      state.SkipWithError("the draws did not land");
      return;
    }
    made->runtime.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 200);
}
BENCHMARK(BM_FreshPageScaledImages)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
