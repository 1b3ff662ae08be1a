/*
 * Builds event records by value: one base constructor sets the type and target, and the family
 * constructors change only the fields where their event differs from the record's defaults.
 * Target, value and data strings are taken by value and moved on into the record. The type and
 * target texts are stored as given, without a check. The functions share no state, so they can be
 * called in any order.
 */
#include "morva-js/dom_shim/events/event_records.h"

#include <utility>

namespace morva::js {

// For an element the view points into `target.node`, so it must not outlive the target or a change
// to that string. The two global names are literals and stay valid for the whole program.
std::string_view event_target_name(const EventTargetRef& target) {
  switch (target.kind) {
    case EventTargetRef::Kind::Document:
      return "document";
    case EventTargetRef::Kind::Window:
      return "window";
    case EventTargetRef::Kind::Element:
      break;
  }
  return target.node;
}

DomEventRecord init_dom_event(std::string_view event_type, std::string target) {
  DomEventRecord record;
  record.event_type = std::string(event_type);
  record.target = std::move(target);
  return record;
}

DomEventRecord new_mouse_event(std::string_view event_type, std::string target, float x, float y,
                               std::optional<std::string> drag_data, std::uint16_t buttons, Modifiers modifiers) {
  DomEventRecord record = init_dom_event(event_type, std::move(target));
  // One point fills all three coordinate pairs with no scroll or window offset added: x = 40 gives
  // client, page and screen x of 40. The offset fields stay 0.
  record.client_x = record.page_x = record.screen_x = x;
  record.client_y = record.page_y = record.screen_y = y;
  record.button = 0;
  record.buttons = buttons;
  record.drag_data = std::move(drag_data);
  record.set_modifiers(modifiers);
  return record;
}

// Takes no buttons or modifiers, so the record describes the primary mouse pointer with id 1 and
// nothing pressed, unless the caller sets those fields afterwards.
DomEventRecord new_pointermove_event(std::string target, float x, float y, float offset_x, float offset_y) {
  DomEventRecord record = init_dom_event("pointermove", std::move(target));
  record.client_x = record.page_x = record.screen_x = x;
  record.client_y = record.page_y = record.screen_y = y;
  record.offset_x = offset_x;
  record.offset_y = offset_y;
  return record;
}

namespace {

// An absent `related` stays absent in the record, which is distinct from an empty text.
DomEventRecord focus_family(std::string_view type, std::string target, std::optional<std::string> related,
                            bool bubbles) {
  DomEventRecord record = init_dom_event(type, std::move(target));
  record.related_target = std::move(related);
  record.bubbles = bubbles;
  return record;
}

}  // namespace

DomEventRecord new_focus_event(std::string target, std::optional<std::string> related_target) {
  return focus_family("focus", std::move(target), std::move(related_target), false);
}

DomEventRecord new_blur_event(std::string target, std::optional<std::string> related_target) {
  return focus_family("blur", std::move(target), std::move(related_target), false);
}

DomEventRecord new_focusin_event(std::string target, std::optional<std::string> related_target) {
  return focus_family("focusin", std::move(target), std::move(related_target), true);
}

DomEventRecord new_focusout_event(std::string target, std::optional<std::string> related_target) {
  return focus_family("focusout", std::move(target), std::move(related_target), true);
}

DomEventRecord new_input_event(std::string target, std::string value) {
  DomEventRecord record = init_dom_event("input", std::move(target));
  record.value = std::move(value);
  return record;
}

DomEventRecord new_change_event(std::string target, std::string value) {
  DomEventRecord record = init_dom_event("change", std::move(target));
  record.value = std::move(value);
  return record;
}

// The text goes into `data`; `value` stays empty, unlike in the input and change records.
DomEventRecord new_beforeinput_event(std::string target, std::string input_type, std::string data) {
  DomEventRecord record = init_dom_event("beforeinput", std::move(target));
  record.input_type = std::move(input_type);
  record.data = std::move(data);
  return record;
}

DomEventRecord new_compositionend_event(std::string target, std::string data) {
  DomEventRecord record = init_dom_event("compositionend", std::move(target));
  record.data = std::move(data);
  return record;
}

DomEventRecord new_resize_event(std::string target) {
  DomEventRecord record = init_dom_event("resize", std::move(target));
  // Has to be cleared here because the record's default is to bubble.
  record.bubbles = false;
  return record;
}

DomEventRecord new_scroll_event(std::string target) {
  DomEventRecord record = init_dom_event("scroll", std::move(target));
  record.bubbles = false;
  return record;
}

// Needs no override: submit bubbles and can be cancelled, as the defaults say.
DomEventRecord new_submit_event(std::string target) { return init_dom_event("submit", std::move(target)); }

}  // namespace morva::js
