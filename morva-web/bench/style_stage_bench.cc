// The style stage on the large generated page with a sheet of about 2,000 rules: time per run, and what the
// styled document holds: distinct computed-style records and the style bytes per node.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"

namespace {

// About 2,000 rules: rules on the page's own tags and classes, descendant and child selectors, pseudo-classes,
// attribute selectors, media blocks, and many rules on classes the page never uses.
std::string large_sheet() {
  static const char* const kTags[] = {"p", "a", "em", "strong", "li", "ul", "td", "th", "tr", "div", "span",
                                      "section", "article", "header", "nav", "footer", "h2", "input", "label",
                                      "button", "img", "figure", "code", "small", "form", "table"};
  static const char* const kClasses[] = {"hl", "icon", "nav", "field", "body", "s", "tag", "t"};
  static const char* const kDeclarations[] = {"color: #334455", "margin: 4px 8px", "padding: 2px",
                                              "font-size: 1.1em", "line-height: 1.5", "border: 1px solid #ccc",
                                              "display: block", "font-weight: 600", "background: #fafafa",
                                              "text-decoration: underline", "width: calc(100% - 20px)",
                                              "--gap: 4px", "margin-left: var(--gap)", "opacity: .9"};
  std::mt19937 rng(7);
  auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
  std::string sheet;
  for (int i = 0; i < 2000; ++i) {
    std::string selector;
    switch (i % 10) {
      case 0: selector = pick(kTags); break;
      case 1: selector = std::string(".") + pick(kClasses); break;
      case 2: selector = std::string(pick(kTags)) + " " + pick(kTags); break;
      case 3: selector = std::string(pick(kTags)) + " > ." + pick(kClasses); break;
      case 4: selector = std::string(pick(kTags)) + ":hover"; break;
      case 5: selector = std::string("a[href^=\"/doc/") + std::to_string(i % 100) + "\"]"; break;
      case 6: selector = std::string(pick(kTags)) + ":nth-child(2n+1)"; break;
      default: selector = ".unused-" + std::to_string(i) + " " + pick(kTags); break;
    }
    std::string rule = selector + " { " + pick(kDeclarations) + "; " + pick(kDeclarations) + " }\n";
    if (i % 50 == 0) rule = "@media (min-width: 1200px) { " + rule + " }\n";
    sheet += rule;
  }
  return sheet;
}

const std::string& styled_page() {
  static const std::string page = [] {
    std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    const std::string style = "<style>" + large_sheet() + "</style>";
    const std::size_t head = html.find("</head>");
    html.insert(head == std::string::npos ? 0 : head, style);
    return html;
  }();
  return page;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_StyleStage(benchmark::State& state) {
  morva::web::BuiltDocument built = morva::web::build_view_document(styled_page(), morva::web::FetchedTexts{});
  morva::web::ViewDocument& document = built.document;
  morva::web::CascadeStats stats;
  for (auto _ : state) {
    stats = run_style_stage(document, 1280, 800);
    benchmark::DoNotOptimize(document);
  }

  // What the styled document holds: distinct records among the nodes' computed styles, and the heap the
  // style products take per node (the nodes are built again unstyled, then styled once).
  std::vector<const morva::css::ComputedStyle*> distinct;
  std::unordered_set<const morva::css::ComputedStyle*> records;
  for (const auto& [id, node] : document.nodes) records.insert(&*node.computed_style);
  for (const auto& [id, node] : document.nodes) {
    const morva::css::ComputedStyle& style = node.computed_style;
    bool seen = false;
    for (const morva::css::ComputedStyle* other : distinct) {
      if (*other == style) {
        seen = true;
        break;
      }
    }
    if (!seen) distinct.push_back(&style);
  }
  morva::web::BuiltDocument fresh = morva::web::build_view_document(styled_page(), morva::web::FetchedTexts{});
  const std::size_t before = heap_in_use();
  (void)run_style_stage(fresh.document, 1280, 800);
  const std::size_t grown = heap_in_use() - before;
  const double nodes = static_cast<double>(document.nodes.size());

  state.counters["elements"] = static_cast<double>(stats.elements);
  state.counters["nodes"] = nodes;
  state.counters["rules_in_sheet"] = 2000;
  state.counters["distinct_styles"] = static_cast<double>(distinct.size());
  state.counters["style_records"] = static_cast<double>(records.size());  // distinct by address
  // Records are shared, so the heap the stage adds (records, maps, per-node products) is the whole cost.
  state.counters["style_bytes_per_node"] = static_cast<double>(grown) / nodes;
  state.counters["sizeof_ComputedStyle"] = sizeof(morva::css::ComputedStyle);
}
BENCHMARK(BM_StyleStage)->Unit(benchmark::kMillisecond);

}  // namespace
