// The page runtime's tick on a live page: the phases each kind of tick runs, in order, what an input flush holds
// back until the next tick, the staged scripts run once, a hidden page's tick that does nothing, the logic
// mutations handed back, and the layout flushes around the observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morva-js/engine/v8/native.h"

#include "morva-scene/page/events/tick_stats.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/services/push_registration_hook.h"
#include "morva-scene/page/tick/page_tick.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;
using Log = std::vector<std::uint8_t>;

// Reads the log of the last tick. It has to be compared before the next one, which starts a new
// log.
const Log& phases(const WebPageRuntime& runtime) { return runtime.last_tick_stats().phase_log; }

TEST(PageTickTest, EachKindOfTickRunsItsPhasesInOrder) {
  LivePageRuntime page("<p id=a>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  (void)runtime.tick();
  // This is the baseline. The sequences below are best read as differences from it.
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 6, 7, 11})) << "idle, visible";

  runtime.queue_event("DOMContentLoaded", "document");
  (void)runtime.tick();
  // The waiting event adds a 2 at the front, and the rest is the same as for an idle tick.
  EXPECT_EQ(phases(runtime), (Log{2, 1, 2, 10, 3, 6, 7, 11})) << "an event waits";
  EXPECT_EQ(runtime.last_tick_stats().events, 1u);

  runtime.raise_input_flush();
  (void)runtime.tick();
  // Phases 6 and 7 are missing: an input flush stops short of the frames and what follows them.
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 11})) << "input flush";

  runtime.set_page_visibility(false);
  (void)runtime.tick();
  // Phase 7 is back, so the input flush held for one tick only. Phase 6 is still left out, now
  // because the page is hidden.
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 7, 11})) << "hidden: no frames, canvases expire";
}

TEST(PageTickTest, AnInputFlushRunsNoTimersOrFramesUntilTheNextTick) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  // One callback of each kind is queued. The length is read in the same script, before its
  // microtask can run, so it is 0.
  ASSERT_EQ(page.js("globalThis.seen = []; setTimeout(() => seen.push('timer'), 0); "
                    "requestAnimationFrame(() => seen.push('frame')); Promise.resolve().then(() => seen.push('micro'));"
                    "seen.length"),
            "0");
  runtime.raise_input_flush();
  (void)runtime.tick();
  EXPECT_EQ(page.js("seen.join()"), "micro");
  EXPECT_EQ(runtime.last_tick_stats().timers, 0u);
  (void)runtime.tick();
  // The flush only postponed the timer and the frame. They run in the next tick, timer first.
  EXPECT_EQ(page.js("seen.join()"), "micro,timer,frame");
  EXPECT_EQ(runtime.last_tick_stats().timers, 1u);
  EXPECT_EQ(runtime.last_tick_stats().animation_frame_callbacks, 1u);
}

TEST(PageTickTest, StagedScriptsRunInTheFirstTickOnce) {
  // The counter n is set by the plain script before the async one raises it. The module guards
  // against a missing m, so a second run of either would show as a 2.
  LivePageRuntime page("<script>globalThis.n = 0</script><script async>n++</script>"
                       "<script type=module>globalThis.m = (globalThis.m || 0) + 1</script>");
  WebPageRuntime& runtime = *page.runtime;
  ::testing::internal::CaptureStderr();
  runtime.script_report = stage_initial_scripts(runtime, page.scripts);
  // The async script and the module are counted, the plain script is not.
  EXPECT_EQ(runtime.staged_script_count(), 2u);
  EXPECT_TRUE(runtime.tick_has_work());
  (void)runtime.tick();
  (void)::testing::internal::GetCapturedStderr();
  // Phase 0 appears only while scripts are staged. In the following tick the log starts with 1
  // again.
  EXPECT_EQ(phases(runtime).front(), 0);
  EXPECT_EQ(page.js("[n, m].join()"), "1,1");
  (void)runtime.tick();
  EXPECT_EQ(phases(runtime).front(), 1);
  EXPECT_EQ(page.js("[n, m].join()"), "1,1");
}

TEST(PageTickTest, AfterPageHideATickRunsNothingAndLeavesTheQueue) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  ASSERT_EQ(page.js("globalThis.ran = 0; setTimeout(() => ran++, 0); 0"), "0");
  runtime.dispatch_pagehide();
  EXPECT_FALSE(runtime.tick_has_work());
  // An event, a mutation and a raised flag are put in place after the page is hidden, so that each
  // can be checked as untouched after the tick.
  runtime.queue_event("load", "window");
  runtime.dom_bridge->page_state.borrow_mut()->logic_mutations.push_back(ir::mutation::CloseOverlay{});
  runtime.raise_input_flush();
  // The queued mutation is not handed back, and the checks below find it still in its queue.
  EXPECT_TRUE(runtime.tick().empty());
  EXPECT_EQ(page.js("ran"), "0");
  EXPECT_EQ(runtime.queued_events.size(), 1u);
  EXPECT_EQ(runtime.dom_bridge->page_state.borrow()->logic_mutations.size(), 1u);
  EXPECT_TRUE(runtime.input_flush_skip_frames) << "the flags stay for a tick that never comes";
}

TEST(PageTickTest, TheLogicMutationsScriptsQueuedComeBackInOrderOnce) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  {
    // The block ends the borrow of the page state before the tick, which has to empty this queue.
    auto state = runtime.dom_bridge->page_state.borrow_mut();
    state->logic_mutations.push_back(ir::mutation::HttpFetch{.url = "https://a.test/1", .callback = "1"});
    state->logic_mutations.push_back(ir::mutation::HttpFetch{.url = "https://a.test/2", .callback = "2"});
  }
  const std::vector<ir::IrMutation> first = runtime.tick();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(std::get<ir::mutation::HttpFetch>(first[0]).url, "https://a.test/1");
  EXPECT_EQ(std::get<ir::mutation::HttpFetch>(first[1]).url, "https://a.test/2");
  EXPECT_EQ(runtime.last_tick_stats().mutations, 2u);
  // The first tick moved the mutations out, so no request is handed to the caller twice.
  EXPECT_TRUE(runtime.tick().empty());
}

TEST(PageTickTest, SocketEventsWaitForTheTickAndItsMicrotasksRunAfterEach) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  (void)runtime.tick();
  // The page starts with no work pending, so the work reported below is caused by the refused
  // socket.
  ASSERT_FALSE(runtime.tick_has_work());
  // A plain socket from a secure page is refused by the page's host: an error, then a close.
  ASSERT_EQ(page.js("globalThis.seen = []; const ws = new WebSocket('ws://example.test/');"
                    "ws.onerror = () => { seen.push('error'); Promise.resolve().then(() => seen.push('micro')); };"
                    "ws.onclose = e => seen.push('close ' + e.code); seen.length"),
            "0");
  EXPECT_TRUE(runtime.tick_has_work());
  // The refusal is queued, not dispatched from the constructor, so the handlers assigned after it
  // still get both events.
  EXPECT_EQ(page.js("seen.join()"), "");
  (void)runtime.tick();
  // The microtask queued by the error handler runs before the close event, although both events
  // were waiting together.
  EXPECT_EQ(page.js("seen.join()"), "error,micro,close 1006");
  EXPECT_FALSE(runtime.tick_has_work());
}

TEST(PageTickTest, AResizeObservationFlushesLayoutFirstAndEveryFlushIsCounted) {
  LivePageRuntime page("<p>x</p>");
  WebPageRuntime& runtime = *page.runtime;
  int flushes = 0;
  // Installs a flush that only counts its calls, so the total can be compared with what the tick's
  // statistics report.
  js::install_layout_flush(*runtime.dom_bridge->layout_read.borrow_mut(),
                           [&flushes](js::LayoutReadState&) { ++flushes; });
  // The observation is added directly to the observer state, so no script has to run and no other
  // phase changes.
  runtime.dom_bridge->observers.resize.borrow_mut()->observations.push_back(
      js::ResizeObservation{.target = "1", .observer_id = 1});
  (void)runtime.tick();
  // Compared with an idle tick, 4, 5 and 9 are added between 6 and 7. The flush, 4, comes first,
  // so the observer is given current sizes.
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 6, 4, 5, 9, 7, 11}));
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(runtime.last_tick_stats().layout_flushes, 1u);

  // A flush a script forces before the mutation observers shows after the history phase; one forced later, at
  // the end.
  runtime.dom_bridge->observers.resize.borrow_mut()->observations.clear();
  const auto layout = runtime.dom_bridge->layout_read;
  ASSERT_TRUE(js::register_global_fn(runtime.engine.realm(), "forceFlush", [layout](const js::NativeArgs&) {
    auto state = layout.borrow_mut();
    // Raised again on each call, so the two calls made in one frame callback below count as two
    // flushes.
    state->force_flush = true;
    js::flush_layout_for_read(*state);
    return base::Result<js::ScriptValue>(js::ScriptValue::undefined());
  }));
  ASSERT_EQ(page.js("setTimeout(forceFlush, 0); 0"), "0");
  (void)runtime.tick();
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 4, 6, 7, 11}));
  ASSERT_EQ(page.js("requestAnimationFrame(() => { forceFlush(); forceFlush(); }); 0"), "0");
  (void)runtime.tick();
  // The log shows 4 once however many flushes were forced late, here two. The exact number is in
  // layout_flushes.
  EXPECT_EQ(phases(runtime), (Log{1, 2, 10, 3, 6, 7, 11, 4}));
  EXPECT_EQ(runtime.last_tick_stats().layout_flushes, 2u);
  // The observation caused 1 flush, the timer 1 and the frame callback 2, which makes 4 in all.
  EXPECT_EQ(flushes, 4);
}

TEST(PageTickTest, ScriptClicksAndQueuedRecordsReachThePagesListenersAlongTheirPath) {
  LivePageRuntime page("<div id=outer><button id=b>x</button></div>");
  WebPageRuntime& runtime = *page.runtime;
  const web::NodeId button = page.by_id("b");
  const auto clicks = runtime.dom_bridge->page_state;
  // Called from within a click listener, it adds to the queue while the tick is dispatching from
  // it.
  ASSERT_TRUE(js::register_global_fn(runtime.engine.realm(), "clickAgain", [clicks, button](const js::NativeArgs&) {
    clicks.borrow_mut()->click_queue.push_back(button);
    return base::Result<js::ScriptValue>(js::ScriptValue::undefined());
  }));
  // The flag again limits the listener to one extra click, or each tick would queue another. The
  // listener on outer is registered for capture, so it sees phase 1 before the button sees phase
  // 2.
  ASSERT_EQ(page.js("globalThis.seen = []; const b = document.getElementById('b'); "
                    "b.addEventListener('click', e => { seen.push('target:' + e.eventPhase); "
                    "if (!globalThis.again) { globalThis.again = 1; clickAgain(); } }); "
                    "document.getElementById('outer').addEventListener('click', e => "
                    "seen.push('outer:' + e.eventPhase + ':' + (e.target === b)), true); 0"),
            "0");
  clicks.borrow_mut()->click_queue.push_back(button);
  (void)runtime.tick();
  // Capture at the ancestor first, then the target; the click asked for meanwhile waits for the next tick.
  EXPECT_EQ(page.js("seen.join()"), "outer:1:true,target:2");
  // Two clicks were queued by the end of this tick, but only the one that was there at its start
  // is counted.
  EXPECT_EQ(runtime.last_tick_stats().clicks, 1u);
  EXPECT_GE(runtime.last_tick_stats().events, 1u);
  (void)runtime.tick();
  EXPECT_EQ(page.js("seen.join()"), "outer:1:true,target:2,outer:1:true,target:2");
}

// A script's click() has dispatched its click before it returns; the tick then runs what the runtime keeps of
// its defaults (a link followed, details toggled, a form reset), and no second click event.
TEST(PageTickTest, AScriptClicksRuntimeDefaultsRunInTheNextTick) {
  LivePageRuntime page("<a id=a href='#there'>a</a><details id=d><summary id=s>s</summary>x</details>"
                       "<form id=f><input id=t value=start><button id=r type=reset>r</button></form>");
  WebPageRuntime& runtime = *page.runtime;
  // The text field is edited first, so that the reset has something to undo. The result read in
  // the same script lists the three clicks and no reset yet.
  ASSERT_EQ(page.js("globalThis.seen = []; ['a', 's', 'r'].forEach(id => document.getElementById(id)"
                    ".addEventListener('click', () => seen.push(id))); document.getElementById('f')"
                    ".addEventListener('reset', () => seen.push('reset'));"
                    "document.getElementById('t').value = 'edited';"
                    "['a', 's', 'r'].forEach(id => document.getElementById(id).click()); seen.join()"),
            "a,s,r");
  (void)runtime.tick();
  // Only the reset event is new. A second dispatch of the clicks would have added a, s and r
  // again.
  EXPECT_EQ(page.js("seen.join()"), "a,s,r,reset");
  EXPECT_EQ(runtime.last_tick_stats().clicks, 0u);
  // The link's target is resolved against the page's address, so only its ending is compared.
  EXPECT_TRUE(runtime.input->navigation.url.ends_with("#there")) << runtime.input->navigation.url;
  EXPECT_EQ(page.js("[document.getElementById('d').hasAttribute('open'), document.getElementById('t').value].join()"),
            "true,start");
}

// The step is a hook for the whole process, not for one runtime. It captures a local by reference
// here, so it is taken out again before the test returns.
TEST(PageTickTest, EachTickEndsWithThePushRegistrationStep) {
  LivePageRuntime page("<p>x</p>");
  int steps = 0;
  install_push_registration_step([&steps] { ++steps; });
  (void)page.runtime->tick();
  (void)page.runtime->tick();
  page.runtime->dispatch_pagehide();
  (void)page.runtime->tick();
  install_push_registration_step(nullptr);
  (void)page.runtime->tick();
  // Only the first two ticks count: the third comes after the page was hidden, and the fourth
  // after the step was removed as well.
  EXPECT_EQ(steps, 2);
}

// The canvas mark is added from outside the tick's own sequence, so it may follow the last phase.
// A second note finds the mark already there and adds nothing, leaving 11, 8.
TEST(TickStatsTest, TheCanvasMarkIsAppendedOnceAtTheEnd) {
  TickStats stats;
  stats.append(TickPhase::ErrorsPicked);
  note_canvas_executed(stats);
  note_canvas_executed(stats);
  EXPECT_EQ(stats.phase_log, (Log{11, 8}));
}

}  // namespace
}  // namespace morva::scene
