// The X11 half of the window's native input: installing the XDND target and the touchpad gestures on the
// window, and handing them the window-system events. X11's headers come last: their macros (None, Status, ...)
// would rewrite the names of the project's headers.
#include "morva-base/log.h"
#include "morva-net/wake.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/input/native_input.h"
#include "morva-scene/window/runner/runner_state.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>

#include "platform/x11_input/touchpad_gestures.h"
#include "platform/x11_input/xdnd_target.h"

namespace morva::scene {

std::uint64_t SdlRunnerWindow::x11_window() const {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window_ == nullptr || !SDL_GetWindowWMInfo(window_, &wm) || wm.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uint64_t>(wm.info.x11.window);
}

NativeInput::NativeInput() = default;
NativeInput::~NativeInput() {
  if (filter_installed) SDL_SetEventFilter(previous_filter, previous_filter_data);
  xdnd_watcher.reset();
  xdnd.reset();
}

std::vector<platform::TouchpadSample> NativeInput::poll() {
  if (xdnd) {
    xdnd->pump();
    if (xdnd_watcher) xdnd_watcher->drained();
  }
  if (drop_handler) drop_handler->deliver_ready_drops();
  return touchpad_state.take_samples();
}

namespace {

// The window library frees an input-extension event's data before its window-system event is read from the
// queue, so the gestures are read here, as the event is made; the event itself never enters the queue. Other
// events go on to the filter that was there before.
int gesture_filter(void* data, SDL_Event* event) {
  auto* input = static_cast<NativeInput*>(data);
  if (event->type != SDL_SYSWMEVENT) {
    return input->previous_filter != nullptr ? input->previous_filter(input->previous_filter_data, event) : 1;
  }
  if (event->syswm.msg == nullptr || event->syswm.msg->subsystem != SDL_SYSWM_X11 || !input->touchpad) return 0;
  std::vector<platform::TouchpadSample> samples;
  if (!input->touchpad->handle_event(event->syswm.msg->msg.x11.event, samples) || samples.empty()) return 0;
  for (const platform::TouchpadSample& sample : samples) input->touchpad_state.feed(sample);
  net::wake_event_loop();
  return 0;
}

}  // namespace

void RunnerState::install_native_input(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
  native_input_ = std::make_unique<NativeInput>();
  native_input_->drop_handler = std::make_unique<RunnerDropTarget>(*this);
  // The library's drop events off first: it then takes its own drop target declaration off the window, and the
  // target below is the one party that answers a drag's source.
  SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
  std::string error;
  native_input_->xdnd =
      platform::XdndTarget::install_own_connection(wm.info.x11.window, *native_input_->drop_handler, &error);
  if (native_input_->xdnd) {
    native_input_->xdnd_watcher = std::make_unique<ConnectionWatcher>(native_input_->xdnd->connection_fd());
  } else {
    base::diag("web-dnd", "XDND drop target unavailable, using the window library's drops: " + error);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
  }
  native_input_->touchpad = platform::TouchpadGestures::install(wm.info.x11.display, wm.info.x11.window, &error);
  if (!native_input_->touchpad) {
    base::write_stderr_line("[touchpad] native initialization failed; using Windows wheel input: " + error);
    frame_timing_event("native_touchpad_init", base::json::Json{{"enabled", false}, {"error", error}});
    return;
  }
  frame_timing_event("native_touchpad_init", base::json::Json{{"enabled", true}});
  NativeInput& input = *native_input_;
  if (SDL_GetEventFilter(&input.previous_filter, &input.previous_filter_data) == SDL_FALSE) {
    input.previous_filter = nullptr;
    input.previous_filter_data = nullptr;
  }
  SDL_SetEventFilter(gesture_filter, &input);
  input.filter_installed = true;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

}  // namespace morva::scene
