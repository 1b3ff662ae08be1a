// SDL's pointer, key and text events on their way to the page's input: physical key codes from SDL's scancodes,
// the text a key press typed taken from the SDL_TEXTINPUT right behind its SDL_KEYDOWN (so a keydown that a
// listener prevents types nothing), and a text event on its own treated as an input method's commit.
#pragma once

#include <string_view>

#include "morva-scene/input/web_input.h"

union SDL_Event;

namespace morva::scene {

// The UI Events `code` of an SDL scancode ("KeyA", "Digit1", "F5", "MetaLeft", ...); empty for scancodes that
// name no key.
[[nodiscard]] std::string_view ui_events_code(int scancode);

// Hands one SDL event to the page's input; false for events that are not pointer buttons, motion, keys or text.
// A key press takes the text event queued right behind it, if any, off SDL's queue.
bool handle_sdl_web_input(const SDL_Event& event, WebInput& input, const WebInputFrame& frame);

}  // namespace morva::scene
