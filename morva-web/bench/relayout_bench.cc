// One incremental relayout on the large benchmark page at 800 × 600: a section in the middle of the page (a
// subtree of about an eightieth of it) laid out again in place after a whole-document layout, with the heap
// allocations and bytes one relayout asks for. Beside it, the two whole-document steps a relayout could not
// avoid before: the paint-order ranking it still runs over the whole document, and rebuilding every node's
// render payloads (it rebuilds only the subtree's and its ancestors'). The page comes from make_large_page.py and
// is styled by the user-agent defaults of each element, as in the layout benchmark.
#include <benchmark/benchmark.h>

#include <string>

#include "heap_allocations.h"
#include "morva-base/text.h"
#include "morva-css/ua_defaults.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/paint_order.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/relayout/relayout_subtree.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

struct LaidOutPage {
  morva::web::ViewDocument document;
  morva::web::PaintTable paint;
  morva::web::NodeId root = 0;  // the middle section
  std::size_t subtree_nodes = 0;
};

const LaidOutPage& laid_out_page() {
  static const LaidOutPage page = [] {
    const std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    LaidOutPage built{morva::web::build_view_document(html, morva::web::FetchedTexts{}).document};
    for (auto& [id, node] : built.document.nodes) {
      if (!node.kind.is_element()) continue;
      morva::css::apply_ua_element_defaults(node.computed_style.make_mut(), node.tag.as_str(), 16.0f,
                                            node.attributes.contains("href"));
    }
    const morva::web::testing::FixedAdvanceTextMeasurer measurer;
    const morva::web::ViewDocumentLayoutHost host =
        morva::web::build_whole_document_host(built.document.nodes, built.document.root);
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, kWidth, kHeight, measurer);
    morva::web::compute_positions(built.document, sizes);
    morva::web::build_paint_records(built.document, built.paint, &sizes.boxes.boxes);
    const std::vector<morva::web::NodeId> sections = built.document.elements_by_tag_name("section");
    if (!sections.empty()) built.root = sections[sections.size() / 2];
    built.document.visit_live_subtree(built.root, false, [&](morva::web::NodeId, const morva::web::ViewNode&) {
      ++built.subtree_nodes;
    });
    return built;
  }();
  return page;
}

void BM_RelayoutSubtree(benchmark::State& state) {
  const LaidOutPage& page = laid_out_page();
  morva::web::ViewDocument document = page.document;
  morva::web::PaintTable paint = page.paint;
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  std::size_t changed = 0;
  bool fallback = false;
  const std::size_t allocations = morva::web::bench::heap_allocations();
  const std::size_t bytes = morva::web::bench::heap_allocated_bytes();
  for (auto _ : state) {
    const morva::web::SubtreeRelayoutOutcome outcome =
        morva::web::relayout_subtree(document, paint, page.root, kWidth, kHeight, measurer);
    changed = outcome.changed_nodes.size();
    fallback = outcome.needs_full_layout;
    benchmark::ClobberMemory();
  }
  const auto per_call = [&](std::size_t total) {
    return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  };
  state.counters["allocations"] = per_call(morva::web::bench::heap_allocations() - allocations);
  state.counters["bytes"] = per_call(morva::web::bench::heap_allocated_bytes() - bytes);
  state.counters["subtree_nodes"] = static_cast<double>(page.subtree_nodes);
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  state.counters["document_elements"] = static_cast<double>(elements);
  state.counters["changed"] = static_cast<double>(changed);
  state.counters["fallback"] = fallback ? 1.0 : 0.0;
}
BENCHMARK(BM_RelayoutSubtree)->Unit(benchmark::kMicrosecond);

// The paint-order step of a relayout alone: a rank over the whole document.
void BM_RelayoutPaintOrders(benchmark::State& state) {
  const LaidOutPage& page = laid_out_page();
  for (auto _ : state) {
    auto ranks = morva::web::compute_paint_order(page.document.nodes, page.document.root);
    benchmark::DoNotOptimize(ranks);
  }
}
BENCHMARK(BM_RelayoutPaintOrders)->Unit(benchmark::kMicrosecond);

// Render payloads rebuilt for every node of the document, as a relayout would without limiting them.
void BM_WholeDocumentPayloads(benchmark::State& state) {
  morva::web::ViewDocument document = laid_out_page().document;
  morva::web::PaintTable paint = laid_out_page().paint;
  for (auto _ : state) {
    morva::web::check_render_payloads(document, paint, nullptr);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholeDocumentPayloads)->Unit(benchmark::kMicrosecond);

}  // namespace
