// A page's script runtime over the generated page of about 5,000 elements: one tree native called from script (a
// child moved to the end of its parent), a script that takes the body's content out and builds it again element by
// element through the tree natives with the commit of what it changed, and an idle tick.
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
#include "morva-scene/page/page_runtime_construction.h"
#include "morva-scene/page/web_page_runtime.h"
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

  void run(const std::string& source) { (void)js::eval_script(runtime->engine.realm(), source); }

  web::testing::FixedAdvanceTextMeasurer measurer;
  std::optional<scene::SharedDocuments> documents;
  std::unique_ptr<scene::WebPageRuntime> runtime;
  std::size_t nodes = 0;
  web::NodeId body = 0;
  std::optional<web::NodeId> leaf;
  // (parent, element child) for every element child of the page, in tree order.
  std::vector<std::pair<web::NodeId, web::NodeId>> builders;
};

BenchPage& bench_page() {
  static BenchPage page;
  return page;
}

// A child moved to the end of its parent: a leaf element (arg 0), or the body's first child with its whole
// subtree (arg 1), whose form controls and inline svgs are looked at again.
void BM_TreeNativeFromScript(benchmark::State& state) {
  BenchPage& page = bench_page();
  const web::NodeId child =
      state.range(0) == 0 ? *page.leaf : page.documents->document.borrow()->children(page.body).front();
  const web::NodeId parent = *page.documents->document.borrow()->parent(child);
  constexpr int kCalls = 1000;
  const std::string loop = "for (let i = 0; i < " + std::to_string(kCalls) + "; i++) __morva_el_appendChild('" +
                           std::to_string(parent) + "', '" + std::to_string(child) + "');";
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    page.run(loop);
    spent += Clock::now() - start;
    // The dirty set's notes of the moves are dropped, as a commit would take them.
    (void)page.documents->dirty.borrow_mut()->take_batch();
    page.documents->dirty.borrow_mut()->clear();
  }
  state.counters["ns_per_native"] = std::chrono::duration<double, std::nano>(spent).count() /
                                    static_cast<double>(state.iterations() * kCalls);
}
BENCHMARK(BM_TreeNativeFromScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The page built anew by script: every element of the page taken out of its parent, deepest first, then put back
// in tree order, each by one tree native; then the commit of what that changed.
void BM_ScriptBuildsThePageAndCommits(benchmark::State& state) {
  BenchPage& page = bench_page();
  std::string pairs;
  for (const auto& [parent, child] : page.builders) {
    pairs += (pairs.empty() ? "" : ",") + std::string("['") + std::to_string(parent) + "','" + std::to_string(child) + "']";
  }
  const std::string build = "(() => { const pairs = [" + pairs + "]; "
                            "for (let i = pairs.length - 1; i >= 0; i--) __morva_el_removeChild(pairs[i][0], pairs[i][1]); "
                            "for (const [p, c] of pairs) __morva_el_appendChild(p, c); })()";
  Clock::duration script{};
  Clock::duration commit{};
  for (auto _ : state) {
    const auto start = Clock::now();
    page.run(build);
    const auto ran = Clock::now();
    benchmark::DoNotOptimize(page.commit());
    commit += Clock::now() - ran;
    script += ran - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["script_ms"] = std::chrono::duration<double, std::milli>(script).count() / n;
  state.counters["commit_ms"] = std::chrono::duration<double, std::milli>(commit).count() / n;
  state.counters["natives"] = static_cast<double>(page.builders.size() * 2);
  state.counters["nodes"] = static_cast<double>(page.nodes);
}
BENCHMARK(BM_ScriptBuildsThePageAndCommits)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
  BenchPage& page = bench_page();
  (void)page.runtime->tick();
  for (auto _ : state) benchmark::DoNotOptimize(page.runtime->tick());
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

}  // namespace
