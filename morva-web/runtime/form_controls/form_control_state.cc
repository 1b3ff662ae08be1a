/*
 * Keeps each control's live state by node id, applies markup defaults to it, and passes paint
 * rebuilds to the builder the store carries, if one is set.
 */
#include "morva-web/runtime/form_controls/form_control_state.h"

#include <algorithm>

namespace morva::web {

void strip_line_breaks(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

void FormControlState::set_default_value(std::string_view text) {
  std::string incoming(text);
  if (single_line) strip_line_breaks(incoming);
  composition.reset();
  value_set = true;
  if (!value_edited) {
    // Copied, not moved, because default_value takes the same text below. An edited control skips
    // this block, so its value and selection stay as they were.
    value = incoming;
    selection_start = value.size();
    selection_end = value.size();
    selection_direction = SelectionDirection::None;
  }
  default_value = std::move(incoming);
}

void build_form_control_paint(FormControlStates& form_controls, NodeId id) {
  if (form_controls.paint_builder) form_controls.paint_builder(form_controls, id);
}

FormControlState& FormControlStates::get_mut(NodeId id) { return states[id]; }

const FormControlState* FormControlStates::get(NodeId id) const {
  auto it = states.find(id);
  return it == states.end() ? nullptr : &it->second;
}

}  // namespace morva::web
