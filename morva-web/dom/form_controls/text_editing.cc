/*
 * Text-control edits run in two layers: free functions compute a new value or selection from byte
 * offsets, and the state methods store the result. An insertion first snapshots the control into
 * its history and then splices, so undo can return to what stood before. Undo and redo pass
 * snapshots between two stacks. Which control is being edited is held twice, as the store's single
 * id and as a flag on that control's state, and set_editing and end_editing change both together.
 */
#include "morva-web/dom/form_controls/text_editing.h"

#include <algorithm>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// With "abc" selected from anchor 1 to focus 3 and no extending, Left puts the caret at 1 and
// Right at 3. Neither moves a further character, since caret_target is not asked in those cases.
SelectionUpdate move_selection(std::string_view value, std::size_t anchor, std::size_t focus, CaretMotion motion,
                               bool extend) {
  if (extend) {
    const std::size_t target = caret_target(value, focus, motion);
    // Landing back on the anchor leaves an empty selection, which has no direction.
    const SelectionDirection direction = target < anchor   ? SelectionDirection::Backward
                                         : target > anchor ? SelectionDirection::Forward
                                                           : SelectionDirection::None;
    return {floor_char_boundary(value, anchor), floor_char_boundary(value, target), direction};
  }
  std::size_t target = 0;
  if (anchor == focus) {
    target = caret_target(value, focus, motion);
  } else {
    switch (motion) {
      case CaretMotion::Left:
      case CaretMotion::WordLeft:
      case CaretMotion::LineStart:
      case CaretMotion::TextStart:
        target = std::min(anchor, focus);
        break;
      case CaretMotion::Right:
      case CaretMotion::WordRight:
      case CaretMotion::LineEnd:
      case CaretMotion::TextEnd:
        target = std::max(anchor, focus);
        break;
      case CaretMotion::LineUp:
      case CaretMotion::LineDown:
        target = caret_target(value, focus, motion);
        break;
    }
  }
  target = floor_char_boundary(value, target);
  return {target, target, SelectionDirection::None};
}

// For "hello" with anchor 4, focus 1 and text "ey", lo is 1 and hi is 4, the result is "heyo", the
// tail is 1 byte and the caret lands at 4 - 1 = 3.
SplicedText splice_selection(std::string_view value, std::size_t anchor, std::size_t focus, std::string_view text,
                             bool single_line) {
  // Both ends are rounded to character boundaries before cutting, so no multi-byte character is
  // split between the kept text and the removed text.
  const std::size_t lo = floor_char_boundary(value, std::min(anchor, focus));
  const std::size_t hi = floor_char_boundary(value, std::max(anchor, focus));
  SplicedText out;
  out.value.reserve(value.size() - (hi - lo) + text.size());
  out.value.append(value.substr(0, lo)).append(text).append(value.substr(hi));
  if (single_line) strip_line_breaks(out.value);
  // The text after the selection keeps its length, so the caret sits just before it.
  const std::size_t tail = value.size() - hi;
  // Stripping covers the old text too, so the result may be shorter than the tail. The guard then
  // yields 0 instead of a wrapped unsigned difference, and the maximum with lo keeps the caret
  // from falling before the insertion point.
  const std::size_t after_insert = out.value.size() >= tail ? out.value.size() - tail : 0;
  out.caret = floor_char_boundary(out.value, std::max(lo, after_insert));
  return out;
}

// Neither checks for a disabled or read-only control nor records history; insert_text does both
// before calling this. The selection is written after set_value, so the splice's caret is what
// remains stored.
SelectionUpdate FormControlState::replace_selection(std::string_view text) {
  SplicedText spliced = splice_selection(value, selection_start, selection_end, text, single_line);
  set_value(spliced.value);
  selection_start = spliced.caret;
  selection_end = spliced.caret;
  selection_direction = SelectionDirection::None;
  return {spliced.caret, spliced.caret, SelectionDirection::None};
}

// Drops what belongs to one editing session and keeps the value and the selection. The picker
// returns to its day grid, so the next session does not start in months or years.
void FormControlState::stop_editing() {
  editing = false;
  focus_visible = false;
  composition.reset();
  popup_open = false;
  picker_mode = DateTimePickerMode::Days;
  active_option.reset();
}

// Passing the id already being edited stops and restarts it, which closes its popup and drops its
// composition; the returned id is then the same one.
std::optional<NodeId> FormControlStates::set_editing(NodeId id, bool focus_visible) {
  const std::optional<NodeId> previous = editing;
  if (previous) {
    if (auto it = states.find(*previous); it != states.end()) it->second.stop_editing();
  }
  FormControlState& state = get_mut(id);
  state.editing = true;
  state.focus_visible = focus_visible;
  editing = id;
  return previous;
}

void FormControlStates::end_editing(NodeId id) {
  // A late call for a control that has already lost editing to another must not end the other's
  // session.
  if (editing != id) return;
  if (auto it = states.find(id); it != states.end()) it->second.stop_editing();
  editing.reset();
}

std::optional<TextEdit> FormControlStates::insert_text(NodeId id, std::string_view text,
                                                       std::string_view input_type) {
  FormControlState& state = get_mut(id);
  if (!state.text_control || state.disabled || state.readonly) return std::nullopt;
  // Must run before the replacement, because the snapshot has to hold the old value and selection.
  record_edit(id, input_type);
  const SelectionUpdate selection = state.replace_selection(text);
  if (input_type == "insertText") histories[id].typing_at = selection.focus;
  return TextEdit{state.value, selection, std::string(input_type)};
}

// Typing "a" then "b" into an empty control takes one snapshot, of the empty value: the second
// insertion finds the caret at typing_at, 1, and joins the first. One undo then removes both
// letters.
void FormControlStates::record_edit(NodeId id, std::string_view input_type) {
  const FormControlState& state = get_mut(id);
  EditHistory& history = histories[id];
  const bool typing_on = input_type == "insertText" && history.typing_at && !history.undo.empty() &&
                         state.selection_start == *history.typing_at && state.selection_end == *history.typing_at;
  history.typing_at.reset();
  // A new edit makes the undone steps unreachable, even when it joins a typing run.
  history.redo.clear();
  if (typing_on) return;
  history.undo.push_back({state.value, state.selection_start, state.selection_end});
}

namespace {

// Takes the control to the snapshot on top of the undo (or redo) steps; where it was goes onto the others.
std::optional<TextEdit> step_history(FormControlState& state, EditHistory& history, bool undoing) {
  std::vector<EditSnapshot>& from = undoing ? history.undo : history.redo;
  std::vector<EditSnapshot>& to = undoing ? history.redo : history.undo;
  if (from.empty() || !state.text_control || state.disabled || state.readonly) return std::nullopt;
  to.push_back({state.value, state.selection_start, state.selection_end});
  EditSnapshot back = std::move(from.back());
  from.pop_back();
  // Text typed after an undo or redo starts a step of its own.
  history.typing_at.reset();
  state.set_value(back.value);
  // Clamped against the value actually stored, so the offsets stay in range if set_value kept a
  // shorter text.
  state.selection_start = std::min(back.selection_start, state.value.size());
  state.selection_end = std::min(back.selection_end, state.value.size());
  state.selection_direction = SelectionDirection::None;
  return TextEdit{state.value, {state.selection_start, state.selection_end, SelectionDirection::None},
                  undoing ? "historyUndo" : "historyRedo"};
}

}  // namespace

std::optional<TextEdit> FormControlStates::undo(NodeId id) {
  // Looked up without inserting, so a control with no history gets neither a history nor a state
  // from this call.
  const auto history = histories.find(id);
  if (history == histories.end()) return std::nullopt;
  return step_history(get_mut(id), history->second, true);
}

std::optional<TextEdit> FormControlStates::redo(NodeId id) {
  const auto history = histories.find(id);
  if (history == histories.end()) return std::nullopt;
  return step_history(get_mut(id), history->second, false);
}

std::optional<SelectionUpdate> handle_text_control_key(FormControlStates& states, NodeId id, CaretMotion motion,
                                                       bool extend) {
  FormControlState& state = states.get_mut(id);
  if (!state.text_control || state.disabled) return std::nullopt;
  const SelectionUpdate moved = move_selection(state.value, state.selection_start, state.selection_end, motion, extend);
  state.selection_start = moved.anchor;
  state.selection_end = moved.focus;
  state.selection_direction = moved.direction;
  return moved;
}

std::optional<TextEdit> insert_line_break(const ViewDocument& document, FormControlStates& states, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || !node->kind.is_element() || node->tag != TagKind::Textarea) return std::nullopt;
  // Any input type other than "insertText" takes its own snapshot and ends the typing run, so a
  // line break is a separate undo step.
  return states.insert_text(id, "\n", "insertLineBreak");
}

}  // namespace morva::web
