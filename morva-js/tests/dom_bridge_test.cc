// The DOM bridge installed on real page engines: every native of the four families exists, stubs and bodies
// throw their texts unchanged, each engine's natives hold its own records, and the page-side halves (document,
// CSSOM, window) behave over bodies the tests give.
#include "morva-js/dom_shim/install/dom_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/nodes/document_cookies.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// A stand-in for the prelude's element objects: one plain object per id.
constexpr std::string_view kElementObjects = R"(
  globalThis.__morva_dom = {
    cache: {},
    getOrCreateElement: function (id) {
      if (id === null || id === undefined || id === '') return null;
      return this.cache[id] || (this.cache[id] = {
        __node_id: String(id), nodeType: 1, tagName: 'DIV',
        getAttribute: function () { return null; },
      });
    },
  };
)";

// The log is shared by pointer because the recording bodies move into a page's tables while the
// test keeps reading the same entries after scripts have run.
struct Calls {
  std::vector<std::string> log;
};

// A body that logs "name(arg,arg)" and answers `answer`.
template <class Handles>
BridgeBody<Handles> recording(std::shared_ptr<Calls> calls, std::string name, ScriptValue answer = {}) {
  // The answer is moved into shared storage and handed out through clone(), so a body can be
  // called many times and each call returns its own value.
  return [calls, name, answer = std::make_shared<ScriptValue>(std::move(answer))](
             const Handles&, const NativeArgs& args) -> base::Result<ScriptValue> {
    std::string entry = name + "(";
    // The comma goes before each argument but the first: arguments 1 and x give "name(1,x)", and a
    // call without arguments gives "name()".
    for (std::size_t i = 0; i < args.count(); ++i) entry += (i ? "," : "") + native_arg_string(args, i);
    calls->log.push_back(entry + ")");
    return answer->clone();
  };
}

// Reading and writing are deliberately unconnected: read() gives the same two pairs whatever was
// written, and written holds the lines that got as far as the jar, in order.
class FakeCookies : public DocumentCookies {
 public:
  std::string read() override { return "a=1; b=2"; }
  void write(std::string_view line) override { written.emplace_back(line); }
  std::vector<std::string> written;
};

// One engine with the bridge installed and the records its natives work on. The engine is declared
// before the records, so the records are built after it and this struct's hold on them is released
// before the engine goes; a test that copied a cell out of them keeps that cell alive longer.
struct Page {
  explicit Page(DomBridgeOptions options = {}, DomBridgeTables tables = {})
      : engine(make_engine()), records(make_dom_bridge_records(std::move(options))) {
    // The callback runs while the bridge is being installed. At the ElementNatives step it
    // evaluates the element objects, so __morva_dom is defined before the install call returns; at
    // the other steps it reports success and does nothing.
    const auto installed = install_dom_bridge(engine.realm(), records, tables, [&](DomBridgeStep step) {
      if (step == DomBridgeStep::ElementNatives) return try_eval(engine, kElementObjects);
      return base::Result<void>{};
    });
    // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
    // successful result.
    EXPECT_TRUE(installed) << installed.error().one_line();
    // As the page runtime's construction does later, over the same records.
    for (ObserverFamily family : {ObserverFamily::Mutation, ObserverFamily::Resize, ObserverFamily::Intersection}) {
      // Passing the same observers cell matters: records queued by a DOM write and records taken
      // through the observer natives must meet in one state.
      EXPECT_TRUE(install_observer_natives(engine.realm(), family, records.observers));
    }
  }
  std::string js(std::string_view source) { return run(engine, source); }

  ScriptEngine engine;
  DomBridgeRecords records;
};

// Options not named here keep their defaults, so a page built from this differs from a plain one
// in its viewport alone.
DomBridgeOptions sized(double width, double height) {
  DomBridgeOptions options;
  options.viewport_width = width;
  options.viewport_height = height;
  return options;
}

// Returns the names whose typeof under the holder is not "function", each followed by a space. An
// empty string means the whole table is present, and a failed comparison prints exactly which
// names are absent.
template <class Handles>
std::string names_missing(Page& page, const BridgeTable<Handles>& table, std::string_view holder) {
  std::string missing;
  for (const auto& native : table) {
    // Bracket access lets one expression serve all holders, as in typeof location['__get'].
    const std::string expression = "typeof " + std::string(holder) + "['" + std::string(native.name) + "']";
    if (page.js(expression) != "function") missing += std::string(native.name) + " ";
  }
  return missing;
}

// The tables are default-built, so this checks the shipped set of names. A native added to or
// dropped from a family changes a count here, and the expected number has to move with it.
TEST(DomBridgeInstall, EveryNativeOfTheFourFamiliesExists) {
  Page page;
  const DomBridgeTables tables;
  // The 54 element natives and the five inline-style natives.
  EXPECT_EQ(tables.element.size(), 59u);
  EXPECT_EQ(tables.cssom.size(), 17u);
  // The document table also holds cookie natives, the ready state and the doctype; the filter
  // leaves those out, so the 16 covers the remaining names with the __morva_doc_ prefix.
  EXPECT_EQ(
      std::count_if(tables.document.begin(), tables.document.end(),
                    [](const auto& n) {
                      return n.name.starts_with("__morva_doc_") && !n.name.ends_with("Cookie") &&
                             n.name != "__morva_doc_getReadyState" && n.name != "__morva_doc_getDoctype";
                    }),
      16);
  EXPECT_EQ(names_missing(page, tables.element, "globalThis"), "");
  EXPECT_EQ(names_missing(page, tables.document, "globalThis"), "");
  EXPECT_EQ(names_missing(page, tables.cssom, "globalThis"), "");
  // Window natives live on three different objects, so the table is split by home before each part
  // is looked up on its own holder. A home that is neither Global nor Location counts as history.
  BridgeTable<WindowHandles> globals, location, history;
  for (const auto& native : tables.window) {
    (native.home == NativeHome::Global     ? globals
     : native.home == NativeHome::Location ? location
                                           : history)
        .push_back(native);
  }
  EXPECT_EQ(globals.size(), 14u);
  EXPECT_EQ(names_missing(page, globals, "globalThis"), "");
  EXPECT_EQ(names_missing(page, location, "location"), "");
  EXPECT_EQ(names_missing(page, history, "history"), "");
  // Neither temporary name may stay on the global object after installation. typeof on an
  // undeclared name answers "undefined" instead of throwing, so the two joined answers show that
  // both are gone.
  EXPECT_EQ(page.js("typeof __morva_loc_tmp + typeof __morva_hist_tmp"), "undefinedundefined");
  EXPECT_EQ(page.js("typeof document.createElement"), "function");
  // These three come from the observer families the page's constructor installs after the bridge,
  // and they sit on __morva_native, not on the global object.
  EXPECT_EQ(page.js("['createMutationObserver', 'mutObTakeRecords', 'intersectionObDisconnect']"
                    ".map(function (n) { return typeof __morva_native[n]; }).join()"),
            "function,function,function");
}

// A native's failure text has to arrive as the exception's message with nothing added before or
// after it, because the script side sees the error name only as part of that text.
TEST(DomBridgeInstall, StubsAndBodiesThrowTheirTextsUnchanged) {
  DomBridgeTables tables;
  // This body always fails, and its text names parent and child although matches has neither, so
  // the message seen by the script can have come from nowhere but the body.
  table_entry(tables.element, "__morva_el_matches").body = [](const ElementHandles&, const NativeArgs&) {
    return base::Result<ScriptValue>(base::fail("HierarchyRequestError: matches failed for parent=1 child=2"));
  };
  table_entry(tables.element, "__morva_el_click").body = not_built_body<ElementHandles>("__morva_el_click");
  Page page({}, std::move(tables));
  // The call is wrapped in a function with its own try, so a native that returns normally yields
  // "no throw" and cannot be mistaken for one that threw an empty message.
  const auto message = [&](std::string_view call) {
    return page.js("(function () { try { " + std::string(call) +
                   "; return 'no throw'; } catch (e) { return e.message; } })()");
  };
  EXPECT_EQ(message("__morva_el_click('1')"), "NotSupportedError: __morva_el_click is not built yet");
  EXPECT_EQ(message("__morva_el_matches('1', 'p')"), "HierarchyRequestError: matches failed for parent=1 child=2");
  // Without a mutation layer a move is refused, not answered as done.
  EXPECT_EQ(message("__morva_el_appendChild('1', '2')"),
            "HierarchyRequestError: appendChild failed for parent=1 child=2");
  EXPECT_EQ(message("__morva_el_insertBefore('1', '2', '')"),
            "HierarchyRequestError: insertBefore failed for parent=1 child=2");
  // The child id x is not a number, yet it appears in the message as the script wrote it.
  EXPECT_EQ(message("__morva_el_removeChild('1', 'x')"),
            "HierarchyRequestError: removeChild failed for parent=1 child=x");
}

// With a mutation layer present the move natives have something to work on. The visible text
// equals the one given without a layer, so callers see one kind of refusal for both.
TEST(DomBridgeInstall, MovesWithALayerAndNumericIdsReachTheirBody) {
  DomBridgeOptions options;
  auto document = base::SharedCell<web::ViewDocument>::make();
  // The layer shares the document cell made above, which is empty, so neither node 1 nor node 2
  // exists when the move is tried.
  options.mutation_layer = base::SharedCell<web::RuntimeMutationLayer>::make(
      document, base::SharedCell<web::FormControlStates>::make(), base::SharedCell<web::PaintTable>::make(),
      base::SharedCell<web::DirtySet>::make(), std::make_shared<std::uint64_t>(0));
  Page page(std::move(options));
  // The body runs: the empty document refuses the move, which is thrown, not answered as done.
  EXPECT_EQ(page.js("try { __morva_el_appendChild('1', '2') } catch (e) { e.message }"),
            "HierarchyRequestError: appendChild failed for parent=1 child=2");
  // A minus sign still makes a numeric id; it is refused like the other one and printed back as
  // -2.
  EXPECT_EQ(page.js("try { __morva_el_appendChild('1', '-2') } catch (e) { e.message }"),
            "HierarchyRequestError: appendChild failed for parent=1 child=-2");
}

// Two pages live side by side on one thread with equal tables. If any record were kept per thread
// or per process, the click queues would mix or the observer ids would run on across pages.
TEST(DomBridgeInstall, EachEngineHoldsItsOwnRecords) {
  // Page takes its tables by value, so a function builds a new set for each one.
  const auto tables = [] {
    DomBridgeTables t;
    table_entry(t.element, "__morva_el_click").body = [](const ElementHandles& h, const NativeArgs& args) {
      // Only the records the entry holds are there.
      if (h.mutation_layer || h.form_controls || !h.document || !h.page_state)
        return base::Result<ScriptValue>(base::fail("wrong handles"));
      // The id is dereferenced without a check, so scripts in this test must pass a numeric one.
      // The borrow lasts for this statement alone.
      h.page_state->borrow_mut()->click_queue.push_back(*parse_node_id(native_arg_string(args, 0)));
      return base::Result<ScriptValue>(ScriptValue::undefined());
    };
    return t;
  };
  DomBridgeOptions first_options;
  first_options.document = base::SharedCell<web::ViewDocument>::make();
  DomBridgeOptions second_options;
  second_options.document = base::SharedCell<web::ViewDocument>::make();
  Page first(std::move(first_options), tables());
  Page second(std::move(second_options), tables());
  // The script's result is the id from the second createMutationObserver call: this page has
  // handed out 1 and then 2.
  EXPECT_EQ(first.js("__morva_el_click('1'); __morva_el_click('3'); __morva_native.createMutationObserver();"
                     "__morva_native.createMutationObserver()"),
            "2");
  // The second engine starts again at 1, although the first has already given out two ids.
  EXPECT_EQ(second.js("__morva_el_click('2'); __morva_native.createMutationObserver()"), "1");
  // Clicks 1 and 3 stay in call order here, and the 2 clicked in the other engine is absent.
  EXPECT_EQ(first.records.page_state.borrow()->click_queue, (std::vector<NodeId>{1, 3}));
  EXPECT_EQ(second.records.page_state.borrow()->click_queue, (std::vector<NodeId>{2}));
}

// A click body that writes an attribute of node 1 in the records of `target` (the engine's own page when none),
// whichever engine runs it.
DomBridgeTables writing_attributes_of(std::optional<base::SharedCell<PageDomState>> target = std::nullopt) {
  DomBridgeTables t;
  table_entry(t.element, "__morva_el_click").body = [target](const ElementHandles& h, const NativeArgs&) {
    // With no target, the state comes from the handles of the engine that makes the call, which is
    // the case of a page writing into its own records.
    base::SharedCell<PageDomState> page = target ? *target : *h.page_state;
    // No document is passed. The registrations in these tests name node 1 itself as target, so no
    // walk up the tree is needed to find a match.
    queue_attribute_change(*page.borrow_mut(), nullptr, 1, "class", std::nullopt);
    return base::Result<ScriptValue>(ScriptValue::undefined());
  };
  return t;
}

// The counter stands on the page's own __morva object, so each engine counts its deliveries
// separately. The trailing 0 gives the script a plain result that the setup assertions can
// compare.
constexpr std::string_view kCountingDelivery =
    "globalThis.__morva = { delivered: 0, deliverMutations() { globalThis.__morva.delivered += 1; } }; 0";

// Three cases follow: the page's engine has ended, the write comes from another engine, and the
// write comes from the page's own engine. The record is kept in the first two while no delivery is
// queued; only the third queues one.
TEST(DomBridgeMutations, ADeliveryIsQueuedOnThePagesOwnEngineAndNeverOnOneThatEnded) {
  // Engines made and ended in turn on this thread before the page's own.
  { Page first; }
  { Page second; }
  // Held by pointer so that the engine can be ended in the middle of the test while the copied
  // cells live on.
  auto later = std::make_unique<Page>();
  const base::SharedCell<PageDomState> state = later->records.page_state;
  const base::SharedCell<MutationObserverState> observers = later->records.observers.mutation;
  // Without a registration that matches target 1 and asks for attributes, the write would queue no
  // record, and the checks below would say nothing about delivery.
  observers.borrow_mut()->registrations.push_back({.target = "1", .attributes = true, .observer_id = 1});
  later.reset();
  // The records of an ended engine's page are kept for no one, and nothing touches the engine.
  queue_attribute_change(*state.borrow_mut(), nullptr, 1, "class", std::nullopt);
  // at() throws when observer 1 has no entry, so a lost record shows up as a failure instead of as
  // a silently created empty list.
  EXPECT_EQ(observers.borrow()->pending.at(1).size(), 1u);
  EXPECT_FALSE(observers.borrow()->delivery_queued);

  // A script of another engine writing into the page's records queues nothing on its own engine.
  Page own;
  const base::SharedCell<MutationObserverState> own_observers = own.records.observers.mutation;
  own_observers.borrow_mut()->registrations.push_back({.target = "1", .attributes = true, .observer_id = 1});
  Page stranger({}, writing_attributes_of(own.records.page_state));
  // Both engines get the counter before the write, so a delivery sent to the wrong engine would be
  // seen as a 1.
  ASSERT_EQ(stranger.js(kCountingDelivery), "0");
  ASSERT_EQ(own.js(kCountingDelivery), "0");
  EXPECT_EQ(stranger.js("__morva_el_click('1'); __morva.delivered"), "0");
  // A queued delivery runs at a microtask checkpoint, not during the script. Reading the counter
  // before and after one rules out both an immediate call and a queued one.
  perform_microtask_checkpoint(stranger.engine.realm());
  EXPECT_EQ(stranger.js("__morva.delivered"), "0");
  // The record landed with the page whose state was written, not with the page whose script ran.
  EXPECT_EQ(own_observers.borrow()->pending.at(1).size(), 1u);
  EXPECT_FALSE(own_observers.borrow()->delivery_queued);

  // The page's own script queues one delivery on its own engine.
  Page self({}, writing_attributes_of());
  const base::SharedCell<MutationObserverState> self_observers = self.records.observers.mutation;
  self_observers.borrow_mut()->registrations.push_back({.target = "1", .attributes = true, .observer_id = 1});
  ASSERT_EQ(self.js(kCountingDelivery), "0");
  // Two writes happen in one script and the counter still reads 0 at its end, because delivery
  // waits for the checkpoint.
  EXPECT_EQ(self.js("__morva_el_click('1'); __morva_el_click('1'); __morva.delivered"), "0");
  // The flag marks a delivery as already waiting, so the second write joins it instead of queuing
  // another.
  EXPECT_TRUE(self_observers.borrow()->delivery_queued);
  perform_microtask_checkpoint(self.engine.realm());
  // Two writes, one checkpoint, one delivery.
  EXPECT_EQ(self.js("__morva.delivered"), "1");
}

// window, self, top, parent and frames must all be the one global object, since page code mixes
// these names freely and compares them by identity.
TEST(DomBridgeGlue, TheWindowIsTheGlobalObject) {
  Page page(sized(800, 600));
  EXPECT_EQ(page.js("window === globalThis && self === window && top === window && parent === window && "
                    "frames === window && window.window === window"),
            "true");
  // A var at script level becomes a property of the global object, so it is readable through
  // window: 41 + 1 gives 42.
  EXPECT_EQ(page.js("var g = 41; window.g + 1"), "42");
  // The sizes come from the options; the device pixel ratio was not set and reads 1.
  EXPECT_EQ(page.js("[innerWidth, innerHeight, devicePixelRatio, window.location === location].join()"),
            "800,600,1,true");
  EXPECT_EQ(page.js("navigator.userAgent"), std::string(kNavigatorUserAgent));
  EXPECT_EQ(page.js("window.scrollTo === window.scroll && typeof getComputedStyle + typeof matchMedia"),
            "functionfunction");
  EXPECT_EQ(page.js("typeof __morva_syncWindowGlobalsToGlobalThis + typeof getSelection + typeof dispatchEvent"),
            "functionfunctionfunction");
  // A page that replaces `window` keeps the six window values on the global object.
  EXPECT_EQ(page.js("window = {innerWidth: 320, location: location}; __morva_syncWindowGlobalsToGlobalThis(); "
                    "globalThis.innerWidth"),
            "320");
}

// The native answers an empty string for a property it has no value for. The style object must
// then give the property's initial value, or an empty string where it knows none, but never
// undefined, because page code calls string methods on the result.
TEST(DomBridgeGlue, ComputedStyleFallsBackToInitialValuesAndNeverReadsUndefined) {
  auto calls = std::make_shared<Calls>();
  DomBridgeTables tables;
  // Cached once filled, as the real cache is until the next write.
  table_entry(tables.window, "__morva_hasComputedStyle_nodeId").body =
      [calls](const WindowHandles&, const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string fill = "get(" + native_arg_string(args, 0) + ")";
    return ScriptValue::boolean(std::ranges::find(calls->log, fill) != calls->log.end());
  };
  table_entry(tables.window, "__morva_getComputedStyle_nodeId").body = recording<WindowHandles>(calls, "get");
  table_entry(tables.window, "__morva_refreshComputedStyle_nodeId").body = recording<WindowHandles>(calls, "refresh");
  table_entry(tables.window, "__morva_getComputedStyleProp").body =
      [](const WindowHandles&, const NativeArgs& args) -> base::Result<ScriptValue> {
    // Argument 1 is the property name. Everything but color comes back empty, which pushes those
    // reads onto the fallback values.
    return ScriptValue::string(native_arg_string(args, 1) == "color" ? "rgb(1, 2, 3)" : "");
  };
  Page page({}, std::move(tables));
  // The reads mix camel case, dashed names and getPropertyValue. color takes the native's value,
  // marginTop falls back to 0px, and outlineColor has no fallback, so it is a string of length
  // zero: "string", then nothing between the bars.
  EXPECT_EQ(page.js("var s = getComputedStyle(__morva_dom.getOrCreateElement('5'));"
                    "[s.marginTop, s['padding-inline-start'], s.zIndex, s.transform, s.color, typeof s.outlineColor,"
                    " s.outlineColor, s.getPropertyValue('border-left-width')].join('|')"),
            "0px|0px|auto|none|rgb(1, 2, 3)|string||0px");
  // Every read checks the cache; only the first fills it.
  EXPECT_EQ(calls->log, (std::vector<std::string>{"get(5)"}));
  // An element with an inline style refreshes the cache once.
  calls->log.clear();
  // This object answers "color: red" for any attribute asked, so it looks like an element with an
  // inline style. The style text may have changed since the cache was filled, so the path taken is
  // refresh and not get.
  page.js("getComputedStyle({__node_id: '6', getAttribute: function () { return 'color: red'; }})");
  EXPECT_EQ(calls->log, (std::vector<std::string>{"refresh(6)"}));
}

// Each accessor and method is checked by the exact arguments that reach its native, because the
// page-side half is responsible for filling in defaults and turning values into text.
TEST(DomBridgeGlue, LocationAndHistoryCallTheirNatives) {
  auto calls = std::make_shared<Calls>();
  DomBridgeTables tables;
  for (const char* name : {"__setHref", "__setHash", "pushState", "replaceState"}) {
    table_entry(tables.window, name).body = recording<WindowHandles>(calls, name);
  }
  table_entry(tables.window, "__get").body = [](const WindowHandles&,
                                                const NativeArgs& args) -> base::Result<ScriptValue> {
    // The answer wraps the requested part in angle brackets, so the joined result shows which name
    // each location property asked for.
    return ScriptValue::string("<" + native_arg_string(args, 0) + ">");
  };
  // State crosses the bridge as JSON text; history.state has to parse it before .a can be read as
  // 1.
  table_entry(tables.window, "__getState").body =
      recording<WindowHandles>(calls, "state", ScriptValue::string("{\"a\":1}"));
  table_entry(tables.window, "__morva_window_scrollTo").body = recording<WindowHandles>(calls, "scrollTo");
  Page page({}, std::move(tables));
  EXPECT_EQ(page.js("[location.protocol, location.search, location.href].join()"), "<protocol>,<search>,<href>");
  // The number 5 arrives as text, the pushed state as JSON with an empty title between the commas,
  // and an undefined state as null. For scrolling, a missing left in {top: 100} becomes 0, giving
  // (0,100), and a lone 7 is taken as x with y 0, giving (7,0).
  page.js(
      "location.href = 'page2'; location.hash = 5; history.pushState({a: 1}, '', '?q=1');"
      "history.replaceState(undefined); scrollTo({top: 100}); scrollTo(7);");
  // Reading scrollRestoration adds nothing to the log; the single state() entry at its end comes
  // from history.state.
  EXPECT_EQ(page.js("history.state.a + ':' + history.scrollRestoration"), "1:auto");
  EXPECT_EQ(calls->log,
            (std::vector<std::string>{"__setHref(page2)", "__setHash(5)", "pushState({\"a\":1},,?q=1)",
                                      "replaceState(null)", "scrollTo(0,100)", "scrollTo(7,0)", "state()"}));
}

// A list object must stay reachable by its id in __morva_media_queries, because that map is where
// the object that holds the listeners can be found again.
TEST(DomBridgeGlue, MatchMediaListsKeepTheirChangeListeners) {
  DomBridgeTables tables;
  table_entry(tables.window, "__morva_matchMedia_register").body =
      [](const WindowHandles& h, const NativeArgs& args) -> base::Result<ScriptValue> {
    // The query is evaluated against the media state in this engine's handles, so the answer
    // depends on the page's 800 by 600 viewport.
    return ScriptValue::string(evaluate_media_query(*h.media_queries->borrow_mut(), native_arg_string(args, 0)));
  };
  Page page(sized(800, 600), std::move(tables));
  // Three registrations are tried and one is kept: 'resize' is not an event of these lists, and
  // the string 'x' is not a function. Hence a listener count of 1.
  EXPECT_EQ(page.js("var q = matchMedia('(min-width: 600px)'); var f = function () {};"
                    "q.addEventListener('change', f); q.addEventListener('resize', f); q.addListener('x');"
                    "[q.matches, q.media, q._id, q._listeners.length, __morva_media_queries.get(q._id) === q].join()"),
            "true,(min-width: 600px),1,1,true");
  // removeListener takes away what addEventListener added, so both styles work on one list. At 800
  // wide, max-width 700 does not match.
  EXPECT_EQ(page.js("q.removeListener(f); q._listeners.length + ':' + matchMedia('(max-width: 700px)').matches"),
            "0:false");
}

// The natives answer with made-up rules, so each value read through a sheet, rule or style object
// can be traced back to the native that supplied it.
TEST(DomBridgeGlue, CssomObjectsReadEveryMemberFromTheNatives) {
  DomBridgeTables tables;
  // The tables are captured by reference for use inside this test, while the text is copied into
  // the body, which lives on in the installed native.
  const auto answer = [&](const char* name, std::string text) {
    table_entry(tables.cssom, name).body = [text](const CssomHandles&, const NativeArgs&) -> base::Result<ScriptValue> {
      return ScriptValue::string(text);
    };
  };
  answer("__morva_cssom_createConstructedSheet", "77");
  answer("__morva_cssom_sheetMetadataJson",
         R"({"href":null,"media":"screen","title":null,"type_attr":"text/css","disabled":false,"constructed":true})");
  // Three rules make the valid indexes 0, 1 and 2; index 3 is the first one past the end.
  table_entry(tables.cssom, "__morva_cssom_ruleCount").body = [](const CssomHandles&, const NativeArgs&) {
    return base::Result<ScriptValue>(ScriptValue::number(3));
  };
  // The rule is built from the path it was asked for: path 1 gives selector r1 and a style rule,
  // path 2 gives a media rule.
  table_entry(tables.cssom, "__morva_cssom_ruleJson").body = [](const CssomHandles&, const NativeArgs& args) {
    const std::string path = native_arg_string(args, 1);
    return base::Result<ScriptValue>(
        ScriptValue::string(R"({"css_text":"r)" + path + R"( { color : blue ; }","selector_text":"r)" + path +
                            R"(","style_text":"color : blue ;","type_name":")" + (path == "2" ? "media" : "style") +
                            R"(","condition_text":"print","rules":[]})"));
  };
  Page page({}, std::move(tables));
  EXPECT_EQ(page.js("try { CSSStyleSheet() } catch (e) { e.message }"), "Constructor CSSStyleSheet requires 'new'");
  // Both constructions receive the sheet id 77, and equal ids must give the same object; otherwise
  // page code that compares sheets by identity would break.
  EXPECT_EQ(page.js("var s = new CSSStyleSheet(); s === new CSSStyleSheet() && s instanceof CSSStyleSheet"), "true");
  // Only whole indexes in their plain spelling count: 1.5, '01' and -1 are ordinary missing
  // properties and 3 is out of range, so all read undefined, whereas item() answers null for a bad
  // index.
  EXPECT_EQ(page.js("[s.cssRules[1.5], s.cssRules['01'], s.cssRules[-1], s.cssRules[3], s.cssRules.item(-1)]"
                    ".map(String).join()"),
            "undefined,undefined,undefined,undefined,null");
  // A style rule has type 1 and a media rule type 4. ownerNode is null for a constructed sheet,
  // and join() prints null as nothing, which leaves the two commas in a row.
  EXPECT_EQ(page.js("[s.cssRules.length, s.cssRules[1].selectorText, s.cssRules[1].style.getPropertyValue('color'),"
                    " s.cssRules[1].style.length, s.cssRules[2].type, s.cssRules[2].conditionText,"
                    " s.media.mediaText, s.ownerNode, s.type].join()"),
            "3,r1,blue,1,4,print,screen,,text/css");
  EXPECT_EQ(page.js("var seen = []; for (var r of s.cssRules) seen.push(r.type); seen.join()"), "1,1,4");
  // The value is checked entry by entry: an array passes the first test, and its plain object is
  // then refused with a TypeError.
  EXPECT_EQ(page.js("try { document.adoptedStyleSheets = [{}] } catch (e) { e.constructor.name + ': ' + e.message }"),
            "TypeError: Document.adoptedStyleSheets entries must be constructed CSSStyleSheet objects");
  // The number 5 fails earlier, before any entry is looked at, and gets a different text.
  EXPECT_EQ(page.js("try { document.adoptedStyleSheets = 5 } catch (e) { e.message }"),
            "Document.adoptedStyleSheets must be array-like");
}

TEST(DomBridgeGlue, DocumentObjectOverItsNatives) {
  auto calls = std::make_shared<Calls>();
  DomBridgeTables tables;
  // Ids arrive as one comma-separated string. The empty entry between the commas is skipped, so
  // "4,,9" gives a list of 2 whose second element is node 9.
  table_entry(tables.document, "__morva_doc_querySelectorAll").body =
      recording<DocumentHandles>(calls, "all", ScriptValue::string("4,,9"));
  table_entry(tables.document, "__morva_doc_getBody").body =
      recording<DocumentHandles>(calls, "body", ScriptValue::string("2"));
  // An empty id means that nothing has the focus, and document.activeElement must then fall back
  // to the body.
  table_entry(tables.document, "__morva_doc_getActiveElement").body =
      recording<DocumentHandles>(calls, "active", ScriptValue::string(""));
  table_entry(tables.document, "__morva_doc_setTitle").body = recording<DocumentHandles>(calls, "setTitle");
  Page page({}, std::move(tables));
  // item(2) is past the end and gives null, printed as nothing. Object.keys shows just the
  // indexes, so length and item stay out of a for-in loop over the list.
  EXPECT_EQ(page.js("var list = document.querySelectorAll('p');"
                    "[list.length, list[1].__node_id, list.item(2), Object.keys(list).join('+')].join()"),
            "2,9,,0+1");
  EXPECT_EQ(page.js("document.activeElement === document.body && document.body.__node_id"), "2");
  // Setting null clears the title: the native gets an empty string, not the word "null".
  page.js("document.title = null");
  EXPECT_EQ(calls->log.back(), "setTitle()");
  EXPECT_EQ(page.js("[document.nodeType, document.readyState, document.hidden, document.visibilityState].join()"),
            "9,loading,false,visible");
  EXPECT_EQ(page.js("__morva_changePageVisibility(0); document.hidden + document.visibilityState"), "truehidden");
  // Coordinates that are not finite find nothing, but the result types hold: an empty array from
  // the plural call, null from the singular.
  EXPECT_EQ(page.js("var hits = document.elementsFromPoint(NaN, 0); Array.isArray(hits) && hits.length === 0 && "
                    "document.elementFromPoint(1, Infinity) === null"),
            "true");
  // 1px is no color, so the negated part is true and the whole condition holds. CSS.escape puts a
  // backslash before the space and the #, and leaves the digit inside the word, the underscore and
  // the dash alone.
  EXPECT_EQ(page.js("CSS.supports('display', 'grid') + ',' + CSS.supports('display', 'bogus') + ',' + "
                    "CSS.supports('(display: grid) and (not (color: 1px))') + ',' + CSS.escape('a b#1_-')"),
            "true,false,true,a\\ b\\#1_-");
  // The third argument of initEvent makes the event cancelable; without it preventDefault would
  // leave defaultPrevented false.
  EXPECT_EQ(page.js("var e = document.createEvent('Event'); e.initEvent('x', true, true); e.preventDefault();"
                    "[e.type, e.bubbles, e.defaultPrevented].join()"),
            "x,true,true");
  // The capture flag is part of a listener's identity. It was added without capture, so removing
  // it with capture set matches nothing and one listener remains.
  EXPECT_EQ(page.js("var fired = 0; var f = function () { fired++; }; document.addEventListener('x', f);"
                    "document.removeEventListener('x', f, true); document.__listeners.x.length"),
            "1");
}

// A tree of element objects with boxes and styles for the hit test that runs before the first frame.
constexpr std::string_view kHitTree = R"(
  var els = {};
  function mk(id, rect, style, parent) {
    var el = { __node_id: id, nodeType: 1, children: [], parentElement: parent ? els[parent] : null,
      __style: style || {},
      getBoundingClientRect: function () { return { left: rect[0], top: rect[1], width: rect[2], height: rect[3] }; } };
    els[id] = el;
    if (parent) els[parent].children.push(el);
  }
  mk('1', [0, 0, 100, 100]);
  mk('2', [0, 0, 50, 50], { 'z-index': '5' }, '1');
  mk('3', [0, 0, 50, 50], { 'z-index': 'auto' }, '1');
  mk('4', [0, 0, 100, 100], { 'pointer-events': 'none' }, '1');
  mk('5', [60, 60, 10, 10], { 'overflow-x': 'hidden', 'overflow-y': 'hidden' }, '1');
  mk('6', [0, 0, 100, 100], {}, '5');
  mk('7', [0, 0, 100, 100], { position: 'fixed' }, '5');
  mk('8', [0, 0, 0, 100], {}, '1');
  __morva_dom.getOrCreateElement = function (id) { return els[id] || null; };
  getComputedStyle = function (el) {
    return { getPropertyValue: function (name) {
      if (el.__style[name] !== undefined) return el.__style[name];
      return name.indexOf('overflow') === 0 || name === 'visibility' ? 'visible' : '';
    } };
  };
  function ids(list) { return list.map(function (el) { return el.__node_id; }).join(); }
)";

// Two sources of hits are covered. After the tree checks, a native elementIdsFromPoint is defined
// and takes over. Its null for x above 10 means no hit at all: at (50, 5) boxes 1 and 7 do cover
// the point, yet the list is empty, so the script computation is not used as a second try.
TEST(DomBridgeGlue, HitsBeforeTheFirstFrameAreComputedFromBoxesAndStyles) {
  DomBridgeTables tables;
  // The walk starts at the document element, which must be node 1, the root of the tree built by
  // the script.
  table_entry(tables.document, "__morva_doc_getDocumentElement").body = [](const DocumentHandles&, const NativeArgs&) {
    return base::Result<ScriptValue>(ScriptValue::string("1"));
  };
  Page page({}, std::move(tables));
  // At (5, 5), node 2 leads by z-index 5, then 7, 3 and the root. Node 4 takes no pointer events,
  // 8 has no width, 5 begins at 60, and 6 lies under the point but is clipped by 5. Node 7 is also
  // a child of 5, but being fixed it escapes the clip.
  ASSERT_EQ(page.js(std::string(kHitTree) + "'ok'"), "ok");
  // The higher z-index is above the later sibling; pointer-events none, empty boxes and clipped ones never hit,
  // and a fixed element is not clipped by its ancestors.
  EXPECT_EQ(page.js("ids(document.elementsFromPoint(5, 5))"), "2,7,3,1");
  // Node 5 spans 60 to 70, so this point is inside its clip and 6 now counts. Nodes 2 and 3 end at
  // 50 and drop out.
  EXPECT_EQ(page.js("ids(document.elementsFromPoint(65, 65))"), "7,6,5,1");
  EXPECT_EQ(page.js("document.elementFromPoint(5, 5).__node_id"), "2");
  // 500 lies to the right of all boxes, the root's included, so not even the root is returned.
  EXPECT_EQ(page.js("document.elementsFromPoint(500, 5).length"), "0");
  // Once frames are drawn, the runtime's hit geometry answers, with the root element last.
  EXPECT_EQ(page.js("__morva_native.elementIdsFromPoint = function (x, y) { return x > 10 ? null : '6,5'; };"
                    "ids(document.elementsFromPoint(5, 5)) + '|' + document.elementsFromPoint(50, 5).length"),
            "6,5,1|0");
}

TEST(DomBridgeGlue, DocumentCookiesGoToTheirJar) {
  auto cookies = std::make_shared<FakeCookies>();
  DomBridgeOptions options;
  options.cookies = cookies;
  Page page(std::move(options));
  EXPECT_EQ(page.js("document.cookie"), "a=1; b=2");
  // The line carrying HttpOnly is dropped before it reaches the jar, since a script may not create
  // such a cookie. The other line arrives whole, attributes included, for the jar to interpret.
  page.js("document.cookie = 'x=1; path=/'; document.cookie = 'y=2; HttpOnly'");
  EXPECT_EQ(cookies->written, std::vector<std::string>{"x=1; path=/"});

  // A document without cookies (an opaque origin) reads nothing and keeps nothing.
  Page opaque;
  // The brackets make an empty cookie string visible in the result and tell it apart from
  // undefined.
  EXPECT_EQ(opaque.js("document.cookie = 'a=1'; '[' + document.cookie + ']'"), "[]");
}

TEST(DomBridgeGlue, ThePagesOwnJarKeepsOnePairPerName) {
  DomBridgeOptions options;
  options.cookies = make_page_cookie_jar();
  Page page(std::move(options));
  // Spaces around name and value are trimmed, a line with an empty name is ignored, and attributes
  // are not part of the pair. The second a replaces the value in place, so it stays ahead of b,
  // and a bare word is kept as a name with an empty value, "flag=".
  EXPECT_EQ(page.js("document.cookie = ' a = 1 ; path=/'; document.cookie = '=1'; document.cookie = 'b=2';"
                    "document.cookie = 'a=3; Max-Age=10'; document.cookie = 'flag'; document.cookie"),
            "a=3; b=2; flag=");
}

}  // namespace
}  // namespace morva::js
