// A page's script runtime over the generated page of about 5,000 elements: one tree native called from script (a
// child moved to the end of its parent), a script that takes every element out and builds the page again element
// by element (through the tree natives, or through the page's element objects) with the commit of what it
// changed, and an idle tick.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using namespace morva;
using Clock = std::chrono::steady_clock;

void silence_stderr() {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
}

struct BenchPage {
  BenchPage() {
    silence_stderr();
    const std::string html = base::read_utf8_file(MORVA_PAGE_5K).value();
    web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, {800, 600}, measurer);
    nodes = built.document.nodes.size();
    documents = scene::SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                                       base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                                       base::SharedCell<web::PaintTable>(std::move(built.paint)),
                                       base::SharedCell<web::DirtySet>(web::DirtySet(nodes))};
    scene::PageRuntimeInputs inputs;
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.page_url = "https://bench.test/page.html";
    inputs.page_html = html;
    inputs.shared_documents = documents;
    runtime = std::move(*scene::construct_web_page_runtime(inputs));
    const auto document = documents->document.borrow();
    document->visit_live_subtree(document->root, true, [&](web::NodeId id, const web::ViewNode& node) {
      if (node.tag == web::TagKind::Body) body = id;
      if (!node.kind.is_element()) return;
      if (node.children.empty() && !leaf) leaf = id;
      if (!body_element && body != 0 && document->parent(id) == body) body_element = id;
      // Every element with element children builds the page from them.
      for (const web::NodeId child : node.children) {
        if (document->is_element(child)) builders.emplace_back(id, child);
      }
    });
  }

  bool commit() {
    const bool changed = web::document_commit(documents->document, documents->paint, documents->dirty, {800, 600},
                                              measurer)
                             .has_value();
    documents->dirty.borrow_mut()->clear();
    return changed;
  }

  // The script's error, or nothing.
  std::optional<std::string> run(const std::string& source) {
    const auto ran = js::eval_script(runtime->engine.realm(), source);
    if (!ran) return ran.error().one_line();
    return std::nullopt;
  }

  web::testing::FixedAdvanceTextMeasurer measurer;
  std::optional<scene::SharedDocuments> documents;
  std::unique_ptr<scene::WebPageRuntime> runtime;
  std::size_t nodes = 0;
  web::NodeId body = 0;
  std::optional<web::NodeId> leaf;
  // The body's first element child when the page was read; each move keeps it the same node.
  std::optional<web::NodeId> body_element;
  // (parent, element child) for every element child of the page, in tree order.
  std::vector<std::pair<web::NodeId, web::NodeId>> builders;
};

BenchPage& bench_page() {
  static BenchPage page;
  return page;
}

// A child moved to the end of its parent: a leaf element (arg 0), or the body's first element child with its
// whole subtree (arg 1), whose style elements, form controls and inline svgs are looked at again on each move.
void BM_TreeNativeFromScript(benchmark::State& state) {
  BenchPage& page = bench_page();
  const web::NodeId child = state.range(0) == 0 ? *page.leaf : *page.body_element;
  const web::NodeId parent = *page.documents->document.borrow()->parent(child);
  constexpr int kCalls = 1000;
  const std::string loop = "for (let i = 0; i < " + std::to_string(kCalls) + "; i++) __morva_el_appendChild('" +
                           std::to_string(parent) + "', '" + std::to_string(child) + "');";
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    if (const auto failed = page.run(loop)) {
      state.SkipWithError(failed->c_str());
      break;
    }
    spent += Clock::now() - start;
    // The dirty set's notes of the moves are dropped, as a commit would take them.
    (void)page.documents->dirty.borrow_mut()->take_batch();
    page.documents->dirty.borrow_mut()->clear();
  }
  state.counters["ns_per_native"] = std::chrono::duration<double, std::nano>(spent).count() /
                                    static_cast<double>(state.iterations() * kCalls);
  std::size_t subtree = 0;
  const auto document = page.documents->document.borrow();
  document->visit_live_subtree(child, true, [&](web::NodeId, const web::ViewNode&) { ++subtree; });
  state.counters["subtree_nodes"] = static_cast<double>(subtree);
}
BENCHMARK(BM_TreeNativeFromScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The page built anew by script: every element of the page taken out of its parent, deepest first, then put back
// in tree order, each by one tree call: the natives themselves (arg 0), or the page's element objects' removeChild
// and appendChild (arg 1); then the commit of what that changed.
void BM_ScriptBuildsThePageAndCommits(benchmark::State& state) {
  BenchPage& page = bench_page();
  const bool objects = state.range(0) == 1;
  // With element objects, head and body stay under the root: removing the body, which holds the focus, blurs it,
  // and a page here has no blur native yet.
  std::string pairs;
  std::size_t moved = 0;
  const web::NodeId root = page.documents->document.borrow()->root;
  for (const auto& [parent, child] : page.builders) {
    if (objects && parent == root) continue;
    pairs += (pairs.empty() ? "" : ",") + std::string("['") + std::to_string(parent) + "','" + std::to_string(child) + "']";
    ++moved;
  }
  if (const auto failed = page.run("globalThis.benchPairs = [" + pairs + "];" +
                                   (objects ? "benchPairs = benchPairs.map(([p, c]) => [__morva_dom.getOrCreateElement(p), "
                                              "__morva_dom.getOrCreateElement(c)]);"
                                            : ""))) {
    state.SkipWithError(failed->c_str());
    return;
  }
  const std::string build =
      objects ? "(() => { const pairs = benchPairs; "
                "for (let i = pairs.length - 1; i >= 0; i--) pairs[i][0].removeChild(pairs[i][1]); "
                "for (const [p, c] of pairs) p.appendChild(c); })()"
              : "(() => { const pairs = benchPairs; "
                "for (let i = pairs.length - 1; i >= 0; i--) __morva_el_removeChild(pairs[i][0], pairs[i][1]); "
                "for (const [p, c] of pairs) __morva_el_appendChild(p, c); })()";
  Clock::duration script{};
  Clock::duration commit{};
  for (auto _ : state) {
    const auto start = Clock::now();
    if (const auto failed = page.run(build)) {
      state.SkipWithError(failed->c_str());
      break;
    }
    const auto ran = Clock::now();
    benchmark::DoNotOptimize(page.commit());
    commit += Clock::now() - ran;
    script += ran - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["script_ms"] = std::chrono::duration<double, std::milli>(script).count() / n;
  state.counters["commit_ms"] = std::chrono::duration<double, std::milli>(commit).count() / n;
  state.counters["natives"] = static_cast<double>(moved * 2);
  state.counters["nodes"] = static_cast<double>(page.nodes);
  // Every element is back where it was.
  const auto document = page.documents->document.borrow();
  for (const auto& [parent, child] : page.builders) {
    if (document->parent(child) != parent) {
      state.SkipWithError("the page was not rebuilt as it was");
      break;
    }
  }
}
BENCHMARK(BM_ScriptBuildsThePageAndCommits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
  BenchPage& page = bench_page();
  (void)page.runtime->tick();
  for (auto _ : state) benchmark::DoNotOptimize(page.runtime->tick());
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// A tick with 500 of the page's elements under intersection observation, laid out and cached: none crosses a
// threshold (arg 0), or every one is reported again, in one batch to one observer (arg 1).
void BM_TickWithIntersectionObservations(benchmark::State& state) {
  BenchPage& page = bench_page();
  const auto measurer = std::make_shared<web::testing::FixedAdvanceTextMeasurer>();
  {
    auto layout = page.runtime->dom_bridge->layout_read.borrow_mut();
    js::install_layout_flush(*layout, scene::document_layout_flush(*page.documents, {800, 600}, measurer));
    layout->force_flush = true;
    js::flush_layout_for_read(*layout);
  }
  const auto id = js::eval_script(page.runtime->engine.realm(),
                                  "globalThis.__bench_seen = 0; globalThis.__bench_io = new IntersectionObserver("
                                  "es => { __bench_seen += es.length; }); __bench_io._id");
  if (!id) {
    state.SkipWithError(id.error().one_line().c_str());
    return;
  }
  const auto observer = static_cast<std::uint32_t>(id->number_value());
  {
    auto observers = page.runtime->dom_bridge->observers.intersection.borrow_mut();
    for (std::size_t i = 0; i < page.builders.size() && observers->observations.size() < 500; ++i) {
      observers->observations.push_back(
          js::IntersectionObservation{.target = std::to_string(page.builders[i].second), .observer_id = observer});
    }
  }
  (void)page.runtime->tick();
  const bool every_time = state.range(0) == 1;
  for (auto _ : state) {
    if (every_time) {
      state.PauseTiming();
      for (js::IntersectionObservation& observation :
           page.runtime->dom_bridge->observers.intersection.borrow_mut()->observations) {
        observation.last_ratio = -1;
      }
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(page.runtime->tick());
  }
  state.counters["observations"] =
      static_cast<double>(page.runtime->dom_bridge->observers.intersection.borrow()->observations.size());
  page.runtime->dom_bridge->observers.intersection.borrow_mut()->observations.clear();
}
BENCHMARK(BM_TickWithIntersectionObservations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
