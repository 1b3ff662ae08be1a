// Frame pacing: the monitor's refresh rate, the frame interval and deadlines, the user-interface scale, and the
// choice of how long the loop may sleep.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

struct SDL_Window;

namespace morva::scene {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

inline constexpr uint32_t kDefaultRefreshMhz = 60000;

struct RefreshRate {
  uint32_t mhz = kDefaultRefreshMhz;
  bool reported = false;  // false: the monitor gave no rate and the default paces frames
};

// The refresh rate of the monitor that shows the window; 60000 mHz (not reported) when it gives none.
[[nodiscard]] RefreshRate monitor_refresh_mhz(SDL_Window* window);

// 10^12 ÷ rate nanoseconds in integer arithmetic; the rate is never 0.
[[nodiscard]] std::chrono::nanoseconds frame_interval_ns(uint32_t refresh_mhz);
// The last frame plus one interval, never earlier than now.
[[nodiscard]] Instant next_frame_deadline(uint32_t refresh_mhz, Instant last, Instant now);
// True when now is at or after the instant plus one interval.
[[nodiscard]] bool frame_deadline_passed(uint32_t refresh_mhz, Instant last, Instant now);

// The user-interface scale from the text of MORVA_UI_SCALE (nothing: unset): trimmed, parsed as a float; below
// 0.5, not a number or unparsable gives 1.0; anything above 1.0 is limited to 1.0.
[[nodiscard]] float ui_scale_from(const std::optional<std::string_view>& text);
// `ui_scale_from` of the environment, read at every call.
[[nodiscard]] float ui_scale();
// A scale factor that is not a positive finite number counts as 1.
[[nodiscard]] float sanitized_scale(float scale);
// A float converted to u32 the saturating way: negative and NaN give 0, beyond the range 4294967295.
[[nodiscard]] uint32_t saturating_u32(double value);

// The deadlines the loop may sleep until, in the order that breaks ties.
enum class DeadlineKind { NativeTouchpad, Caret, Timer, Frame, Tick, Bench };
inline constexpr int kDeadlineKinds = 6;

struct SleepCandidates {
  std::optional<Instant> at[kDeadlineKinds];
  void set(DeadlineKind kind, std::optional<Instant> instant) { at[static_cast<int>(kind)] = instant; }
};

struct SleepPlan {
  std::optional<DeadlineKind> kind;  // nothing: wait for the next event
  Instant at{};
  bool past = false;  // the chosen deadline is at or before now
};

// The earliest candidate; on equal instants the earlier kind wins. Adds to the frame-timing log's wake counters
// when the log is open.
[[nodiscard]] SleepPlan plan_loop_sleep(const SleepCandidates& candidates, Instant now);

}  // namespace morva::scene
