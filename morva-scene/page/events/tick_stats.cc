/*
 * Queries and marks the statistics gathered for one tick and renders them as a single line of
 * text. The phase log is a plain list of bytes, so each lookup or append converts the enum to its
 * code. Whether timing is on is settled once per process, apart from any tick's statistics.
 */
#include "morva-scene/page/events/tick_stats.h"

#include <fmt/format.h>

#include <algorithm>

#include "morva-base/env.h"
#include "morva-base/utf8.h"

namespace morva::scene {

namespace {

double seconds(TickStats::Duration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace

bool TickStats::logged(TickPhase phase) const {
  return std::ranges::find(phase_log, static_cast<std::uint8_t>(phase)) != phase_log.end();
}

void TickStats::note_error(std::string text) {
  if (!first_error) first_error = std::move(text);
}

void note_canvas_executed(TickStats& stats) {
  // The empty test must come first, as back() needs an element. Only adjacent marks collapse: a
  // log ending in 8, 2 gains another 8.
  if (stats.phase_log.empty() || stats.phase_log.back() != static_cast<std::uint8_t>(TickPhase::CanvasExecuted)) {
    stats.append(TickPhase::CanvasExecuted);
  }
}

// Arguments match placeholders by position, so a new field must go in at the same place in both
// lists; a missing first error prints as nothing.
std::string tick_timing_line(const TickStats& s) {
  return fmt::format(
      "[web-rendering] tick: total={:.2f}s staged_scripts={:.2f}s synth_clicks={:.2f}s({}) focus={:.2f}s "
      "drain={:.2f}s dispatch={:.2f}s pump={:.2f}s errors={:.2f}s mutobs={:.2f}s resizeobs={:.2f}s "
      "interobs={:.2f}s popstate={:.2f}s collect={:.2f}s events={} mutations={} mutobs_delivered={} "
      "resizeobs_delivered={} interobs_delivered={} popstates={} timers={} raf={} layout_flushes={} "
      "missing_apis={} first_error={}",
      seconds(s.total), seconds(s.staged_scripts), seconds(s.clicks_time), s.clicks, seconds(s.focus),
      seconds(s.drain), seconds(s.dispatch), seconds(s.pump), seconds(s.errors), seconds(s.mutation_observers),
      seconds(s.resize_observers), seconds(s.intersection_observers), seconds(s.history), seconds(s.collect),
      s.events, s.mutations, s.mutation_observer_batches, s.resize_observer_batches,
      s.intersection_observer_batches, s.history_entries, s.timers, s.animation_frame_callbacks, s.layout_flushes,
      s.missing_apis.size(), s.first_error.value_or(""));
}

bool web_runtime_timing_enabled() {
  static const bool on = [] {
    const auto raw = base::env_raw("MORVA_WEB_RUNTIME_TIMING");
    // The content is not interpreted: "0" turns timing on just as "1" does.
    return raw && base::is_valid_utf8(*raw);
  }();
  return on;
}

}  // namespace morva::scene
