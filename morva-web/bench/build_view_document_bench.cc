// The cost of building the live document of a large page: time per build and per node, and the heap the
// built document holds per node. The page comes from make_large_page.py (run by the build).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/html/markup_door.h"
#include "morva-web/html/parsed_html.h"

namespace {

const std::string& large_page() {
  static const std::string page = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
  return page;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

std::size_t count_elements(const morva::web::ViewDocument& document) {
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  return elements;
}

void BM_BuildViewDocument(benchmark::State& state) {
  const std::string& page = large_page();
  const morva::web::FetchedTexts fetched;
  std::size_t nodes = 0;
  for (auto _ : state) {
    morva::web::BuiltDocument built = morva::web::build_view_document(page, fetched);
    nodes = built.document.nodes.size();
    benchmark::DoNotOptimize(built);
  }
  // The heap one built document keeps, measured outside the timed loop.
  const std::size_t before = heap_in_use();
  const morva::web::BuiltDocument kept = morva::web::build_view_document(page, fetched);
  const std::size_t held = heap_in_use() - before;

  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["elements"] = static_cast<double>(count_elements(kept.document));
  state.counters["ns_per_node"] = benchmark::Counter(static_cast<double>(nodes) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["heap_bytes_per_node"] = static_cast<double>(held) / static_cast<double>(nodes);
  state.counters["sizeof_ViewNode"] = sizeof(morva::web::ViewNode);
}
BENCHMARK(BM_BuildViewDocument)->Unit(benchmark::kMillisecond);

// The HTML tree builder alone, for comparison with the whole build.
void BM_ParseHtmlOnly(benchmark::State& state) {
  const std::string& page = large_page();
  for (auto _ : state) {
    morva::web::ParsedHtml parsed = morva::web::ParsedHtml::parse(page);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ParseHtmlOnly)->Unit(benchmark::kMillisecond);

// The door every markup goes through before the tree builder, on the calling thread while the pieces parse.
void BM_MarkupDoor(benchmark::State& state) {
  const std::string& page = large_page();
  for (auto _ : state) {
    std::vector<std::string_view> long_texts;
    std::optional<std::string> decoded;
    std::optional<std::string> rewritten =
        morva::web::markup_for_tree_builder(page, morva::web::kMaxOpenElements, &long_texts, &decoded);
    benchmark::DoNotOptimize(rewritten);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MarkupDoor)->Unit(benchmark::kMicrosecond);

}  // namespace
