// The window's natives on a real page engine: location and history (entries, requests, popstate states, the
// same-origin rule of history URLs), window scrolling, the computed-style cache, matchMedia through the style
// engine's media queries, and script form submissions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/dom_shim/window/window_nav_natives.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/build.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// An engine with the whole DOM shim installed over bridge records that the test holds too. Scripts
// act through the page's API, and the tests then read what the natives left in the records:
// history entries, navigation and scroll requests, popstate states, cached styles and listeners.
// Nothing carries out the queued requests, so they stay there to be compared.
struct WindowPage {
  explicit WindowPage(std::string url, std::string origin_override = {}, double width = 800, double height = 600,
                      web::ColorScheme scheme = web::ColorScheme::Light,
                      std::optional<base::SharedCell<web::ViewDocument>> document = std::nullopt)
      : engine(make_engine(url)) {
    DomBridgeOptions options;
    options.document = std::move(document);
    options.page_url = std::move(url);
    options.origin_override = std::move(origin_override);
    options.viewport_width = width;
    options.viewport_height = height;
    options.color_scheme = scheme;
    // The records must be replaced before the shim is installed, because the natives are bound to
    // the ones passed then; a later replacement would leave the test looking at records that no
    // script writes.
    records = make_dom_bridge_records(std::move(options));
    // The whole shim, so that named error texts reach scripts as DOMExceptions.
    const auto installed = install_dom_shim(
        engine.realm(), {}, [this](EngineRealm& realm, const DomShimInputs&, const DomBridgeStepHook& between) {
          return install_dom_bridge(realm, records, {}, between);
        });
    EXPECT_TRUE(installed) << installed.error().one_line();
  }

  std::string js(const std::string& source) { return run(engine, source); }
  // The exception's name and message, or "no throw".
  std::string thrown(const std::string& statement) {
    // The statement runs inside a function, so a variable it declares doesn't leak into the page's
    // globals.
    return js("(function () { try { " + statement + "; return 'no throw'; } catch (e) { return e.name + ': ' + "
              "e.message; } })()");
  }

  std::size_t entries() { return records.history.borrow()->entries().size(); }
  // The requests' URLs and kinds; `before` keeps what each request kept of the location and history.
  std::vector<NavigationRequest> requests() {
    // This is a copy, and reading doesn't empty the queue: each call returns all requests since
    // the page was made. `before` grows by that whole list every time, so a test that wants the
    // latest call's share takes it from the end.
    std::vector<NavigationRequest> requests = records.layout_read.borrow()->navigation_requests;
    for (NavigationRequest& request : requests) {
      before.emplace_back(request.location_before ? request.location_before->href : "(none)",
                          request.history_before ? request.history_before->entries().size() : 0);
      // The snapshots are cleared on the copy so that a request can be compared by its URL and
      // kind alone.
      request.location_before.reset();
      request.history_before.reset();
    }
    return requests;
  }
  std::vector<std::pair<std::string, std::size_t>> before;
  // An empty optional stands for a null state; otherwise the text is the state as JSON.
  std::vector<std::optional<std::string>> popstates() { return records.layout_read.borrow()->popstate_states; }

  ScriptEngine engine;
  DomBridgeRecords records = make_dom_bridge_records({});
};

TEST(LocationNatives, HrefPathnameHashAndReplaceMoveTheLocationAndQueueTheirRequests) {
  WindowPage page("http://h/a/b?q#f");
  // 'c' is resolved against the current address, which drops the last path segment, the query and
  // the fragment. The location reads as the new address at once, while the load itself is only
  // queued as a request.
  page.js("location.href = 'c'");
  EXPECT_EQ(page.js("[location.href, location.search, location.hash, location.pathname].join('|')"),
            "http://h/a/c|||/a/c");
  EXPECT_EQ(page.entries(), 2u);
  EXPECT_EQ(page.requests(), (std::vector<NavigationRequest>{{"http://h/a/c", NavigationKind::Push}}));

  // A change of fragment alone adds a history entry but asks for no load: entries go from 2 to 3
  // and the requests stay at one.
  page.js("location.hash = 'x'");
  EXPECT_EQ(page.js("location.hash + ' ' + location.href"), "#x http://h/a/c#x");
  EXPECT_EQ(page.entries(), 3u);
  EXPECT_EQ(page.requests().size(), 1u);

  page.js("location.pathname = '/z'; location.replace('/r?1'); location.reload(); location.assign('http://g/')");
  // Each step starts from the address the one before it left. Setting the pathname keeps the
  // fragment #x, replace resolves '/r?1' against that address, and reload repeats the address
  // replace had set.
  EXPECT_EQ(page.requests(), (std::vector<NavigationRequest>{{"http://h/a/c", NavigationKind::Push},
                                                              {"http://h/z#x", NavigationKind::Push},
                                                              {"http://h/r?1", NavigationKind::Replace},
                                                              {"http://h/r?1", NavigationKind::Reload},
                                                              {"http://g/", NavigationKind::Push}}));
  // Each request kept the location it left and the entries there were then; a reload changes neither.
  const std::vector<std::pair<std::string, std::size_t>> kept(page.before.end() - 5, page.before.end());
  // The counts trace the history: 1 entry before the first push, 3 after the fragment change, and
  // 4 after the pathname push. The assign still sees 4 because replace adds none, and its own push
  // makes the 5 checked below. A reload keeps no snapshots, which reads as "(none)" and 0.
  EXPECT_EQ(kept, (std::vector<std::pair<std::string, std::size_t>>{{"http://h/a/b?q#f", 1},
                                                                     {"http://h/a/c#x", 3},
                                                                     {"http://h/z#x", 4},
                                                                     {"(none)", 0},
                                                                     {"http://h/r?1", 4}}));
  // replace overwrote the entry the pathname pushed.
  EXPECT_EQ(page.entries(), 5u);
  EXPECT_EQ(page.records.history.borrow()->entries()[3].url, "http://h/r?1");
  EXPECT_EQ(page.js("String(location) + ' ' + location.toString() + ' ' + location.__get('nothing') + '.'"),
            "http://g/ http://g/ .");
}

TEST(LocationNatives, AssigningTheLocationItselfNavigatesAndKeepsTheLocationObject) {
  WindowPage page("http://h/a/b");
  // Assigning a string to the global goes through the location's setter. If it replaced the
  // object, `kept` would no longer be equal to it and typeof would say string.
  page.js("var kept = location; location = 'c'");
  EXPECT_EQ(page.js("[location === kept, typeof location, location.href].join('|')"), "true|object|http://h/a/c");
  page.js("window.location = '/d?x'");
  EXPECT_EQ(page.js("[window.location === kept, location.search].join('|')"), "true|?x");
  // The object assigned back (a replaced window's values copied onto the global) is no navigation.
  page.js("location = location");
  EXPECT_EQ(page.requests(), (std::vector<NavigationRequest>{{"http://h/a/c", NavigationKind::Push},
                                                              {"http://h/d?x", NavigationKind::Push}}));
}

TEST(LocationNatives, PortSearchAndOriginReadAsTheUrlStandardSays) {
  // A port that is the default of its scheme, 80 for http or 443 for https, vanishes from port,
  // host and origin; 8080 stays in all three.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h:80/p", "|h||http://h"},
      {"http://h:8080/p?", "8080|h:8080|?|http://h:8080"},
      {"https://h:443/", "|h||https://h"},
  };
  for (const auto& [url, expected] : cases) {
    WindowPage page(url);
    EXPECT_EQ(page.js("[location.port, location.host, location.search, location.origin].join('|')"), expected)
        << url;
  }
  // An origin override stays while the protocol does.
  WindowPage app("zuno-app://main/index.html", "zuno-app:");
  EXPECT_EQ(app.js("location.origin"), "zuno-app:");
  app.js("location.href = 'other.html'");
  EXPECT_EQ(app.js("location.origin + ' ' + location.href"), "zuno-app: zuno-app://main/other.html");
  // Leaving the scheme ends the override, so a page reached over http can't go on reporting the
  // application's origin.
  app.js("location.href = 'http://h/'");
  EXPECT_EQ(app.js("location.origin"), "http://h");
}

TEST(HistoryNatives, PushReplaceAndTraversalKeepEntriesAndQueuePopstates) {
  WindowPage page("http://h/a/b?q#f");
  // '?x' keeps the path and replaces the query, and the old fragment goes with it. pushState
  // changes the address and the entries without asking for a load, which is why no request is
  // expected.
  page.js("history.pushState(null, '', '?x')");
  EXPECT_EQ(page.js("location.search + ' ' + location.href + ' ' + history.length"), "?x http://h/a/b?x 2");
  EXPECT_TRUE(page.requests().empty());

  // After this push there are three entries, and back returns to the second, whose state is null.
  page.js("history.pushState({n: 2}, 't', '/two'); history.back()");
  EXPECT_EQ(page.js("location.pathname + ' ' + history.state"), "/a/b null");
  // A push from the middle drops the entries ahead of it. '/two' is lost and '/three' takes its
  // place, so the length is 3 and not 4.
  page.js("history.pushState({n: 3}, '', '/three')");
  EXPECT_EQ(page.js("history.length + ' ' + history.state.n"), "3 3");
  EXPECT_EQ(page.popstates(), (std::vector<std::optional<std::string>>{std::nullopt}));

  // At the last entry forward does nothing; back, back, then back at the first entry does nothing either.
  page.js("history.forward(); history.go(-1); history.back(); history.back()");
  EXPECT_EQ(page.js("location.href"), "http://h/a/b?q#f");
  // One null came from the earlier back. The go(-1) and the first back add one each, for the
  // second and the first entry, while the forward at the last entry and the back at the first add
  // none.
  EXPECT_EQ(page.popstates(), (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt}));
  page.js("history.go(1); history.go(1)");
  // The first step lands on the entry with the null state and the second on '/three', so the last
  // popstate carries that entry's state.
  EXPECT_EQ(page.popstates().back(), "{\"n\":3}");
  EXPECT_EQ(page.js("location.pathname"), "/three");

  // replaceState with no URL keeps the address and replaces the state and title.
  page.js("history.replaceState({r: 1}, 'title')");
  EXPECT_EQ(page.records.history.borrow()->current(),
            (HistoryEntry{.url = "http://h/three", .title = "title", .state = "{\"r\":1}"}));
  EXPECT_TRUE(page.requests().empty());
}

TEST(HistoryNatives, GoTakesOneStepOnlyAndWarnsOfOthers) {
  WindowPage page("http://h/");
  // Three entries with the last one current, so a step of -2 has somewhere to go. That it stays
  // put shows that it was refused, not merely out of reach.
  page.js("history.pushState(null, '', '/1'); history.pushState(null, '', '/2')");
  base::testing::LogCapture log("morva_js::dom_shim::window_nav");
  // The distance becomes a 32-bit integer first: -2.5 is cut to -2 and -Infinity ends at the
  // lowest value, as the logged texts show. A missing argument, 0 and NaN all come to no step.
  // None of the six moves the page or queues a popstate.
  page.js("history.go(2); history.go(-2.5); history.go(); history.go(0); history.go(NaN); history.go(-Infinity)");
  EXPECT_NE(log.text().find("history.go(2) not supported, ignoring"), std::string::npos);
  EXPECT_NE(log.text().find("history.go(-2) not supported, ignoring"), std::string::npos);
  EXPECT_NE(log.text().find("history.go(-2147483648) not supported, ignoring"), std::string::npos);
  EXPECT_EQ(page.js("location.pathname"), "/2");
  EXPECT_TRUE(page.popstates().empty());
}

TEST(HistoryNatives, AnotherSitesAddressIsRefusedAndChangesNothing) {
  WindowPage page("http://h/a/b?q#f");
  // The addresses differ from the page's in host and scheme, in port, in scheme alone, and in user
  // name. The last has the same origin in the strict sense but is refused all the same, with the
  // same message.
  for (const std::string url : {"https://other.test/", "http://h:81/a", "https://h/a", "http://user@h/a"}) {
    EXPECT_EQ(page.thrown("history.pushState({}, '', '" + url + "')"),
              "SecurityError: history URL must be same-origin")
        << url;
    EXPECT_EQ(page.thrown("history.replaceState({}, '', '" + url + "')"),
              "SecurityError: history URL must be same-origin")
        << url;
  }
  EXPECT_EQ(page.js("location.href + ' ' + history.length + ' ' + location.origin"), "http://h/a/b?q#f 1 http://h");
  EXPECT_EQ(page.thrown("history.pushState(null, '', '//h/elsewhere#x')"), "no throw");
}

// For http and https everything after the origin may change. The file and zuno-app rows may change
// only what follows the path, so another file or page is refused. A trailing dot makes 'h.'
// another host, although its port 80 is the default, and a current address that can't be parsed
// allows nothing.
TEST(HistoryNatives, HistoryUrlRewriteRule) {
  const struct {
    const char* current;
    const char* target;
    bool allowed;
  } cases[] = {
      {"http://h/a", "http://h/b?c#d", true},
      {"https://h/a", "http://h/a", false},
      {"http://h/a", "http://h.:80/a", false},
      {"file:///a/b.html", "file:///a/b.html?x#y", true},
      {"file:///a/b.html", "file:///a/c.html", false},
      {"zuno-app://main/a", "zuno-app://main/a#z", true},
      {"zuno-app://main/a", "zuno-app://main/b", false},
      {"about:blank", "about:blank?x", true},
      {"not a url", "http://h/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(can_rewrite_history_url(c.current, c.target), c.allowed) << c.target;
}

TEST(WindowViewNatives, ScrollToStoresSafeOffsetsAndQueuesARequest) {
  WindowPage page("http://h/");
  // Negative offsets and NaN are stored as 0. The call still queues a request, although the page
  // was at 0,0 already.
  page.js("scrollTo(-1, NaN)");
  EXPECT_EQ(page.js("scrollX + ',' + scrollY + ',' + pageYOffset"), "0,0,0");
  page.js("scrollTo(Infinity, 20.5); scrollTo({left: 3, top: 4})");
  EXPECT_EQ(page.js("scrollX + ',' + pageYOffset"), "3,4");
  // A number past the float range is no offset either.
  page.js("scrollTo(1e300, 7)");
  // The offsets are kept as floats, whose largest value is about 3.4e38. 1e300 would turn into
  // infinity there, so it is treated like Infinity above and becomes 0.
  EXPECT_EQ(page.js("scrollX + ',' + scrollY"), "0,7");
  EXPECT_EQ(page.records.layout_read.borrow()->scroll_requests,
            (std::vector<ScrollRequest>{WindowScrollRequest{0, 0}, WindowScrollRequest{0, 20.5f},
                                        WindowScrollRequest{3, 4}, WindowScrollRequest{0, 7}}));
}

TEST(WindowViewNatives, ComputedStylesFillPerRequestedNodeAfterAFlush) {
  WindowPage page("http://h/");
  std::vector<NodeId> filled;
  {
    // The borrow is limited to this block because the natives called by the scripts below need the
    // same state.
    auto state = page.records.layout_read.borrow_mut();
    state->layout_flush = [](LayoutReadState&) {};
    // Stands in for the style engine: it notes which node was asked for and stores one property,
    // so `filled` shows exactly when the cache was missed.
    state->computed_style_fill = [&filled](LayoutReadState& s, NodeId node, const StyleFocus&) {
      filled.push_back(node);
      s.computed_styles[node]["display"] = "block";
    };
  }
  // Reading a property neither flushes nor fills. A node that has not been requested gives an
  // empty string and stays out of the cache.
  EXPECT_EQ(page.js("__morva_getComputedStyleProp('7', 'display') + '|' + __morva_hasComputedStyle_nodeId('7')"),
            "|false");
  page.js("__morva_getComputedStyle_nodeId('7'); __morva_getComputedStyle_nodeId('7')");
  // Two requests for the same node cost one fill and one flush, as nothing was written between
  // them.
  EXPECT_EQ(filled, (std::vector<NodeId>{7}));
  EXPECT_EQ(page.records.layout_read.borrow()->flush_count, 1u);
  EXPECT_EQ(page.js("__morva_getComputedStyleProp('7', 'display') + '|' + __morva_getComputedStyleProp('7', 'x')"),
            "block|");

  // A write and a new flush make the cache stale: only the node asked for comes back.
  page.js("__morva_getComputedStyle_nodeId('8')");
  mark_layout_dirty(*page.records.layout_read.borrow_mut());
  page.js("__morva_getComputedStyle_nodeId('9')");
  // Node 8 was filled while the cache was still current. The request for 9 came after the write,
  // so it dropped both 7 and 8 and brought back only itself.
  EXPECT_EQ(filled, (std::vector<NodeId>{7, 8, 9}));
  EXPECT_EQ(page.js("[7, 8, 9].map(function (n) { return __morva_hasComputedStyle_nodeId(String(n)); }).join()"),
            "false,false,true");
  // A refresh fills the node again even though it is cached, which makes the fourth fill.
  page.js("__morva_refreshComputedStyle_nodeId('9')");
  EXPECT_EQ(filled.back(), 9u);
  EXPECT_EQ(filled.size(), 4u);
}

TEST(WindowViewNatives, AFocusMoveRefillsOnlyTheOldAndNewFocusChains) {
  // `a` lies inside `p`, while `b` and `c` are outside it. Focusing `a` therefore touches two of
  // the listed nodes, and focusing `b` only one.
  web::BuiltDocument built = web::build_view_document(
      "<html><body><div id=p><i id=a></i></div><b id=b></b><u id=c></u></body></html>", web::FetchedTexts{});
  const auto document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
  WindowPage page("http://h/", {}, 800, 600, web::ColorScheme::Light, document);
  const auto id = [&](const char* html_id) { return document.borrow()->id_index.at(html_id); };
  std::vector<std::pair<NodeId, std::optional<NodeId>>> filled;
  {
    auto state = page.records.layout_read.borrow_mut();
    state->layout_flush = [](LayoutReadState&) {};
    state->computed_style_fill = [&filled](LayoutReadState& s, NodeId node, const StyleFocus& focus) {
      filled.emplace_back(node, focus.focused);
      s.computed_styles[node]["color"] = "x";
    };
  }
  const std::vector<const char*> names{"p", "a", "b", "c"};
  // Each node is first checked and then requested, so the returned text tells what was cached
  // before this pass, and the pass leaves all four cached. A letter means cached and a dash means
  // missing.
  const auto read_all = [&] {
    std::string cached;
    for (const char* name : names) {
      const std::string node = std::to_string(id(name));
      cached += page.js("__morva_hasComputedStyle_nodeId('" + node + "')") == "true" ? name : "-";
      page.js("__morva_getComputedStyle_nodeId('" + node + "')");
    }
    return cached;
  };
  // Only the focus record is changed and layout isn't marked dirty, so the cache has to notice the
  // move by itself.
  const auto focus = [&](const char* name) {
    page.records.page_state.borrow()->focus.borrow_mut()->focused = id(name);
  };
  EXPECT_EQ(read_all(), "----");
  EXPECT_EQ(read_all(), "pabc");
  focus("a");
  EXPECT_EQ(read_all(), "--bc");  // the focused node and its ancestors
  focus("b");
  // `a` and its ancestor `p` lose the focus and `b` gains it, so these three are dropped. `c` is
  // in neither chain and keeps its style.
  EXPECT_EQ(read_all(), "---c");  // the old chain and the new
  EXPECT_EQ(read_all(), "pabc");
  using Fill = std::pair<NodeId, std::optional<NodeId>>;
  const std::vector<Fill> tail(filled.end() - 3, filled.end());
  // The refills must be computed with the new focus, so each of the three is given `b`, including
  // the nodes that have just lost it.
  EXPECT_EQ(tail, (std::vector<Fill>{{id("p"), id("b")}, {id("a"), id("b")}, {id("b"), id("b")}}));
  // The passes add 4, 0, 2, 3 and 0 fills, which makes 9.
  EXPECT_EQ(filled.size(), 9u);
}

TEST(WindowViewNatives, MatchMediaAnswersAsTheStyleEngine) {
  WindowPage page("http://h/", {}, 600, 400, web::ColorScheme::Dark);
  // The answer is the query's id and whether it matches now, joined by a colon. The width equals
  // the bound, and min-width includes it.
  EXPECT_EQ(page.js("__morva_matchMedia_register('(min-width: 600px)')"), "1:1");
  // Half a pixel more no longer matches, and feature names ignore case. Registration above took id
  // 1 and the four calls here take 2 to 5, so the last query gets 6: asking the same query again
  // makes a new registration.
  EXPECT_EQ(page.js("[matchMedia('(min-width: 600.5px)').matches, matchMedia('print').matches,"
                    " matchMedia('(MIN-WIDTH: 600px)').matches, matchMedia('(prefers-color-scheme: dark)').matches,"
                    " matchMedia('(prefers-color-scheme: dark)')._id].join()"),
            "false,false,true,true,6");
}

TEST(WindowViewNatives, WindowListenersRegisterOncePerPhase) {
  WindowPage page("http://h/");
  // A listener is identified by its type, function and capture flag. The second 'x' repeats the
  // first and is ignored, the third is separate because it captures, and the removal for 'y'
  // misses as it names the other phase. That makes two calls for 'x' and one for 'y'.
  page.js("var calls = []; function f(e) { calls.push(e.eventPhase); }"
          "addEventListener('x', f); addEventListener('x', f, false); addEventListener('x', f, {capture: true});"
          "addEventListener('y', f); removeEventListener('y', f, true);");
  page.js("dispatchEvent(new Event('x')); dispatchEvent(new Event('y'))");
  EXPECT_EQ(page.js("calls.length"), "3");
  page.js("removeEventListener('x', f, {capture: true}); calls = []; dispatchEvent(new Event('x'))");
  EXPECT_EQ(page.js("calls.length"), "1");
  // The registrations are the native records' (one function, two phases), not a script-side list.
  const auto tables = page.records.listeners.borrow();
  // The function is stored once, however many registrations point to it; 'x' and 'y' still share
  // the same one here.
  EXPECT_EQ(tables->functions.size(), 1u);
  EXPECT_EQ(tables->globals.registrations(GlobalTarget::Window, "x", false).size(), 1u);
  EXPECT_TRUE(tables->globals.registrations(GlobalTarget::Window, "x", true).empty());
  EXPECT_EQ(page.js("typeof __morva_listeners.x"), "undefined");
}

TEST(WindowViewNatives, WindowListenersTakeObjectsOnceAndRemovalDuringDispatch) {
  WindowPage page("http://h/");
  // The first listener removes `later` while the event is being dispatched, before its turn has
  // come, so it must not run even in that dispatch. An object's handleEvent is called with the
  // object as `this`, and the 7 and the null lead to no call.
  page.js("var log = []; var obj = {handleEvent: function (e) { log.push('obj:' + (this === obj) + ':' + e.type); }};"
          "function once() { log.push('once'); } function later() { log.push('later'); }"
          "addEventListener('x', function () { log.push('first'); removeEventListener('x', later); });"
          "addEventListener('x', obj); addEventListener('x', once, {once: true}); addEventListener('x', later);"
          "addEventListener('x', 7); addEventListener('x', null);");
  page.js("dispatchEvent(new Event('x')); dispatchEvent(new Event('x'))");
  // The first dispatch gives three entries. The second gives two, because `once` was removed after
  // it ran.
  EXPECT_EQ(page.js("log.join()"), "first,obj:true:x,once,first,obj:true:x");
}

TEST(WindowViewNatives, FormSubmissionsQueueNonEmptyIds) {
  WindowPage page("http://h/");
  // The empty id is dropped. A missing argument is converted to the text "undefined", which isn't
  // empty, and so it is queued.
  page.js("__morva_form_submit('12'); __morva_form_submit(''); __morva_form_submit()");
  EXPECT_EQ(page.records.layout_read.borrow()->form_submissions, (std::vector<std::string>{"12", "undefined"}));
}

}  // namespace
}  // namespace morva::js
