// SDL input events as the window library delivers them, for tests that feed the runner.
#pragma once

#include <SDL.h>

namespace morva::scene::testing {

// A mouse button event at a window point, as SDL delivers it.
inline SDL_Event button_event(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
  SDL_Event event{};
  event.type = type;
  event.button.button = which;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// A pointer move to a window point.
inline SDL_Event motion_event(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// A wheel of `notches` at the pointer's last position (SDL's signs: y up scrolls towards the top).
inline SDL_Event wheel_event(float notches_y) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.preciseY = notches_y;
  event.wheel.y = static_cast<Sint32>(notches_y);
  return event;
}

}  // namespace morva::scene::testing
