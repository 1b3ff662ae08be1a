// The layout sequence over pages built of one long structure, at 800 × 600 with the fixed-advance measurer: a
// list of N numbered items, and blocks nested N deep each holding a line of text. The figures are reported
// against N, so a walk that grows faster than the page shows as a steeper complexity.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-web/dom/build.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

constexpr morva::web::ViewportSize kViewport{800.0f, 600.0f};

std::string long_list(std::int64_t items) {
  std::string html = "<!DOCTYPE html><html><body><ol>";
  for (std::int64_t i = 0; i < items; ++i) html += "<li>item " + std::to_string(i) + "</li>";
  return html + "</ol></body></html>";
}

std::string nested_blocks(std::int64_t depth) {
  std::string html = "<!DOCTYPE html><html><body>";
  for (std::int64_t i = 0; i < depth; ++i) html += "<div style=\"margin: 2px 0\">level " + std::to_string(i);
  for (std::int64_t i = 0; i < depth; ++i) html += "</div>";
  return html + "</body></html>";
}

void run_layout(benchmark::State& state, const std::string& html) {
  morva::web::ViewDocument document = morva::web::build_view_document(html, morva::web::FetchedTexts{}).document;
  run_style_stage(document, kViewport.width, kViewport.height);
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  morva::web::PaintTable paint;
  for (auto _ : state) {
    morva::web::LayoutOutput layout = morva::web::run_layout_sequence(document, paint, kViewport, measurer, 0);
    benchmark::DoNotOptimize(layout);
  }
  state.SetComplexityN(state.range(0));
}

void BM_LongListLayout(benchmark::State& state) { run_layout(state, long_list(state.range(0))); }
BENCHMARK(BM_LongListLayout)->RangeMultiplier(4)->Range(256, 4096)->Complexity()->Unit(benchmark::kMillisecond);

// Nesting stays under the layout depth limit, below which boxes lay out no children.
void BM_NestedBlocksLayout(benchmark::State& state) { run_layout(state, nested_blocks(state.range(0))); }
BENCHMARK(BM_NestedBlocksLayout)->RangeMultiplier(2)->Range(64, 256)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
