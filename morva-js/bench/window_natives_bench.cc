// The window's busiest natives as a page calls them: 10,000 `localStorage.setItem` calls (new keys, then the same
// keys again), 10,000 `setSelectionRange` calls on a text input holding non-ASCII text, and the re-evaluation of
// 100 registered `matchMedia` queries after one resize.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/dom_shim/window/media_query_registry.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {
namespace {

// Used both as the loop bound written into the script text and as the item count in `run_step`, so
// a step handed to that function must make exactly this many calls or the reported rate is wrong.
constexpr int kCalls = 10'000;

// There is no benchmark state here to report an error through, so a failed engine ends the
// process.
ScriptEngine engine_or_die() {
  base::Result<ScriptEngine> engine = create_script_engine(page_security_origin("https://bench.test/", false));
  if (!engine) std::abort();
  return std::move(*engine);
}

// One iteration evaluates the whole script text, so the time covers everything `eval_script` does
// with it, not the native calls alone. The first failure marks the run as skipped and returns,
// which leaves the item count unset.
void run_step(benchmark::State& state, ScriptEngine& engine, const std::string& step) {
  for (auto _ : state) {
    base::Result<ScriptValue> result = eval_script(engine.realm(), step);
    if (!result) {
      state.SkipWithError(result.error().one_line().c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// The engine and shim are built before the timed loop, so their cost stays out of the result.
void BM_LocalStorageSetItem(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  const auto installed = install_dom_shim(engine.realm(), DomShimInputs{.page_url = "https://bench.test/"}, {});
  if (!installed) {
    state.SkipWithError(installed.error().one_line().c_str());
    return;
  }
  // Each run stores 10,000 keys into an area that already holds them from the run before (after the first).
  run_step(state, engine,
           "for (var i = 0; i < " + std::to_string(kCalls) +
               "; i++) localStorage.setItem('key-' + i, 'value number ' + i); localStorage.length");
}
BENCHMARK(BM_LocalStorageSetItem)->Unit(benchmark::kMillisecond);

void BM_SetSelectionRange(benchmark::State& state) {
  ScriptEngine engine = engine_or_die();
  // The value is 31 UTF-16 units long, with the emoji at units 11 and 12. The script's largest
  // start is 28 and its largest end 31, so the selection reaches the end of the text but never
  // passes it; a shorter value would change what is measured.
  web::BuiltDocument built = web::build_view_document(
      "<body><input id=t value=\"caf\xC3\xA9 na\xC3\xAFve \xF0\x9F\x98\x80 text to select in\"></body>",
      web::FetchedTexts{});
  // Looked up before the document is moved out of `built` on the next line.
  const NodeId input = built.document.id_index.at("t");
  auto document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
  auto forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
  // The bridge and the mutation layer get the same document and form cells, so both work on one
  // state.
  DomBridgeOptions options;
  options.document = document;
  options.form_controls = forms;
  options.mutation_layer = base::SharedCell<web::RuntimeMutationLayer>::make(
      document, forms, base::SharedCell<web::PaintTable>::make(), base::SharedCell<web::DirtySet>::make(),
      std::make_shared<std::uint64_t>(0));
  DomBridgeRecords records = make_dom_bridge_records(std::move(options));
  if (const auto installed = install_dom_bridge(engine.realm(), records); !installed) {
    state.SkipWithError(installed.error().one_line().c_str());
    return;
  }
  const std::string id = "'" + std::to_string(input) + "'";
  // Offsets across the whole value, the emoji's surrogate pair included; each call repaints the control.
  run_step(state, engine,
           "for (var i = 0; i < " + std::to_string(kCalls) + "; i++) __morva_el_setSelectionRange(" + id +
               ", i % 29, (i % 29) + 3, 'forward'); __morva_el_getSelectionEnd(" + id + ")");
}
BENCHMARK(BM_SetSelectionRange)->Unit(benchmark::kMillisecond);

void BM_ReevaluateHundredQueriesOnResize(benchmark::State& state) {
  MediaQueryRegistry registry;
  registry.environment.width = 800;
  registry.environment.height = 600;
  // A page's usual mix: breakpoints, ranges, orientation and preference features, lists and negations.
  const std::vector<std::string> shapes = {
      "(min-width: {}px)",
      "(max-width: {}px)",
      "screen and (min-width: {}px) and (max-height: 900px)",
      "(width >= {}px)",
      "not all and (max-width: {}px)",
      "(orientation: landscape), (min-width: {}px)",
      "(prefers-color-scheme: dark) and (min-width: {}px)",
      "(hover: hover) and (pointer: fine) and (max-width: {}px)",
      "only screen and (min-resolution: 2dppx), (max-width: {}px)",
      "(prefers-reduced-motion: reduce), (min-width: {}px)",
  };
  // The shape repeats every ten queries while the width keeps growing from 300 to 1290, so no two
  // texts are equal. For example, i = 37 takes shape 7 and gives `(hover: hover) and (pointer:
  // fine) and (max-width: 670px)`.
  for (int i = 0; i < 100; ++i) {
    std::string text = shapes[static_cast<std::size_t>(i) % shapes.size()];
    // Each shape must hold one `{}`: without it `find` gives npos and `replace` throws.
    text.replace(text.find("{}"), 2, std::to_string(300 + i * 10));
    (void)evaluate_media_query(registry, text);
  }
  bool narrow = false;
  std::size_t flipped = 0;
  for (auto _ : state) {
    // Switching sides gives each iteration a real width change. The first goes from 800 to 500,
    // the later ones between 500 and 1100, so the first flips a different set of queries.
    narrow = !narrow;
    registry.environment.width = narrow ? 500 : 1100;
    const std::vector<std::uint32_t> changed = reevaluate_media_queries(registry);
    flipped += changed.size();
    benchmark::DoNotOptimize(changed.data());
  }
  // The mean over all iterations, that smaller first step included.
  state.counters["flipped_per_resize"] =
      benchmark::Counter(static_cast<double>(flipped) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReevaluateHundredQueriesOnResize)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::js
