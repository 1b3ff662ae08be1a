// A benchmark script: a JSON list of steps that drives the window without a user (waits, script evaluation,
// pointer, wheel, pinch, resizes, stalls and marks), each synthetic input recorded in the frame-timing log with
// the source "script". The runner reads it once at start-up from MORVA_BENCH_SCRIPT and steps it once per loop
// pass, right after the about-to-wait step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/window/loop/frame_pacing.h"

namespace morva::scene {

enum class BenchButton : std::uint8_t { Down, Up };

// One step; every field optional. The first action present, in the order `run_bench_steps` checks them, is the
// one the step performs; `timeout_ms`, `frame_url`, `count` and `interval_ms` only modify it.
struct BenchStep {
  std::optional<uint64_t> wait_ms;
  std::optional<uint64_t> wait_frames;
  std::optional<std::string> wait_for_js;
  std::optional<uint64_t> timeout_ms;
  std::optional<std::string> eval_js;
  std::optional<std::string> frame_url;
  std::optional<std::pair<float, float>> cursor;
  std::optional<BenchButton> mouse_left;
  std::optional<std::pair<float, float>> wheel_lines;
  std::optional<std::pair<double, double>> wheel_pixels;
  std::optional<uint32_t> count;
  std::optional<uint64_t> interval_ms;
  std::optional<std::pair<uint32_t, uint32_t>> resize;
  std::optional<double> pinch;
  std::optional<std::vector<std::pair<uint32_t, uint32_t>>> resize_redraws;
  std::optional<uint64_t> stall_ms;
  std::optional<std::string> mark;
  std::optional<bool> exit;
};

// Parses the script text: an array of step objects (or of arrays giving the 18 fields positionally). A field
// outside the list, a field given twice, a wrong type or length, or nesting deeper than 128 fails with the
// reader's message.
[[nodiscard]] base::Result<std::vector<BenchStep>> parse_bench_script(std::string_view text);

// A script being run.
struct BenchState {
  std::vector<BenchStep> steps;
  std::size_t step_index = 0;
  Instant next_at{};
  std::optional<Instant> deadline;
  std::optional<uint64_t> frame_target;
  uint32_t repeats_left = 0;
  // The last `resize` step's size, awaited from the window, and the seq number of its input record.
  bool resize_pending = false;
  uint32_t resize_width = 0;
  uint32_t resize_height = 0;
  uint64_t resize_seq = 0;
  // Where the script last put the pointer, in physical pixels; button steps press there.
  int cursor_x = 0;
  int cursor_y = 0;
};

// What loading MORVA_BENCH_SCRIPT gave: a script, or the exit code the process ends with (2: the file cannot
// be read or is invalid, its line printed).
struct BenchLoad {
  std::optional<BenchState> state;
  std::optional<int> exit_code;
};
[[nodiscard]] BenchLoad load_bench_script(const std::filesystem::path& path, Instant now);
// The same from MORVA_BENCH_SCRIPT; nothing loaded when it is unset.
[[nodiscard]] BenchLoad load_bench_script_from_env(Instant now);

// What the steps act on: the runner in the program, a recorder in tests.
class BenchHost {
 public:
  virtual ~BenchHost() = default;
  [[nodiscard]] virtual Instant now() const = 0;
  // The script's text result in the first live inline frame with that URL, or in the page without one;
  // nothing without such a runtime or when the evaluation failed (its line printed).
  virtual std::optional<std::string> eval_js(const std::optional<std::string>& frame_url,
                                             const std::string& script) = 0;
  // The pointer moved to (x, y) in logical pixels of the window.
  virtual void cursor_moved(float x, float y) = 0;
  virtual void mouse_left(bool down) = 0;
  // One wheel input in the window library's directions (positive y away from the user): a line or a pixel
  // delta, with the pixel amount it scrolls.
  virtual void mouse_wheel(bool line_delta, double dx, double dy, double pixel_dx, double pixel_dy) = 0;
  virtual void pinch(double delta) = 0;
  // Asks the window for this inner size in logical pixels.
  virtual void request_inner_size(uint32_t width, uint32_t height) = 0;
  // Resizes to this size, pauses 20 ms and draws a frame at once.
  virtual void resize_and_redraw(uint32_t width, uint32_t height) = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  // Sets `frame_needed` and asks the window for a redraw.
  virtual void request_frame() = 0;
  virtual void request_redraw() = 0;
  // Frames presented so far, whether or not the frame-timing log is open.
  [[nodiscard]] virtual uint64_t presented_frames() const = 0;
};

// Runs steps until one has to wait or the list ends; an exit code when the script ends the process (0 after
// "[bench] script complete", 2 after an empty step, 3 after a `wait_for_js` time-out).
[[nodiscard]] std::optional<int> run_bench_steps(BenchState& state, BenchHost& host);

}  // namespace morva::scene
