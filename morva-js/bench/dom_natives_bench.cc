// The DOM natives on a laid-out page of 5,000 elements, called from script as the DOM halves call them: a node
// read (an attribute, the parent, every ancestor, the rendered text of a row and of the body), a node write (an attribute set), an inline-style write, a
// document-wide and an element querySelectorAll('div'), an event dispatched through a deep tree, and one write
// followed by a layout read (the read's flush commits the write and lays the page out again). Each reports the
// heap allocations per call beside its time. Last, what 100 rounds of building and clearing 1,000 paragraphs keep.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-web/bench/heap_allocations.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::js {
namespace {

constexpr int kElements = 5'000;
constexpr web::ViewportSize kViewport{1280, 800};

std::string large_page() {
  std::string html = "<html><head><style>.row{padding:2px} .row span{color:#333}</style></head><body id=body>";
  // 2,500 rows of a div holding a span: 5,000 elements under the body.
  for (int i = 0; i < kElements / 2; ++i) {
    html += "<div class=row id=r" + std::to_string(i) + "><span>item " + std::to_string(i) + "</span></div>";
  }
  return html + "</body></html>";
}

// The page, laid out, with the bridge installed over it and the flush the runner would install: commit the
// pending writes, then drop the rect cache so that reads fill it from the new layout.
enum class WithShim : bool { No, Yes };

struct BenchPage {
  explicit BenchPage(WithShim shim = WithShim::No, const std::string& html = large_page()) {
    web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, kViewport, measurer);
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    paint = base::SharedCell<web::PaintTable>::make(std::move(built.paint));
    auto forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    auto layer = base::SharedCell<web::RuntimeMutationLayer>::make(document, forms, paint, dirty,
                                                                   std::make_shared<std::uint64_t>(0));
    DomBridgeOptions options;
    options.viewport_width = kViewport.width;
    options.viewport_height = kViewport.height;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = layer;
    records = make_dom_bridge_records(std::move(options));
    install_layout_flush(*records.layout_read.borrow_mut(), [this](LayoutReadState& state) {
      (void)web::document_commit(document, paint, dirty, kViewport, measurer);
      dirty.borrow_mut()->clear();
      state.rect_cache.clear();
    });
    base::Result<ScriptEngine> made = create_script_engine(page_security_origin("https://bench.test/", false));
    if (!made) std::abort();
    if (shim == WithShim::Yes) {
      const DomShimInputs inputs{
          .viewport_width = kViewport.width, .viewport_height = kViewport.height, .page_url = "https://bench.test/"};
      const auto installed = install_dom_shim(
          made->realm(), inputs, [this](EngineRealm& realm, const DomShimInputs&, const DomBridgeStepHook& between) {
            return install_dom_bridge(realm, records, {}, between);
          });
      if (!installed) std::abort();
    } else if (!install_dom_bridge(made->realm(), records)) {
      std::abort();
    }
    engine = std::make_unique<ScriptEngine>(std::move(*made));
    const auto doc = document.borrow();
    if (doc->id_index.contains("r1234")) target = std::to_string(doc->id_index.at("r1234"));
    body = std::to_string(doc->id_index.at("body"));
  }

  // Runs `call` `count` times in one script turn per iteration; reports time and allocations per call.
  void run(benchmark::State& state, const std::string& call, int count) {
    const std::string source =
        "(() => { let s = 0; for (let i = 0; i < " + std::to_string(count) + "; i++) { " + call + " } return s; })()";
    std::size_t allocations = 0;
    for (auto _ : state) {
      const std::size_t before = web::bench::heap_allocations();
      base::Result<ScriptValue> result = eval_script(engine->realm(), source);
      allocations += web::bench::heap_allocations() - before;
      if (!result) state.SkipWithError(result.error().one_line().c_str());
    }
    const double calls = static_cast<double>(state.iterations()) * count;
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
    state.counters["allocs_per_call"] = static_cast<double>(allocations) / calls;
    state.counters["ns_per_call"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }

  web::testing::FixedAdvanceTextMeasurer measurer;
  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::PaintTable> paint = base::SharedCell<web::PaintTable>::make();
  base::SharedCell<web::DirtySet> dirty = base::SharedCell<web::DirtySet>::make();
  DomBridgeRecords records = make_dom_bridge_records({});
  std::unique_ptr<ScriptEngine> engine;
  std::string target;
  std::string body;
};

BenchPage& page() {
  static BenchPage shared;
  return shared;
}

// The same page with the whole DOM shim: the page-visible `document` and element objects over the natives.
BenchPage& shim_page() {
  static BenchPage shared(WithShim::Yes);
  return shared;
}

// An empty page with the whole DOM shim, for work that brings its own content.
BenchPage& empty_shim_page() {
  static BenchPage shared(WithShim::Yes, "<html><body id=body><div id=host></div></body></html>");
  return shared;
}

// getAttribute('class') of one element: the id read, the attribute found, the value handed back as text.
void BM_NodeReadAttribute(benchmark::State& state) {
  page().run(state, "s += __morva_el_getAttribute('" + page().target + "', 'class').length;", 1'000);
}
BENCHMARK(BM_NodeReadAttribute);

// parentNode of one element: a tree read whose answer is a node id.
void BM_NodeReadParent(benchmark::State& state) {
  page().run(state, "s += __morva_el_parentOf('" + page().target + "').length;", 1'000);
}
BENCHMARK(BM_NodeReadParent);

// Every ancestor of one element in one call: the ids as text, nearest first.
void BM_NodeReadAncestors(benchmark::State& state) {
  page().run(state, "s += __morva_el_ancestorsOf('" + page().target + "').length;", 1'000);
}
BENCHMARK(BM_NodeReadAncestors);

// body.contains(one element deep in the page), as every appendChild's hierarchy check asks it: a walk up from
// the element, as long as the tree is deep, not as large as the body's subtree.
void BM_NodeReadContains(benchmark::State& state) {
  page().run(state, "s += __morva_el_contains('" + page().body + "', '" + page().target + "') ? 1 : 0;", 1'000);
}
BENCHMARK(BM_NodeReadContains);

// The rendered text of one row, then of the whole body (5,000 elements): one native call walks the subtree.
void BM_InnerTextRow(benchmark::State& state) {
  page().run(state, "s += __morva_el_getInnerText('" + page().target + "').length;", 1'000);
}
BENCHMARK(BM_InnerTextRow);

void BM_InnerTextBody(benchmark::State& state) {
  page().run(state, "s += __morva_el_getInnerText('" + page().body + "').length;", 10);
}
BENCHMARK(BM_InnerTextBody);

// setAttribute('data-n', ...) of one element: the attribute written through the mutation layer, one record.
void BM_NodeWriteAttribute(benchmark::State& state) {
  page().run(state, "__morva_el_setAttribute('" + page().target + "', 'data-n', 'v' + (i % 50));", 1'000);
}
BENCHMARK(BM_NodeWriteAttribute);

// style.setProperty('width', ...): the element's style attribute rewritten, the value applied to its computed
// style, one record, and the layout epoch.
void BM_StyleSetProperty(benchmark::State& state) {
  page().run(state, "__morva_style_set('" + page().target + "', 'width', (i % 50) + 'px');", 1'000);
}
BENCHMARK(BM_StyleSetProperty);

// getElementById of one of the ids, a different one each turn: the text read, the id index, a number back.
void BM_DocumentGetElementById(benchmark::State& state) {
  page().run(state, "s += __morva_doc_getElementById('r' + (i % 2500));", 1'000);
}
BENCHMARK(BM_DocumentGetElementById);

// querySelector('#id'): a selector that is one id goes to the id index without a parse.
void BM_DocumentQuerySelectorId(benchmark::State& state) {
  page().run(state, "s += __morva_doc_querySelector('#r' + (i % 2500));", 1'000);
}
BENCHMARK(BM_DocumentQuerySelectorId);

// getElementById while a parser-blocking script runs, when only the elements parsed before it may be found.
void BM_DocumentGetElementByIdWhileParsing(benchmark::State& state) {
  {
    const auto doc = page().document.borrow();
    auto page_state = page().records.page_state.borrow_mut();
    for (int i = 0; i < 2'500; ++i) page_state->script_visible.insert(doc->id_index.at("r" + std::to_string(i)));
  }
  page().run(state, "s += __morva_doc_getElementById('r' + (i % 2500));", 1'000);
  page().records.page_state.borrow_mut()->script_visible.clear();
}
BENCHMARK(BM_DocumentGetElementByIdWhileParsing);

// document.getElementById and querySelector('#id') as page script calls them, on the ids of 2,500 elements in
// turn, the document unchanged: the answers the document object keeps, and what deciding that they still hold
// costs.
void BM_DocumentObjectIdQueries(benchmark::State& state) {
  shim_page().run(state,
                  "const id = 'r' + (i % 2500); "
                  "s += (i & 1 ? document.querySelector('#' + id) : document.getElementById(id)) !== null;",
                  1'000);
}
BENCHMARK(BM_DocumentObjectIdQueries);

// The same, with an id written between two queries: every query after a change asks the natives again.
void BM_DocumentObjectIdQueriesAfterWrites(benchmark::State& state) {
  shim_page().run(state,
                  "if (i === 0) globalThis.moved = document.getElementById('r7'); "
                  "moved.id = i & 1 ? 'r7' : 'moved'; "
                  "s += document.getElementById('r' + (i % 2500)) !== null;",
                  1'000);
}
BENCHMARK(BM_DocumentObjectIdQueriesAfterWrites);

// A fresh page's 100,000 id queries, getElementById and querySelector('#id') in turn over every id of the page, as
// one call of a page function: the first turns of the loop run before it is compiled, and its compile (on the
// main thread, mid-loop) is part of the time. A new page and engine each iteration, made outside the time.
void BM_FreshPageIdQueries(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<BenchPage>(WithShim::Yes);
    const base::Result<ScriptValue> ready = eval_script(
        fresh->engine->realm(),
        "globalThis.ids = Array.from(document.querySelectorAll('[id]'), (element) => element.id); "
        "globalThis.work = function () { let found = 0; for (let i = 0; i < 100000; i++) { "
        "const id = ids[i % ids.length]; "
        "found += (i & 1 ? document.querySelector('#' + id) : document.getElementById(id)) !== null; } "
        "return found; }; 0");
    if (!ready) state.SkipWithError(ready.error().one_line().c_str());
    state.ResumeTiming();
    const base::Result<ScriptValue> found = eval_script(fresh->engine->realm(), "work()");
    state.PauseTiming();
    if (!found) state.SkipWithError(found.error().one_line().c_str());
    fresh.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreshPageIdQueries)->Unit(benchmark::kMillisecond);

// dispatchEvent of a bubbling event at the deepest of 20 nested elements with a listener on each level, as page
// script dispatches it: the path, then capture, target and bubble over the element objects.
void BM_EventDispatchDeepTree(benchmark::State& state) {
  shim_page().run(state,
                  "if (!globalThis.deepest) { let node = document.body.appendChild(document.createElement('div')); "
                  "const listener = () => { globalThis.calls = (globalThis.calls | 0) + 1; }; "
                  "for (let depth = 0; depth < 20; depth++) { node.addEventListener('ping', listener); "
                  "if (depth < 19) node = node.appendChild(document.createElement('div')); } "
                  "globalThis.deepest = node; } "
                  "s += deepest.dispatchEvent(new Event('ping', {bubbles: true}));",
                  1'000);
}
BENCHMARK(BM_EventDispatchDeepTree);

// innerHTML of a 2,000-row table on an empty page, then offsetHeight (the parse, the old table freed, style and
// layout of the new one) and querySelectorAll('tr') (an element object for every row).
void BM_SetInnerHTMLTable(benchmark::State& state) {
  empty_shim_page().run(
      state,
      "if (!globalThis.tableMarkup) { let rows = ''; for (let r = 0; r < 2000; r++) { rows += '<tr><td>' + r + "
      "'</td><td class=\"name\">row ' + r + '</td><td>' + (r * 7 % 1000) + '</td><td><a href=\"#r' + r + "
      "'\">open</a></td></tr>'; } globalThis.tableMarkup = '<table><tbody>' + rows + '</tbody></table>'; } "
      "const host = document.getElementById('host'); host.innerHTML = tableMarkup; "
      "s += host.offsetHeight + host.querySelectorAll('tr').length;",
      1);
}
BENCHMARK(BM_SetInnerHTMLTable)->Unit(benchmark::kMillisecond);

// A script's build of a page of about 5,000 elements: createElement, setAttribute, textContent, createTextNode
// and appendChild, each subtree put together detached and then connected, as page scripts and frameworks do;
// then the host is emptied and the page laid out again (not timed). Through the element objects as page script calls them, and
// through the natives alone, which the element objects' own cost is the difference from.
constexpr const char* kTreeScript = R"(
globalThis.tree = [];
for (let s = 0; s < 33; s++) {
  const rows = [];
  for (let r = 0; r < 25; r++) {
    rows.push(['tr', {}, [['td', {valign: 'top'}, ['cell ' + r]], ['td', {valign: 'top', class: 'n'}, [String(r * s)]],
      ['td', {}, ['value ' + (r * 7 % 100)]], ['td', {}, [['a', {href: '#r' + r}, ['open']]]]]]);
  }
  tree.push(['section', {class: 'part', id: 's' + s}, [['h2', {}, ['Section ' + s]],
    ['p', {}, ['Some text before ', ['a', {href: '/s/' + s}, ['a link']], ' and after it.']],
    ['table', {border: '0'}, [['tbody', {}, rows]]]]]);
}
)";

void run_tree_build(benchmark::State& state, BenchPage& bench, const std::string& build) {
  if (!eval_script(bench.engine->realm(), kTreeScript)) std::abort();
  const std::string once = "(() => { " + build + " })()";
  for (auto _ : state) {
    base::Result<ScriptValue> result = eval_script(bench.engine->realm(), once);
    if (!result) state.SkipWithError(result.error().one_line().c_str());
    state.PauseTiming();
    // The layout read commits the emptied host, so that no iteration's writes wait in the next one's.
    if (!eval_script(bench.engine->realm(),
                     "{ const host = document.getElementById('host'); host.textContent = ''; void host.offsetHeight; }")) {
      std::abort();
    }
    state.ResumeTiming();
  }
}

void BM_BuildTreeThroughElementObjects(benchmark::State& state) {
  run_tree_build(state, empty_shim_page(),
                 "function build(parent, node) {"
                 "  if (typeof node === 'string') { parent.appendChild(document.createTextNode(node)); return; }"
                 "  const element = document.createElement(node[0]);"
                 "  for (const name in node[1]) element.setAttribute(name, node[1][name]);"
                 "  const children = node[2];"
                 "  if (children.length === 1 && typeof children[0] === 'string') element.textContent = children[0];"
                 "  else for (const child of children) build(element, child);"
                 "  parent.appendChild(element);"
                 "}"
                 "const host = document.getElementById('host');"
                 "for (const node of tree) build(host, node);");
}
BENCHMARK(BM_BuildTreeThroughElementObjects)->Unit(benchmark::kMillisecond);

void BM_BuildTreeThroughNatives(benchmark::State& state) {
  run_tree_build(state, empty_shim_page(),
                 "function build(parent, node) {"
                 "  if (typeof node === 'string') {"
                 "    __morva_el_appendChild(parent, __morva_doc_createTextNode(node)); return; }"
                 "  const element = __morva_doc_createElement(node[0]);"
                 "  for (const name in node[1]) __morva_el_setAttribute(element, name, node[1][name]);"
                 "  const children = node[2];"
                 "  if (children.length === 1 && typeof children[0] === 'string') {"
                 "    __morva_el_setTextContent(element, children[0]);"
                 "  } else for (const child of children) build(element, child);"
                 "  __morva_el_appendChild(parent, element);"
                 "}"
                 "const host = document.getElementById('host').__node_id;"
                 "for (const node of tree) build(host, node);");
}
BENCHMARK(BM_BuildTreeThroughNatives)->Unit(benchmark::kMillisecond);

void BM_DocumentQuerySelectorAllDiv(benchmark::State& state) {
  page().run(state, "s += __morva_doc_querySelectorAll('div').length;", 20);
}
BENCHMARK(BM_DocumentQuerySelectorAllDiv);

void BM_ElementQuerySelectorAllDiv(benchmark::State& state) {
  page().run(state, "s += __morva_el_querySelectorAll('" + page().body + "', 'div').length;", 20);
}
BENCHMARK(BM_ElementQuerySelectorAllDiv);

// One layout write, then getBoundingClientRect: the read commits the write and lays the page out again.
void BM_WriteThenBoundingClientRect(benchmark::State& state) {
  page().run(state,
             "globalThis.n = (globalThis.n | 0) + 1; "
             "__morva_style_set('" +
                 page().target +
                 "', 'height', (10 + n % 2) + 'px'); "
                 "s += __morva_el_getBoundingClientRect('" +
                 page().target + "').length;",
             1);
}
BENCHMARK(BM_WriteThenBoundingClientRect)->Unit(benchmark::kMillisecond);

// The process's resident set, in kilobytes.
double resident_kb() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// 1,000 paragraphs built and cleared 100 times, each round one task (its microtask checkpoint, then the engine's
// foreground tasks, as the pump runs them between turns). Reports the most element objects the cache held, and the
// resident set after the tenth and the last round.
void BM_BuildAndClearParagraphs(benchmark::State& state) {
  constexpr const char kRound[] =
      "(() => { const host = document.getElementById('host'); for (let i = 0; i < 1000; i++) "
      "host.appendChild(document.createElement('p')); host.textContent = ''; "
      "return Object.keys(__morva_dom.elementCache).length; })()";
  double most_cached = 0;
  double tenth = 0;
  double last = 0;
  for (auto _ : state) {
    BenchPage fresh(WithShim::Yes, "<html><body id=body><div id=host></div></body></html>");
    EngineRealm& realm = fresh.engine->realm();
    for (int round = 1; round <= 100; ++round) {
      base::Result<ScriptValue> cached = eval_script(realm, kRound);
      if (!cached || cached->kind() != ScriptValueKind::Number) {
        state.SkipWithError("a round failed");
        return;
      }
      most_cached = std::max(most_cached, cached->number_value());
      perform_microtask_checkpoint(realm);
      run_foreground_tasks(realm);
      if (round == 10) tenth = resident_kb();
    }
    last = resident_kb();
  }
  state.counters["most_cached"] = most_cached;
  state.counters["rss_kb_round_10"] = tenth;
  state.counters["rss_kb_round_100"] = last;
}
BENCHMARK(BM_BuildAndClearParagraphs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
