// A page's scripts from a loopback server: the order of the three passes, readyState and currentScript, the
// scripts' load and error events, the page's policy over module scripts and their imports, integrity, the module
// fetch thread, and the test-harness report collector.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/page/runtime/module_scripts.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::route_table;
using testing::LivePageRuntime;

Reply javascript(std::string body) { return Reply{200, {{"Content-Type", "text/javascript"}}, std::move(body)}; }

// Records each script element's load and error events in `events` as "<position>:load" or "<position>:error:<msg>".
void watch_script_events(LivePageRuntime& page) {
  // Positions count all script elements in document order, including inline ones, and the expected
  // event texts in the tests use these numbers.
  const std::vector<web::NodeId> scripts = page.script_elements();
  std::string source = "globalThis.events = [];";
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    // Each element gets its own function scope, so the handlers do not share one el variable.
    source += "(function(){var el = __morva_dom.getOrCreateElement('" + std::to_string(scripts[i]) +
              "'); el.onload = () => events.push('" + std::to_string(i) + ":load'); el.onerror = e => events.push('" +
              std::to_string(i) + ":error:' + e.message);})();";
  }
  // The assertion returns from this helper only, not from the calling test. The handlers must be
  // set before boot(), because events fired earlier would go unrecorded.
  ASSERT_EQ(page.js(source + "0"), "0");
}

// The boot's blocking run, then the first tick's run of the staged scripts.
std::string boot(LivePageRuntime& page) {
  ::testing::internal::CaptureStderr();
  // The blocking pass's report is stored on the runtime before the tick that runs the staged
  // scripts. Stderr is captured over both passes, so callers can look for failures from either.
  page.runtime->script_report = stage_initial_scripts(*page.runtime, page.scripts);
  (void)page.runtime->tick();
  return ::testing::internal::GetCapturedStderr();
}

TEST(PageScriptsNetworkTest, ThePassesRunInOrderWithReadyStateCurrentScriptAndLifecycleEvents) {
  // There is no route for /gone.js, so the last script of the page gets a 404.
  LoopbackServer server(route_table({
      {"/b.js", javascript("log.push('B'); states.B = document.readyState;")},
      {"/d.js", javascript("log.push('D');")},
  }));
  // Positions: 0 async /d.js, 1 inline A, 2 deferred /b.js, 3 the module, 4 inline E, 5 deferred
  // /gone.js. The async script stands first in the markup so that its late run cannot come from
  // document order.
  LivePageRuntime page(
      "<script async src=/d.js></script>"
      "<script id=a>globalThis.log = ['A']; globalThis.states = {A: document.readyState}; "
      "globalThis.current = {A: document.__morvaCurrentScriptNodeId};</script>"
      "<script defer src=/b.js></script>"
      "<script type=module>log.push('C'); current.C = document.__morvaCurrentScriptNodeId;</script>"
      "<script>log.push('E')</script>"
      "<script defer src=/gone.js></script>",
      server.url("/page.html"));
  watch_script_events(page);
  const std::string err = boot(page);
  // The blocking scripts A and E run first, then the deferred script and the module in document
  // order, and the async one last.
  EXPECT_EQ(page.js("log.join()"), "A,E,B,C,D");
  // A runs while the document still counts as loading; by the deferred pass it has moved to
  // interactive.
  EXPECT_EQ(page.js("[states.A, states.B].join()"), "loading,interactive");
  // A classic script sees its own node id as the current script, while a module sees null.
  EXPECT_EQ(page.js("String(current.A) + ',' + current.C"), std::to_string(page.by_id("a")) + ",null");
  EXPECT_EQ(page.js("document.__morvaCurrentScriptNodeId"), "null");
  const std::string events = page.js("events.join('|')");
  // The inline classic scripts (1, 4) fire nothing; the missing body's error carries the load error.
  EXPECT_EQ(events.substr(0, events.find("5:error:")), "2:load|3:load|") << events;
  EXPECT_NE(events.find("5:error:"), std::string::npos) << events;
  EXPECT_NE(events.find("404"), std::string::npos) << events;
  EXPECT_NE(events.find("|0:load"), std::string::npos) << events;
  // The summary covers only the four staged scripts: /b.js, the module and /d.js succeed and
  // /gone.js fails. The two blocking ones are not in the total.
  EXPECT_NE(err.find("[web-js] executed scripts: total=4 succeeded=3 skipped=0 failed=1 timed_out=false"),
            std::string::npos)
      << err;
}

constexpr std::string_view kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self' 'unsafe-inline'\">";

TEST(PageScriptsNetworkTest, ThePolicyAndIntegrityKeepScriptsAndImportsFromRunning) {
  LoopbackServer server(route_table({
      {"/m.js", javascript("globalThis.moduleRan = 1;")},
      {"/x.js", javascript("globalThis.deferredRan = 1;")},
      {"/dep.js", javascript("globalThis.depRan = 1; export {};")},
  }));
  // It is the same server and port, but under another host name, so 'self' does not cover it and a
  // request that slipped through would still be answered and counted.
  const std::string elsewhere = "http://localhost:" + std::to_string(server.port());
  // Three ways to be stopped: script 0 has a source the policy refuses, script 1 comes from the
  // page's own origin but its body does not match the digest, and script 2 is an allowed inline
  // module whose import the policy refuses.
  const std::string html = std::string(kPolicy) + "<script type=module src=" + elsewhere + "/m.js></script>" +
                           "<script defer src=/x.js integrity=sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=></script>" +
                           "<script type=module>import '" + elsewhere + "/dep.js';</script>";
  LivePageRuntime page(html, server.url("/page.html"));
  // Each refusal must also reach the element as an error event, so the listeners are set before
  // the boot.
  watch_script_events(page);
  const std::string err = boot(page);
  EXPECT_EQ(page.js("[typeof moduleRan, typeof deferredRan, typeof depRan].join()"), "undefined,undefined,undefined");
  // The policy is applied before the network is used, so the server never sees either URL. No such
  // claim is made for /x.js, whose body must be fetched before it can be hashed.
  EXPECT_EQ(server.count("/m.js"), 0u);
  EXPECT_EQ(server.count("/dep.js"), 0u);
  // The expected text is taken from the policy's own verdict, so the wording may change without
  // breaking the test. The dereference relies on this URL being refused.
  const std::string blocked =
      *csp_script_verdict(meta_csp_script_policy(html), server.url("/page.html"), elsewhere + "/m.js", std::nullopt);
  const std::string events = page.js("events.join('|')");
  EXPECT_NE(events.find("0:error:" + blocked), std::string::npos) << events;
  EXPECT_NE(events.find("1:error:integrity hash mismatch"), std::string::npos) << events;
  EXPECT_NE(events.find("2:error:"), std::string::npos) << events;
  EXPECT_NE(events.find("module fetch blocked by policy: "), std::string::npos) << events;
  // All three count as failed, not skipped.
  EXPECT_NE(err.find("failed=3"), std::string::npos) << err;
}

TEST(ModuleFetchWorkerTest, APlainGetWithTheStatusRuleOnItsOwnThread) {
  LoopbackServer server(route_table({
      {"/n.js", javascript("export const n = 5;")},
      {"/empty.js", Reply{204, {}, ""}},
  }));
  // The request type has a place for a reply channel, but nothing here reads from it: fetch_module
  // hands its result back directly.
  const auto fetch = [&](const std::string& path) {
    return net::fetch_module(net::ModuleFetchRequest{.reply = base::channel<base::Result<std::string>>().first,
                                                     .module_url = server.url(path),
                                                     .document_url = server.url("/")});
  };
  EXPECT_EQ(*fetch("/n.js"), "export const n = 5;");
  // A 204 is a success with an empty source, not an error.
  EXPECT_EQ(*fetch("/empty.js"), "");
  // An HTTP error status becomes an error result, so the body of a 404 page is never taken for
  // module source.
  EXPECT_EQ(fetch("/none.js").error().message(), "module fetch returned HTTP status 404");
  EXPECT_EQ(server.requests().back().header("Accept"), "application/javascript, text/javascript, */*");

  // Through the source fetcher: a preloaded source answers only its exact URL text.
  ModuleSourceContext context{.page_url = server.url("/page.html"),
                              .preloaded = {{server.url("/p.js"), "export default 'preloaded';"}}};
  // The preloaded text is returned without a request, as the count on the next line shows.
  EXPECT_EQ(*fetch_module_source(context, server.url("/p.js")), "export default 'preloaded';");
  EXPECT_EQ(server.count("/p.js"), 0u);
  // The fragment makes the URL text differ from the preloaded key, so the fetcher goes to the
  // network. The fragment is not sent, so the server counts a request for /p.js, and having no
  // such route it answers with an error.
  EXPECT_FALSE(fetch_module_source(context, server.url("/p.js#f")));
  EXPECT_EQ(server.count("/p.js"), 1u);
  EXPECT_EQ(*fetch_module_source(context, server.url("/n.js")), "export const n = 5;");

  // On Linux every thread of the process has a directory here whose comm file holds its name.
  // Names are cut to 15 characters and "morva-modfetch" has 14, so it can be compared whole. The
  // thread has to be still alive after its fetches to be found.
  bool named = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named = named || name == "morva-modfetch";
  }
  EXPECT_TRUE(named);
}

struct HarnessServer {
  HarnessServer()
      : server([this](const net::testing::SeenRequest& request) {
          // The query is removed before matching, so /resources/testharness.js?x gets the same
          // script as the plain path.
          const std::string path = request.path.substr(0, request.path.find('?'));
          if (path == "/resources/testharness.js" || path == "/sub/resources/testharness.js") return harness();
          return Reply{404, {}, ""};
        }) {}

  // A stand-in for testharness.js: its callback interface, and a run of three results when `done()` is called.
  static Reply harness() {
    return javascript(R"(
      globalThis.harnessLoads = (globalThis.harnessLoads || 0) + 1;
      globalThis.resultCallbacks = globalThis.resultCallbacks || [];
      globalThis.completionCallbacks = globalThis.completionCallbacks || [];
      globalThis.setupCalls = globalThis.setupCalls || [];
      globalThis.add_result_callback = f => resultCallbacks.push(f);
      globalThis.add_completion_callback = f => completionCallbacks.push(f);
      globalThis.setup = options => setupCalls.push(options.output);
      globalThis.done = () => {
        const tests = [{name: 'first', status: 0, message: null, stack: null, duration: 2, phase: 4},
                       {name: 'lone \ud800 half', status: 1, message: 'bad', stack: 'at x', phase: 4,
                        cleanup_callbacks: [1, 2]},
                       {name: 'odd', status: 7, message: null, phase: 4}];
        for (const t of tests) resultCallbacks.forEach(f => f(t));
        completionCallbacks.forEach(f => f(tests, {status: 0, message: null, stack: null}));
      };
    )");
  }

  LoopbackServer server;
};

// The test environment a report run asks for: the loopback hosts it may reach and a pinned root certificate.
std::string pinned_certificate(const base::testing::TempDir& dir) {
  return dir.write("root.pem", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n").string();
}

TEST(TestHarnessCollectorNetworkTest, TheReportIsWrittenWholeAtCompletion) {
  HarnessServer harness;
  base::testing::TempDir dir;
  const std::filesystem::path report = dir.path() / "out" / "r.json";
  // The environment is set before the page is built, because the report native is installed during
  // construction.
  base::testing::ScopedEnv env({{"MORVA_WPT_REPORT", report.string()},
                                {"MORVA_WPT_HOST_RESOLUTION", R"({"127.0.0.1": "127.0.0.1"})"},
                                {"MORVA_EXTRA_ROOT_CERT", pinned_certificate(dir)}});
  // The harness is loaded under two spellings of the same path, and done() runs as a blocking
  // script after both.
  LivePageRuntime page(
      "<script src=/resources/testharness.js?x></script><script src=/resources/testharness.js></script>"
      "<script>done()</script>",
      harness.server.url("/t.html"));
  (void)boot(page);
  // Two loads, but one result callback and one setup call with output false: the collector
  // attaches itself once, however many times the harness is loaded.
  EXPECT_EQ(page.js("[harnessLoads, resultCallbacks.length, setupCalls.join(), __morvaWptComplete].join()"),
            "2,1,false,true");
  std::ifstream in(report);
  ASSERT_TRUE(in) << report;
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A lone surrogate in a name is kept, as the escape script JSON gives it; the JSON parser here refuses that
  // escape, so the name is looked for in the text and the rest read with it standing as U+FFFD.
  EXPECT_NE(written.find(R"("lone \ud800 half")"), std::string::npos) << written;
  std::string readable = written;
  // Both escapes are six characters long, so the rest of the text keeps its place. If the escape
  // were absent, find would return npos and replace would throw.
  readable.replace(readable.find(R"(\ud800)"), 6, R"(\ufffd)");
  const nlohmann::json json = nlohmann::json::parse(readable);
  EXPECT_EQ(json["schema_version"], 1);
  EXPECT_EQ(json["status"], "complete");
  ASSERT_EQ(json["subtests"].size(), 3u);
  EXPECT_EQ(json["subtests"][0]["name"], "first");
  // Numeric statuses become words: 0 is "pass" and 1 is "fail". A number without a word, such as 7
  // below, becomes "unknown" and is kept in status_code.
  EXPECT_EQ(json["subtests"][0]["status"], "pass");
  EXPECT_EQ(json["subtests"][0]["duration_ms"], 2);
  // These three bytes are U+FFFD in UTF-8.
  EXPECT_EQ(json["subtests"][1]["name"], "lone \xEF\xBF\xBD half");
  EXPECT_EQ(json["subtests"][1]["status"], "fail");
  // The harness gave a list of two cleanup callbacks; functions cannot go into JSON, so the report
  // holds their number.
  EXPECT_EQ(json["subtests"][1]["cleanup_count"], 2);
  EXPECT_EQ(json["subtests"][1]["stack"], "at x");
  EXPECT_EQ(json["subtests"][2]["status"], "unknown");
  EXPECT_EQ(json["subtests"][2]["status_code"], 7);
  EXPECT_EQ(json["harness"]["status"], "ok");
  EXPECT_TRUE(json["duration_ms"].is_number());
  // The report must be alone in its directory, with no partly written file beside it.
  for (const auto& entry : std::filesystem::directory_iterator(report.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "r.json");
  }
}

TEST(TestHarnessCollectorNetworkTest, NothingIsInstalledWithoutTheSwitchOrForAnotherPath) {
  HarnessServer harness;
  {
    // Without the report variable the harness loads as usual, but no collector global appears and
    // no result callback is registered.
    base::testing::ScopedEnv env({{"MORVA_WPT_REPORT", std::nullopt}});
    LivePageRuntime page("<script src=/resources/testharness.js></script>", harness.server.url("/t.html"));
    (void)boot(page);
    EXPECT_EQ(page.js("[harnessLoads, typeof __morvaWptCollectorInstalled, resultCallbacks.length].join()"),
              "1,undefined,0");
  }
  base::testing::TempDir dir;
  base::testing::ScopedEnv env({{"MORVA_WPT_REPORT", (dir.path() / "r.json").string()},
                                {"MORVA_WPT_HOST_RESOLUTION", R"({"127.0.0.1": "127.0.0.1"})"},
                                {"MORVA_EXTRA_ROOT_CERT", pinned_certificate(dir)}});
  // With the variable set, the path alone decides. From /sub/t.html the relative source becomes
  // /sub/resources/testharness.js, which the server does answer, so harnessLoads is 1, yet the
  // collector is not installed for it.
  LivePageRuntime page("<script src=resources/testharness.js></script>", harness.server.url("/sub/t.html"));
  (void)boot(page);
  EXPECT_EQ(page.js("[harnessLoads, typeof __morvaWptCollectorInstalled].join()"), "1,undefined");
}

}  // namespace
}  // namespace morva::scene
