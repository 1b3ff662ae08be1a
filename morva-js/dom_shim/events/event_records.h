// Events: event records, native listener records, event classes, abort signals, drag data, clipboard.
// The engine-side description of one DOM event before any script sees it. Input, focus, form defaults, drags,
// the page lifecycle and the tick build records with the constructors below and append them to the page's event
// queue; the dispatcher turns each into a script event object. A record is plain data: it owns its texts and
// lists, holds no script value, and is moved rather than shared. No engine header is needed to use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::js {

// One touch contact.
struct TouchPoint {
  std::string target;  // the node id in decimal
  std::int32_t identifier = 0;
  float client_x = 0, client_y = 0;
  float page_x = 0, page_y = 0;
  float screen_x = 0, screen_y = 0;
  float radius_x = 0, radius_y = 0;
  float force = 0;

  friend bool operator==(const TouchPoint&, const TouchPoint&) = default;
};

// The modifier keys held, in the order the constructors take them.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// The common part of every event and the initialisation fields of every event family side by side; a field a
// family does not use keeps its default. The script property built from each field is the dispatcher's.
struct DomEventRecord {
  std::string event_type;
  // The target: an element's node id in decimal, "document" or "window" (`EventTargetRef`'s text).
  std::string target;
  std::string value;  // a control's value text (input and change); no script property
  std::string key;
  std::string code;
  std::string pointer_type = "mouse";
  std::string property_name;
  std::string animation_name;
  std::string pseudo_element;
  std::string input_type;
  std::string data;
  std::vector<TouchPoint> touches;
  std::vector<TouchPoint> changed_touches;
  std::optional<std::string> related_target;
  std::optional<std::string> drag_data;  // JSON text for the page's data-transfer factory
  std::optional<std::string> drag_id;
  // The form a click submits when its dispatch is not prevented (click records only).
  std::optional<std::string> submit_form_id;
  // The activation a click record and the input and change records behind it belong to, so that a prevented
  // click can undo the activation and drop them; 0 for none.
  std::uint64_t activation = 0;
  double width = 1.0;
  double height = 1.0;
  double delta_x = 0, delta_y = 0, delta_z = 0;
  double elapsed_time = 0;
  float client_x = 0, client_y = 0;
  std::uint32_t key_code = 0;
  std::int32_t button = 0;
  std::int32_t detail = 0;
  float page_x = 0, page_y = 0;
  float screen_x = 0, screen_y = 0;
  float offset_x = 0, offset_y = 0;
  float movement_x = 0, movement_y = 0;
  std::int32_t pointer_id = 1;
  float pressure = 0;
  std::uint32_t delta_mode = 0;
  std::uint16_t buttons = 0;
  bool shift_key = false;
  bool ctrl_key = false;
  bool alt_key = false;
  bool meta_key = false;
  bool is_primary = true;
  bool bubbles = true;
  bool cancelable = true;
  bool is_trusted = true;

  void set_modifiers(Modifiers modifiers) {
    shift_key = modifiers.shift;
    ctrl_key = modifiers.ctrl;
    alt_key = modifiers.alt;
    meta_key = modifiers.meta;
  }
  [[nodiscard]] Modifiers modifiers() const { return {shift_key, ctrl_key, alt_key, meta_key}; }

  friend bool operator==(const DomEventRecord&, const DomEventRecord&) = default;
};

// A target of an event: an element (its node id text as stored) or one of the two globals.
struct EventTargetRef {
  enum class Kind : std::uint8_t { Element, Document, Window };
  Kind kind = Kind::Element;
  std::string node;  // for an element

  [[nodiscard]] static EventTargetRef document() { return {Kind::Document, {}}; }
  [[nodiscard]] static EventTargetRef window() { return {Kind::Window, {}}; }
  [[nodiscard]] static EventTargetRef element(std::string node) { return {Kind::Element, std::move(node)}; }

  friend bool operator==(const EventTargetRef&, const EventTargetRef&) = default;
};

// The text form of a target: the element's node id text, "document" or "window".
[[nodiscard]] std::string_view event_target_name(const EventTargetRef& target);

// Every constructor starts from `init_dom_event` and overwrites the fields it names.

// A record that bubbles, is cancelable and trusted, with every other field at its default.
[[nodiscard]] DomEventRecord init_dom_event(std::string_view event_type, std::string target);
// Client, page and screen coordinates all (x, y); `button` 0 whatever `buttons` holds.
[[nodiscard]] DomEventRecord new_mouse_event(std::string_view event_type, std::string target, float x, float y,
                                             std::optional<std::string> drag_data, std::uint16_t buttons,
                                             Modifiers modifiers);
[[nodiscard]] DomEventRecord new_pointermove_event(std::string target, float x, float y, float offset_x,
                                                   float offset_y);
// "focus" and "blur" do not bubble; "focusin" and "focusout" do.
[[nodiscard]] DomEventRecord new_focus_event(std::string target, std::optional<std::string> related_target);
[[nodiscard]] DomEventRecord new_blur_event(std::string target, std::optional<std::string> related_target);
[[nodiscard]] DomEventRecord new_focusin_event(std::string target, std::optional<std::string> related_target);
[[nodiscard]] DomEventRecord new_focusout_event(std::string target, std::optional<std::string> related_target);
[[nodiscard]] DomEventRecord new_input_event(std::string target, std::string value);
[[nodiscard]] DomEventRecord new_change_event(std::string target, std::string value);
[[nodiscard]] DomEventRecord new_beforeinput_event(std::string target, std::string input_type, std::string data);
[[nodiscard]] DomEventRecord new_compositionend_event(std::string target, std::string data);
[[nodiscard]] DomEventRecord new_resize_event(std::string target);
[[nodiscard]] DomEventRecord new_scroll_event(std::string target);
[[nodiscard]] DomEventRecord new_submit_event(std::string target);

}  // namespace morva::js
