// A page script's class toggle followed at once by a layout read, on the card pages of about 1,000, 5,000 and
// 20,000 elements (make_large_page.py at 4, 17 and 67 sections; each article a fixed-size card in a grid, the
// middle card the same on every page), at 800 × 600 with fixed-advance text: the script toggles a class that
// changes colour and padding on a small card (10 to 20 elements) and reads its getBoundingClientRect(), which
// commits the write (restyle of the card, layout of what it changed) and answers from the new layout. Each
// iteration runs 100 such turns in one script; the counter per_turn is one write and its read. It should not
// grow with the page: the write changes one card.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "morva-js/engine/v8/realm.h"
#include "morva-scene/bench/bench_runtime.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-web/testing/commit_card_pages.h"

namespace {

using namespace morva;

const char* const kPages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};
constexpr int kTurns = 100;

// The card: in the middle article, the first element (in tree order) with 10 to 20 elements in its subtree.
constexpr const char* kPrepare =
    "(() => { const articles = document.querySelectorAll('article');"
    "const middle = articles[articles.length >> 1];"
    "let card = null;"
    "for (const element of [middle, ...middle.querySelectorAll('*')]) {"
    "  const count = element.querySelectorAll('*').length + 1;"
    "  if (count >= 10 && count <= 20) { card = element; break; }"
    "}"
    "if (!card) return 'no card';"
    "void document.documentElement.offsetHeight;"
    "globalThis.__turns = (n) => { let width = 0;"
    "  for (let i = 0; i < n; i++) { card.classList.toggle('hot'); width += card.getBoundingClientRect().width; }"
    "  return width; };"
    "return 'ok'; })()";

void BM_ClassToggleThenRectRead(benchmark::State& state) {
  const std::string html =
      web::testing::commit_card_page_markup(kPages[state.range(0)], kPages[0]);
  base::Result<scene::bench::BenchRuntime> page = scene::bench::bench_runtime(html);
  if (!page) {
    state.SkipWithError(page.error().one_line().c_str());
    return;
  }
  const auto measurer = std::make_shared<web::testing::FixedAdvanceTextMeasurer>();
  js::install_layout_flush(*page->runtime->dom_bridge->layout_read.borrow_mut(),
                           scene::document_layout_flush(page->documents, {800, 600}, measurer));
  auto& realm = page->runtime->engine.realm();
  const auto prepared = js::eval_script(realm, kPrepare);
  if (!prepared || prepared->string_value() != "ok") {
    state.SkipWithError(prepared ? prepared->string_value().c_str() : prepared.error().one_line().c_str());
    return;
  }
  const std::string turns = "__turns(" + std::to_string(kTurns) + ")";
  for (auto _ : state) {
    const auto width = js::eval_script(realm, turns);
    if (!width || width->number_value() <= 0) {
      state.SkipWithError(width ? "the card read no width" : width.error().one_line().c_str());
      return;
    }
  }
  std::size_t elements = 0;
  for (const auto& [id, node] : page->documents.document.borrow()->nodes) elements += node.kind.is_element() ? 1 : 0;
  state.counters["elements"] = static_cast<double>(elements);
  // Seconds per turn (shown with its SI prefix: "u" for microseconds).
  state.counters["per_turn"] = benchmark::Counter(static_cast<double>(state.iterations() * kTurns),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClassToggleThenRectRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
