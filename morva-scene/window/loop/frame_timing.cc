/*
 * Writes timing records as lines of JSON to one buffered file and keeps the state that builds up
 * between frames: pending input numbers, paint durations and counters. Producers add to that state
 * through input(), set_paint_durations() and update(); take_frame() hands it over and resets it.
 * The free functions wrap a process-wide log created on first use, and do nothing or return 0 when
 * there is none. The count of presented frames is kept apart from the log and its lock.
 */
#include "morva-scene/window/loop/frame_timing.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/log.h"

namespace morva::scene {

using base::json::Json;

namespace {
constexpr size_t kWriteBuffer = 8192;
std::atomic<uint64_t> presented_frames{0};
}  // namespace

uint64_t whole_micros(std::chrono::nanoseconds duration) {
  // A negative count would wrap to a huge number in the unsigned cast, so it becomes 0; 1999 ns
  // gives 1.
  if (duration.count() <= 0) return 0;
  return static_cast<uint64_t>(duration.count()) / 1000;
}

struct FrameTimingLog::Impl {
  std::FILE* file = nullptr;
  std::vector<char> buffer = std::vector<char>(kWriteBuffer);
  std::chrono::steady_clock::time_point epoch;
  uint64_t next_seq = 1;
  std::vector<uint64_t> pending_inputs;
  uint64_t frames = 0;
  std::optional<PaintDurations> paint;
};

FrameTimingLog::FrameTimingLog(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrameTimingLog::~FrameTimingLog() {
  if (impl_->file) std::fclose(impl_->file);
}

std::unique_ptr<FrameTimingLog> FrameTimingLog::open(const std::filesystem::path& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  // setvbuf must come before the first write. The stream uses the buffer until fclose, so both
  // belong to Impl, and the destructor closes the file before Impl frees the buffer.
  std::setvbuf(file, impl->buffer.data(), _IOFBF, impl->buffer.size());
  impl->epoch = std::chrono::steady_clock::now();
  return std::unique_ptr<FrameTimingLog>(new FrameTimingLog(std::move(impl)));
}

uint64_t FrameTimingLog::now_us() const { return whole_micros(std::chrono::steady_clock::now() - impl_->epoch); }

void FrameTimingLog::event(std::string_view name, Json fields) {
  if (!fields.is_object()) return;
  fields["ev"] = std::string(name);
  fields["t_us"] = now_us();
  // Invalid UTF-8 in a producer's text is replaced rather than failing the line.
  std::string line = morva::base::json::to_text(fields);
  line += '\n';
  // The line is already complete here, so the lock covers a single fwrite and lines from different
  // threads do not mix.
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), impl_->file);
}

uint64_t FrameTimingLog::input(std::string_view kind, std::string_view source, Json fields) {
  uint64_t seq = 0;
  {
    // The lock ends with this block because event() locks the same non-recursive mutex; holding it
    // across that call would deadlock.
    std::lock_guard lock(mutex_);
    seq = impl_->next_seq++;
    impl_->pending_inputs.push_back(seq);
  }
  if (fields.is_object()) {
    fields["seq"] = seq;
    fields["kind"] = std::string(kind);
    fields["source"] = std::string(source);
    event("input", std::move(fields));
  }
  return seq;
}

uint64_t FrameTimingLog::frames() const {
  std::lock_guard lock(mutex_);
  return impl_->frames;
}

void FrameTimingLog::set_paint_durations(PaintDurations durations) {
  std::lock_guard lock(mutex_);
  impl_->paint = durations;
}

FrameRecordTake FrameTimingLog::take_frame() {
  std::lock_guard lock(mutex_);
  FrameRecordTake take;
  // The increment comes first, so the first frame gets idx 1.
  take.idx = ++impl_->frames;
  take.inputs = std::exchange(impl_->pending_inputs, {});
  take.paint = std::exchange(impl_->paint, std::nullopt);
  take.counters = std::exchange(counters_, FrameCounters{});
  return take;
}

void FrameTimingLog::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(impl_->file);
}

FrameTimingLog* frame_timing_log() {
  // The initializer runs once, even with several threads, so the variable is read a single time
  // and a failed open is not retried.
  static FrameTimingLog* const log = []() -> FrameTimingLog* {
    auto path = base::env_raw("MORVA_PERF_TRACE_OUT");
    if (!path) return nullptr;
    std::string error;
    auto opened = FrameTimingLog::open(*path, &error);
    if (!opened) {
      base::diag("perf-trace", "cannot create " + *path + ": " + error);
      return nullptr;
    }
    return opened.release();  // lives for the whole process; the end record flushes it
  }();
  return log;
}

bool frame_timing_enabled() { return frame_timing_log() != nullptr; }

void frame_timing_event(std::string_view name, Json fields) {
  if (auto* log = frame_timing_log()) log->event(name, std::move(fields));
}

uint64_t frame_timing_input(std::string_view kind, std::string_view source, Json fields) {
  auto* log = frame_timing_log();
  return log ? log->input(kind, source, std::move(fields)) : 0;
}

void frame_timing_wheel_input(bool line_delta, double dx, double dy, std::string_view source) {
  // Checked first so that no object is built when the log is off.
  if (!frame_timing_enabled()) return;
  Json fields = Json::object();
  if (line_delta) {
    fields["dx"] = static_cast<float>(dx);
    fields["dy"] = static_cast<float>(dy);
  } else {
    fields["dx"] = dx;
    fields["dy"] = dy;
  }
  frame_timing_input(line_delta ? "wheel_line" : "wheel_pixel", source, std::move(fields));
}

uint64_t frame_timing_frames() {
  auto* log = frame_timing_log();
  return log ? log->frames() : 0;
}

void frame_timing_end() {
  static std::atomic<bool> ended{false};
  // exchange() lets one caller through even when several arrive together; that call uses up the
  // flag even if the log is off.
  if (ended.exchange(true)) return;
  auto* log = frame_timing_log();
  if (!log) return;
  Json fields = Json::object();
  fields["frames"] = log->frames();
  fields["resource_usage"] = "unavailable: getrusage is only wired on macOS";
  log->event("end", std::move(fields));
  log->flush();
}

// Relaxed order is enough for a bare count, but a reader may not infer from it that other memory
// is up to date.
uint64_t frames_presented() { return presented_frames.load(std::memory_order_relaxed); }

void count_presented_frame() { presented_frames.fetch_add(1, std::memory_order_relaxed); }

}  // namespace morva::scene
