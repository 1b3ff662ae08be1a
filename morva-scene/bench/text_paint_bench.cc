// Painting text into the frame's painter with the real text provider (the tests' Liberation Sans): one frame's
// worth of text runs with warm caches (every width and raster already known, as on a repaint), the same with
// underlines (ink read from the cached rasters), and a run rasterised for the first time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "morva-scene/bench/bench_fonts.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/text/text_metrics.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::scene::bench::bench_fonts;

morva::css::ComputedStyle text_style() {
  morva::css::ComputedStyle style;
  style.font.family = std::string("Liberation Sans");
  style.font.size = 16.0f;
  return style;
}

// `runs` lines of about forty characters, each its own text run, painted into a fresh painter per frame.
void paint_frame(benchmark::State& state, const morva::css::ComputedStyle& style) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < runs; ++i) texts.push_back("The quick brown fox jumps over line " + std::to_string(i));
  auto shaper = std::make_shared<morva::scene::GlyphRunShaper>();
  for (auto _ : state) {
    zog::draw::Painter painter(1, 800, 600);
    painter.text_provider = bench_fonts().provider;
    painter.run_shaper = shaper;
    for (std::size_t i = 0; i < runs; ++i) {
      const morva::scene::TextFragment fragment{texts[i], 0, 0, 300};
      morva::scene::paint_text_run(painter, style, "", {8, 8 + 20.0f * static_cast<float>(i), 400, 20}, 0,
                                   *bench_fonts().provider, std::nullopt,
                                   std::span<const morva::scene::TextFragment>(&fragment, 1), false, 0);
    }
    benchmark::DoNotOptimize(morva::scene::gpu_text_runs(painter.glyphs));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * runs));
}

void BM_PaintTextRunsWarm(benchmark::State& state) { paint_frame(state, text_style()); }
BENCHMARK(BM_PaintTextRunsWarm)->Arg(100)->Arg(1000);

void BM_PaintUnderlinedTextRunsWarm(benchmark::State& state) {
  morva::css::ComputedStyle style = text_style();
  style.text.decoration = morva::css::TextDecorationLine::Underline;
  paint_frame(state, style);
}
BENCHMARK(BM_PaintUnderlinedTextRunsWarm)->Arg(100);

void BM_RasterizeNewRun(benchmark::State& state) {
  std::uint64_t n = 0;
  for (auto _ : state) {
    zog::draw::TextRunKey key;
    key.text = "Rasterised for the first time " + std::to_string(n++);
    key.family = "Liberation Sans";
    key.device_size = 16;
    key.logical_size = 16;
    benchmark::DoNotOptimize(morva::scene::shape_and_rasterize(*bench_fonts().provider, key));
  }
}
BENCHMARK(BM_RasterizeNewRun);

}  // namespace
