// The native timer queue on an injected clock: ordering, the nesting clamp, id wrap-around and saturation.
#include "morva-js/timer_queue.h"

#include <gtest/gtest.h>

#include <limits>

namespace morva::js {
namespace {

using std::chrono::milliseconds;

struct ManualClock {
  MonotonicInstant now = MonotonicInstant(std::chrono::seconds(1000));
  ClockFn fn() {
    return [this] { return now; };
  }
};

TEST(TimerQueueTest, EqualDeadlinesComeOutInSchedulingOrderAndIntervalsRearmFromTheStep) {
  ManualClock clock;
  TimerQueue queue(clock.fn());
  const std::uint32_t a = queue.schedule(10, false);
  const std::uint32_t b = queue.schedule(5, true);
  const std::uint32_t c = queue.schedule(10, false);
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(5));
  EXPECT_FALSE(queue.has_due_timer());
  clock.now += milliseconds(10);
  EXPECT_TRUE(queue.has_due_timer());
  EXPECT_EQ(queue.take_due(clock.now), (std::vector<std::uint32_t>{b, a, c}));
  // The interval is re-armed from the step's time, not from its old deadline.
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(5));
  queue.cancel(b);
  EXPECT_TRUE(queue.empty());
}

TEST(TimerQueueTest, ZeroDelayIsDueAtTheNextTakeNotTheCurrentOne) {
  ManualClock clock;
  TimerQueue queue(clock.fn());
  const std::uint32_t interval = queue.schedule(0, true);
  EXPECT_EQ(queue.take_due(clock.now), std::vector<std::uint32_t>{interval});
  // Re-armed at now + 0, so due for the next step, and taken once per step.
  EXPECT_EQ(queue.take_due(clock.now), std::vector<std::uint32_t>{interval});
}

TEST(TimerQueueTest, DeeplyNestedTimersWaitAtLeastFourMilliseconds) {
  ManualClock clock;
  TimerQueue queue(clock.fn());
  // Each delivery raises the nesting level to the deepest taken timer's, so a chain of timers set from callbacks
  // climbs one level per link.
  std::uint32_t id = queue.schedule(0, false);
  for (int level = 1; level <= 5; ++level) {
    ASSERT_EQ(queue.take_due(clock.now), std::vector<std::uint32_t>{id});
    EXPECT_EQ(queue.nesting_level(), static_cast<std::uint32_t>(level));
    id = queue.schedule(0, false);
    queue.end_delivery();
    if (level < 5) {
      EXPECT_EQ(queue.earliest_deadline(), clock.now) << "level " << level + 1 << " keeps its delay";
    }
  }
  // Scheduled from a callback fired at level 5: level 6, stored with 4 ms.
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(4));
  clock.now += milliseconds(3);
  EXPECT_TRUE(queue.take_due(clock.now).empty());
  clock.now += milliseconds(1);
  EXPECT_EQ(queue.take_due(clock.now), std::vector<std::uint32_t>{id});
  // Outside a delivery the level is 0 again.
  queue.end_delivery();
  queue.schedule(1, false);
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(1));
}

TEST(TimerQueueTest, ZeroDelayIntervalsAreClampedFromTheirSixthRunAndStayInOneTake) {
  ManualClock clock;
  TimerQueue queue(clock.fn());
  // Two intervals set at slightly different instants: once taken together they are re-armed together.
  const std::uint32_t a = queue.schedule(0, true);
  clock.now += std::chrono::microseconds(300);
  const std::uint32_t b = queue.schedule(0, true);
  const std::vector<std::uint32_t> both{a, b};
  for (int run = 1; run <= 4; ++run) {
    ASSERT_EQ(queue.take_due(clock.now), both) << "run " << run;
    queue.end_delivery();
    EXPECT_EQ(queue.earliest_deadline(), clock.now) << "run " << run << " re-arms without delay";
  }
  // The sixth run is nested six deep (as the sixth link of a chain of timeouts): it and every later one waits
  // 4 ms, and both intervals come due in the same take.
  ASSERT_EQ(queue.take_due(clock.now), both);
  queue.end_delivery();
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(4));
  clock.now += milliseconds(3);
  EXPECT_TRUE(queue.take_due(clock.now).empty());
  clock.now += milliseconds(1);
  EXPECT_EQ(queue.take_due(clock.now), both);
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(4));
  // An interval of its own length above the clamp keeps it.
  queue.end_delivery();
  queue.cancel(a);
  queue.cancel(b);
  const std::uint32_t slow = queue.schedule(7, true);
  for (int run = 1; run <= 8; ++run) {
    clock.now += milliseconds(7);
    ASSERT_EQ(queue.take_due(clock.now), std::vector<std::uint32_t>{slow});
    queue.end_delivery();
  }
  EXPECT_EQ(queue.earliest_deadline(), clock.now + milliseconds(7));
}

TEST(TimerQueueTest, IdsWrapFromTheLargestToOneAndCancellingUnknownIdsChangesNothing) {
  ManualClock clock;
  TimerQueue queue(clock.fn(), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(queue.schedule(1, false), 4294967295u);
  EXPECT_EQ(queue.schedule(1, false), 1u);
  queue.cancel(0);
  queue.cancel(77);
  clock.now += milliseconds(1);
  EXPECT_EQ(queue.take_due(clock.now).size(), 2u);
}

TEST(TimerQueueTest, AHugeDelaySaturatesAtTheClocksLargestInstantAndNeverComesDue) {
  ManualClock clock;
  TimerQueue queue(clock.fn());
  queue.schedule(std::numeric_limits<std::uint64_t>::max(), false);
  queue.schedule(100'000'000'000'000'000ull, true);
  EXPECT_EQ(queue.earliest_deadline(), MonotonicInstant::max());
  clock.now = MonotonicInstant::max() - milliseconds(1);
  EXPECT_FALSE(queue.has_due_timer());
  EXPECT_EQ(saturating_add(MonotonicInstant::max(), 0), MonotonicInstant::max());
  EXPECT_EQ(saturating_add(clock.now, 2), MonotonicInstant::max());
}

}  // namespace
}  // namespace morva::js
