// Runs the real runner in a window for a test: a scene handler factory that makes fake handlers, and an event-loop
// handler that passes everything to the runner and, once a page or view shows, calls the test's script on every
// loop pass until it asks to stop.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "morva-scene/window/startup/app_loop_init.h"
#include "runner_fakes.h"

namespace morva::scene::testing {

class FakeSceneHandlerFactory final : public SceneHandlerFactory {
 public:
  // The handler's zones span the window it is made for, as the real scene's do: a view laid out wider than the
  // window puts nodes where no click in the window reaches them.
  std::unique_ptr<SceneHandler> create_scene_handler(uint32_t width, uint32_t height, bool) const override {
    auto handler = std::make_unique<FakeSceneHandler>(std::make_shared<FakeHandlerState>());
    handler->set_viewport_size(width, height);
    return handler;
  }
};

class ScriptedLoopDriver final : public EventLoopHandler {
 public:
  using Clock = std::chrono::steady_clock;
  // `limit`: a run that takes longer ends with exit code 1 instead of hanging the test. `longest_sleep`: the
  // loop never sleeps longer than this, so that the script sees the runner's state often.
  ScriptedLoopDriver(RunnerState& state, std::function<bool(RunnerState&, Clock::duration since_shown)> script,
                     Clock::duration limit = std::chrono::seconds(20),
                     Clock::duration longest_sleep = std::chrono::milliseconds(10))
      : state_(state), script_(std::move(script)), limit_(limit), longest_sleep_(longest_sleep) {}
  void event(EventLoop& loop, const SDL_Event& e) override {
    state_.event(loop, e);
    if (e.type == SDL_MOUSEBUTTONUP) ++button_releases_;
  }
  void woken(EventLoop& loop) override { state_.woken(loop); }
  void redraw(EventLoop& loop) override { state_.redraw(loop); }
  ControlFlow about_to_wait(EventLoop& loop) override {
    const ControlFlow flow = state_.about_to_wait(loop);
    const auto now = Clock::now();
    if (now - started_ > limit_) loop.exit(1);
    if ((state_.page || state_.shown_view) && !shown_) shown_ = now;
    if (shown_ && !script_(state_, now - *shown_)) loop.exit(0);
    const auto soon = now + longest_sleep_;
    return ControlFlow::wait_until(flow.kind == ControlFlow::Kind::WaitUntil ? std::min(flow.deadline, soon) : soon);
  }
  void exiting(EventLoop& loop) override { state_.exiting(loop); }
  // The pointer button releases the runner has handled: a test thread that clicked waits for this to grow before it
  // looks at what the click did, however long the X server and a loaded machine take to deliver it.
  [[nodiscard]] uint64_t button_releases() const { return button_releases_; }

 private:
  RunnerState& state_;
  std::function<bool(RunnerState&, Clock::duration)> script_;
  Clock::duration limit_;
  Clock::duration longest_sleep_;
  const Clock::time_point started_ = Clock::now();
  std::optional<Clock::time_point> shown_;
  std::atomic<uint64_t> button_releases_ = 0;
};

}  // namespace morva::scene::testing
