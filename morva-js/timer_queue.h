// A page's timers on the native side: ids and deadlines only. The callbacks stay in script
// (`__morva.timerCallbacks`); the task pump takes the due ids and hands them back to script in one call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morva::js {

using MonotonicClock = std::chrono::steady_clock;
using MonotonicInstant = MonotonicClock::time_point;
// The clock a page engine reads; tests give their own.
using ClockFn = std::function<MonotonicInstant()>;

struct TimerEntry {
  // The delay after clamping, and the re-arm interval of a repeating timer.
  std::uint64_t interval_ms = 0;
  std::uint32_t id = 0;
  // The queue's nesting level when the timer was scheduled, plus 1.
  std::uint32_t nesting_level = 0;
  bool repeat = false;
};

class TimerQueue {
 public:
  // Ids start at `first_id` (0 is never handed out).
  explicit TimerQueue(ClockFn clock = MonotonicClock::now, std::uint32_t first_id = 1)
      : clock_(std::move(clock)), next_id_(first_id == 0 ? 1 : first_id) {}

  [[nodiscard]] MonotonicInstant now() const { return clock_(); }

  // Schedules a timer `delay_ms` from now and gives its id. From nesting level 6 on, a delay below 5 ms becomes
  // 4 ms (the HTML timer nesting clamp). A deadline past the clock's range is the clock's largest instant: never due.
  std::uint32_t schedule(std::uint64_t delay_ms, bool repeat);
  // Removes the timer with that id; an unknown id changes nothing.
  void cancel(std::uint32_t id);

  [[nodiscard]] bool has_due_timer() const;
  [[nodiscard]] std::optional<MonotonicInstant> earliest_deadline() const;
  [[nodiscard]] bool empty() const { return deadlines_.empty(); }

  // Takes every timer due at `now`, in deadline order and, for equal deadlines, scheduling order. Repeating timers
  // are re-armed from `now`, one nesting level deeper each time (so they too are clamped from their sixth run).
  // While ids were taken, the queue's nesting level becomes the largest of theirs, until `end_delivery`.
  [[nodiscard]] std::vector<std::uint32_t> take_due(MonotonicInstant now);
  void end_delivery() { nesting_level_ = 0; }

  [[nodiscard]] std::uint32_t nesting_level() const { return nesting_level_; }

 private:
  using Deadlines = std::multimap<MonotonicInstant, TimerEntry>;

  void insert(MonotonicInstant deadline, const TimerEntry& entry);

  ClockFn clock_;
  // A multimap keeps entries of one deadline in insertion order.
  Deadlines deadlines_;
  std::unordered_map<std::uint32_t, Deadlines::iterator> by_id_;
  std::uint32_t next_id_ = 1;
  std::uint32_t nesting_level_ = 0;
};

// `from` plus `ms` milliseconds, saturated at the clock's largest instant.
[[nodiscard]] MonotonicInstant saturating_add(MonotonicInstant from, std::uint64_t ms);

}  // namespace morva::js
