/*
 * Serves animation time from the steady clock or from a hand-set tick count, chosen by one
 * process-wide atomic flag.
 */
#include "morva-scene/animation/frame_clock.h"

#include <atomic>

namespace morva::scene {
namespace {

std::atomic<bool> manual{false};
std::atomic<FrameClock::Clock::rep> manual_ticks{0};

}  // namespace

FrameClock::Clock::time_point FrameClock::now() {
  if (manual.load(std::memory_order_acquire)) {
    return Clock::time_point(Clock::duration(manual_ticks.load(std::memory_order_acquire)));
  }
  return Clock::now();
}

void FrameClock::set_manual(Clock::time_point at) {
  // The ticks are stored before the flag, so a reader that sees the flag set here also sees this
  // instant or a later one, not the initial zero.
  manual_ticks.store(at.time_since_epoch().count(), std::memory_order_release);
  manual.store(true, std::memory_order_release);
}

void FrameClock::advance_manual(Clock::duration by) { manual_ticks.fetch_add(by.count(), std::memory_order_acq_rel); }

void FrameClock::use_steady() { manual.store(false, std::memory_order_release); }

bool FrameClock::is_manual() { return manual.load(std::memory_order_acquire); }

}  // namespace morva::scene
