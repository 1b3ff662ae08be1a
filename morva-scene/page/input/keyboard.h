// Keys on their way into a page: the runner's key set (from the physical key codes of UI Events), the DOM key,
// code and keyCode of a press, the keydown and keyup records, and the keyboard default actions queued behind a
// keydown and applied by the tick after it was dispatched, unless a listener prevented it: the text the key typed,
// a line break or a button's activation for Enter, implicit submission, and sequential focus navigation for Tab.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/input/default_actions.h"

namespace morva::scene {

class PageInput;

// The runner's keys, numbered as the shell's shortcuts and the keyboard defaults know them.
#define MORVA_SCENE_RUNNER_KEYS(X)                                                                               \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM)        \
  X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ)        \
  X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9)            \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                                     \
  X(ArrowUp) X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(Home) X(End)                                              \
  X(PageUp) X(PageDown) X(Backspace) X(Delete) X(Enter) X(Tab) X(Escape) X(Space) X(Insert)                      \
  X(ShiftLeft) X(ShiftRight) X(ControlLeft) X(ControlRight) X(AltLeft) X(AltRight) X(MetaLeft) X(MetaRight)      \
  X(CapsLock) X(NumLock) X(ScrollLock)                                                                           \
  X(Minus) X(Equal) X(BracketLeft) X(BracketRight) X(Backslash) X(Semicolon) X(Quote) X(Backquote) X(Comma)      \
  X(Period) X(Slash)                                                                                             \
  X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) \
  X(NumpadAdd) X(NumpadSubtract) X(NumpadMultiply) X(NumpadDivide) X(NumpadEnter) X(NumpadDecimal) X(NumpadEqual) \
  X(MediaPlayPause) X(MediaStop) X(MediaTrackNext) X(MediaTrackPrevious) X(AudioVolumeUp) X(AudioVolumeDown)     \
  X(AudioVolumeMute)

enum class RunnerKey : std::uint8_t {
#define MORVA_SCENE_RUNNER_KEY(name) name,
  MORVA_SCENE_RUNNER_KEYS(MORVA_SCENE_RUNNER_KEY)
#undef MORVA_SCENE_RUNNER_KEY
  // Every other physical key.
  Other = 112,
};
static_assert(static_cast<int>(RunnerKey::AudioVolumeMute) == 108);

// The runner key of a physical key code ("KeyA", "Digit1", "MetaLeft", ...); `Other` for every code outside the
// set.
[[nodiscard]] RunnerKey runner_key_from_code(std::string_view code);

// The DOM names of a key press.
struct WebKeyNames {
  std::string key;
  std::string code;
  std::int32_t key_code = 0;

  friend bool operator==(const WebKeyNames&, const WebKeyNames&) = default;
};
// `key` and `keyCode`: the named keys by their names (" " and 32 for Space), any other key by its text when that is
// 1 to 4 bytes long (keyCode the first character's scalar value), else "Unidentified" and 0. `code` is the physical
// key's name (`physical_code`; "Unidentified" when the window reports none), so a digit key is "Digit1" whatever
// it types.
[[nodiscard]] WebKeyNames web_key_names(RunnerKey key, std::optional<std::string_view> text,
                                        std::string_view physical_code);

// Queue a "keydown" or "keyup" record for `target`.
void dispatch_keyboard_event(PageInput& page, std::string target, const WebKeyNames& names, js::Modifiers modifiers);
void dispatch_keyboard_up_event(PageInput& page, std::string target, const WebKeyNames& names,
                                js::Modifiers modifiers);

// A button element, or an input whose type is "button", "submit", "reset" or "image": Enter activates it.
[[nodiscard]] bool is_enter_button_activatable(PageInput& page, std::string_view target);

// The focused node's id; and the same only when that node is also the text control being edited.
[[nodiscard]] std::optional<std::string> focused_web_node_id(PageInput& page);
[[nodiscard]] std::optional<std::string> focused_text_control_id(PageInput& page);

// The text without its control characters (below U+0020 and U+007F to U+009F).
[[nodiscard]] std::string strip_control_characters(std::string_view text);

// The default action of a key pressed in the text control being edited: the key's edit command and the text it
// typed, queued for after its keydown.
void textarea_editing_snapshot(PageInput& page, std::string target, RunnerKey key, js::Modifiers modifiers,
                               std::optional<std::string_view> text);
void queue_keyboard_default_action(PageInput& page, std::string target, EditCommand command);
void queue_tab_navigation(PageInput& page, std::string target, bool shift);

// After the dispatch of a keydown for `target`: takes the oldest default action and applies it when it belongs to
// that target and no listener prevented the keydown (`not_prevented` false also when the dispatch failed).
void dispatch_form_visual_selection(PageInput& page, std::string_view target, bool not_prevented);
// Applies an edit command to a form control; true when it changed something. In a control that takes typing:
// caret moves (by words with `word`, extending with `shift`), deletion of the selection or of one character
// ("beforeinput" and "input" queued), a textarea's line break for Enter, select-all. In any other control only
// Space does something: it activates a checkbox or radio input, queueing its input and change records.
bool dispatch_form_key(PageInput& page, std::string_view target, EditCommand command, bool shift, bool word);
// Enter in a field of a form: its first submit button is clicked; without one, a form with a single blocking field
// gets "submit".
void dispatch_implicit_submission(PageInput& page, std::string_view target);

}  // namespace morva::scene
