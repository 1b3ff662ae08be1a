// Reading a 1,000-node partial view: straight from its text in one pass, against parsing a value tree (repeated
// keys kept) and reading the records from it, as partial views were read before. Reports time and heap
// allocations per document read.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "morva-base/json/text.h"
#include "morva-ir/view_document.h"
#include "morva-web/bench/heap_allocations.h"

namespace {

using morva::web::bench::heap_allocated_bytes;
using morva::web::bench::heap_allocations;

// A card list: a root holding `count` rows, each a text node with attributes, a click action and a style
// of a dozen fields, and an animation for the rows.
std::string partial_view(int count) {
  std::string nodes = R"({"id": "root", "type": "flex_container", "children": [)";
  // The comma goes before every id but the first, so a count of 3 gives "n0", "n1", "n2" and a
  // count of 0 leaves a valid empty list.
  for (int i = 0; i < count; ++i) nodes += (i ? ", \"n" : "\"n") + std::to_string(i) + "\"";
  nodes += "]}";
  // The root is already in the list, so each row can open with its own comma. The ids must match
  // those in the root's children.
  for (int i = 0; i < count; ++i) {
    const std::string id = "n" + std::to_string(i);
    nodes += R"(, {"id": ")" + id + R"(", "type": "text", "node_id": ")" + id + R"(_data",
      "data-onclick": "state.selected=)" + std::to_string(i) + R"(", "data-onclick-data": {"row": )" +
             std::to_string(i) + R"(},
      "attrs": {"text": "Row )" + std::to_string(i) + R"(", "index": )" + std::to_string(i) + R"(, "visible": true},
      "computed_style": {"display": "flex", "flex_direction": "row", "padding": {"top": {"length": {"px": 4}},
        "right": {"length": {"px": 8}}, "bottom": {"length": {"px": 4}}, "left": {"length": {"px": 8}}},
        "width": {"percentage": 100}, "height": {"length": {"px": 30}}, "background_color": "#22aa55",
        "color": "#ffffff", "opacity": 0.95, "font": {"family": "sans-serif", "size": 14, "weight": 500},
        "border": {"top": {"width": 1, "style": "solid", "color": "#000000"}, "right": {}, "bottom": {}, "left": {}},
        "box_shadow": [{"offset_x": 0, "offset_y": 1, "blur": 2, "spread": 0, "color": "#00000040", "inset": false}],
        "transition": [{"property": "opacity", "duration": 0.2, "timing": "ease_in_out", "delay": 0}]}})";
  }
  return R"({"view_id": "rows", "root": "root", "nodes": [)" + nodes + R"(],
    "animations": {"fade": {"name": "fade", "keyframes": [{"offset": 0, "values": {"opacity": 0}},
      {"offset": 1, "values": {"opacity": 1}}], "duration_ms": 200}}, "breakpoints": {"md": 600}})";
}

// Calls `read` once per iteration on the same text. `read` returns whether the document came out
// whole, and drops its result before returning, so freeing it is timed too.
template <class Read>
void read_partial(benchmark::State& state, Read&& read) {
  // Built before the loop, so making the text counts neither in the time nor in the allocation
  // figures.
  const std::string text = partial_view(1000);
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Both counters are running totals, so only the difference across the call belongs to this
    // read.
    const std::size_t calls_before = heap_allocations();
    const std::size_t bytes_before = heap_allocated_bytes();
    const bool ok = read(text);
    allocations += heap_allocations() - calls_before;
    bytes += heap_allocated_bytes() - bytes_before;
    // Without this, a read that gives up early would pass for a fast one.
    if (!ok) state.SkipWithError("the partial view did not read");
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocations) / runs;
  // Averaged per read, then scaled: 3,145,728 bytes over 2 iterations show as 1.5.
  state.counters["allocated_MiB"] = static_cast<double>(bytes) / runs / (1024.0 * 1024.0);
  // Takes the total over all iterations, not a mean, since the library divides it by the time
  // itself.
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_PartialReadText(benchmark::State& state) {
  read_partial(state, [](const std::string& text) {
    auto view = morva::ir::IrViewDocument::read_text(text);
    benchmark::DoNotOptimize(view);
    // 1,000 rows and the root make 1,001 nodes. The value is tested first because a failed read
    // has no nodes to count.
    return view.has_value() && view->nodes.size() == 1001;
  });
}
BENCHMARK(BM_PartialReadText)->Unit(benchmark::kMillisecond);

void BM_PartialValueTree(benchmark::State& state) {
  read_partial(state, [](const std::string& text) {
    // The tree lives until the lambda returns, so building and freeing it are both part of this
    // figure.
    auto tree = morva::base::json::parse_json_text(text, morva::base::json::RepeatedKeys::Keep);
    if (!tree) return false;
    auto view = morva::ir::IrViewDocument::deserialize(*tree);
    benchmark::DoNotOptimize(view);
    // The same test as in the direct read, so both benchmarks must deliver the same number of
    // nodes.
    return view.has_value() && view->nodes.size() == 1001;
  });
}
BENCHMARK(BM_PartialValueTree)->Unit(benchmark::kMillisecond);

}  // namespace
