// The cost of declaration expansion over a realistic corpus: time and heap allocations per declaration, from
// the registry lookup through the parser or expander to the longhand values. The corpus comes from
// make_declarations.py (run by the build) and names every property of the registry.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "heap_allocations.h"
#include "morva-base/text.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace {

struct Declaration {
  std::string_view name;
  std::string_view value;
};

// The views in `declarations` point into `text`, so the text must be complete before the first
// view is taken and must stay unchanged afterwards.
struct Corpus {
  std::string text;
  std::vector<Declaration> declarations;
};

// Loaded on the first call and shared from then on. Both benchmarks call it before their timed
// loops, which keeps reading and parsing out of the figures.
const Corpus& corpus() {
  static const Corpus loaded = [] {
    Corpus c;
    // An unreadable file becomes an empty text: no declarations, and each registry property
    // reported as lacking below.
    c.text = morva::base::read_file_bytes(MORVA_DECLARATION_CORPUS).value_or(std::string());
    std::string_view rest = c.text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      // A last line without a newline leaves `end` at npos: `line` has taken all that remained,
      // and emptying `rest` ends the loop.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      // Only the first colon splits, so a value keeps its own: `a:url(b:c)` gives the name `a` and
      // the value `url(b:c)`. Nothing is trimmed.
      c.declarations.push_back({line.substr(0, colon), line.substr(colon + 1)});
    }
    // The corpus must name every property, or the figures would leave some parsers out.
    std::unordered_set<std::string_view> seen;
    for (const Declaration& d : c.declarations) seen.insert(d.name);
    const auto& registry = morva::web::shared_property_registry();
    // A gap is only reported on stderr; the benchmarks still run.
    for (const auto& [name, entry] : registry.longhands) {
      if (!seen.contains(name)) std::fprintf(stderr, "corpus lacks longhand %.*s\n", int(name.size()), name.data());
    }
    for (const auto& [name, entry] : registry.shorthands) {
      if (!seen.contains(name)) std::fprintf(stderr, "corpus lacks shorthand %.*s\n", int(name.size()), name.data());
    }
    return c;
  }();
  return loaded;
}

void BM_ExpandDeclarations(benchmark::State& state) {
  const Corpus& c = corpus();
  const auto& registry = morva::web::shared_property_registry();
  std::size_t longhands = 0;
  // Read after the corpus and the registry have been fetched, because the counter covers the whole
  // process and would otherwise include their set-up.
  const std::size_t allocations_before = morva::web::bench::heap_allocations();
  for (auto _ : state) {
    for (const Declaration& d : c.declarations) {
      const morva::web::LonghandValues values = morva::web::expand_css_wide_keyword(registry, d.name, d.value);
      longhands += values.size();
      benchmark::DoNotOptimize(values);
    }
  }
  const double declarations = static_cast<double>(c.declarations.size()) * static_cast<double>(state.iterations());
  state.counters["declarations"] = static_cast<double>(c.declarations.size());
  // The inverted rate is time divided by declarations: 10 passes over 1,000 declarations in 0.02 s
  // give 0.000002 s, or 2,000 ns, each.
  state.counters["ns_per_declaration"] =
      benchmark::Counter(declarations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_declaration"] =
      static_cast<double>(morva::web::bench::heap_allocations() - allocations_before) / declarations;
  state.counters["longhands_per_declaration"] = static_cast<double>(longhands) / declarations;
}
BENCHMARK(BM_ExpandDeclarations)->Unit(benchmark::kMillisecond);

// Lookups alone: the registry's share of the cost.
void BM_RegistryLookup(benchmark::State& state) {
  const Corpus& c = corpus();
  const auto& registry = morva::web::shared_property_registry();
  for (auto _ : state) {
    for (const Declaration& d : c.declarations) {
      // Both tables are searched for each name, whichever holds it, so the figure is the cost of
      // the two lookups together.
      benchmark::DoNotOptimize(registry.find_shorthand(d.name));
      benchmark::DoNotOptimize(registry.find_longhand(d.name));
    }
  }
  state.counters["ns_per_declaration"] =
      benchmark::Counter(static_cast<double>(c.declarations.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegistryLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
