// The frame-timing log: one JSON object per line for every input event, frame, resize and the end of the run,
// written to the file named by MORVA_PERF_TRACE_OUT, with counters the loop adds to between frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"

namespace morva::scene {

// The per-frame counters, in the order the frame record reports them.
#define MORVA_FRAME_COUNTERS(X)                                                                          \
  X(ticks) X(js_us_total) X(js_us_max) X(commits) X(commit_us_total) X(loop_passes) X(loop_us_total)     \
  X(loop_us_max) X(prev_post_us) X(prev_post_layout_snapshot_us) X(prev_post_a11y_us) X(geometry_rebuilds) \
  X(snapshot_full) X(snapshot_projected) X(events) X(events_us_total) X(events_us_max) X(wheel_events_us)   \
  X(cursor_events) X(cursor_events_us) X(cursor_events_us_max) X(idle_us_total) X(deadline_caret)           \
  X(deadline_timer) X(deadline_frame) X(deadline_tick) X(deadline_bench) X(deadline_none) X(deadline_past)

struct FrameCounters {
#define MORVA_DECLARE_COUNTER(name) uint64_t name = 0;
  MORVA_FRAME_COUNTERS(MORVA_DECLARE_COUNTER)
#undef MORVA_DECLARE_COUNTER
};

// Durations of the last frame painting, in microseconds; present together or not at all.
struct PaintDurations {
  uint64_t acquire_us = 0;
  uint64_t ir_walk_us = 0;
  uint64_t gpu_submit_us = 0;
};

// What the frame record takes from the log in one locked step.
struct FrameRecordTake {
  uint64_t idx = 0;
  std::vector<uint64_t> inputs;
  std::optional<PaintDurations> paint;
  FrameCounters counters;
};

// Microseconds as the log writes them: whole seconds × 1,000,000 plus nanoseconds ÷ 1000, truncated.
[[nodiscard]] uint64_t whole_micros(std::chrono::nanoseconds duration);

class FrameTimingLog {
 public:
  // Creates (truncating) the file; nothing when it cannot be created, with the reason in `error`.
  [[nodiscard]] static std::unique_ptr<FrameTimingLog> open(const std::filesystem::path& path, std::string* error);
  ~FrameTimingLog();
  FrameTimingLog(const FrameTimingLog&) = delete;
  FrameTimingLog& operator=(const FrameTimingLog&) = delete;

  // Appends "ev" and "t_us" to the producer's object and writes it as one line; anything but an object is dropped.
  void event(std::string_view name, base::json::Json fields);
  // Records one input event and returns its sequence number (consumed even when `fields` is not an object).
  uint64_t input(std::string_view kind, std::string_view source, base::json::Json fields);
  [[nodiscard]] uint64_t frames() const;
  // Adds to a counter under the lock.
  template <typename F>
  void update(F&& f) {
    std::lock_guard lock(mutex_);
    f(counters_);
  }
  void set_paint_durations(PaintDurations durations);
  // The frame record's locked step: counts the frame, takes the pending inputs, the paint durations and the
  // counters, leaving them empty and zero.
  [[nodiscard]] FrameRecordTake take_frame();
  // Microseconds since the file was created.
  [[nodiscard]] uint64_t now_us() const;
  void flush();

 private:
  struct Impl;
  explicit FrameTimingLog(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  mutable std::mutex mutex_;
  FrameCounters counters_;
};

// The process-wide log, opened on first use from MORVA_PERF_TRACE_OUT; nothing when the variable is unset or the
// file cannot be created ("[perf-trace] cannot create {path}: {error}", once).
[[nodiscard]] FrameTimingLog* frame_timing_log();
[[nodiscard]] bool frame_timing_enabled();
void frame_timing_event(std::string_view name, base::json::Json fields);
// 0 when the log is off.
uint64_t frame_timing_input(std::string_view kind, std::string_view source, base::json::Json fields);
// A wheel delta's input record: "dx", "dy" with kind "wheel_line" or "wheel_pixel".
void frame_timing_wheel_input(bool line_delta, double dx, double dy, std::string_view source);
// The log's frame counter; 0 when the log is off.
[[nodiscard]] uint64_t frame_timing_frames();
// Writes the "end" record and flushes, the first time only.
void frame_timing_end();

// Frames presented by this process, counted whether or not the log is open: what a benchmark's frame wait reads.
[[nodiscard]] uint64_t frames_presented();
void count_presented_frame();

}  // namespace morva::scene
