// The size pass over a page holding one automatic table (a header row, then `rows` rows of four cells: three of
// text and one holding a link), styled by the user-agent defaults: the column widths from every cell's minimum
// and maximum content widths, the table's shrink-to-fit width, and every cell laid out at its column's width.
// The cost per row must stay flat as the table grows.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-css/ua_defaults.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

std::string table_page(int rows) {
  std::string markup = "<!DOCTYPE html><html><body><div id=host><table><thead><tr><th>n</th><th>name</th>"
                       "<th>value</th><th></th></tr></thead><tbody>";
  for (int r = 0; r < rows; ++r) {
    markup += "<tr><td>" + std::to_string(r) + "</td><td class=\"name\">row " + std::to_string(r) + "</td><td>" +
              std::to_string(r * 7 % 1000) + "</td><td><a href=\"#r" + std::to_string(r) + "\">open</a></td></tr>";
  }
  return markup + "</tbody></table></div></body></html>";
}

ViewDocument styled_table(int rows) {
  ViewDocument document = build_view_document(table_page(rows), FetchedTexts{}).document;
  for (auto& [id, node] : document.nodes) {
    if (!node.kind.is_element()) continue;
    css::apply_ua_element_defaults(node.computed_style.make_mut(), node.tag.as_str(), 16.0f,
                                   node.attributes.contains("href"));
  }
  return document;
}

void BM_AutomaticTableSizePass(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  const ViewDocument document = styled_table(rows);
  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  for (auto _ : state) {
    const SizePassOutput sizes = compute_sizes(host, 800.0f, 600.0f, measurer);
    benchmark::DoNotOptimize(sizes);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_AutomaticTableSizePass)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::web
