#include "morva-js/timer_queue.h"

#include <algorithm>
#include <limits>

namespace morva::js {

namespace {

// HTML's timer nesting clamp: deeply chained timers wait at least 4 ms.
constexpr std::uint32_t kClampNestingLevel = 6;
constexpr std::uint64_t kClampBelowMs = 5;
constexpr std::uint64_t kClampedDelayMs = 4;

std::uint64_t clamped_delay(std::uint64_t delay_ms, std::uint32_t level) {
  return level >= kClampNestingLevel && delay_ms < kClampBelowMs ? kClampedDelayMs : delay_ms;
}

}  // namespace

MonotonicInstant saturating_add(MonotonicInstant from, std::uint64_t ms) {
  using Rep = MonotonicInstant::rep;
  constexpr std::uint64_t kNanosPerMs = 1'000'000;
  const Rep room = MonotonicInstant::max().time_since_epoch().count() - from.time_since_epoch().count();
  if (room <= 0 || ms > static_cast<std::uint64_t>(room) / kNanosPerMs) return MonotonicInstant::max();
  return from + MonotonicClock::duration(static_cast<Rep>(ms * kNanosPerMs));
}

std::uint32_t TimerQueue::schedule(std::uint64_t delay_ms, bool repeat) {
  const std::uint32_t id = next_id_;
  next_id_ = id == std::numeric_limits<std::uint32_t>::max() ? 1 : id + 1;
  const std::uint32_t level = nesting_level_ + 1;
  insert(saturating_add(now(), clamped_delay(delay_ms, level)),
         TimerEntry{.interval_ms = clamped_delay(delay_ms, level), .id = id, .nesting_level = level, .repeat = repeat});
  return id;
}

void TimerQueue::insert(MonotonicInstant deadline, const TimerEntry& entry) {
  // A wrapped-around id still pending is replaced, so one id names one timer.
  cancel(entry.id);
  by_id_[entry.id] = deadlines_.emplace(deadline, entry);
}

void TimerQueue::cancel(std::uint32_t id) {
  const auto found = by_id_.find(id);
  if (found == by_id_.end()) return;
  deadlines_.erase(found->second);
  by_id_.erase(found);
}

bool TimerQueue::has_due_timer() const { return !deadlines_.empty() && deadlines_.begin()->first <= now(); }

std::optional<MonotonicInstant> TimerQueue::earliest_deadline() const {
  if (deadlines_.empty()) return std::nullopt;
  return deadlines_.begin()->first;
}

std::vector<std::uint32_t> TimerQueue::take_due(MonotonicInstant now) {
  std::vector<std::uint32_t> ids;
  const auto end = deadlines_.upper_bound(now);
  std::vector<TimerEntry> repeating;
  std::uint32_t deepest = 0;
  for (auto it = deadlines_.begin(); it != end; ++it) {
    const TimerEntry& entry = it->second;
    ids.push_back(entry.id);
    deepest = std::max(deepest, entry.nesting_level);
    by_id_.erase(entry.id);
    if (entry.repeat) repeating.push_back(entry);
  }
  deadlines_.erase(deadlines_.begin(), end);
  if (!ids.empty()) nesting_level_ = deepest;
  // Each repeat of an interval runs the timer steps again one level deeper (HTML), so `setInterval(f, 0)` is
  // clamped after five runs like a chain of timeouts. All are re-armed from the same `now`: intervals that came due
  // together stay due together and fire in one turn.
  for (TimerEntry entry : repeating) {
    entry.nesting_level = std::min(entry.nesting_level, kClampNestingLevel - 1) + 1;
    entry.interval_ms = clamped_delay(entry.interval_ms, entry.nesting_level);
    insert(saturating_add(now, entry.interval_ms), entry);
  }
  return ids;
}

}  // namespace morva::js
