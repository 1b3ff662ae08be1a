// The benchmark script's steps acting on the runner: synthetic pointer input through the window's event path,
// wheel and pinch steps through the page's input, resizes through the window, evaluation in the page or a frame.
#include "morva-scene/bench/bench_runner.h"

#include <SDL.h>

#include <cmath>
#include <memory>
#include <thread>

#include "morva-base/log.h"
#include "morva-scene/page/input/scroll_events.h"
#include "morva-scene/bench/bench_script.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

// Adapter from the script's steps to the runner. It holds references only and is built anew for
// each pass, so whatever must outlast a pass, such as the last pointer position, is kept in
// `BenchState`.
class RunnerBenchHost final : public BenchHost {
 public:
  RunnerBenchHost(RunnerState& state, EventLoop& loop, BenchState& bench) : state_(state), loop_(loop), bench_(bench) {}

  [[nodiscard]] Instant now() const override { return Clock::now(); }

  // A given URL picks the first frame that is not gone, has a runtime and matches exactly. If
  // evaluation fails there, later frames with the same URL are not tried, and a URL that matches
  // nothing does not fall back to the page.
  std::optional<std::string> eval_js(const std::optional<std::string>& frame_url, const std::string& script) override {
    if (frame_url) {
      for (FrameRuntime& frame : state_.frame_runtimes) {
        if (frame.gone || !frame.runtime || frame.url != *frame_url) continue;
        std::optional<std::string> result = frame.runtime->eval_to_string(script);
        if (!result) base::write_stderr_line("[bench] frame JS evaluation failed: the script threw or gave no text");
        return result;
      }
      return std::nullopt;
    }
    if (!state_.page_runtime) return std::nullopt;
    std::optional<std::string> result = state_.page_runtime->eval_to_string(script);
    if (!result) base::write_stderr_line("[bench] JS evaluation failed: the script threw or gave no text");
    return result;
  }

  // Scales logical to physical pixels and rounds to the nearest integer: at scale 2, x = 10.4
  // becomes 20.8 and then 21. The result is stored first because `mouse_left` presses at the
  // stored position, not at one of its own.
  void cursor_moved(float x, float y) override {
    const float scale = sanitized_scale(ui_scale());
    bench_.cursor_x = static_cast<int>(std::lround(x * scale));
    bench_.cursor_y = static_cast<int>(std::lround(y * scale));
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = state_.window_->id();
    event.motion.x = bench_.cursor_x;
    event.motion.y = bench_.cursor_y;
    state_.event(loop_, event);
  }

  // Uses the position the last cursor step left, which is (0, 0) until a script moves the pointer.
  // `clicks` is 1 on each event, so two quick presses are not marked as a double click here.
  void mouse_left(bool down) override {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = state_.window_->id();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = bench_.cursor_x;
    event.button.y = bench_.cursor_y;
    state_.event(loop_, event);
  }

  // Only the pixel amounts are used, so line input arrives as pixel input too. `page_dx` and
  // `page_dy` flip the sign back to page directions: a pixel_dy of -48 gives a page_dy of 48,
  // which scrolls down.
  void mouse_wheel(bool /*line_delta*/, double /*dx*/, double /*dy*/, double pixel_dx, double pixel_dy) override {
    if (!state_.page) return;
    WheelStep step;
    step.dx = static_cast<float>(pixel_dx);
    step.dy = static_cast<float>(pixel_dy);
    step.page_dx = -pixel_dx;
    step.page_dy = -pixel_dy;
    step.mode = kDeltaPixel;
    (void)web_input().input().mouse_wheel(web_input().frame(), step);
  }

  void pinch(double delta) override {
    if (!state_.page) return;
    web_input().input().pinch_gesture(web_input().frame(), delta);
  }

  // Multiplies in double before converting to whole physical pixels: 800 × 600 at scale 1.5 asks
  // for 1200 × 900.
  void request_inner_size(uint32_t width, uint32_t height) override {
    const float scale = sanitized_scale(static_cast<float>(state_.window_->scale_factor()));
    state_.window_->request_inner_size(saturating_u32(width * static_cast<double>(scale)),
                                       saturating_u32(height * static_cast<double>(scale)));
  }

  // Runs the whole resize inside one call instead of waiting for the loop. The size passed to
  // `on_resized` is the one the window reports right after the request, not the requested numbers,
  // and `frame_needed` and `frame_source` are set before `handle_redraw` so that they are in place
  // when it draws.
  void resize_and_redraw(uint32_t width, uint32_t height) override {
    request_inner_size(width, height);
    const auto [physical_w, physical_h] = state_.window_->physical_size();
    state_.on_resized(physical_w, physical_h);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state_.frame_needed = true;
    state_.frame_source = "redraw_request";
    state_.handle_redraw();
  }

  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  void request_frame() override { state_.request_frame(); }
  void request_redraw() override { state_.window_->request_redraw(); }
  [[nodiscard]] uint64_t presented_frames() const override { return frames_presented(); }

 private:
  // Creates the input glue on first use and stores it in the runner's state, so it outlives this
  // short-lived host and later passes reuse the same object.
  RunnerWebInput& web_input() {
    if (!state_.web_input_) state_.web_input_ = std::make_unique<RunnerWebInput>(state_);
    return *state_.web_input_;
  }

  RunnerState& state_;
  EventLoop& loop_;
  BenchState& bench_;
};

namespace {

// The script's state, stepped by the runner once per loop pass.
class BenchRunnerScript final : public RunnerScript {
 public:
  explicit BenchRunnerScript(BenchState bench) : bench_(std::move(bench)) {}

  // Replaces the time taken at loading, so the first step is due when the runner starts the
  // script.
  void start(Instant now) override { bench_.next_at = now; }

  // Gives no time once the index has reached the end of the list, which happens after the last
  // step or when `run` gets an exit code.
  [[nodiscard]] std::optional<Instant> next_due() const override {
    if (bench_.step_index < bench_.steps.size()) return bench_.next_at;
    return std::nullopt;
  }

  [[nodiscard]] std::optional<int> run(RunnerState& state, EventLoop& loop) override {
    RunnerBenchHost host(state, loop, bench_);
    const std::optional<int> code = run_bench_steps(bench_, host);
    if (code) bench_.step_index = bench_.steps.size();  // nothing more runs while the loop winds down
    return code;
  }

  // Matches the size recorded by the latest `resize` step and hands out its sequence number once;
  // a second call with the same size gets nothing. Another size leaves the wait pending. The
  // comparison uses the script's own numbers, which are logical pixels.
  [[nodiscard]] std::optional<uint64_t> take_awaited_resize(uint32_t width, uint32_t height) override {
    if (!bench_.resize_pending || bench_.resize_width != width || bench_.resize_height != height) return std::nullopt;
    bench_.resize_pending = false;
    return bench_.resize_seq;
  }

 private:
  BenchState bench_;
};

}  // namespace

// Leaves both the script and the exit code empty when no script is named; otherwise one of the two
// is set.
RunnerScriptLoad load_bench_runner_script(Instant now) {
  BenchLoad loaded = load_bench_script_from_env(now);
  RunnerScriptLoad load;
  load.exit_code = loaded.exit_code;
  if (loaded.state) load.script = std::make_unique<BenchRunnerScript>(std::move(*loaded.state));
  return load;
}

}  // namespace morva::scene
