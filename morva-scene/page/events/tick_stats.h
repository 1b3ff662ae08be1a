// What one tick of a page's script runtime did: the phases it ran, in order, as one-byte codes, what it delivered
// and how long each part took. The runtime keeps the statistics of its last tick until the next replaces them; the
// timing line writes them out when MORVA_WEB_RUNTIME_TIMING is set.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morva::scene {

// The phase codes of a tick's log.
enum class TickPhase : std::uint8_t {
  StagedScripts = 0,           // before the staged post-parse scripts run
  EventsNext = 1,              // after focus, before the event queue is drained
  Pump = 2,                    // before each run of the task pump
  HistoryDone = 3,             // after the history entries
  LayoutFlushed = 4,           // the layout flush count grew, or a flush precedes the resize observers
  ResizeObservers = 5,         // before resize observers are examined
  AnimationFrames = 6,         // before animation-frame callbacks run
  GpuCanvasExpiry = 7,         // before GPU canvas expiry
  CanvasExecuted = 8,          // appended after the tick by the canvas executor
  ResizeObserversDone = 9,     // after resize observers
  PumpDone = 10,               // after the second task-pump run
  ErrorsPicked = 11,           // after the unhandled-error pickup
};

struct TickStats {
  using Duration = std::chrono::steady_clock::duration;

  std::vector<std::uint8_t> phase_log;

  std::uint64_t events = 0;
  std::uint64_t mutations = 0;
  std::uint64_t mutation_observer_batches = 0;
  std::uint64_t resize_observer_batches = 0;
  std::uint64_t intersection_observer_batches = 0;
  std::uint64_t history_entries = 0;
  std::uint64_t timers = 0;
  std::uint64_t animation_frame_callbacks = 0;
  std::uint64_t layout_flushes = 0;
  std::uint64_t clicks = 0;

  Duration total{};
  Duration staged_scripts{};
  Duration clicks_time{};
  Duration focus{};
  Duration drain{};
  Duration dispatch{};
  Duration pump{};
  Duration errors{};
  Duration mutation_observers{};
  Duration resize_observers{};
  Duration intersection_observers{};
  Duration history{};
  Duration collect{};

  std::vector<std::string> missing_apis;
  std::optional<std::string> first_error;
  // The promise rejections of the tick that no page handler took, as "Uncaught (in promise) " and the reason.
  std::vector<std::string> unhandled_rejections;

  void append(TickPhase phase) { phase_log.push_back(static_cast<std::uint8_t>(phase)); }
  [[nodiscard]] bool logged(TickPhase phase) const;
  // Keeps the first error of the tick.
  void note_error(std::string text);
};

// The canvas executor's mark on the last tick's statistics: code 8, unless the log already ends with it.
void note_canvas_executed(TickStats& stats);

// "[web-rendering] tick: total=0.00s staged_scripts=... first_error=..." (24 fields, durations in seconds with two
// fraction digits).
[[nodiscard]] std::string tick_timing_line(const TickStats& stats);

// MORVA_WEB_RUNTIME_TIMING, read once per process: on for any value that is valid UTF-8.
[[nodiscard]] bool web_runtime_timing_enabled();

}  // namespace morva::scene
