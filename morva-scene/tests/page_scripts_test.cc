// A page's script run on a live page without the network: a failing script among others, the watchdog's budget
// over the whole run, parser visibility, inline module URLs and a module that never settles, and the inline click
// handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/dom_shim/window/console_natives.h"
#include "morva-js/engine/v8/native.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/runtime/module_scripts.h"
#include "morva-scene/page/runtime/test_harness_collector.h"
#include "morva-scene/page/tick/inline_click_handlers.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using base::testing::LogCapture;
using testing::LivePageRuntime;

// Pairs a run's report with the stderr text captured over that same run, so a test can compare the
// counts with the printed lines.
struct ScriptRunOutput {
  PageScriptRunReport report;
  std::string err;
};

// The page is built by the caller, so nothing its construction prints lands in err. Captured text
// no longer reaches the terminal, which is why the checks below append run.err to their failure
// messages. The capture has to end here, since gtest allows one stderr capture at a time.
ScriptRunOutput run_scripts(LivePageRuntime& page) {
  ::testing::internal::CaptureStderr();
  ScriptRunOutput run{.report = page.runtime->run_page_scripts(page.scripts)};
  run.err = ::testing::internal::GetCapturedStderr();
  return run;
}

TEST(PageScriptRunTest, AFailingScriptIsCountedReportedAndTheOthersRun) {
  // The expected position 1:49 is the throw statement: the first script element takes 40
  // characters (8 + 23 + 9) and the second opening tag 8 more, so its text starts at column 49.
  // That text is 26 bytes long, the size the failure line prints.
  LivePageRuntime page("<script>globalThis.seen = ['a']</script><script>throw new Error('b fails')</script>"
                       "<script>seen.push('c')</script>");
  const ScriptRunOutput run = run_scripts(page);
  // The three scripts share one global object, so the array made by the first is still there for
  // the third after the second has thrown.
  EXPECT_EQ(page.js("seen.join()"), "a,c");
  const std::string error = "Error: b fails (at https://app.test/page.html:1:49)";
  // Fields left out of the expected report keep their defaults and are compared too, so an
  // unexpected skip or timeout would fail here.
  EXPECT_EQ(run.report, (PageScriptRunReport{.first_error = error, .total = 3, .succeeded = 2, .failed = 1}));
  EXPECT_NE(run.err.find("[web-js] script 2/3 failed (26 bytes): " + error + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("[web-js] executed scripts: total=3 succeeded=2 skipped=0 failed=1 timed_out=false\n"
                         "[web-js] first script error: " + error + "\n"),
            std::string::npos)
      << run.err;
  // An empty run prints nothing and reports zeros.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(page.runtime->run_page_scripts({}), PageScriptRunReport{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// An inline script's lines and columns are those of the page: its first line starts after its tag, and the blank
// lines its text begins with count.
TEST(PageScriptRunTest, AnErrorNamesItsLineAndColumnInThePage) {
  const std::pair<std::string, std::string> cases[] = {
      {"<!doctype html>\n<p>x</p>\n<script>\n\nvar a = 1;\nvar b = ;\n</script>",
       "SyntaxError: Unexpected token ';' (at https://app.test/page.html:6:9)"},
      {"<p>\n  <script>var a = (;</script>", "SyntaxError: Unexpected token ';' (at https://app.test/page.html:2:20)"},
      {"<p>x</p>\n<script>\n  var o = null;\n  o.x;\n</script>",
       "TypeError: Cannot read properties of null (reading 'x') (at https://app.test/page.html:4:5)"},
  };
  for (const auto& [html, expected] : cases) {
    LivePageRuntime page(html);
    const ScriptRunOutput run = run_scripts(page);
    EXPECT_EQ(run.report.first_error, expected) << html << "\n" << run.err;
  }
  // The stack of an error caught and read later names the page's lines too.
  LivePageRuntime page("<p>\n\n<script>\n  globalThis.where = new Error('x').stack.split('\\n')[1].trim();\n</script>");
  (void)run_scripts(page);
  EXPECT_EQ(page.js("where"), "at https://app.test/page.html:4:22");
}

TEST(PageScriptRunTest, AScriptThatNeverEndsIsStoppedAndTheRunEndsWithinItsBudget) {
  LivePageRuntime page("<script>while (true) {}</script><script>globalThis.a = 1</script>");
  // One budget covers the whole run, so the endless first script uses up the share of the second
  // as well.
  page.runtime->script_run_budget = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  const ScriptRunOutput run = run_scripts(page);
  // The bound leaves 900 ms for stopping the loop and finishing the run, yet stays below two
  // budgets.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  // typeof reads an undeclared name without throwing, so this shows that the second script never
  // assigned its global.
  EXPECT_EQ(page.js("typeof a"), "undefined");
  EXPECT_NE(run.err.find("[web-js] script 1/2 failed (15 bytes): script execution timed out before completion\n"),
            std::string::npos)
      << run.err;
  // The fraction is scripts left unrun over scripts in the run: one of two here, the cut script
  // itself not being among the remaining.
  EXPECT_NE(run.err.find("[web-js] \u26a0 script execution timed out after 1s \u2014 skipping 1/2 remaining scripts\n"),
            std::string::npos)
      << run.err;
  // The script left unrun counts as skipped; the console names the cut script, its file and the budget, then the
  // scripts the cut left unrun.
  EXPECT_NE(run.err.find("total=2 succeeded=0 skipped=1 failed=1 timed_out=true"), std::string::npos) << run.err;
  std::vector<std::string> console;
  for (const js::ConsoleHistoryEntry& entry : page.runtime->dom_shim.console_history.borrow()->entries()) {
    // Entries of other levels are passed over, so the comparison below covers exactly the error
    // messages and their order.
    if (entry.level == js::ConsoleLevel::Error) console.push_back(entry.message);
  }
  // An inline script has no file of its own, so the message names it by the page URL with "(inline
  // script)" after it.
  EXPECT_EQ(console, (std::vector<std::string>{
                         "Script execution timed out after 1s: " + page.runtime->page_url + " (inline script) was stopped",
                         "script execution timed out after 1s \u2014 skipping 1/2 remaining scripts"}));
  // The page goes on: the next script run has a budget of its own.
  EXPECT_EQ(page.js("globalThis.b = 2"), "2");
}

TEST(PageScriptRunTest, ABlockingScriptIsHiddenOnlyTheParsersLaterElements) {
  // The first script is not to find the later paragraph by id; an element it makes and inserts it finds at once.
  LivePageRuntime page(
      "<p id=x></p><script>probe(); var made = document.createElement('i'); made.id = 'made';"
      "document.body.appendChild(made); var found = document.getElementById('made') === made;</script>"
      "<p id=y></p><script>probe()</script>");
  // The native function below writes to this vector through a reference, so it has to outlive the
  // script run.
  std::vector<std::size_t> hidden;
  const auto state = page.runtime->dom_bridge->page_state;
  // Registered before the run because both scripts call probe(); without it they would stop with a
  // ReferenceError. It records how many elements are hidden at the moment of the call.
  ASSERT_TRUE(js::register_global_fn(page.runtime->engine.realm(), "probe", [&hidden, state](const js::NativeArgs&) {
    hidden.push_back(state.borrow()->script_hidden.size());
    return base::Result<js::ScriptValue>(js::ScriptValue::undefined());
  }));
  const ScriptRunOutput run = run_scripts(page);
  // The first script runs while an element after it is still hidden; by the time the last script
  // runs nothing is left to hide.
  EXPECT_EQ(hidden, (std::vector<std::size_t>{1, 0}));
  // A top-level var of a classic script becomes a property of the global object, which is how
  // found can be read after the run.
  EXPECT_EQ(page.js("found"), "true") << run.err;
  // Both sets must be empty once the run is over, or lookups made later by handlers and timers
  // would still be filtered.
  EXPECT_TRUE(state.borrow()->script_hidden.empty());
  EXPECT_TRUE(state.borrow()->script_visible.empty());
}

TEST(PageScriptRunTest, ARefusedMoveReachesThePageAsAHierarchyRequestError) {
  LivePageRuntime page("<html><body><p id=p><i id=i></i></p><b id=b></b></body></html>");
  web::NodeId html = 0;
  web::NodeId body = 0;
  {
    // The borrow is confined to this block, so none is held while the scripts below move nodes in
    // the same document. The body has no id in the markup and is reached as the parent of p.
    const auto document = page.documents.document.borrow();
    html = document->root;
    body = *document->parent(page.by_id("p"));
  }
  // Builds a script expression for a node. The node id is passed as a decimal string in quotes.
  const auto element = [](web::NodeId id) { return "__morva_dom.getOrCreateElement('" + std::to_string(id) + "')"; };
  // Runs the call in a function of its own and answers the name of the error it throws. The text
  // "no throw" makes a missing exception show up as a plain mismatch.
  const auto thrown = [&](const std::string& call) {
    return page.js("(() => { try { " + call + "; return 'no throw'; } catch (e) { return e.name; } })()");
  };
  // A node may not contain itself, and in the next check it may not take in its own ancestor: html
  // is the parent of body.
  EXPECT_EQ(thrown(element(body) + ".appendChild(" + element(body) + ")"), "HierarchyRequestError");
  EXPECT_EQ(thrown(element(body) + ".appendChild(" + element(html) + ")"), "HierarchyRequestError");
  // A reference node that is not the parent's child is not found.
  EXPECT_EQ(thrown(element(page.by_id("p")) + ".insertBefore(" + element(page.by_id("b")) + ", " +
                   element(page.by_id("b")) + ")"),
            "NotFoundError");
  // A null reference appends.
  EXPECT_EQ(thrown(element(page.by_id("p")) + ".insertBefore(" + element(page.by_id("b")) + ", null)"), "no throw");
  // The tree itself is checked, not just the absence of an exception: b has left body and is now a
  // child of p.
  EXPECT_EQ(page.documents.document.borrow()->parent(page.by_id("b")), page.by_id("p"));
}

TEST(ModuleScriptTest, InlineModulesGetUrlsOfTheirOwnBesideThePage) {
  // The page's last path segment is replaced, so relative imports of an inline module resolve
  // against the page's directory. The index keeps the URLs of several inline modules on one page
  // apart.
  EXPECT_EQ(*inline_module_url("https://app.test/dir/page.html", 0), "https://app.test/dir/__morva_inline_module_0.mjs");
  EXPECT_EQ(*inline_module_url("https://app.test/dir/page.html", 3), "https://app.test/dir/__morva_inline_module_3.mjs");
  const auto relative = inline_module_url("page.html", 0);
  // A relative page URL gives no base to build on, so the result is an error that quotes the URL
  // it was given.
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().message(), "inline module script requires an absolute page URL, got 'page.html'");
}

TEST(ModuleScriptTest, AModuleThatNeverSettlesIsReportedOnceItsDeadlinePasses) {
  LivePageRuntime page("<script type=module>globalThis.started = 1; await new Promise(() => {});</script>");
  // Shortened so that the 350 ms sleep further down is enough to pass the deadline.
  page.runtime->engine.module_load_time_limit = std::chrono::milliseconds(300);
  const ScriptRunOutput run = run_scripts(page);
  // A module waiting at a top-level await counts as pending, not as failed. Its code before the
  // await has run, which is why started is 1 below.
  EXPECT_EQ(run.report.pending_module_evaluations, 1u);
  EXPECT_EQ(run.report.failed, 0u);
  EXPECT_EQ(page.js("started + ',' + typeof __morva_lastError"), "1,undefined");
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("typeof __morva_lastError"), "undefined");
  // The sleep starts after the module did and is longer than the 300 ms limit, so the next tick
  // finds the deadline passed wherever in the run the limit began to count.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  // The failure reaches the page's error slot, which the same tick's error pickup reports and clears.
  (void)page.runtime->tick();
  EXPECT_EQ(page.runtime->last_tick_stats().first_error,
            "[module execution timed out] https://app.test/__morva_inline_module_0.mjs");
  EXPECT_EQ(page.js("typeof __morva_lastError"), "undefined");
  // The expired entry is dropped from the pending list, and so the following tick has nothing to
  // report again.
  EXPECT_TRUE(page.runtime->pending_modules.empty());
  (void)page.runtime->tick();
  EXPECT_EQ(page.runtime->last_tick_stats().first_error, std::nullopt) << "reported once";
}

// The path must be exactly /resources/testharness.js. A query, a fragment and the host of an
// absolute URL don't matter, while a missing leading slash, a directory in front or a longer
// extension rule the src out.
TEST(TestHarnessCollectorTest, OnlyTheHarnessPathCounts) {
  const struct {
    const char* src;
    bool harness;
  } cases[] = {
      {"/resources/testharness.js", true},
      {"/resources/testharness.js?x", true},
      {"/resources/testharness.js#f", true},
      {"http://127.0.0.1:8000/resources/testharness.js?x", true},
      {"resources/testharness.js", false},
      {"http://127.0.0.1:8000/sub/resources/testharness.js", false},
      {"/resources/testharness.jsx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_test_harness_src(c.src), c.harness) << c.src;
}

TEST(InlineClickHandlerTest, AnOnclickSourceIsCompiledAsAFunctionOfEventAndFalsePreventsTheDefault) {
  LivePageRuntime page("<a id=link href=#x>x</a>");
  WebPageRuntime& runtime = *page.runtime;
  LogCapture log("morva_scene::web_page_runtime::script_modules");
  runtime.compile_onclick_handler("7", "globalThis.got = event.type; return false");
  // Same target as the line before, with a source that doesn't parse. The failure is logged and
  // the handler already compiled stays: click("7") below still finds exactly one listener, and it
  // works.
  runtime.compile_onclick_handler("7", "return (");
  runtime.compile_onclick_handler("8", "globalThis.other = this.marker; return 1");
  EXPECT_NE(log.text().find("failed to compile onclick handler view_node_id=7 onclick=return ("), std::string::npos)
      << log.text();
  // Calls the registered listener of a target with a cancelable event; answers whether its default was prevented.
  const auto click = [&](const std::string& target) {
    // Held to the end of the call because registered and listener both point into these tables.
    const auto tables = runtime.listeners.borrow();
    const std::vector<js::ListenerRegistration>& registered = tables->elements.registrations(target, "click");
    // Exactly one registration is expected; any other count is returned as text, so the failing
    // comparison shows it.
    if (registered.size() != 1) return std::string("listeners: ") + std::to_string(registered.size());
    const js::ScriptValue* listener = tables->functions.function(registered[0].listener_id);
    // The event is also stored in the global ev, so its defaultPrevented can be read after the
    // value itself has been moved into the arguments. It must be cancelable, or preventing the
    // default would have no effect.
    base::Result<js::ScriptValue> event =
        js::eval_script(runtime.engine.realm(), "globalThis.ev = new Event('click', {cancelable: true}); ev");
    // This object is passed as the receiver; the handler for "8" copies its marker, which proves
    // that the receiver arrives as this.
    base::Result<js::ScriptValue> receiver = js::eval_script(runtime.engine.realm(), "({marker: 'm'})");
    if (!listener || !event || !receiver) return std::string("no listener");
    std::vector<js::ScriptValue> arguments;
    arguments.push_back(std::move(*event));
    base::Result<js::ScriptValue> called = js::call_function(runtime.engine.realm(), *listener, *receiver, arguments);
    return called ? page.js("String(ev.defaultPrevented)") : called.error().one_line();
  };
  EXPECT_EQ(click("7"), "true");
  EXPECT_EQ(page.js("got"), "click");
  // Returning 1 leaves the default alone, as opposed to the false returned by the handler for "7".
  EXPECT_EQ(click("8"), "false");
  EXPECT_EQ(page.js("other"), "m");
}

TEST(InlineClickHandlerTest, AnOnclickReturningFalseStopsTheLinksActivation) {
  LivePageRuntime page("<a id=stay href=/next onclick=\"return false\">x</a><a id=go href=/other>y</a>");
  WebPageRuntime& runtime = *page.runtime;
  // The handler is registered under the node id in decimal, the same string dispatch_click is
  // given as its target.
  runtime.compile_onclick_handler(std::to_string(page.by_id("stay")), "return false");
  dispatch_click(*runtime.input, std::to_string(page.by_id("stay")), 0, 0, {});
  (void)runtime.tick();
  EXPECT_TRUE(runtime.input->navigation.pending.empty());
  // The link without a handler does navigate, which shows that the empty list above comes from the
  // returned false and not from clicks having no effect.
  dispatch_click(*runtime.input, std::to_string(page.by_id("go")), 0, 0, {});
  (void)runtime.tick();
  ASSERT_EQ(runtime.input->navigation.pending.size(), 1u);
  // The pending entry holds the href as written in the page, not yet resolved against the page
  // URL.
  EXPECT_EQ(runtime.input->navigation.pending[0].url, "/other");
}

TEST(InlineClickHandlerTest, DataOnclickNamesAFunctionAndNothingElse) {
  EXPECT_EQ(data_onclick_function("js:go"), "go");
  EXPECT_EQ(data_onclick_function("js:app.actions.$go_1"), "app.actions.$go_1");
  // Refused are a call or anything else after the name, an empty name, a name starting with a
  // digit, an empty piece between or after dots, and text without the js: prefix.
  for (const char* text : {"js:go();x", "js:", "js:1go", "js:a..b", "js:a.", "go", "js:go()"}) {
    EXPECT_EQ(data_onclick_function(text), std::nullopt) << text;
  }

  // The apostrophe in the id would end a single-quoted script string, so this element is found
  // only if the id is passed or escaped properly.
  LivePageRuntime page("<button id=\"a'b\">x</button><button id=plain>y</button>");
  ASSERT_EQ(page.js("globalThis.clicks = []; globalThis.go = e => clicks.push(e.type); 0"), "0");
  // The three nodes reach their handlers differently: v0 names its element through the html_id
  // attribute, v1 through node_id, and v2 carries an inline source in html_onclick.
  std::vector<ir::IrViewNode> nodes(3);
  nodes[0].id = "v0";
  nodes[0].on_click_intent = "js:go";
  nodes[0].attrs["html_id"] = std::string("a'b");
  nodes[1].id = "v1";
  // This is more than a function name, so no handler is installed for it and the log names the
  // node.
  nodes[1].on_click_intent = "js:go();clicks.push('injected')";
  nodes[1].node_id = "plain";
  nodes[2].id = "v2";
  nodes[2].attrs["html_onclick"] = std::string("clicks.push('inline')");
  LogCapture log("morva_scene::web_page_runtime::script_modules");
  install_inline_onclick_handlers(*page.runtime, nodes);
  EXPECT_NE(log.text().find("failed to setup data_onclick handler node_id=v1"), std::string::npos) << log.text();
  // Both buttons are clicked, but just the first has a handler: go pushes the event type once. Had
  // the text of v1 run as script, the list would be longer.
  EXPECT_EQ(page.js("document.getElementById(\"a'b\").dispatchEvent(new Event('click')); "
                    "document.getElementById('plain').dispatchEvent(new Event('click')); clicks.join()"),
            "click");
  // The inline source is registered under the view node's own id. Nothing clicks v2, so "inline"
  // doesn't appear in the list above.
  EXPECT_EQ(page.runtime->listeners.borrow()->elements.registrations("v2", "click").size(), 1u);
}

}  // namespace
}  // namespace morva::scene
