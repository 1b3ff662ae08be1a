// A page's script runtime: its construction step by step, import maps, page sources, the test report native, the
// staging of the first scripts and the per-script lists of preceding ids.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/sources/import_maps.h"
#include "morva-scene/page/sources/page_sources.h"

namespace morva::scene {
namespace {

using base::testing::LogCapture;
using base::testing::ScopedEnv;
using base::testing::TempDir;

// A script error comes back as text beginning "error: ", so a comparison fails with the message in
// view and no failed result is ever dereferenced.
std::string run(WebPageRuntime& runtime, std::string_view source) {
  base::Result<std::string> text = js::eval_to_string(runtime.engine, source);
  return text ? *text : "error: " + text.error().one_line();
}

// With no html given, page_html stays empty and the page has a URL but no markup, which is enough
// for tests that only evaluate script in it.
PageRuntimeInputs page(std::string url, std::optional<std::string> html = std::nullopt) {
  PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = std::move(url);
  inputs.page_html = std::move(html);
  return inputs;
}

// ADD_FAILURE does not stop the test, so a failed construction returns null here and callers
// assert the pointer before using it.
std::unique_ptr<WebPageRuntime> construct(const PageRuntimeInputs& inputs) {
  base::Result<std::unique_ptr<WebPageRuntime>> runtime = construct_web_page_runtime(inputs);
  if (!runtime) ADD_FAILURE() << runtime.error().one_line();
  return runtime ? std::move(*runtime) : nullptr;
}

TEST(PageRuntimeConstructionTest, APageWithAPolicyAndAnInlineImportMapReportsItsFirstTurns) {
  // Declared before the construction so that the "[web-rendering]" progress line checked below is
  // printed while stderr is being captured.
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  // The policy has to allow inline scripts, because an inline import map is held to it too and
  // would otherwise be dropped. The page sits in /dir/ so that an address resolved against the
  // wrong base gives a visibly different URL.
  const PageRuntimeInputs inputs =
      page("https://app.test/dir/index.html",
           "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self' 'unsafe-inline'\">"
           "<script type=importmap>{\"imports\": {\"lib\": \"./lib.js\"}, \"scopes\": {\"/a/\": {\"lib\": \"x.js\"}}}"
           "</script><p id=a>x</p>");
  ::testing::internal::CaptureStderr();
  // Only the construction runs between the start and end of the capture, so the text checked below
  // comes from the construction steps and not from later evaluations.
  std::unique_ptr<WebPageRuntime> runtime = construct(inputs);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(runtime);
  EXPECT_NE(err.find("[web-rendering] after JS init: 0 mutations queued, 0 detached nodes\n"), std::string::npos)
      << err;
  // The map is copied out, so the borrow of the module configuration ends with this statement and
  // is not held while scripts are evaluated further down.
  const js::ModuleImportMap map = js::module_config(runtime->engine.realm()).borrow()->import_map;
  EXPECT_EQ(map.imports, (std::map<std::string, std::string>{{"lib", "https://app.test/dir/lib.js"}}));
  // A scope's address resolves against the map's base, not against the scope.
  EXPECT_EQ(map.scopes.at("https://app.test/a/").at("lib"), "https://app.test/dir/x.js");
  EXPECT_EQ(runtime->script_policy.policies.size(), 1u);
  EXPECT_EQ(runtime->page_url, "https://app.test/dir/index.html");
  // The three names expected as undefined, host, __morva_host_call and __morvaPageHost, must not
  // be visible to page script once construction is over, while the DOM bridge, the observers and
  // the agent host object must be.
  EXPECT_EQ(run(*runtime,
                "[typeof __morva_dom.getOrCreateElement, typeof MutationObserver, typeof host, "
                "typeof __morva_host_call, typeof __ZUNO_AGENT_HOST__, typeof __morvaPageHost, "
                "typeof navigator.mediaDevices, typeof __morva.fireMutationObservers].join()"),
            "function,function,undefined,undefined,object,undefined,object,function");
}

TEST(PageRuntimeConstructionTest, TheLoadersParseIsReadInPlaceOfTheMarkup) {
  // The parse the loader made stands for the page: its policy and import map are read from it, and the markup
  // given beside it (here a different page) is not parsed again.
  PageRuntimeInputs inputs = page("https://app.test/index.html", "<p>other markup</p>");
  // The page_html markup has neither a policy nor an import map. Had it been read, the policy
  // count would be 0 and the map empty, so both expectations below can only be met from this
  // parse.
  inputs.parsed_html = std::make_shared<const web::ParsedHtml>(web::ParsedHtml::parse(
      "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'self' 'unsafe-inline'\">"
      "<script type=importmap>{\"imports\": {\"lib\": \"./lib.js\"}}</script>"));
  std::unique_ptr<WebPageRuntime> runtime = construct(inputs);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->script_policy.policies.size(), 1u);
  EXPECT_EQ(js::module_config(runtime->engine.realm()).borrow()->import_map.imports,
            (std::map<std::string, std::string>{{"lib", "https://app.test/lib.js"}}));
}

// Both runtimes are alive at once, so the second id cannot be one that the first gave back.
TEST(PageRuntimeConstructionTest, EachConstructionTakesTheNextRuntimeId) {
  std::unique_ptr<WebPageRuntime> first = construct(page("https://app.test/"));
  std::unique_ptr<WebPageRuntime> second = construct(page("https://app.test/"));
  ASSERT_TRUE(first && second);
  // The first id is only bounded from below, since other tests in the same process may have
  // constructed runtimes already.
  EXPECT_GE(first->runtime_id, 1u);
  EXPECT_EQ(second->runtime_id, first->runtime_id + 1);
}

// The step list is edited before it is used: step 22 is replaced by one that plants a shutdown
// hook and then fails, and step 24 by one that records whether it was reached.
TEST(PageRuntimeConstructionTest, AFailureAfterAssemblyShutsTheRuntimeDownAndLeavesNone) {
  std::vector<ConstructionStep> steps = construction_steps();
  bool later_step_ran = false;
  bool shutdown_hook_ran = false;
  for (ConstructionStep& step : steps) {
    if (step.number == 22) {
      // By this step the state must already hold an engine, since the replacement registers a
      // native and evaluates script in its realm before it fails.
      step.run = [&shutdown_hook_ran](ConstructionState& state) -> base::Result<void> {
        js::EngineRealm& realm = state.page_engine().realm();
        // The native gives script a way to set a C++ flag. The flag is captured by reference, so
        // it has to outlive the runtime that may call it during shutdown.
        MORVA_TRY(js::register_global_fn(realm, "noteShutdown", [&shutdown_hook_ran](const js::NativeArgs&) {
          shutdown_hook_ran = true;
          return base::Result<js::ScriptValue>(js::ScriptValue::undefined());
        }));
        // Shutdown is seen through this global: if the runtime is torn down properly it calls
        // __morva_canvas_shutdown, which calls noteShutdown, which sets the flag. Merely dropping
        // the engine would leave the flag false.
        MORVA_TRY(js::eval_script(realm, "globalThis.__morva_canvas_shutdown = () => noteShutdown();"));
        return base::fail("host API refused");
      };
    }
    // Stands after the failing step, so it runs only if the loop over the steps carries on past an
    // error.
    if (step.number == 24)
      step.run = [&later_step_ran](ConstructionState&) -> base::Result<void> {
        later_step_ran = true;
        return {};
      };
  }
  base::Result<std::unique_ptr<WebPageRuntime>> runtime = construct_web_page_runtime(page("https://app.test/"), steps);
  ASSERT_FALSE(runtime);
  // The step's own error comes through unchanged. It also shows that the two MORVA_TRY lines
  // passed, because a failure in either would have returned a different text.
  EXPECT_EQ(runtime.error().one_line(), "host API refused");
  EXPECT_TRUE(shutdown_hook_ran);
  EXPECT_FALSE(later_step_ran);
}

TEST(PageRuntimeConstructionTest, AFailingShimStepFailsTheConstructionWithItsText) {
  PageRuntimeInputs inputs = page("https://app.test/");
  // The inputs let a caller supply the DOM bridge installer. This one throws from script, so the
  // error has to travel from the engine through the installer's result and the shim step to the
  // caller.
  inputs.dom_bridge = [](js::EngineRealm& realm, const js::DomShimInputs&,
                         const js::DomBridgeStepHook&) -> base::Result<void> {
    MORVA_TRY(js::eval_script(realm, "throw new TypeError('no bridge today')"));
    return {};
  };
  std::vector<ConstructionStep> steps = construction_steps();
  bool later_step_ran = false;
  for (ConstructionStep& step : steps) {
    // Step 11 serves as the witness here: it must not run once the shim installation has failed.
    if (step.number == 11)
      step.run = [&later_step_ran](ConstructionState&) -> base::Result<void> {
        later_step_ran = true;
        return {};
      };
  }
  base::Result<std::unique_ptr<WebPageRuntime>> runtime = construct_web_page_runtime(inputs, steps);
  ASSERT_FALSE(runtime);
  // rfind with position 0 is a prefix test. The message may go on after the script error's text,
  // for example with a location, and that part is left open.
  EXPECT_EQ(runtime.error().message().rfind("failed to install DOM shim: TypeError: no bridge today", 0), 0u)
      << runtime.error().message();
  EXPECT_FALSE(later_step_ran);
}

// A data: URL has an opaque origin and a file: URL normally does too. The test fixes the
// difference between them: the first is refused storage, and the second gets it as the local app.
TEST(PageRuntimeConstructionTest, OpaqueOriginsHaveNoStorageUnlessTheyAreTheLocalApp) {
  std::unique_ptr<WebPageRuntime> opaque = construct(page("data:text/html,x"));
  ASSERT_TRUE(opaque);
  // The bare global, the same property read through window, and the session store must all refuse
  // alike. The read is wrapped in a try so that the exception's name and message become the
  // compared text.
  for (const char* read : {"localStorage", "window.localStorage", "sessionStorage"}) {
    EXPECT_EQ(run(*opaque, std::string("(() => { try { ") + read +
                               "; return 'read'; } catch (e) { return e.name + ': ' + "
                               "e.message; } })()"),
              "SecurityError: Opaque document storage is denied")
        << read;
  }
  // The property is not configurable, so page script can neither delete it nor redefine it to get
  // round the refusal.
  EXPECT_EQ(run(*opaque, "Object.getOwnPropertyDescriptor(globalThis, 'localStorage').configurable"), "false");
  TempDir app;
  std::unique_ptr<WebPageRuntime> local = construct(page("file://" + (app.path() / "index.html").string()));
  ASSERT_TRUE(local);
  EXPECT_EQ(run(*local, "localStorage.setItem('k', 'v'); localStorage.getItem('k')"), "v");
}

TEST(PageRuntimeConstructionTest, APageKeepsItsScriptCookiesAndAnOpaqueOneKeepsNone) {
  // The last expression is the script's value. The brackets make an empty cookie string show as
  // "[]", which cannot be mistaken for a missing result.
  const std::string write_then_read = "document.cookie = 'a=1; path=/'; '[' + document.cookie + ']'";
  // This host name is used by no other test in the file. Cookies outlive the runtime that wrote
  // them, as the later page shows, so a shared host could bring in cookies from elsewhere.
  std::unique_ptr<WebPageRuntime> https = construct(page("https://jar.app.test/"));
  ASSERT_TRUE(https);
  EXPECT_EQ(run(*https, write_then_read), "[a=1]");
  std::unique_ptr<WebPageRuntime> opaque = construct(page("data:text/html,x"));
  ASSERT_TRUE(opaque);
  // The write on the opaque page is dropped without an exception; otherwise the text would begin
  // with "error: ".
  EXPECT_EQ(run(*opaque, write_then_read), "[]");
  // The pages of an origin share the network's jar; another host sees none of it.
  std::unique_ptr<WebPageRuntime> next = construct(page("https://jar.app.test/other"));
  ASSERT_TRUE(next);
  EXPECT_EQ(run(*next, "'[' + document.cookie + ']'"), "[a=1]");
  std::unique_ptr<WebPageRuntime> elsewhere = construct(page("https://other.app.test/"));
  ASSERT_TRUE(elsewhere);
  // The cookie was written without a Domain attribute, so it belongs to jar.app.test alone and a
  // sibling under app.test does not receive it.
  EXPECT_EQ(run(*elsewhere, "'[' + document.cookie + ']'"), "[]");
}

TEST(PageRuntimeConstructionTest, TheTestReportNativeWritesOnlyFinishedReportsWhole) {
  {
    // Whether the native exists is settled during construction, so the variable is cleared before
    // the runtime is built. The block ends both before the second half sets the variable again.
    ScopedEnv unset({{"MORVA_WPT_REPORT", std::nullopt}});
    std::unique_ptr<WebPageRuntime> runtime = construct(page("https://app.test/"));
    ASSERT_TRUE(runtime);
    EXPECT_EQ(run(*runtime, "typeof __morva_wpt_emit"), "undefined");
  }
  TempDir dir;
  // The reports directory does not exist yet; the first write has to create it.
  const std::filesystem::path report = dir.path() / "reports" / "run.json";
  ScopedEnv set({{"MORVA_WPT_REPORT", report.string()}});
  std::unique_ptr<WebPageRuntime> runtime = construct(page("https://app.test/"));
  ASSERT_TRUE(runtime);
  const std::string valid =
      R"({"schema_version": 1, "status": "complete", "subtests": [{"name": "a"}], "harness": {}, "duration_ms": 5})";
  // The JSON is placed inside a single-quoted script string, which works only because it contains
  // no single quote and no backslash.
  EXPECT_EQ(run(*runtime, "__morva_wpt_emit('" + valid + "')"), "undefined");
  std::ifstream written(report);
  const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, valid) << "a valid report is written as it was given";
  // Names keep their lone surrogates as escapes; a pair and an escaped backslash before "u" are left alone.
  const std::string lone =
      R"({"schema_version": 1, "status": "complete", "subtests": [{"name": "\udc00 \ud800\udc00 \\ud800 \ud800"}], )"
      R"("harness": {}, "duration_ms": 5})";
  // String.raw passes the backslashes on untouched, so the native receives the JSON escapes as
  // written. In an ordinary string literal the engine would decode them first and the JSON parser
  // would never see them.
  EXPECT_EQ(run(*runtime, "__morva_wpt_emit(String.raw`" + lone + "`)"), "undefined");
  std::ifstream rewritten(report);
  // The second report is no longer at the first one's length or content, so an exact match also
  // shows that the file is replaced and not appended to.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(rewritten)), std::istreambuf_iterator<char>()), lone);
  // Only the owner may read and write the report, mode 0600, whatever the process's umask would
  // have given.
  EXPECT_EQ(std::filesystem::status(report).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // After two writes the directory must hold the report and nothing else, so a temporary file used
  // on the way may not be left behind.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(report.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
  // This is the text of a function, not a call. Each use below appends a parenthesised argument,
  // and the result is either "written" or the message of the exception.
  const std::string refused =
      "(r => { try { __morva_wpt_emit(r); return 'written'; } catch (e) { return e.message; } })";
  // A report that parses but is still "running" is refused: only a complete one may replace what
  // is on disk.
  EXPECT_EQ(run(*runtime, refused + R"(('{"schema_version": 1, "status": "running", "subtests": [], "harness": {}, )"
                                    R"("duration_ms": 1}'))"),
            "invalid WPT harness report payload");
  // Here only the schema version differs from an acceptable report, so the version is checked on
  // its own.
  EXPECT_EQ(run(*runtime, refused + R"(('{"schema_version": 2, "status": "complete", "subtests": [], "harness": {}, )"
                                    R"("duration_ms": 1}'))"),
            "invalid WPT harness report payload");
  // Text that is not JSON gets its own message, followed by the parser's detail, which is why only
  // the prefix is compared.
  EXPECT_EQ(run(*runtime, refused + "('{')").rfind("invalid WPT harness report JSON: ", 0), 0u);
}

TEST(ImportMapTest, MapsMergeInDocumentOrderAndBadOnesAreWarnedAbout) {
  // The cases in order: a later map overrides an earlier one for the same key; the type is matched
  // without regard to case or surrounding spaces; a repeated "imports" key rejects the whole map,
  // so not even /a.js survives; the "integrity" key does no harm to the entries beside it; a blank
  // map is ignored quietly; an address that is no URL loses its entry with a warning.
  const struct {
    const char* html;
    const char* lib;  // what "lib" maps to; "" for no entry
    const char* warning;
  } cases[] = {
      {"<script type=importmap>{\"imports\":{\"lib\":\"/one.js\"}}</script>"
       "<script type=importmap>{\"imports\":{\"lib\":\"/two.js\"}}</script>",
       "https://app.test/two.js", ""},
      {"<script type=\" ImportMap \">{\"imports\":{\"lib\":\"/spaced.js\"}}</script>", "https://app.test/spaced.js",
       ""},
      {"<script type=importmap>{\"imports\":{\"lib\":\"/a.js\"},\"imports\":{}}</script>", "",
       "failed to parse inline import map"},
      {"<script type=importmap>{\"imports\":{\"lib\":\"/kept.js\"},\"integrity\":{}}</script>",
       "https://app.test/kept.js", ""},
      {"<script type=importmap>   </script>", "", ""},
      {"<script type=importmap>{\"imports\":{\"lib\":\"https://[bad/\"}}</script>", "",
       "skipping import-map entry with unresolved target"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps one case's warning from being counted against the next.
    LogCapture log("morva_scene::web_page_runtime::init");
    // The first empty argument is a policy without restrictions, the second an empty set of
    // fetched external maps.
    const js::ModuleImportMap map = collect_page_import_maps(c.html, "https://app.test/page.html", {}, {});
    const auto lib = map.imports.find("lib");
    EXPECT_EQ(lib == map.imports.end() ? "" : lib->second, c.lib) << c.html;
    // An empty expected warning is a real check: nothing at all may be logged under this target.
    if (*c.warning == '\0') {
      EXPECT_EQ(log.text(), "") << c.html;
    } else {
      EXPECT_NE(log.text().find(c.warning), std::string::npos) << c.html << "\n" << log.text();
    }
  }
}

TEST(ImportMapTest, ThePolicyDecidesAndExternalMapsResolveAgainstTheirOwnUrl) {
  const std::string html =
      "<script type=importmap src=/maps/m.json></script>"
      "<script type=importmap>{\"imports\":{\"inline\":\"./i.js\"}}</script>";
  // The collector fetches nothing here. An external map's body is looked up by its resolved URL,
  // so /maps/m.json has to be listed in absolute form.
  const std::map<std::string, std::string> fetched{
      {"https://app.test/maps/m.json", "{\"imports\":{\"lib\":\"./lib.js\"}}"}};
  const js::ModuleImportMap open = collect_page_import_maps(html, "https://app.test/page.html", {}, fetched);
  // The same kind of address lands in two places: "./i.js" resolves against the page and gives
  // /i.js, while "./lib.js" resolves against the map's own URL and gives /maps/lib.js.
  EXPECT_EQ(open.imports, (std::map<std::string, std::string>{{"inline", "https://app.test/i.js"},
                                                              {"lib", "https://app.test/maps/lib.js"}}));
  LogCapture log("morva_scene::web_page_runtime::init");
  // The policy names only cdn.test. The external map comes from app.test and the inline one has no
  // 'unsafe-inline' to rely on, so both are refused, each with its own warning.
  const ScriptSrcPolicy self_only =
      meta_csp_script_policy("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src https://cdn.test\">");
  EXPECT_TRUE(collect_page_import_maps(html, "https://app.test/page.html", self_only, fetched).empty());
  EXPECT_NE(log.text().find("external import map blocked by policy"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("inline import map blocked by policy"), std::string::npos) << log.text();
}

TEST(PageSourcesTest, RootRelativeReferencesStayInsideTheirAppRoot) {
  // Each resolver has at most the one root that suits its scheme. The file page lies in a
  // subdirectory of its root, so page-relative and root-relative references give different
  // results.
  const PageUrlResolver file{.base = base::Url::parse("file:///srv/app/sub/index.html").value(),
                             .file_asset_root = "/srv/app"};
  const PageUrlResolver package{.base = base::Url::parse("zuno-asset://app/index.html").value(),
                                .package_asset_root = "apps/demo"};
  const PageUrlResolver rootless{.base = base::Url::parse("zuno-asset://app/index.html").value()};
  const PageUrlResolver web{.base = base::Url::parse("https://app.test/a/b.html").value()};
  // A reference starting with one slash is placed under the app root, with its query and fragment
  // kept. Two slashes name a host and a plain relative path uses the page's directory, so neither
  // takes the root. Dot segments are counted in escaped form too: in "/a/%2e%2e/%2e%2e/etc/passwd"
  // the first pair returns to the root and the second would leave it, so it is refused. On https
  // the root is simply that of the origin.
  const struct {
    const PageUrlResolver* resolver;
    const char* reference;
    const char* result;
  } cases[] = {
      {&file, "/x.js", "file:///srv/app/x.js"},
      {&file, "/lib/a%20b.js?v=2#top", "file:///srv/app/lib/a%20b.js?v=2#top"},
      {&file, "//cdn.test/x.js", "file://cdn.test/x.js"},
      {&file, "rel.js", "file:///srv/app/sub/rel.js"},
      {&file, "/../../etc/passwd", "invalid application asset URL"},
      {&file, "/a/%2e%2e/%2e%2e/etc/passwd", "invalid application asset URL"},
      {&package, "/img/a.png", "zuno-asset://app/apps/demo/img/a.png"},
      {&rootless, "/img/a.png", "package asset root unavailable"},
      {&web, "/root.js", "https://app.test/root.js"},
  };
  for (const auto& c : cases) {
    base::Result<base::Url> url = resolve_page_url(*c.resolver, c.reference);
    // The result column holds either the resolved URL or the error text, so one comparison serves
    // both outcomes.
    EXPECT_EQ(url ? url->href() : url.error().message(), c.result) << c.reference;
  }
  // A file page without a root gets an error; falling back to the root of the file system is not
  // accepted.
  EXPECT_EQ(resolve_page_url({.base = file.base}, "/x.js").error().message(), "file asset root unavailable");
}

TEST(InitialScriptsTest, EachScriptSeesTheIdsBeforeIt) {
  // The second script has no id, so it counts as a script but adds nothing to any list. The nested
  // id c checks that the walk goes below the top level.
  const ScriptIdsBefore lists =
      ScriptIdsBefore::from_html("<p id=a></p><script id=s1></script><div id=b><i id=c></i></div><script></script>");
  ASSERT_EQ(lists.script_count(), 2u);
  // A script's own id is in its list, since the element is already in the tree when it runs.
  // Taking begin and end from two separate calls needs before() to return a view of stored data
  // and not a new container each time.
  EXPECT_EQ(std::vector<std::string>(lists.before(0).begin(), lists.before(0).end()),
            (std::vector<std::string>{"a", "s1"}));
  EXPECT_EQ(std::vector<std::string>(lists.before(1).begin(), lists.before(1).end()),
            (std::vector<std::string>{"a", "s1", "b", "c"}));
  // Index 2 is one past the last script; both lists answer such an index with an empty range.
  EXPECT_TRUE(lists.before(2).empty());
  EXPECT_EQ(std::vector<std::string>(lists.after(0).begin(), lists.after(0).end()),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(lists.after(1).empty());
  EXPECT_TRUE(lists.after(2).empty());
}

TEST(InitialScriptsTest, OnlyParserBlockingScriptsRunAtOnce) {
  std::unique_ptr<WebPageRuntime> runtime = construct(page("https://app.test/"));
  ASSERT_TRUE(runtime);
  // An absent type means a classic script. With no src and no defer, such a script blocks the
  // parser and runs during the staging call itself.
  const auto script = [](std::optional<std::string> type, std::string body, bool defer = false) {
    PageScript s;
    s.type_attr = std::move(type);
    s.body = std::move(body);
    s.defer_attr = defer;
    return s;
  };
  const std::vector<PageScript> modules{script("module", "globalThis.ran = 'module'"),
                                        script("module", "globalThis.ran2 = 'module'")};
  PageScriptRunReport counters = stage_initial_scripts(*runtime, modules);
  // Two modules are staged and neither has run, although both are inline and have their source at
  // hand.
  EXPECT_EQ(run(*runtime, "typeof ran + typeof ran2"), "undefinedundefined");
  EXPECT_EQ(runtime->staged_script_count(), 2u);
  // A staged script already counts as succeeded, before it has run.
  EXPECT_EQ(counters, (PageScriptRunReport{.total = 2, .succeeded = 2}));

  LogCapture log("morva_scene::web_page_runtime::init");
  // One script for each outcome: run, skipped for its type, failed, and staged. The module comes
  // after the failing script, so the count also shows that an exception does not end the pass.
  const std::vector<PageScript> mixed{
      script(std::nullopt, "globalThis.order = ['a']"), script("text/plain", "order.push('plain')"),
      script(std::nullopt, "throw new Error('b fails')"), script("module", "order.push('staged')")};
  ::testing::internal::CaptureStderr();
  counters = stage_initial_scripts(*runtime, mixed);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run(*runtime, "order.join()"), "a");
  // Of four scripts, the first classic one and the staged module make succeeded 2, the thrown
  // error makes failed 1 and text/plain makes skipped 1. The first error carries the page URL with
  // line and column, as the script is inline.
  EXPECT_EQ(counters, (PageScriptRunReport{
                          .first_error = "Error: b fails (at https://app.test/:1:1)",
                          .total = 4,
                          .succeeded = 2,
                          .failed = 1,
                          .skipped = 1}));
  EXPECT_NE(
      log.text().find("skipping unsupported script during initial-paint staging label=<inline> type=text/plain "
                      "async_attr=false defer_attr=false reason=non-classic script types are not implemented yet"),
      std::string::npos)
      << log.text();
  // The page's first turn after its first paint runs what was staged.
  EXPECT_EQ(runtime->staged_script_count(), 1u);
  (void)runtime->tick();
  EXPECT_EQ(runtime->staged_script_count(), 0u);
  EXPECT_EQ(run(*runtime, "order.join()"), "a,staged");
}

TEST(WebPageRuntimeTest, LifecycleEventsReachTheWindowAndDocumentListenersOnTheNextTick) {
  std::unique_ptr<WebPageRuntime> runtime = construct(page("https://app.test/"));
  ASSERT_TRUE(runtime);
  // The closing 0 gives the script a plain value to compare, so a mistake in setting up the
  // listeners stops the test here.
  ASSERT_EQ(run(*runtime,
                "globalThis.seen = []; window.addEventListener('load', () => seen.push('load')); "
                "window.addEventListener('pagehide', () => seen.push('hide')); "
                "document.addEventListener('DOMContentLoaded', () => seen.push('ready')); "
                "window.addEventListener('DOMContentLoaded', () => seen.push('ready at window')); 0"),
            "0");
  runtime->queue_event("DOMContentLoaded", "document");
  runtime->queue_event("load", "window");
  // Queuing runs no listener; the events wait for the tick.
  EXPECT_EQ(run(*runtime, "seen.join()"), "");
  (void)runtime->tick();
  // Events are delivered in the order they were queued. DOMContentLoaded is sent to the document
  // and bubbles, so the window's listener sees it after the document's own.
  EXPECT_EQ(run(*runtime, "seen.join()"), "ready,ready at window,load");
  // Pagehide does not wait for a tick, and the second call has no effect, so "hide" appears once.
  runtime->dispatch_pagehide();
  runtime->dispatch_pagehide();
  EXPECT_EQ(run(*runtime, "seen.join()"), "ready,ready at window,load,hide");
}

}  // namespace
}  // namespace morva::scene
