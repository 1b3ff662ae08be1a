/*
 * Applies writes to control values while keeping selection offsets inside the text they index. A
 * write marks the value dirty, and from then on markup changes just `default_value`; a reset
 * clears the mark, so markup drives the value again. Looking up an unknown id or setting its
 * selection creates no state, whereas `get_mut` does.
 */
#include "morva-web/dom/form_controls/form_control_state.h"

#include <algorithm>

#include "morva-base/utf8.h"

namespace morva::web {

void strip_line_breaks(std::string& text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
}

void FormControlState::set_value(std::string_view text) {
  value.assign(text);
  if (single_line) strip_line_breaks(value);
  value_dirty = true;
  composition.reset();
  // Old offsets may lie past the end of the new value or inside one of its multi-byte characters:
  // a caret at 5 in "hello" becomes 2 once "hi" is written.
  selection_start = base::floor_char_boundary(value, selection_start);
  selection_end = base::floor_char_boundary(value, selection_end);
}

void FormControlState::set_default_value(std::string_view text) {
  std::string incoming(text);
  if (single_line) strip_line_breaks(incoming);
  composition.reset();
  value_set = true;
  // `value_set` is raised even for a dirty value, but the user's text and caret must survive a
  // late default.
  if (!value_dirty) {
    value = incoming;
    selection_start = value.size();
    selection_end = value.size();
    selection_direction = SelectionDirection::None;
  }
  default_value = std::move(incoming);
}

bool FormControlState::reset_value() {
  // Compared before the assignment below, which would make the two equal.
  const bool changed = value != default_value;
  value = default_value;
  value_dirty = false;
  selection_start = value.size();
  selection_end = value.size();
  selection_direction = SelectionDirection::None;
  composition.reset();
  return changed;
}

FormControlState& FormControlStates::get_mut(NodeId id) { return states[id]; }

const FormControlState* FormControlStates::get(NodeId id) const {
  auto it = states.find(id);
  return it == states.end() ? nullptr : &it->second;
}

std::optional<std::string_view> FormControlStates::value(NodeId id) const {
  const FormControlState* state = get(id);
  if (state == nullptr || !(state->value_dirty || state->value_set)) return std::nullopt;
  return std::string_view(state->value);
}

bool FormControlStates::is_checked(NodeId id) const {
  const FormControlState* state = get(id);
  return state != nullptr && state->checked;
}

std::optional<std::tuple<std::size_t, std::size_t, SelectionDirection>> FormControlStates::set_selection(
    NodeId id, std::size_t start, std::size_t end, SelectionDirection direction) {
  auto it = states.find(id);
  if (it == states.end()) return std::nullopt;
  FormControlState& state = it->second;
  state.selection_start = base::floor_char_boundary(state.value, start);
  state.selection_end = base::floor_char_boundary(state.value, end);
  state.selection_direction = direction;
  return std::tuple{state.selection_start, state.selection_end, direction};
}

void FormControlStates::forget(std::span<const NodeId> ids) {
  // Erasing an absent key does nothing, so unknown or repeated ids are harmless.
  for (NodeId id : ids) {
    states.erase(id);
    descriptors.erase(id);
    histories.erase(id);
    if (editing == id) editing.reset();
  }
}

}  // namespace morva::web
