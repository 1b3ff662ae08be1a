// The two layout passes over the large benchmark page at 800 × 600: the size pass alone, and the position pass
// alone (each iteration starts from the same styled document and size-pass output). The page comes from
// make_large_page.py (run by the build) and is styled once, outside the timed loops, by the user-agent defaults of
// each element (display, margins, paddings, typography and form controls); its style sheets and style attributes
// are not applied until the style stage is.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-base/text.h"
#include "morva-css/ua_defaults.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// The styled document of the page, built once.
const morva::web::ViewDocument& styled_page() {
  static const morva::web::ViewDocument document = [] {
    const std::string page = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    morva::web::ViewDocument built = morva::web::build_view_document(page, morva::web::FetchedTexts{}).document;
    for (auto& [id, node] : built.nodes) {
      if (!node.kind.is_element()) continue;
      morva::css::apply_ua_element_defaults(node.computed_style.make_mut(), node.tag.as_str(), 16.0f,
                                            node.attributes.contains("href"));
    }
    return built;
  }();
  return document;
}

std::size_t count_elements(const morva::web::ViewDocument& document) {
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  return elements;
}

void BM_SizePass(benchmark::State& state) {
  const morva::web::ViewDocument& document = styled_page();
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  const morva::web::ViewDocumentLayoutHost host = morva::web::build_whole_document_host(document.nodes, document.root);
  std::size_t boxes = 0;
  for (auto _ : state) {
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, kWidth, kHeight, measurer);
    boxes = sizes.box_rects.size();
    benchmark::DoNotOptimize(sizes);
  }
  state.counters["elements"] = static_cast<double>(count_elements(document));
  state.counters["boxes"] = static_cast<double>(boxes);
}
BENCHMARK(BM_SizePass)->Unit(benchmark::kMillisecond);

void BM_PositionPass(benchmark::State& state) {
  morva::web::ViewDocument document = styled_page();
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  const morva::web::SizePassOutput sizes = [&] {
    const morva::web::ViewDocumentLayoutHost host =
        morva::web::build_whole_document_host(document.nodes, document.root);
    return morva::web::compute_sizes(host, kWidth, kHeight, measurer);
  }();
  morva::web::PaintTable paint;
  for (auto _ : state) {
    // The pass resets every node first, so each run over the same document does the same work; the paint step
    // that follows it is timed with it.
    morva::web::compute_positions(document, sizes);
    morva::web::build_paint_records(document, paint, &sizes.boxes.boxes);
    benchmark::ClobberMemory();
  }
  state.counters["nodes"] = static_cast<double>(document.nodes.size());
}
BENCHMARK(BM_PositionPass)->Unit(benchmark::kMillisecond);

}  // namespace


