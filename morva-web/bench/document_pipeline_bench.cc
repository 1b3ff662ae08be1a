// The whole-document pipeline on the large generated page at 800 × 600 with the fixed-advance measurer: its
// three stages timed apart (build, style stage, layout sequence) and whole, with the heap the finished
// document holds per node.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "heap_allocations.h"
#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

constexpr morva::web::ViewportSize kViewport{800.0f, 600.0f};

const std::string& page() {
  static const std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
  return html;
}

std::size_t count_elements(const morva::web::ViewDocument& document) {
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  return elements;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_PipelineBuild(benchmark::State& state) {
  for (auto _ : state) {
    morva::web::BuiltDocument built = morva::web::build_view_document(page(), morva::web::FetchedTexts{});
    benchmark::DoNotOptimize(built);
  }
}
BENCHMARK(BM_PipelineBuild)->Unit(benchmark::kMillisecond);

void BM_PipelineStyleStage(benchmark::State& state) {
  morva::web::ViewDocument document = morva::web::build_view_document(page(), morva::web::FetchedTexts{}).document;
  for (auto _ : state) {
    run_style_stage(document, kViewport.width, kViewport.height);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PipelineStyleStage)->Unit(benchmark::kMillisecond);

void BM_PipelineLayoutSequence(benchmark::State& state) {
  morva::web::ViewDocument document = morva::web::build_view_document(page(), morva::web::FetchedTexts{}).document;
  run_style_stage(document, kViewport.width, kViewport.height);
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  morva::web::PaintTable paint;
  for (auto _ : state) {
    morva::web::LayoutOutput layout = morva::web::run_layout_sequence(document, paint, kViewport, measurer, 0);
    benchmark::DoNotOptimize(layout);
  }
  state.counters["elements"] = static_cast<double>(count_elements(document));
  state.counters["nodes"] = static_cast<double>(document.nodes.size());
}
BENCHMARK(BM_PipelineLayoutSequence)->Unit(benchmark::kMillisecond);

// The whole pipeline; the counters give the heap held by one finished output (document, layout output and
// form-control states) per live node.
void BM_DocumentPipeline(benchmark::State& state) {
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    morva::web::DocumentPipelineOutput output =
        morva::web::process_top_level_document(page(), morva::web::FetchedTexts{}, kViewport, measurer);
    benchmark::DoNotOptimize(output);
  }
  const std::size_t before = heap_in_use();
  auto output = std::make_unique<morva::web::DocumentPipelineOutput>(
      morva::web::process_top_level_document(page(), morva::web::FetchedTexts{}, kViewport, measurer));
  const std::size_t held = heap_in_use() - before;
  const double nodes = static_cast<double>(output->document.nodes.size());
  state.counters["elements"] = static_cast<double>(count_elements(output->document));
  state.counters["nodes"] = nodes;
  state.counters["heap_bytes_per_node"] = static_cast<double>(held) / nodes;
}
BENCHMARK(BM_DocumentPipeline)->Unit(benchmark::kMillisecond);

// N nested divs around one word, the whole pipeline: the time must grow with N, not with N², however deep the
// page nests (compare the 20,000 and 40,000 figures).
void BM_NestedDivsPipeline(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  std::string html = "<!doctype html><body>";
  html.reserve(html.size() + depth * 11 + 1);
  for (std::size_t i = 0; i < depth; ++i) html += "<div>";
  html += "x";
  for (std::size_t i = 0; i < depth; ++i) html += "</div>";
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    morva::web::DocumentPipelineOutput output =
        morva::web::process_top_level_document(html, morva::web::FetchedTexts{}, kViewport, measurer);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_NestedDivsPipeline)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the heap of a finished document goes, per live node: what the build leaves (node records, attributes,
// element data, text), what the style stage adds, what the layout sequence adds (geometry on the nodes and the
// paint table beside them); how many allocations each stage makes per node (freed ones included); and the sizes
// of the records every node or element carries.
void BM_DocumentHeapByStage(benchmark::State& state) {
  std::size_t built_bytes = 0;
  std::size_t styled_bytes = 0;
  std::size_t laid_out_bytes = 0;
  double nodes = 0;
  std::size_t element_data = 0;
  std::size_t build_allocations = 0;
  std::size_t style_allocations = 0;
  std::size_t layout_allocations = 0;
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  using morva::web::bench::heap_allocations;
  for (auto _ : state) {
    const std::size_t start = heap_in_use();
    const std::size_t start_allocations = heap_allocations();
    auto built = std::make_unique<morva::web::BuiltDocument>(
        morva::web::build_view_document(page(), morva::web::FetchedTexts{}));
    const std::size_t after_build = heap_in_use();
    build_allocations = heap_allocations() - start_allocations;
    run_style_stage(built->document, kViewport.width, kViewport.height);
    const std::size_t after_style = heap_in_use();
    style_allocations = heap_allocations() - start_allocations - build_allocations;
    auto paint = std::make_unique<morva::web::PaintTable>();
    auto layout = std::make_unique<morva::web::LayoutOutput>(
        morva::web::run_layout_sequence(built->document, *paint, kViewport, measurer, 0));
    const std::size_t after_layout = heap_in_use();
    layout_allocations = heap_allocations() - start_allocations - build_allocations - style_allocations;
    built_bytes = after_build - start;
    styled_bytes = after_style - after_build;
    laid_out_bytes = after_layout - after_style;
    nodes = static_cast<double>(built->document.nodes.size());
    element_data = 0;
    for (const auto& [id, node] : built->document.nodes) element_data += node.element_data ? 1 : 0;
  }
  state.counters["nodes"] = nodes;
  state.counters["build_bytes_per_node"] = static_cast<double>(built_bytes) / nodes;
  state.counters["style_bytes_per_node"] = static_cast<double>(styled_bytes) / nodes;
  state.counters["layout_bytes_per_node"] = static_cast<double>(laid_out_bytes) / nodes;
  state.counters["build_allocations_per_node"] = static_cast<double>(build_allocations) / nodes;
  state.counters["style_allocations_per_node"] = static_cast<double>(style_allocations) / nodes;
  state.counters["layout_allocations_per_node"] = static_cast<double>(layout_allocations) / nodes;
  state.counters["sizeof_ViewNode"] = sizeof(morva::web::ViewNode);
  state.counters["sizeof_ElementData"] = sizeof(morva::web::ElementData);
  state.counters["nodes_with_element_data"] = static_cast<double>(element_data);
}
BENCHMARK(BM_DocumentHeapByStage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
