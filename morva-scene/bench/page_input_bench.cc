// A click on a node 20 levels deep in the generated page of about 5,000 elements: dispatched through the
// engine-agnostic path with no listeners (the click's defaults, the queued record's capture, target and bubble
// walk over the node's ancestors, and the dispatcher's own defaults), and through a page's script runtime with no
// listeners and with 10 (on the node, its ancestors, the document and the window), per event.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-base/text.h"
#include "morva-scene/bench/bench_runtime.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/tick/page_event_delivery.h"
#include "morva-scene/page/tick/script_listener_side.h"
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
  scene::Page page("https://bench.test/", std::move(built.document), std::move(built.paint),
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

void BM_ClickThroughScriptRuntime(benchmark::State& state) {
  const std::string html = page_with_deep_node();
  base::Result<scene::bench::BenchRuntime> made = scene::bench::bench_runtime(html);
  if (!made) {
    state.SkipWithError(made.error().one_line().c_str());
    return;
  }
  const scene::SharedDocuments& documents = made->documents;
  scene::WebPageRuntime& runtime = *made->runtime;
  const std::string target = std::to_string(documents.document.borrow()->id_index.at("deep"));
  if (state.range(0) > 0) {
    // Ten listeners along the path: three on the node, five on its ancestors, one on the document, one on the
    // window.
    (void)js::eval_to_string(
        runtime.engine,
        "globalThis.calls = 0; var n = document.getElementById('deep'); function f() { calls++; }"
        "n.addEventListener('click', f); n.addEventListener('click', function () { calls++; }, true);"
        "n.addEventListener('click', function () { calls++; });"
        "for (var p = n.parentElement, i = 0; i < 5; i++, p = p.parentElement) p.addEventListener('click', f, i % 2);"
        "document.addEventListener('click', f); window.addEventListener('click', f);");
  }
  scene::ScriptListenerSide side(runtime);
  scene::RuntimeDeliveryHooks hooks(runtime, side);
  for (auto _ : state) {
    scene::dispatch_click(*runtime.input, target, 1, 1, {});
    const scene::TickStats stats = runtime.input->tick(side, &hooks);
    benchmark::DoNotOptimize(stats.events);
  }
  const base::Result<std::string> calls = js::eval_to_string(runtime.engine, "String(globalThis.calls || 0)");
  state.counters["listener_calls_per_event"] =
      calls ? std::stod(*calls) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_ClickThroughScriptRuntime)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
