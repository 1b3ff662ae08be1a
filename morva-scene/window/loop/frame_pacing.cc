/*
 * Turns a monitor's refresh rate into frame intervals and deadlines, reads the user-interface
 * scale, and picks the instant the loop sleeps until. Rates are in millihertz throughout, and the
 * deadline functions take the last and current instants from the caller, so they read no clock
 * themselves. The sleep choice works on deadlines already gathered in SleepCandidates and also
 * counts its outcome in the frame-timing log.
 */
#include "morva-scene/window/loop/frame_pacing.h"

#include <SDL.h>
#include <spdlog/logger.h>

#include <charconv>
#include <cmath>
#include <string>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-scene/window/loop/frame_timing.h"

namespace morva::scene {

RefreshRate monitor_refresh_mhz(SDL_Window* window) {
  const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
  SDL_DisplayMode mode{};
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return {static_cast<uint32_t>(mode.refresh_rate) * 1000u, true};
  }
  base::logger("morva_scene::ir_renderer::runner::frame_pacing")
      .info("monitor reports no refresh rate; pacing frames at {} Hz", kDefaultRefreshMhz / 1000);
  return {};
}

std::chrono::nanoseconds frame_interval_ns(uint32_t refresh_mhz) {
  const uint64_t rate = refresh_mhz == 0 ? kDefaultRefreshMhz : refresh_mhz;
  // The dividend is 10^12 because the rate is in millihertz: 60000 gives 16,666,666 ns and 144000
  // gives 6,944,444 ns, fractions dropped.
  return std::chrono::nanoseconds(static_cast<int64_t>(1'000'000'000'000ull / rate));
}

Instant next_frame_deadline(uint32_t refresh_mhz, Instant last, Instant now) {
  return std::max(last + frame_interval_ns(refresh_mhz), now);
}

bool frame_deadline_passed(uint32_t refresh_mhz, Instant last, Instant now) {
  return now >= last + frame_interval_ns(refresh_mhz);
}

float ui_scale_from(const std::optional<std::string_view>& text) {
  if (!text) return 1.0f;
  std::string_view value = base::trim_ascii(*text);
  // from_chars accepts no leading plus sign, so one is stripped first: "+0.75" gives 0.75, while
  // "+-0.75" is refused.
  if (value.starts_with('+')) {
    value.remove_prefix(1);
    if (value.starts_with('+') || value.starts_with('-')) return 1.0f;
  }
  float parsed = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // The whole text must be consumed: "0.8x" stops before the x and falls back to 1.0.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return 1.0f;
  if (std::isnan(parsed) || parsed < 0.5f) return 1.0f;
  return std::min(parsed, 1.0f);
}

float ui_scale() {
  const auto raw = base::env_raw("MORVA_UI_SCALE");
  return ui_scale_from(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
}

float sanitized_scale(float scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0f; }

uint32_t saturating_u32(double value) {
  // NaN > 0 is false, so the negated test catches NaN as well; casting it, or a value out of
  // range, would be undefined behaviour.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(value);
}

SleepPlan plan_loop_sleep(const SleepCandidates& candidates, Instant now) {
  SleepPlan plan;
  // The index doubles as the enum value, so kDeadlineKinds must stay equal to the number of
  // DeadlineKind entries.
  for (int i = 0; i < kDeadlineKinds; ++i) {
    const auto& at = candidates.at[i];
    if (at && (!plan.kind || *at < plan.at)) {
      plan.kind = static_cast<DeadlineKind>(i);
      plan.at = *at;
    }
  }
  plan.past = plan.kind && plan.at <= now;
  if (auto* log = frame_timing_log()) {
    log->update([&](FrameCounters& c) {
      switch (plan.kind.value_or(DeadlineKind::NativeTouchpad)) {
        case DeadlineKind::Caret: ++c.deadline_caret; break;
        case DeadlineKind::Timer: ++c.deadline_timer; break;
        case DeadlineKind::Frame: ++c.deadline_frame; break;
        case DeadlineKind::Tick: ++c.deadline_tick; break;
        case DeadlineKind::Bench: ++c.deadline_bench; break;
        // A touchpad wake has no counter of its own: it counts with the passes that had no deadline.
        case DeadlineKind::NativeTouchpad: ++c.deadline_none; break;
      }
      if (plan.past) ++c.deadline_past;
    });
  }
  return plan;
}

}  // namespace morva::scene
