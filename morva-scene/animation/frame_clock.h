// The one clock animation time is read from: the steady clock, or, for tests, a clock that stands still until it
// is moved by hand, so that frames can be taken at exact instants.
#pragma once

#include <chrono>

namespace morva::scene {

class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] static Clock::time_point now();
  // From now on the clock stands at `at` until moved or set back to the steady clock.
  static void set_manual(Clock::time_point at);
  static void advance_manual(Clock::duration by);
  static void use_steady();
  [[nodiscard]] static bool is_manual();
};

}  // namespace morva::scene
