// Sheet construction over generated sheets of 1 MB and 2 MB: class rules with shorthands and selector lists,
// media blocks, cascade layers, nested rules and custom properties. Twice the text should take twice the
// time; the rate (bytes per second) shows whether it does. The script-visible rule list is parsed over the
// same texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "morva-web/dom/stylesheet_rules.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace {

// One repeating unit of a realistic application sheet, about 900 bytes, its names numbered by `i`.
void append_unit(std::string& out, int i) {
  const std::string n = std::to_string(i);
  out += ".card-" + n + " { color: #336699; padding: 4px 8px; margin: 0 auto; --gap-" + n +
         ": 12px; border-radius: 6px; }\n";
  out += ".card-" + n + " > .title, .card-" + n +
         " .subtitle { font: bold 14px/1.2 sans-serif; border: 1px solid rgba(0, 0, 0, 0.2); }\n";
  out += "@media (min-width: " + std::to_string(600 + (i % 5) * 100) + "px) and (orientation: landscape) { .col-" + n +
         " { width: calc(50% - 8px); display: flex; gap: var(--gap-" + n + ", 8px); } }\n";
  out += "@layer theme { .btn-" + n + ":hover { background: var(--brand, #0366d6); transition: opacity 0.2s ease-in; } }\n";
  out += ".nav-" + n + " { color: red; &:hover { color: blue; } .item { margin: 2px 4px; } @media (max-width: 600px) { "
         "display: none; } }\n";
  out += ":root { --brand-" + n + ": #ff0000; --space-" + n + ": 4px; }\n";
  out += "#main-" + n + " ul li:nth-child(2n+1) a[href^='https'] { text-decoration: underline dotted; }\n";
}

std::string generated_sheet(std::size_t bytes) {
  std::string text = "@layer reset, theme, utilities;\n";
  for (int i = 0; text.size() < bytes; ++i) append_unit(text, i);
  return text;
}

const std::string& sheet_of(std::size_t megabytes) {
  static const std::string one = generated_sheet(std::size_t{1} << 20);
  static const std::string two = generated_sheet(std::size_t{2} << 20);
  return megabytes == 1 ? one : two;
}

void BM_StyleSheetFromSources(benchmark::State& state) {
  const std::string& text = sheet_of(static_cast<std::size_t>(state.range(0)));
  const std::vector<morva::web::SheetSource> sources{{text, std::nullopt}};
  std::size_t rules = 0;
  for (auto _ : state) {
    const morva::web::StyleSheet sheet = morva::web::StyleSheet::from_sources(sources, 1280, 800);
    rules = sheet.rules.size();
    benchmark::DoNotOptimize(sheet.rules.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_StyleSheetFromSources)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ParseStylesheetRules(benchmark::State& state) {
  const std::string& text = sheet_of(static_cast<std::size_t>(state.range(0)));
  std::size_t records = 0;
  for (auto _ : state) {
    const std::vector<morva::web::StyleSheetRule> rules = morva::web::parse_stylesheet_rules(text);
    records = rules.size();
    benchmark::DoNotOptimize(rules.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ParseStylesheetRules)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
