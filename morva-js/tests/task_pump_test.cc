// The task pump over a page engine with a manual clock: timers through script, MessageChannel turns, animation
// frames, wake-up deadlines and the budget of a turn.
#include "morva-js/engine_runtime/task_pump.h"

#include <gtest/gtest.h>

#include "morva-base/testing/log_capture.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::make_engine;
using testing::run;

// Drives a page engine's task pump by hand: script queues the work, a manual clock is moved, a
// step is taken, and script reports what ran and in which order. Timers, promoted messages and
// animation frames come out of the same step, while a posted message has to be promoted first, so
// the order of clock moves, promotions and steps is what most tests turn on. Wake-up deadlines are
// read between steps to show when the host would next have to turn the loop. Time stands still
// unless a test advances it, except in the budget test, which spends real time.
class TaskPumpTest : public ::testing::Test {
 protected:
  // Has to stay above the engine: members are initialised in declaration order, and the engine's
  // initialiser calls clock.fn(). It is also destroyed after the engine for the same reason.
  ManualClock clock;
  ScriptEngine engine = make_engine("https://app.test/", EngineOptions{.clock = clock.fn()});
};

TEST_F(TaskPumpTest, TimersWithEqualDeadlinesFireInSchedulingOrderInOneCall) {
  // The wrapper logs how many ids arrive in one call and then forwards to the real function,
  // without which no callback would run. A log of 'fire:2,a,b' therefore proves one call with two
  // ids, where two calls would log 'fire:1' twice. The closing 0 gives the setup a known result,
  // so the assertion notices a script that failed.
  ASSERT_EQ(run(engine, "globalThis.log = []; const real = __morva.fireTimers; "
                        "__morva.fireTimers = ids => { log.push('fire:' + ids.length); real(ids); }; "
                        "setTimeout(() => log.push('a'), 5); setTimeout(x => log.push(x), 5, 'b'); "
                        "setTimeout(() => log.push('c'), 6); 0"),
            "0");
  clock.now += 5ms;
  EXPECT_EQ(pump_step_with_frame(engine).timers_fired, 2u);
  EXPECT_EQ(run(engine, "log.join()"), "fire:2,a,b");
  // The clock has not moved: a and b are one-shot and gone, and c is due at 6 ms, not 5.
  EXPECT_EQ(pump_step_with_frame(engine).timers_fired, 0u);
  clock.now += 1ms;
  EXPECT_EQ(pump_step_with_frame(engine).timers_fired, 1u);
  EXPECT_EQ(run(engine, "log.join()"), "fire:2,a,b,fire:1,c");
}

TEST_F(TaskPumpTest, IntervalsFireOncePerStepAndStopWhenClearedFromTheirOwnCallback) {
  ASSERT_EQ(run(engine, "globalThis.ticks = 0; const id = setInterval(() => { if (++ticks === 3) clearInterval(id); }, "
                        "0); 0"),
            "0");
  // The clock stands still throughout, so a zero-delay interval is due again at once, yet each
  // step fires it a single time. The third tick clears it, so steps 1 to 5 read 1, 2, 3, 3, 3.
  for (int step = 1; step <= 5; ++step) {
    (void)pump_step_with_frame(engine);
    EXPECT_EQ(run(engine, "ticks"), std::to_string(std::min(step, 3)));
  }
  // Clearing from inside the callback must also undo the re-arming; a timer left in the queue
  // would keep waking the host for nothing.
  EXPECT_FALSE(engine.timers.borrow()->earliest_deadline());
  EXPECT_EQ(next_wakeup_deadline(engine), std::nullopt);
}

TEST_F(TaskPumpTest, ChainedTimersAreClampedFromTheSixthLevel) {
  ASSERT_EQ(run(engine, "globalThis.fired = []; "
                        "function chain(n) { fired.push(n); if (n < 6) setTimeout(chain, 0, n + 1); } "
                        "setTimeout(chain, 0, 1); 0"),
            "0");
  // Step n runs chain(n), which sets the timer of level n + 1. Levels up to 5 keep their zero
  // delay, so five steps at one instant reach 5.
  for (int n = 1; n <= 5; ++n) (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "fired.join()"), "1,2,3,4,5");
  // Set from the callback at level 5: level 6, 4 ms.
  EXPECT_EQ(next_wakeup_deadline(engine), clock.now + 4ms);
  clock.now += 3ms;
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "fired.length"), "5");
  clock.now += 1ms;
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "fired.join()"), "1,2,3,4,5,6");
}

// A timeout is a WebIDL long: a huge one wraps to 32 bits (1e20 to 1661992960 ms, 2^32 + 5 to 5 ms), and one that
// wraps below zero is 0.
TEST_F(TaskPumpTest, AHugeDelayWrapsTo32Bits) {
  ASSERT_EQ(run(engine, "globalThis.late = false; setTimeout(() => late = true, 1e20); 0"), "0");
  // The wrapped value is below 2^31, so it stays positive as a signed 32-bit number and is used as
  // the delay.
  EXPECT_EQ(next_wakeup_deadline(engine), clock.now + 1661992960ms);
  clock.now += 1661992959ms;
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "late"), "false");
  clock.now += 1ms;
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "late"), "true");

  // 2^31 + 1000 wraps to -2147482648 and so becomes 0, due in the very next step, although it was
  // set second. The first timer keeps 5 ms and comes later.
  ASSERT_EQ(run(engine, "globalThis.order = []; setTimeout(() => order.push('wrapped'), 2 ** 32 + 5); "
                        "setTimeout(() => order.push('negative'), 2 ** 31 + 1000); 0"),
            "0");
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "order.join()"), "negative");
  clock.now += 5ms;
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "order.join()"), "negative,wrapped");
}

TEST_F(TaskPumpTest, AClearedTimerIsSkippedAndAThrowingCallbackIsRecorded) {
  ASSERT_EQ(run(engine, "globalThis.ran = []; const a = setTimeout(() => ran.push('a'), 1); "
                        "setTimeout(() => { ran.push('b'); throw new Error('oops'); }, 1); "
                        "setTimeout(() => ran.push('c'), 1); clearTimeout(a); 0"),
            "0");
  clock.now += 1ms;
  // Two of three: the cleared timer is not counted, the throwing one is, and its exception does
  // not keep c from running.
  EXPECT_EQ(pump_step_with_frame(engine).timers_fired, 2u);
  EXPECT_EQ(run(engine, "ran.join()"), "b,c");
  // The first line is compared alone, as the recorded text may continue below the message.
  EXPECT_EQ(run(engine, "__morva_lastError.split('\\n')[0]"), "[fireTimers] oops");
}

TEST_F(TaskPumpTest, AMessageRunsOnlyAfterPromotionAndTheNextStep) {
  ASSERT_EQ(run(engine, "globalThis.got = []; const ch = new MessageChannel(); "
                        "ch.port1.onmessage = e => got.push(e.data); ch.port2.postMessage('m'); 0"),
            "0");
  (void)pump_step_with_frame(engine);
  (void)pump_microtasks(engine);
  EXPECT_EQ(run(engine, "got.length"), "0");
  promote_deferred_tasks(engine);
  // Promotion runs no script itself. It turns the message into pending work, which the next step
  // delivers.
  EXPECT_EQ(run(engine, "got.length"), "0");
  EXPECT_TRUE(has_pending_work(engine));
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "got.join()"), "m");
  // Transferred ports arrive as the event's frozen ports, from a transfer list or an options bag.
  ASSERT_EQ(run(engine, "globalThis.seen = []; ch.port1.onmessage = e => seen.push(e.ports.length + ':' +"
                        " Object.isFrozen(e.ports) + ':' + String(e.ports[0])); const other = new MessageChannel();"
                        " ch.port2.postMessage('a', [other.port1, 'x']);"
                        " ch.port2.postMessage('b', {transfer: [other.port2]});"
                        " ch.port2.postMessage('c'); 0"),
            "0");
  // One promotion covers all three messages. The string in the first transfer list is no port and
  // is left out, so the length is 1; a message without transfers still gets a frozen, empty array.
  promote_deferred_tasks(engine);
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "seen.join()"), "1:true:[object MessagePort],1:true:[object MessagePort],0:true:undefined");
}

TEST_F(TaskPumpTest, TasksRunInTheOrderTheyWereQueued) {
  // A message posted before a timer is set runs first even when the loop first turns once the timer is due; the
  // microtasks of each task run before the next task; a message posted by a timer waits for the next turn.
  ASSERT_EQ(run(engine, "globalThis.order = []; const ch = new MessageChannel(); "
                        "ch.port1.onmessage = e => { order.push(e.data); Promise.resolve().then(() => "
                        "order.push('micro ' + e.data)); }; "
                        "ch.port2.postMessage('m1'); "
                        "setTimeout(() => { order.push('t50'); ch.port2.postMessage('m2'); }, 50); "
                        "requestAnimationFrame(() => order.push('frame')); 0"),
            "0");
  // The waiting message is a task due now, not at the timer's deadline.
  EXPECT_EQ(next_wakeup_deadline(engine), clock.now);
  // The timer falls due before the message is promoted, so the order seen afterwards comes from
  // when each was queued, not from when it became runnable.
  clock.now += 50ms;
  promote_deferred_tasks(engine);
  (void)pump_step_with_frame(engine);
  // The frame callback comes after the tasks. m2 is absent because it was posted during the step,
  // after the promotion.
  EXPECT_EQ(run(engine, "order.join()"), "m1,micro m1,t50,frame");
  EXPECT_EQ(next_wakeup_deadline(engine), clock.now);
  promote_deferred_tasks(engine);
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "order.join()"), "m1,micro m1,t50,frame,m2,micro m2");
  EXPECT_EQ(next_wakeup_deadline(engine), std::nullopt);
}

TEST_F(TaskPumpTest, MicrotasksAndPromiseJobsRunAtTheHostsCheckpoints) {
  // A page's queueMicrotask joins the promise jobs in order; the host's own queue runs after them.
  ASSERT_EQ(run(engine, "globalThis.order = []; "
                        "queueMicrotask(() => { order.push('q'); queueMicrotask(() => order.push('q2')); }); "
                        "Promise.resolve().then(() => order.push('p')); "
                        "__morva.enqueueMicrotask(() => order.push('host')); order.push('sync'); order.join()"),
            "sync");
  // Running a script leaves its microtasks queued; they wait for the host to pump them.
  EXPECT_TRUE(has_js_microtasks(engine));
  // One call drains both queues, including q2, which is queued during the drain and still goes
  // ahead of the host's entry.
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "order.join()"), "sync,q,p,q2,host");
  EXPECT_FALSE(has_js_microtasks(engine));
}

TEST_F(TaskPumpTest, AnimationFramesShareATimestampAndHonourCancelsWithinTheFrame) {
  // The first callback cancels the second, whose id is assigned by the time the frame runs. The
  // set of stamps has size 1 only if both surviving callbacks receive the same time.
  ASSERT_EQ(run(engine, "globalThis.calls = []; globalThis.stamps = new Set(); let second; "
                        "requestAnimationFrame(t => { stamps.add(t); calls.push(1); cancelAnimationFrame(second); "
                        "requestAnimationFrame(() => calls.push('next')); }); "
                        "second = requestAnimationFrame(() => calls.push(2)); "
                        "requestAnimationFrame(t => { stamps.add(t); calls.push(3); }); 0"),
            "0");
  EXPECT_EQ(collect_animation_frame_callbacks(engine).animation_frames_run, 2u);
  EXPECT_EQ(run(engine, "calls.join() + ' ' + stamps.size"), "1,3 1");
  // A callback requested during a frame belongs to the following one, so 'next' was missing from
  // the first run.
  EXPECT_EQ(pump_step_with_frame(engine).animation_frames_run, 1u);
  EXPECT_EQ(run(engine, "calls.join()"), "1,3,next");
  // Without a frame the callbacks wait.
  ASSERT_EQ(run(engine, "requestAnimationFrame(() => calls.push('later')); 0"), "0");
  EXPECT_EQ(pump_step_without_frame(engine).animation_frames_run, 0u);
}

TEST_F(TaskPumpTest, AHiddenPageRunsNoAnimationFramesAndDoesNotCountThemAsWork) {
  ASSERT_EQ(run(engine, "globalThis.frames_run = 0; requestAnimationFrame(() => frames_run++); 0"), "0");
  engine.page_visible = false;
  EXPECT_FALSE(has_pending_work(engine));
  // Hiding the page holds the callback back without dropping it: it runs in the first frame after
  // the page is visible again.
  EXPECT_EQ(pump_step_with_frame(engine).animation_frames_run, 0u);
  EXPECT_EQ(run(engine, "frames_run"), "0");
  engine.page_visible = true;
  EXPECT_TRUE(has_pending_work(engine));
  EXPECT_EQ(pump_step_with_frame(engine).animation_frames_run, 1u);
}

TEST_F(TaskPumpTest, AnIdleEngineHasNoWakeUpAndAModuleDeadlineIsOne) {
  EXPECT_EQ(next_wakeup_deadline(engine), std::nullopt);
  EXPECT_FALSE(has_pending_work(engine));
  engine.module_deadlines[1] = clock.now + 2s;
  ASSERT_EQ(run(engine, "setTimeout(() => {}, 5000); 0"), "0");
  // The nearer of the two deadlines wins: the module's 2 s over the timer's 5 s.
  EXPECT_EQ(next_wakeup_deadline(engine), clock.now + 2s);
}

TEST_F(TaskPumpTest, ATurnUnderASpentBudgetStopsAndLogsOneTimeout) {
  ASSERT_EQ(run(engine, "setInterval(() => { for (;;) {} }, 0); globalThis.after = 0; "
                        "Promise.resolve().then(() => {}); 0"),
            "0");
  base::testing::LogCapture log("morva_js::engine_runtime");
  {
    // The budget is measured on the real steady clock, since the endless loop never lets the
    // manual one move. The scope ends it before the last script, which shows that the engine still
    // runs code after being interrupted.
    ScriptBudget budget(engine.realm(), std::chrono::steady_clock::now() + 200ms);
    (void)pump_step_with_frame(engine);
    EXPECT_TRUE(budget.spent());
  }
  const std::string text = log.text();
  EXPECT_NE(text.find("error while firing native timers error=JsError: script execution timed out before completion"),
            std::string::npos)
      << text;
  // With a match already found above, equal first and last positions mean that the text occurs
  // exactly once.
  EXPECT_EQ(text.find("timed out"), text.rfind("timed out")) << text;
  EXPECT_EQ(run(engine, "1 + 1"), "2");
}

}  // namespace
}  // namespace morva::js
