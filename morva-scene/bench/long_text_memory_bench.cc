// The heap a page of one long text node costs on its way to a frame, as morva-render takes it: the document
// built, styled, laid out and painted, the frame recorded, composed and its glyph runs gathered. The counters
// give the most bytes held at once and the bytes the built page keeps, each per byte of text: a stage that
// copies the text, or a record per word kept for every line, shows as a larger figure, whatever the time.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

#include "morva-scene/bench/long_text_page.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/bench/heap_allocations.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

using namespace morva::scene;
using morva::web::bench::heap_live_bytes;
using morva::web::bench::heap_peak_bytes;
using morva::web::bench::reset_heap_peak;

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

void long_page_heap(benchmark::State& state, std::string (*make_page)(std::size_t)) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::shared_ptr<zog::draw::SystemTextProvider> provider = zog::draw::resolve_canvas_font_family().value();
  const PageFiles files{"long-text.html", make_page(bytes), {}};
  const auto shaper = std::make_shared<GlyphRunShaper>();
  double peak = 0;
  double kept = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    const std::size_t before = heap_live_bytes();
    reset_heap_peak();
    const BuiltPage page = build_page(files, kWidth, kHeight, *provider, 1.0f);
    kept = static_cast<double>(heap_live_bytes() - before);
    WebFrameCache cache;
    const zog::draw::Painter painter = record_page_frame(page.paint, files, provider, kWidth, kHeight, 1.0f, cache);
    const zog::draw::DrawList list = prepare_for_gpu(painter.commands, 1.0f, logical_frame(painter));
    const auto glyph_runs = gpu_text_runs(list, *shaper, *provider, 1.0f);
    runs = glyph_runs.size();
    peak = static_cast<double>(heap_peak_bytes() - before);
    benchmark::DoNotOptimize(glyph_runs.data());
  }
  state.counters["peak_bytes_per_text_byte"] = peak / static_cast<double>(bytes);
  state.counters["kept_bytes_per_text_byte"] = kept / static_cast<double>(bytes);
  state.counters["runs"] = static_cast<double>(runs);
}
void BM_LongTextHeap(benchmark::State& state) { long_page_heap(state, bench::long_text_page); }
BENCHMARK(BM_LongTextHeap)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

// One unbroken word of 1, 5 and 50 MB: its time is that of the page's first frame short of the GPU's part.
void BM_LongWordHeap(benchmark::State& state) { long_page_heap(state, bench::long_word_page); }
BENCHMARK(BM_LongWordHeap)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same word laid out again whole, as a script's change or a resize does: the counter gives the most bytes held
// at once during the new layout, over what the laid-out page held before it, per byte of text. Lines made anew
// while the old ones are still held show as one more.
void BM_LongWordRelayoutHeap(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::shared_ptr<zog::draw::SystemTextProvider> provider = zog::draw::resolve_canvas_font_family().value();
  const PageFiles files{"long-word.html", bench::long_word_page(bytes), {}};
  const ProviderTextMeasurer measurer(*provider, 1.0f);
  double peak = 0;
  for (auto _ : state) {
    BuiltPage page = build_page(files, kWidth, kHeight, *provider, 1.0f);
    page.paint = {};
    const std::size_t before = heap_live_bytes();
    reset_heap_peak();
    const morva::web::LayoutOutput layout =
        morva::web::relayout_document(page.pipeline.document, page.pipeline.paint, {kWidth, kHeight}, measurer);
    peak = static_cast<double>(heap_peak_bytes() - before);
    benchmark::DoNotOptimize(&layout);
  }
  state.counters["relayout_peak_bytes_per_text_byte"] = peak / static_cast<double>(bytes);
}
BENCHMARK(BM_LongWordRelayoutHeap)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
