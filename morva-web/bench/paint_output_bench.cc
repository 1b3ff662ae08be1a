// The paint output of the large benchmark page (about 5,000 elements), styled by the style stage and laid out at
// 800 × 600 once, outside the timed loop: the stream items, hit-test regions and web paint commands, the node
// offsets and the canvas colour. Besides the time, each run reports the heap the result holds ("held_bytes",
// live bytes after the build less live bytes before it) and the allocations it made.
#include <benchmark/benchmark.h>

#include <string>

#include "heap_allocations.h"
#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/command_builder.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// A laid-out page with its paint records.
struct LaidOutPage {
  morva::web::ViewDocument document;
  morva::web::PaintTable paint;
};

const LaidOutPage& laid_out_page() {
  static const LaidOutPage laid_out = [] {
    const std::string page = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    LaidOutPage built{morva::web::build_view_document(page, morva::web::FetchedTexts{}).document, {}};
    run_style_stage(built.document, kWidth, kHeight);
    const morva::web::testing::FixedAdvanceTextMeasurer measurer;
    const morva::web::ViewDocumentLayoutHost host =
        morva::web::build_whole_document_host(built.document.nodes, built.document.root);
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, kWidth, kHeight, measurer);
    morva::web::compute_positions(built.document, sizes);
    morva::web::build_paint_records(built.document, built.paint, &sizes.boxes.boxes);
    return built;
  }();
  return laid_out;
}

void BM_PaintOutput(benchmark::State& state) {
  const morva::web::ViewDocument& document = laid_out_page().document;
  const morva::web::PaintTable& paint = laid_out_page().paint;
  std::size_t items = 0;
  std::size_t commands = 0;
  std::size_t held = 0;
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t live_before = morva::web::bench::heap_live_bytes();
    const std::size_t allocations_before = morva::web::bench::heap_allocations();
    const morva::web::PaintOutput output = morva::web::build_paint_output(document, paint, {});
    held = morva::web::bench::heap_live_bytes() - live_before;
    allocations = morva::web::bench::heap_allocations() - allocations_before;
    items = output.stream.items.size();
    commands = output.stream.commands ? output.stream.commands->size() : 0;
    benchmark::DoNotOptimize(output);
  }
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  state.counters["elements"] = static_cast<double>(elements);
  state.counters["items"] = static_cast<double>(items);
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_PaintOutput)->Unit(benchmark::kMillisecond);

// The paint records of the page laid out once: render kinds, text runs, markers, paragraph flows, gradients.
void BM_PaintRecords(benchmark::State& state) {
  const std::string page = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
  morva::web::ViewDocument document = morva::web::build_view_document(page, morva::web::FetchedTexts{}).document;
  run_style_stage(document, kWidth, kHeight);
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  const morva::web::ViewDocumentLayoutHost host = morva::web::build_whole_document_host(document.nodes, document.root);
  const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, kWidth, kHeight, measurer);
  morva::web::compute_positions(document, sizes);
  for (auto _ : state) {
    morva::web::PaintTable paint;
    morva::web::build_paint_records(document, paint, &sizes.boxes.boxes);
    benchmark::DoNotOptimize(paint);
  }
}
BENCHMARK(BM_PaintRecords)->Unit(benchmark::kMillisecond);

// The command list alone, from a stream built once.
void BM_WebPaintCommands(benchmark::State& state) {
  const morva::web::ViewDocument& document = laid_out_page().document;
  const morva::web::PaintTable& paint = laid_out_page().paint;
  const morva::web::PaintStream stream = morva::web::build_paint_stream(document, paint, {});
  std::size_t held = 0;
  std::size_t commands = 0;
  for (auto _ : state) {
    const std::size_t live_before = morva::web::bench::heap_live_bytes();
    const std::vector<morva::web::WebPaintCommand> list =
        morva::web::build_web_paint_commands(document, paint, stream.items);
    held = morva::web::bench::heap_live_bytes() - live_before;
    commands = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_WebPaintCommands)->Unit(benchmark::kMillisecond);

}  // namespace
