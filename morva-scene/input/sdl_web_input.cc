/*
 * Turns SDL events into calls on the page's WebInput, one event per call of handle_sdl_web_input.
 * The event type picks the branch; scancodes go through the name tables and the switch in
 * ui_events_code, mouse buttons through window_button, and SDL's modifier mask through
 * modifiers_of. For buttons, keys and the wheel, input.modifiers is set before the event itself is
 * delivered, so the handler runs with the modifiers of that event. A key press may also consume
 * the next event on SDL's queue, so events must be handed over in queue order, with each one
 * already taken off the queue.
 */
#include "morva-scene/input/sdl_web_input.h"

#include <SDL.h>

#include <array>
#include <string>

#include "morva-scene/input/window_input.h"

namespace morva::scene {

namespace {

// The flags are filled by position, so their order here has to follow the members of
// js::Modifiers. Each KMOD mask covers the left and the right key, so either one sets its flag;
// lock keys such as Caps Lock are dropped.
js::Modifiers modifiers_of(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

// Buttons past the five named ones become Other; the caller passes SDL's own number along as well,
// so they can still be told apart.
WindowButton window_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return WindowButton::Left;
    case SDL_BUTTON_RIGHT:
      return WindowButton::Right;
    case SDL_BUTTON_MIDDLE:
      return WindowButton::Middle;
    case SDL_BUTTON_X1:
      return WindowButton::Back;
    case SDL_BUTTON_X2:
      return WindowButton::Forward;
    default:
      return WindowButton::Other;
  }
}

// Indexed by scancode minus SDL_SCANCODE_A, which works because SDL numbers the letters without
// gaps. Scancodes stand for positions on a US layout: the key labelled A on a French keyboard
// gives "KeyQ".
constexpr std::array<std::string_view, 26> kLetters = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG",
                                                       "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN",
                                                       "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU",
                                                       "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// SDL numbers the digit row 1 to 9, then 0.
constexpr std::array<std::string_view, 10> kDigits = {"Digit1", "Digit2", "Digit3", "Digit4", "Digit5",
                                                      "Digit6", "Digit7", "Digit8", "Digit9", "Digit0"};
// F13 and above have no entry here and no case in the switch, so they give an empty code.
constexpr std::array<std::string_view, 12> kFunctionKeys = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                            "F7", "F8", "F9", "F10", "F11", "F12"};
// The keypad runs from 1 to 9 and then 0, like the digit row. The names do not depend on Num Lock.
constexpr std::array<std::string_view, 10> kNumpadDigits = {"Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5",
                                                            "Numpad6", "Numpad7", "Numpad8", "Numpad9", "Numpad0"};

}  // namespace

// The four consecutive ranges are looked up by subtraction, and the range check before each lookup
// keeps the index inside its table: SDL_SCANCODE_3 minus SDL_SCANCODE_1 is 2, which gives
// "Digit3". All other keys go through the switch. The views point at string literals, so they stay
// valid after the call.
std::string_view ui_events_code(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kLetters[scancode - SDL_SCANCODE_A];
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return kDigits[scancode - SDL_SCANCODE_1];
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return kFunctionKeys[scancode - SDL_SCANCODE_F1];
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
    return kNumpadDigits[scancode - SDL_SCANCODE_KP_1];
  }
  switch (scancode) {
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_MINUS: return "Minus";
    case SDL_SCANCODE_EQUALS: return "Equal";
    case SDL_SCANCODE_LEFTBRACKET: return "BracketLeft";
    case SDL_SCANCODE_RIGHTBRACKET: return "BracketRight";
    case SDL_SCANCODE_BACKSLASH: return "Backslash";
    case SDL_SCANCODE_SEMICOLON: return "Semicolon";
    case SDL_SCANCODE_APOSTROPHE: return "Quote";
    case SDL_SCANCODE_GRAVE: return "Backquote";
    case SDL_SCANCODE_COMMA: return "Comma";
    case SDL_SCANCODE_PERIOD: return "Period";
    case SDL_SCANCODE_SLASH: return "Slash";
    case SDL_SCANCODE_CAPSLOCK: return "CapsLock";
    case SDL_SCANCODE_PRINTSCREEN: return "PrintScreen";
    case SDL_SCANCODE_SCROLLLOCK: return "ScrollLock";
    case SDL_SCANCODE_PAUSE: return "Pause";
    case SDL_SCANCODE_INSERT: return "Insert";
    case SDL_SCANCODE_HOME: return "Home";
    case SDL_SCANCODE_PAGEUP: return "PageUp";
    case SDL_SCANCODE_DELETE: return "Delete";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_PAGEDOWN: return "PageDown";
    case SDL_SCANCODE_RIGHT: return "ArrowRight";
    case SDL_SCANCODE_LEFT: return "ArrowLeft";
    case SDL_SCANCODE_DOWN: return "ArrowDown";
    case SDL_SCANCODE_UP: return "ArrowUp";
    case SDL_SCANCODE_NUMLOCKCLEAR: return "NumLock";
    case SDL_SCANCODE_KP_DIVIDE: return "NumpadDivide";
    case SDL_SCANCODE_KP_MULTIPLY: return "NumpadMultiply";
    case SDL_SCANCODE_KP_MINUS: return "NumpadSubtract";
    case SDL_SCANCODE_KP_PLUS: return "NumpadAdd";
    case SDL_SCANCODE_KP_ENTER: return "NumpadEnter";
    case SDL_SCANCODE_KP_PERIOD: return "NumpadDecimal";
    case SDL_SCANCODE_KP_EQUALS: return "NumpadEqual";
    // The extra key that ISO keyboards have beside the left Shift.
    case SDL_SCANCODE_NONUSBACKSLASH: return "IntlBackslash";
    case SDL_SCANCODE_APPLICATION: return "ContextMenu";
    case SDL_SCANCODE_LCTRL: return "ControlLeft";
    case SDL_SCANCODE_LSHIFT: return "ShiftLeft";
    case SDL_SCANCODE_LALT: return "AltLeft";
    case SDL_SCANCODE_LGUI: return "MetaLeft";
    case SDL_SCANCODE_RCTRL: return "ControlRight";
    case SDL_SCANCODE_RSHIFT: return "ShiftRight";
    case SDL_SCANCODE_RALT: return "AltRight";
    case SDL_SCANCODE_RGUI: return "MetaRight";
    case SDL_SCANCODE_AUDIONEXT: return "MediaTrackNext";
    case SDL_SCANCODE_AUDIOPREV: return "MediaTrackPrevious";
    case SDL_SCANCODE_AUDIOSTOP: return "MediaStop";
    case SDL_SCANCODE_AUDIOPLAY: return "MediaPlayPause";
    // Two scancodes share one name, so a code cannot be mapped back to a single scancode.
    case SDL_SCANCODE_AUDIOMUTE:
    case SDL_SCANCODE_MUTE: return "AudioVolumeMute";
    case SDL_SCANCODE_VOLUMEUP: return "AudioVolumeUp";
    case SDL_SCANCODE_VOLUMEDOWN: return "AudioVolumeDown";
    // The caller still delivers such a key, with an empty code.
    default: return {};
  }
}

bool handle_sdl_web_input(const SDL_Event& event, WebInput& input, const WebInputFrame& frame) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      input.cursor_moved(frame, event.motion.x, event.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL reports where the button changed; a press can come before any motion.
      input.set_cursor_position(frame, event.button.x, event.button.y);
      // SDL's button event has no modifier field, so the current keyboard state is asked for
      // instead.
      input.modifiers = modifiers_of(static_cast<Uint16>(SDL_GetModState()));
      input.mouse_input(frame, event.type == SDL_MOUSEBUTTONDOWN, window_button(event.button.button),
                        event.button.button);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyInput key;
      key.code = std::string(ui_events_code(event.key.keysym.scancode));
      // Key events carry the modifiers as they were when the key changed, which can differ from
      // the current state if the queue is behind.
      key.modifiers = modifiers_of(event.key.keysym.mod);
      input.modifiers = key.modifiers;
      // A release returns before the queue is looked at, so it cannot take text that belongs to a
      // press.
      if (event.type == SDL_KEYUP) {
        input.key_up(frame, key);
        return true;
      }
      // The text this press typed is the text event SDL queued right behind it.
      SDL_Event next;
      // The first call looks at the head of the queue whatever its type, since a text event
      // further back belongs to a later press: behind a Shift press the head may be the press of
      // B, and nothing is taken. The second call removes the text event; left in the queue it
      // would come back through the SDL_TEXTINPUT case and be entered twice.
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
          next.type == SDL_TEXTINPUT && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        key.text = std::string(next.text.text);
      }
      input.key_down(frame, key);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      const WheelNotches notches = unflipped_wheel_notches(event.wheel);
      input.modifiers = modifiers_of(static_cast<Uint16>(SDL_GetModState()));
      input.mouse_wheel(frame, wheel_step_from_notches(notches.x, notches.y));
      return true;
    }
    case SDL_TEXTINPUT:
      // A text event that no key press took: what an input method committed. Each key press takes its own text,
      // so a commit never repeats the text of the press behind it.
      input.text_committed(frame, event.text.text);
      return true;
    default:
      return false;
  }
}

}  // namespace morva::scene
