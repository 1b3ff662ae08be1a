// The runner's side of its 3D canvases: the scene servers' messages applied between frames, the playback keys,
// orbit drags and wheel zoom, and the reset at reload and shutdown.
#include "morva-scene/window/runner/canvas3d_hooks.h"

#include <SDL.h>

#include "morva-scene/input/window_input.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

std::optional<PlaybackCommand> playback_command(int scancode, bool& paused) {
  switch (scancode) {
    case SDL_SCANCODE_SPACE: {
      const bool was_paused = paused;
      paused = !paused;
      return PlaybackCommand{was_paused ? Canvas3dCommand::Play : Canvas3dCommand::Pause};
    }
    case SDL_SCANCODE_R:
      paused = true;
      return PlaybackCommand{Canvas3dCommand::Reset};
    case SDL_SCANCODE_S: return PlaybackCommand{Canvas3dCommand::Step};
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS: return PlaybackCommand{Canvas3dCommand::SetSpeed, 2.0};
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS: return PlaybackCommand{Canvas3dCommand::SetSpeed, 0.5};
    default: return std::nullopt;
  }
}

void RunnerState::install_canvas3d(std::unique_ptr<Canvas3dService> service) { canvas3d_ = std::move(service); }

void RunnerState::apply_canvas3d_messages() {
  if (!canvas3d_) return;
  // The data sources wake the loop when they queue a message, so no pass polls them in vain; only a canvas that
  // turns by itself asks for the next frame.
  if (canvas3d_->apply_pending_messages()) request_frame();
  if (canvas3d_->animating() || canvas3d_->has_data_sources()) frame_needed = true;
}

bool RunnerState::canvas3d_key(const SDL_KeyboardEvent& event) {
  if (!canvas3d_ || !canvas3d_->has_canvases() || event.state != SDL_PRESSED) return false;
  // Keys go to whatever holds the keyboard focus: the scene handler's zones, a text control of the page or a
  // widget of the view.
  if (scene_handler_->has_keyboard_focus()) return false;
  if (page_runtime && page_runtime->focused_text_control_id()) return false;
  if (shown_view && shown_view->scene.focused_widget) return false;
  const auto command = playback_command(event.keysym.scancode, canvas3d_paused);
  if (!command) return false;
  canvas3d_->send_command(command->command, command->speed);
  request_frame();
  return true;
}

bool RunnerState::canvas3d_pointer(const SDL_Event& event) {
  if (!canvas3d_) return false;
  const float scale = sanitized_scale(scale_factor);
  const auto canvas_at = [&](int x, int y) -> std::optional<std::string> {
    const InputTargets targets = input_targets();
    if (!targets.view || targets.page) return std::nullopt;
    auto key = view_key_at(targets, {static_cast<float>(x) / scale, static_cast<float>(y) / scale});
    if (key && !canvas3d_->has_viewport(*key)) key.reset();
    return key;
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      auto key = canvas_at(event.button.x, event.button.y);
      if (!key) return false;
      canvas3d_drag = Canvas3dDrag{std::move(*key), event.button.x / scale, event.button.y / scale};
      request_frame();
      return true;
    }
    case SDL_MOUSEBUTTONUP:
      canvas3d_drag.reset();
      return false;
    case SDL_MOUSEMOTION: {
      if (!canvas3d_drag) return false;
      const float x = event.motion.x / scale;
      const float y = event.motion.y / scale;
      // A canvas that has gone keeps the drag without effect until the release.
      (void)canvas3d_->orbit(canvas3d_drag->key, x - canvas3d_drag->x, y - canvas3d_drag->y);
      canvas3d_drag->x = x;
      canvas3d_drag->y = y;
      request_frame();
      return true;
    }
    case SDL_MOUSEWHEEL: {
      const auto key = canvas_at(event.wheel.mouseX, event.wheel.mouseY);
      if (!key) return false;
      (void)canvas3d_->zoom(*key, unflipped_wheel_notches(event.wheel).y * kCanvas3dWheelPixelsPerNotch);
      request_frame();
      return true;
    }
    default: return false;
  }
}

void RunnerState::reset_canvas3d() {
  if (canvas3d_) canvas3d_->reset();
  canvas3d_drag.reset();
}

}  // namespace morva::scene
