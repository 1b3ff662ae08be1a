#include "morva-scene/window/input/window_keys.h"

#include <SDL.h>

#include <string>

#include "morva-base/log.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

WindowShortcut window_shortcut(int scancode, bool control, bool super) {
  if (scancode == SDL_SCANCODE_ESCAPE) return WindowShortcut::CloseOverlay;
  if (!control && !super) return WindowShortcut::None;
  if (scancode == SDL_SCANCODE_P) return WindowShortcut::PrintDisabled;
  if (scancode == SDL_SCANCODE_R) return WindowShortcut::Reload;
  if (scancode == SDL_SCANCODE_W || scancode == SDL_SCANCODE_Q) return WindowShortcut::Close;
  return WindowShortcut::None;
}

TabOut tab_out(bool shift, bool scene_node_active, bool scene_has_focus) {
  // Backwards out of an active scene node always lands in the address bar.
  if (shift && scene_node_active) return TabOut::AddressBar;
  return scene_has_focus ? TabOut::BlurScene : TabOut::AddressBar;
}

bool RunnerState::window_key(const SDL_KeyboardEvent& key) {
  if (key.state != SDL_PRESSED) return false;
  const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
  if (key.keysym.scancode == SDL_SCANCODE_TAB && !(page && focused_web_node_id(page->input()))) {
    ViewSceneState* scene = shown_view ? &shown_view->scene : nullptr;
    const bool active = scene && scene->focused_widget.has_value();
    // An input box of the scene takes Tab itself.
    if (!(active && scene->focused_widget->second == FocusKind::InputBox)) {
      if (tab_out(shift, active, scene_handler_->has_keyboard_focus()) == TabOut::BlurScene) {
        (void)dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Focus, .focused = false});
      } else {
        if (active) scene->focused_widget.reset();
        (void)dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::ShellCommand, .text = "shell:focus-addressbar"});
      }
      request_frame();
      return true;
    }
  }
  const bool control = (key.keysym.mod & KMOD_CTRL) != 0;
  const bool super = (key.keysym.mod & KMOD_GUI) != 0;
  switch (window_shortcut(key.keysym.scancode, control, super)) {
    case WindowShortcut::PrintDisabled:
      base::write_stderr_line("Cmd/Ctrl+P pressed, but pdf-export feature is disabled");
      break;
    case WindowShortcut::Reload:
      if (key.repeat == 0) reload_page();
      break;
    case WindowShortcut::CloseOverlay:
      if (close_top_overlay()) request_frame();
      break;
    case WindowShortcut::Close: {
      // The loop ends the window as it does for the window manager's close, through its quit event.
      if (key.repeat != 0) return true;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      if (SDL_PushEvent(&quit) < 0) {
        base::write_stderr_line(std::string("[window] cannot close the window: ") + SDL_GetError());
      }
      return true;
    }
    case WindowShortcut::None:
      break;
  }
  return false;  // the page still gets the key
}

bool RunnerState::close_top_overlay() {
  // The page's control popups are drawn above it; a shown view has popups and dialogs of its own.
  if (page && page->input().close_top_popup()) {
    ++view_epoch;
    return true;
  }
  return shown_view && morva::scene::close_top_overlay(shown_view->scene);
}

}  // namespace morva::scene
