// A click on a node 20 levels deep in the generated page of about 5,000 elements, dispatched through the
// engine-agnostic path with no listeners: the click's defaults, the queued record's capture, target and bubble
// walk over the node's ancestors, and the dispatcher's own defaults, per event.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-base/text.h"
#include "morva-scene/page/click_dispatch.h"
#include "morva-scene/page/page.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using namespace morva;

// The page with a chain of 19 divs around a span appended to its body, so that the span has 20 element
// ancestors below the body.
std::string page_with_deep_node() {
  std::string html = base::read_utf8_file(MORVA_PAGE_5K).value();
  std::string chain;
  for (int i = 0; i < 19; ++i) chain += "<div>";
  chain += "<span id=deep>deep</span>";
  for (int i = 0; i < 19; ++i) chain += "</div>";
  const std::size_t end = html.rfind("</body>");
  html.insert(end == std::string::npos ? html.size() : end, chain);
  return html;
}

void BM_ClickWithoutListeners(benchmark::State& state) {
  const std::string html = page_with_deep_node();
  const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
  const std::size_t elements = built.document.nodes.size();
  scene::Page page("https://bench.test/", std::move(built.document), std::move(built.paint), html, {},
                   std::move(built.form_controls));
  const std::string target = std::to_string(page.document().borrow()->id_index.at("deep"));
  std::size_t depth = 0;
  for ([[maybe_unused]] web::NodeId ancestor : page.document().borrow()->ancestors(std::stoul(target))) ++depth;
  scene::NoListenerSide side;
  for (auto _ : state) {
    scene::dispatch_click(page.input(), target, 1, 1, {});
    const scene::TickStats stats = page.input().tick(side);
    benchmark::DoNotOptimize(stats.events);
  }
  state.counters["nodes"] = static_cast<double>(elements);
  state.counters["ancestors"] = static_cast<double>(depth);
}
BENCHMARK(BM_ClickWithoutListeners)->Unit(benchmark::kMicrosecond);

}  // namespace
