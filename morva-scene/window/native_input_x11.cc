// The X11 half of the window's native input: installing the XDND target and the touchpad gestures on the
// window, and handing them the window-system events. X11's headers come last: their macros (None, Status, ...)
// would rewrite the names of the project's headers.
#include "morva-base/log.h"
#include "morva-scene/window/native_input.h"
#include "morva-scene/window/runner_state.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/x11_input/touchpad_gestures.h"
#include "platform/x11_input/xdnd_target.h"

namespace morva::scene {

NativeInput::NativeInput() = default;
NativeInput::~NativeInput() {
  xdnd_watcher.reset();
  xdnd.reset();
}

void NativeInput::poll() {
  if (xdnd) {
    xdnd->pump();
    if (xdnd_watcher) xdnd_watcher->drained();
  }
  if (drop_handler) drop_handler->deliver_ready_drops();
}

void RunnerState::install_native_input(SDL_Window* window) {
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
  native_input_ = std::make_unique<NativeInput>();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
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
  }
}

void RunnerState::native_input_event(const SDL_Event& event) {
  if (!native_input_ || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  XEvent& x = event.syswm.msg->msg.x11.event;
  if (!native_input_->touchpad) return;
  std::vector<platform::TouchpadSample> samples;
  if (!native_input_->touchpad->handle_event(x, samples)) return;
  for (const platform::TouchpadSample& sample : samples) apply_touchpad_sample(sample);
}

}  // namespace morva::scene
