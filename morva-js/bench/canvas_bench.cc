// The page's 2D canvas from script, as a page draws: 10,000 fillRect of 10 x 10 each in a colour of its own,
// 1,000 filled arcs of radius 10, 1,000 fillText of 16px text, 200 drawImage of a 256 x 256 canvas scaled, and
// get/putImageData of a whole 1,000 x 1,000 canvas ten times, each run ending in getImageData(0, 0, 1, 1) so that
// every draw is finished; and the rectangles, the 1,000 arcs, the 1,000 texts and the pixels once on a fresh page. The
// canvas is 300 x 150 on a live page with the whole DOM shim; the time is the script turn's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {
namespace {

struct CanvasPage {
  CanvasPage() {
    web::BuiltDocument built = web::build_view_document(
        "<body><canvas id=c></canvas><canvas id=big width=1000 height=1000></canvas>"
        "<canvas id=arcs width=500 height=500></canvas></body>",
        web::FetchedTexts{});
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    auto forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    auto layer = base::SharedCell<web::RuntimeMutationLayer>::make(
        document, forms, base::SharedCell<web::PaintTable>::make(), dirty, std::make_shared<std::uint64_t>(0));
    DomBridgeOptions options;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = layer;
    records = make_dom_bridge_records(std::move(options));
    base::Result<ScriptEngine> made = create_script_engine(page_security_origin("https://bench.test/", false));
    if (!made) std::abort();
    const DomShimInputs inputs{.viewport_width = 800, .viewport_height = 600, .page_url = "https://bench.test/"};
    const auto installed = install_dom_shim(
        made->realm(), inputs, [this](EngineRealm& realm, const DomShimInputs&, const DomBridgeStepHook& between) {
          return install_dom_bridge(realm, records, {}, between);
        });
    if (!installed) std::abort();
    attach_canvas_document(*installed->canvas_realm.borrow_mut(), document);
    engine = std::make_unique<ScriptEngine>(std::move(*made));
    if (!eval_script(engine->realm(),
                     "globalThis.ctx = document.getElementById('c').getContext('2d');"
                     "globalThis.big = document.getElementById('big').getContext('2d');"
                     "big.fillStyle = '#369'; big.fillRect(0, 0, 1000, 1000);"
                     "globalThis.picture = document.createElement('canvas'); picture.width = picture.height = 256;"
                     "(function (p) { p.fillStyle = '#c00'; p.fillRect(0, 0, 256, 256); p.fillStyle = '#0c0';"
                     " p.fillRect(0, 0, 128, 128); p.fillRect(128, 128, 128, 128); })(picture.getContext('2d'));")) {
      std::abort();
    }
  }

  void run(benchmark::State& state, const std::string& body, int count) {
    const std::string source = "(() => { for (let i = 0; i < " + std::to_string(count) + "; i++) { " + body +
                               " } return ctx.getImageData(0, 0, 1, 1).data[3]; })()";
    for (auto _ : state) {
      base::Result<ScriptValue> result = eval_script(engine->realm(), source);
      if (!result) state.SkipWithError(result.error().one_line().c_str());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  }

  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::DirtySet> dirty = base::SharedCell<web::DirtySet>::make();
  DomBridgeRecords records = make_dom_bridge_records({});
  std::unique_ptr<ScriptEngine> engine;
};

CanvasPage& page() {
  static CanvasPage shared;
  return shared;
}

void BM_FillRects(benchmark::State& state) {
  page().run(state,
             "ctx.fillStyle = 'rgb(' + (i & 255) + ',' + ((i >> 8) & 255) + ',128)';"
             " ctx.fillRect((i * 7) % 290, (i * 3) % 140, 10, 10);",
             10'000);
}
BENCHMARK(BM_FillRects)->Unit(benchmark::kMillisecond);

void BM_ArcFills(benchmark::State& state) {
  page().run(state,
             "ctx.beginPath(); ctx.arc(10 + (i * 7) % 280, 10 + (i * 3) % 130, 10, 0, 2 * Math.PI); ctx.fill();",
             1'000);
}
BENCHMARK(BM_ArcFills)->Unit(benchmark::kMillisecond);

// A script run on a page made for each run (not timed), so that the script is as cold, and the process's memory
// as fresh, as a page's first turn finds them.
void run_on_fresh_pages(benchmark::State& state, const std::string& source, int count) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<CanvasPage>();
    state.ResumeTiming();
    base::Result<ScriptValue> result = eval_script(fresh->engine->realm(), source);
    if (!result) state.SkipWithError(result.error().one_line().c_str());
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// The speed comparison's arcs page as a fresh page runs it, on a 500 x 500 canvas.
void BM_FreshPageArcFills(benchmark::State& state) {
  const std::string source =
      "(() => { const c = document.getElementById('arcs').getContext('2d'); for (let i = 0; i < 1000; i++) {"
      " c.beginPath(); c.arc(10 + (i * 13) % 480, 10 + (i * 29) % 480, 10, 0, 2 * Math.PI); c.fill(); }"
      " return c.getImageData(0, 0, 1, 1).data[3]; })()";
  run_on_fresh_pages(state, source, 1000);
}
BENCHMARK(BM_FreshPageArcFills)->Unit(benchmark::kMillisecond)->Iterations(10);

// The speed comparison's rectangles page as a fresh page runs it, on a 500 x 500 canvas: a colour set by its text
// and a rectangle filled, 10,000 times.
void BM_FreshPageFillRects(benchmark::State& state) {
  const std::string source =
      "(() => { const c = document.getElementById('arcs').getContext('2d'); for (let i = 0; i < 10000; i++) {"
      " c.fillStyle = 'rgb(' + (i % 256) + ',' + ((i >> 8) % 256) + ',' + ((i * 7) % 256) + ')';"
      " c.fillRect((i * 13) % 490, (i * 29) % 490, 10, 10); } return c.getImageData(0, 0, 1, 1).data[3]; })()";
  run_on_fresh_pages(state, source, 10000);
}
BENCHMARK(BM_FreshPageFillRects)->Unit(benchmark::kMillisecond)->Iterations(10);

// The speed comparison's pixels page as a fresh page runs it, on the 1,000 x 1,000 canvas (in a fresh process most
// of its reads' bytes are memory never touched before; here only the script is as cold).
void BM_FreshPagePixelRoundTrips(benchmark::State& state) {
  const std::string source =
      "(() => { for (let i = 0; i < 10; i++) { const pixels = big.getImageData(0, 0, 1000, 1000);"
      " pixels.data[i * 4] = 255; big.putImageData(pixels, 0, 0); } return big.getImageData(0, 0, 1, 1).data[3]; })()";
  run_on_fresh_pages(state, source, 10);
}
BENCHMARK(BM_FreshPagePixelRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FillTexts(benchmark::State& state) {
  page().run(state,
             "ctx.font = '16px sans-serif'; ctx.fillText('Canvas text ' + i, (i * 13) % 280, 16 + (i * 29) % 130);",
             1'000);
}
BENCHMARK(BM_FillTexts)->Unit(benchmark::kMillisecond);

// Stroked text is covered from the stroke's outline as filled glyphs are, strip by strip.
void BM_StrokeTexts(benchmark::State& state) {
  page().run(state,
             "ctx.font = '16px sans-serif'; ctx.strokeText('Canvas text ' + i, (i * 13) % 280, 16 + (i * 29) % 130);",
             1'000);
}
BENCHMARK(BM_StrokeTexts)->Unit(benchmark::kMillisecond);

// The speed comparison's text page as a fresh page runs it, on the 500 x 500 canvas: the font set once, then
// 1,000 fillText in two alternating colours.
void BM_FreshPageFillTexts(benchmark::State& state) {
  const std::string source =
      "(() => { const c = document.getElementById('arcs').getContext('2d'); c.font = '16px sans-serif';"
      " for (let i = 0; i < 1000; i++) { c.fillStyle = i % 2 ? '#036' : '#630';"
      " c.fillText('Canvas text ' + i, (i * 13) % 400, 16 + (i * 29) % 480); }"
      " return c.getImageData(0, 0, 1, 1).data[3]; })()";
  run_on_fresh_pages(state, source, 1000);
}
BENCHMARK(BM_FreshPageFillTexts)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DrawImagesScaled(benchmark::State& state) {
  page().run(state,
             "const side = 100 + (i * 7) % 200;"
             " ctx.drawImage(picture, (i * 13) % 200, (i * 29) % 100, side, side);",
             200);
}
BENCHMARK(BM_DrawImagesScaled)->Unit(benchmark::kMillisecond);

void BM_PixelRoundTrips(benchmark::State& state) {
  page().run(state, "const pixels = big.getImageData(0, 0, 1000, 1000); big.putImageData(pixels, 0, 0);", 10);
}
BENCHMARK(BM_PixelRoundTrips)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
