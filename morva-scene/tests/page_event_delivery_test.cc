// Queued input records reaching a page's listeners through its script runtime's tick: event members, `once`
// listeners, removal during a dispatch, the compatibility mouse events of a canceled press, focus moved by scripts
// (coalesced between ticks, delivered at once from a listener, kept on a text entry outside user input), script
// clicks with their defaults, window listeners on the native records, and popstate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

// A page without a window: the HTML goes through the document pipeline and the result is handed to
// a script runtime. The test keeps handles to the same shared documents, so it can inspect state
// that scripts and default actions change.
struct LivePage {
  explicit LivePage(const std::string& html) {
    static const web::testing::FixedAdvanceTextMeasurer measurer;
    web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, {800, 600}, measurer);
    // Counted before the document is moved. The braced list below is evaluated left to right, so
    // by the time the dirty set is built the nodes have already been moved out.
    const std::size_t live_nodes = built.document.nodes.size();
    documents = SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                                base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                                base::SharedCell<web::PaintTable>(std::move(built.paint)),
                                base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
    PageRuntimeInputs inputs;
    // Matches the 800 by 600 size given to the pipeline above, so scripts and layout agree on the
    // viewport.
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.page_url = "https://app.test/index.html";
    inputs.page_html = html;
    inputs.shared_documents = documents;
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    if (!made) ADD_FAILURE() << made.error().one_line();
    runtime = std::move(*made);
  }

  // Evaluates at once, without a tick, so work that a script leaves for the runtime waits until
  // tick(). A script error comes back as text beginning with "error: ", and a failed comparison
  // then prints the reason.
  std::string js(std::string_view source) {
    base::Result<std::string> text = js::eval_to_string(runtime->engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }
  // Turns an HTML id into the node's index as decimal text, the form in which event records name
  // their targets.
  std::string id(const std::string& html_id) {
    return std::to_string(documents->document.borrow()->id_index.at(html_id));
  }
  // Only queues the record. Listeners run in the next tick(), so a test can line up several
  // records and check their order within one tick.
  void push(js::DomEventRecord record) { runtime->input->events.push(std::move(record)); }
  void tick() { (void)runtime->tick(); }

  std::optional<SharedDocuments> documents;
  std::unique_ptr<WebPageRuntime> runtime;
};

// Logs the event type and where the listener sits. An element's id wins; window and document are
// recognized by identity, and an element without an id gives "?".
constexpr std::string_view kLog =
    "globalThis.log = []; function note(e) { log.push(e.type + '@' + (e.currentTarget && e.currentTarget.id || "
    "(e.currentTarget === window ? 'window' : e.currentTarget === document ? 'document' : '?'))); }";

// Five records go through one tick, and the single log shows both their order and what each
// listener saw.
TEST(PageEventDelivery, PushedRecordsReachListenersWithTheirMembers) {
  LivePage page("<body><div id=outer><button id=b>b</button></div></body>");
  const std::string b = page.id("b");
  page.js(std::string(kLog) +
          "var b = document.getElementById('b');"
          "b.addEventListener('pointercancel', function (e) { e.preventDefault();"
          "  log.push('cancelable=' + e.cancelable + ' prevented=' + e.defaultPrevented); });"
          "b.addEventListener('click', function (e) { log.push('once1'); }, {once: true});"
          "b.addEventListener('click', function (e) { log.push('once2'); }, {once: true});"
          "function later() { log.push('later'); }"
          "b.addEventListener('keydown', function () { log.push('remover'); b.removeEventListener('keydown', later); });"
          "b.addEventListener('keydown', later);"
          "window.addEventListener('click', note, true); window.addEventListener('click', note);"
          "b.addEventListener('focusin', function (e) { log.push('focusin related=' + (e.relatedTarget && "
          "  e.relatedTarget.id)); });");
  // The record claims to be cancelable, yet the listener is expected to see cancelable=false, and
  // its preventDefault() must leave defaultPrevented false.
  js::DomEventRecord cancel = js::init_dom_event("pointercancel", b);
  cancel.cancelable = true;
  page.push(std::move(cancel));
  page.push(js::new_mouse_event("click", b, 1, 1, std::nullopt, 0, {}));
  // The second, identical click finds both `once` listeners gone, so it adds just the window's
  // capture and bubble entries to the log.
  page.push(js::new_mouse_event("click", b, 1, 1, std::nullopt, 0, {}));
  // The remover is registered ahead of `later` on the same node and takes it out mid-dispatch.
  // `later` must not run, although it was in the list when the dispatch began.
  page.push(js::init_dom_event("keydown", b));
  // The second argument is the related node, which the listener reads back as relatedTarget.
  page.push(js::new_focusin_event(b, page.id("outer")));
  page.tick();
  EXPECT_EQ(page.js("log.join()"),
            "cancelable=false prevented=false,click@window,once1,once2,click@window,click@window,click@window,"
            "remover,focusin related=outer");
}

// The dispatcher visits only the stops whose stores hold listeners of the type; a listener added on a later stop
// during the dispatch, or a first listener of a type nothing listened to, is still called.
TEST(PageEventDelivery, ListenersAddedDuringADispatchOnLaterStopsAreCalled) {
  LivePage page("<body><div id=outer><p id=middle><span id=inner>x</span></p></div><button id=other></button>"
                "</body>");
  // The capture listener on outer adds one to middle, and the listener on inner adds one to
  // document. Both stops are still ahead in the bubble phase when that happens. The variables are
  // globals, so later evaluations can use them.
  page.js("globalThis.log = []; var inner = document.getElementById('inner');"
          "var middle = document.getElementById('middle'), outer = document.getElementById('outer');"
          "function note(e) { log.push(e.type + '@' + (e.currentTarget.id || (e.currentTarget === document ?"
          "  'document' : 'window')) + '/' + e.eventPhase); }"
          // A listener of the type on a node off the path: the path's stops are looked at, not visited.
          "document.getElementById('other').addEventListener('click', note);"
          "outer.addEventListener('click', function (e) { note(e); middle.addEventListener('click', note); }, true);"
          "inner.addEventListener('click', function (e) { note(e); document.addEventListener('click', note); });"
          // keydown: no script listener of the type until the window's native listener adds one.
          "window.addEventListener('keydown', function (e) { note(e); outer.addEventListener('keydown', note); },"
          "  true);");
  page.push(js::new_mouse_event("click", page.id("inner"), 1, 1, std::nullopt, 0, {}));
  // Here the window's capture listener adds the first keydown listener on outer. Outer's capture
  // turn finds nothing to call, and the new listener runs in the bubble phase, hence
  // keydown@outer/3.
  page.push(js::init_dom_event("keydown", page.id("inner")));
  page.tick();
  EXPECT_EQ(page.js("log.join()"),
            "click@outer/1,click@inner/2,click@middle/3,click@document/3,keydown@window/1,keydown@outer/3");
  // After the dispatch the event keeps neither its phase nor a current target.
  page.js("globalThis.kept = null; inner.addEventListener('click', function (e) { kept = e; });");
  // The earlier listeners run again and extend the log, but from here on only the event object
  // saved in `kept` is examined.
  page.push(js::new_mouse_event("click", page.id("inner"), 1, 1, std::nullopt, 0, {}));
  page.tick();
  // The target outlives the dispatch, unlike the phase, which returns to 0, and the current
  // target, which becomes null.
  EXPECT_EQ(page.js("String(kept.eventPhase) + ' ' + kept.currentTarget + ' ' + kept.target.id"), "0 null inner");
}

TEST(PageEventDelivery, ACanceledPointerdownDropsItsMouseEventsButNotItsClick) {
  LivePage page("<body><button id=b>b</button></body>");
  const std::string b = page.id("b");
  // Each listener logs its type, but only the pointerdown one calls preventDefault().
  page.js("globalThis.log = []; var b = document.getElementById('b');"
          "['pointerdown', 'mousedown', 'mousemove', 'pointerup', 'mouseup', 'click'].forEach(function (t) {"
          "  b.addEventListener(t, function (e) { log.push(t); if (t === 'pointerdown') e.preventDefault(); }); });");
  // The records follow the order of a real press. After the canceled pointerdown, mousedown,
  // mousemove and mouseup are dropped, while pointerup and click still arrive.
  for (const char* type : {"pointerdown", "mousedown", "mousemove", "pointerup", "mouseup", "click"}) {
    page.push(js::new_mouse_event(type, b, 2, 2, std::nullopt, 0, {}));
  }
  page.tick();
  EXPECT_EQ(page.js("log.join()"), "pointerdown,pointerup,click");
  // The click ended the suppression: the next press's mouse events are delivered.
  page.push(js::new_mouse_event("mousedown", b, 2, 2, std::nullopt, 0, {}));
  page.tick();
  EXPECT_EQ(page.js("log.join()"), "pointerdown,pointerup,click,mousedown");
}

TEST(PageEventDelivery, ScriptFocusIsCoalescedBetweenTicksAndDeliveredAtOnceFromListeners) {
  LivePage page("<body><button id=a>a</button><button id=b>b</button><button id=c>c</button>"
                "<input id=t></body>");
  // Each entry reads type:element/related, with "-" for no related element, so one string shows
  // both ends of a focus move.
  page.js("globalThis.log = []; ['a', 'b', 'c', 't'].forEach(function (id) { var el = document.getElementById(id);"
          "  ['focus', 'blur', 'focusin', 'focusout'].forEach(function (type) { el.addEventListener(type,"
          "    function (e) { log.push(type + ':' + id + '/' + (e.relatedTarget ? e.relatedTarget.id : '-')); }); });"
          "});");
  page.js("document.getElementById('a').focus()");
  page.tick();
  // Clearing the log discards the events from focusing a. Two moves are then made before the tick,
  // and b, focused only in between, must get no events: the log shows a single move from a to c.
  page.js("log = []; ['b', 'c'].forEach(function (id) { document.getElementById(id).focus(); })");
  page.tick();
  EXPECT_EQ(page.js("log.join()"), "blur:a/c,focusout:a/c,focus:c/a,focusin:c/a");
  // Leaving and coming back between ticks is no move at all.
  page.js("log = []; document.getElementById('c').blur(); document.getElementById('c').focus()");
  page.tick();
  // The empty part before the bar is the log: no events were fired, and c is still the active
  // element.
  EXPECT_EQ(page.js("log.join() + '|' + (document.activeElement.id)"), "|c");

  // A text entry keeps focus against a timer, not against a click listener; a listener's move is delivered
  // before the next queued record.
  page.js("document.getElementById('t').focus()");
  page.tick();
  // The timer comes due in the next tick, outside any user input, so its attempt to focus b must
  // fail while the text entry t has focus.
  page.js("log = []; setTimeout(function () { document.getElementById('b').focus(); }, 0);"
          "document.getElementById('t').addEventListener('click', function () {"
          "  document.getElementById('a').focus(); log.push('after-focus-call'); });"
          "document.getElementById('t').addEventListener('keyup', function () { log.push('keyup'); });");
  page.tick();
  EXPECT_EQ(page.js("document.activeElement.id"), "t");
  page.push(js::new_mouse_event("click", page.id("t"), 0, 0, std::nullopt, 0, {}));
  // The record names t as its target, so keyup still reaches t after the click listener has moved
  // focus to a.
  page.push(js::init_dom_event("keyup", page.id("t")));
  page.tick();
  // after-focus-call comes first, so the focus events wait until the listener has finished its
  // call to focus() and the statement after it. They still precede keyup, which was already in the
  // queue. Nothing from the refused timer move appears.
  EXPECT_EQ(page.js("document.activeElement.id + '|' + log.join()"),
            "a|after-focus-call,blur:t/a,focusout:t/a,focus:a/t,focusin:a/t,keyup");
}

TEST(PageEventDelivery, AScriptClickOnALabelActivatesItsCheckbox) {
  LivePage page("<body><label id=l for=c>label</label><input id=c type=checkbox></body>");
  // The body's listener sees two clicks: the scripted one on the label, then the one the label
  // passes on to its checkbox. The checkbox's input and change events follow the second.
  page.js("globalThis.log = []; var c = document.getElementById('c');"
          "document.body.addEventListener('click', function (e) { log.push('click@' + e.target.id); });"
          "c.addEventListener('input', function () { log.push('input'); });"
          "c.addEventListener('change', function () { log.push('change'); });"
          "document.getElementById('l').click();");
  page.tick();
  page.tick();
  EXPECT_EQ(page.js("log.join()"), "click@l,click@c,input,change");
  // Reads the native form state instead of asking the script, which shows that the click's default
  // action reached the shared controls. stoul undoes the text conversion in id().
  EXPECT_TRUE(page.documents->form_controls.borrow()->get(std::stoul(page.id("c")))->checked);
}

TEST(PageEventDelivery, HistoryTraversalsBecomePopstateAtTheWindow) {
  LivePage page("<body></body>");
  // Going back from the second pushed entry restores {x: 1}, hence bubble:1. The capture listener
  // runs first at the window although it was added second, and the object listener is called
  // through handleEvent with the object as `this`.
  page.js("globalThis.log = []; window.addEventListener('popstate', function (e) { log.push('bubble:' + "
          "(e.state && e.state.x)); });"
          "window.addEventListener('popstate', function (e) { log.push('capture'); }, true);"
          "window.addEventListener('popstate', {name: 'object', handleEvent: function (e) {"
          "  log.push(this.name + ':' + e.type); }});"
          "history.pushState({x: 1}, '', '#one'); history.pushState({x: 2}, '', '#two'); history.back();");
  page.tick();
  EXPECT_EQ(page.js("log.join()"), "capture,bubble:1,object:popstate");
}

TEST(PageEventDelivery, AScriptsFormSubmitIsQueuedForTheLoaderAndLeavesNoWork) {
  LivePage page("<body><form id=f action='find.html'><input name=q value='a b'></form></body>");
  // submit() is called from script, so the listener counting submit events must stay at 0 while
  // the submission itself is still queued.
  page.js("globalThis.submits = 0; document.getElementById('f').addEventListener('submit', () => submits++);"
          "document.getElementById('f').submit();");
  ::testing::internal::CaptureStderr();
  page.tick();
  // What the tick wrote to stderr is kept so that a failed size check can print it as the likely
  // reason.
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Fatal on failure, because the next line indexes the first entry.
  ASSERT_EQ(page.runtime->input->pending_form_submissions.size(), 1u) << err;
  // The relative action is resolved against the page URL, and form encoding turns the space in "a
  // b" into a plus sign.
  EXPECT_EQ(page.runtime->input->pending_form_submissions[0].url, "https://app.test/find.html?q=a+b");
  EXPECT_EQ(page.js("submits"), "0") << "form.submit() fires no submit event";
  // The entry is still in the vector at this point. If it counted as work, a loop that ticks while
  // there is work would keep running until someone removed it.
  EXPECT_FALSE(page.runtime->tick_has_work()) << "a taken submission is no longer work";
}

}  // namespace
}  // namespace morva::scene
