/*
 * Carries reveal requests from any thread to the window through one atomic flag and a loop
 * wake-up, and reveals the window at the first resume unless the launch is a background one.
 */
#include "morva-scene/window/startup/window_reveal.h"

#include <SDL.h>

#include <atomic>

#include "morva-base/env.h"
#include "morva-net/wake.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

namespace {
std::atomic<bool> g_reveal_requested{false};
}  // namespace

bool background_launch_from(const std::optional<std::string_view>& value) { return value && *value == "1"; }

bool background_launch_mode() {
  const std::optional<std::string> value = base::env_raw("MORVA_ZUNO_BACKGROUND_LAUNCH");
  return background_launch_from(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

void request_window_reveal() {
  // The flag is set before the wake; in the other order the loop could wake, find no request and
  // leave the window hidden until another wake.
  g_reveal_requested.store(true, std::memory_order_release);
  net::wake_event_loop();
}

// Reading and clearing are one atomic step, so requests made before a take merge into one reveal
// and a later one stays pending.
bool take_window_reveal_request() { return g_reveal_requested.exchange(false, std::memory_order_acq_rel); }

void SdlRunnerWindow::reveal() {
  SDL_ShowWindow(window_);
  SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
}

void RunnerState::reveal_window() { window_->reveal(); }

void RunnerState::handle_wake() {
  if (take_window_reveal_request()) reveal_window();
  // The about-to-wait step that follows drains the worker channels.
  window_->request_redraw();
}

void RunnerState::resumed(EventLoop&) { resume_window(); }

void RunnerState::resume_window() {
  set_pages_visible(true);
  // The first resume is used up even in a background launch, so later resumes do not reveal the
  // window.
  if (!first_resume_done) {
    first_resume_done = true;
    // There is no accessibility tree bridge to attach on this platform.
    if (!background_launch_mode()) reveal_window();
  }
  notify_scene_handler(HostNotification{.kind = HostNotification::Kind::Resumed});
}

}  // namespace morva::scene
