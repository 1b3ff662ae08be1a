// Declaration application over a typical element's declarations (box model, display, colours, borders,
// flex, fonts, text and a few properties read from their text), parsed once through the property registry:
// items_per_second is declarations applied per second (ns per declaration = 1e9 / items_per_second),
// allocs_per_call the heap allocations each application makes (only appliers that store text should make any).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "heap_allocations.h"
#include "morva-css/computed_style.h"
#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace {

using morva::web::PropertyValue;

constexpr std::pair<const char*, const char*> kDeclarations[] = {
    {"display", "flex"},
    {"position", "relative"},
    {"box-sizing", "border-box"},
    {"width", "calc(100% - 2rem)"},
    {"max-width", "640px"},
    {"margin", "0 auto"},
    {"padding", "8px 1em"},
    {"border", "1px solid #ddd"},
    {"border-radius", "4px"},
    {"color", "rgb(20 20 20)"},
    {"background-color", "white"},
    {"font-size", "0.875rem"},
    {"font-weight", "600"},
    {"line-height", "1.5"},
    {"text-align", "center"},
    {"white-space", "nowrap"},
    {"flex-direction", "column"},
    {"align-items", "center"},
    {"justify-content", "space-between"},
    {"gap", "12px"},
    {"opacity", "0.9"},
    {"z-index", "10"},
    {"overflow-x", "hidden"},
    {"cursor", "pointer"},
    {"vertical-align", "middle"},
};

// The longhands of every declaration above, as the cascade hands them over.
std::vector<std::pair<std::string, PropertyValue>> longhands() {
  const auto& registry = morva::web::shared_property_registry();
  std::vector<std::pair<std::string, PropertyValue>> out;
  for (const auto& [name, value] : kDeclarations) {
    for (const auto& [longhand, parsed] : morva::web::expand_css_wide_keyword(registry, name, value)) {
      out.emplace_back(std::string(longhand), parsed);
    }
  }
  return out;
}

void BM_ApplyDeclaration(benchmark::State& state) {
  const auto declarations = longhands();
  const morva::css::ComputedStyle parent;
  const morva::web::Viewport viewport{1280, 800};
  morva::css::ComputedStyle style;
  const std::size_t before = morva::web::bench::heap_allocations();
  std::size_t calls = 0;
  for (auto _ : state) {
    for (const auto& [name, value] : declarations) {
      morva::web::apply_declaration(style, name, value, &parent, 16.0f, viewport);
    }
    benchmark::DoNotOptimize(style);
    calls += declarations.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["declarations"] = static_cast<double>(declarations.size());
  state.counters["allocs_per_call"] =
      static_cast<double>(morva::web::bench::heap_allocations() - before) / static_cast<double>(calls);
}

BENCHMARK(BM_ApplyDeclaration);

}  // namespace
