// The per-document store of what markup alone does not say about form controls: live values, selection and
// caret, input-method composition, checkedness, the flags copied from markup, the control being edited and
// the open state of select lists and date pickers. Keyed by the node id of the control's element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/form_controls/initial_state.h"
#include "morva-web/dom/form_controls/picker_mode.h"

namespace morva::web {

using NodeId = std::uint32_t;

class PaintTable;
class ViewDocument;

// The HTML standard's selection direction; "none" after a reset.
enum class SelectionDirection : std::uint8_t { None = 0, Forward = 1, Backward = 2 };

// A selection after an edit or a caret move: the anchor, the focus (where the caret is) and the direction.
struct SelectionUpdate {
  std::size_t anchor = 0;
  std::size_t focus = 0;
  SelectionDirection direction = SelectionDirection::None;

  friend bool operator==(const SelectionUpdate&, const SelectionUpdate&) = default;
};

// What an insertion did: a copy of the new value, the new selection, and the input type the caller named
// ("insertText", "insertFromPaste", "insertLineBreak"), for the page's input event.
struct TextEdit {
  std::string value;
  SelectionUpdate selection;
  std::string input_type;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// An input method's pre-edit text and its cursor (byte offsets into that text), shown in place of the
// selection while it exists.
struct Composition {
  std::string text;
  std::size_t cursor_start = 0;
  std::size_t cursor_end = 0;

  friend bool operator==(const Composition&, const Composition&) = default;
};

// The live state of one control. Selection offsets are byte offsets into `value`, on character boundaries;
// the anchor (`selection_start`) may lie after the focus (`selection_end`, where the caret is drawn).
struct FormControlState {
  std::optional<std::size_t> active_option;  // the option highlighted in the open select list
  std::string value;
  std::string default_value;
  std::optional<Composition> composition;
  std::optional<std::int32_t> picker_year;
  std::optional<std::uint32_t> picker_month;  // 1 to 12
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;
  SelectionDirection selection_direction = SelectionDirection::None;
  bool value_set = false;  // markup gave a default value
  bool text_control = true;
  bool single_line = false;  // every value written loses its line breaks
  bool editing = false;
  bool focus_visible = false;
  bool value_dirty = false;  // a user or a script changed the value since load or the last reset
  bool checked = false;
  bool default_checked = false;
  bool checked_dirty = false;  // markup no longer re-seeds `checked`
  bool disabled = false;
  bool readonly = false;
  bool popup_open = false;
  DateTimePickerMode picker_mode = DateTimePickerMode::Days;

  // A user's or a script's write: the value changes and becomes dirty, the composition ends, and each
  // selection offset is clamped into the new value (the direction stays).
  void set_value(std::string_view text);
  // Markup's default value arrived (the value attribute, a textarea's text, the selected option). Until the
  // value is dirty it follows the default, with the caret collapsed at its end.
  void set_default_value(std::string_view text);
  // A form reset: the value becomes the default value, clean, with the caret at its end and no direction or
  // composition. True when the value text changed.
  bool reset_value();
  // The edit itself: `text` replaces the selection through `set_value` (so a single-line control loses every
  // line break) and the caret collapses just after the inserted text.
  SelectionUpdate replace_selection(std::string_view text);
  // Leaves the editing state: no focus, no composition, the select list closed and its highlight gone. The
  // value, selection and dirty flags stay.
  void stop_editing();

  friend bool operator==(const FormControlState&, const FormControlState&) = default;
};

// One step of a text control's edit history: its value and selection before a user's edit.
struct EditSnapshot {
  std::string value;
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;
};

// A text control's user edits, for undo and redo.
struct EditHistory {
  std::vector<EditSnapshot> undo;
  std::vector<EditSnapshot> redo;
  // Where the last typed text left the caret: typing on from there adds to the same undo step.
  std::optional<std::size_t> typing_at;
};

// Removes every carriage return and line feed from `text`.
void strip_line_breaks(std::string& text);

class FormControlStates;

// Rebuilds one control's paint records (its form-control paint, element text paint and render kind) from its
// element, state and box; true when the node is an input, textarea, select or button element.
using FormControlPaintBuilder = std::function<bool(ViewDocument&, PaintTable&, FormControlStates&, NodeId)>;

class FormControlStates {
 public:
  std::optional<NodeId> editing;  // the text control being edited
  std::unordered_map<NodeId, FormControlState> states;
  std::unordered_map<NodeId, ElementDescriptor> descriptors;
  std::unordered_map<NodeId, EditHistory> histories;
  // The controls whose popup (a select list, a date picker) opened, oldest first: the last one still open is
  // the topmost. Entries whose popup closed since are skipped and pruned when the next popup opens.
  std::vector<NodeId> popup_order;
  // The rebuild that `build_form_control_paint` runs in place of the form-control paint dispatcher
  // (`paint_form_control`) when set, so that a caller (or a test) can see which controls are rebuilt.
  FormControlPaintBuilder paint_builder;

  // The control's state for writing, created with the defaults when the control has none yet: empty texts,
  // selection at 0, a text control and no other flag.
  FormControlState& get_mut(NodeId id);
  [[nodiscard]] const FormControlState* get(NodeId id) const;
  // The control's value when markup or a write gave it one; nothing tells the caller to take the value from
  // the element instead. An empty text is a real value.
  [[nodiscard]] std::optional<std::string_view> value(NodeId id) const;
  // The control's checkedness; false without a state.
  [[nodiscard]] bool is_checked(NodeId id) const;
  // Stores a selection, each offset clamped to the value and moved back to a character boundary (start may
  // exceed end); returns what was stored, or nothing when the control has no state.
  std::optional<std::tuple<std::size_t, std::size_t, SelectionDirection>> set_selection(
      NodeId id, std::size_t start, std::size_t end, SelectionDirection direction);
  // Makes `id` the control being edited (created with the defaults when it has no state), ending the editing
  // state of the one edited before; returns that one so that the caller can repaint it.
  std::optional<NodeId> set_editing(NodeId id, bool focus_visible);
  // Ends editing when `id` is the control being edited; otherwise changes nothing.
  void end_editing(NodeId id);
  // Replaces the selection of an enabled, writable text control with `text`; nothing, with nothing changed,
  // for a disabled, read-only or non-text control. A control without state is created as an empty, writable
  // text control first.
  std::optional<TextEdit> insert_text(NodeId id, std::string_view text, std::string_view input_type);
  // Before a user's edit of `id` (of the given input type): its value and selection become an undo step, and
  // nothing undone before can be redone. A run of typing at the caret makes one step, as desktop text fields do.
  void record_edit(NodeId id, std::string_view input_type);
  // Puts back the value and selection before the control's last edit ("historyUndo"), or the one undone last
  // ("historyRedo"); nothing when there is none or the control is disabled or read-only.
  std::optional<TextEdit> undo(NodeId id);
  std::optional<TextEdit> redo(NodeId id);
  // A value written other than by the user's edits ends the control's history: its steps no longer apply.
  void forget_history(NodeId id) { histories.erase(id); }
  // Drops the states and descriptors of nodes that left the document, and the editing mark when it names one.
  void forget(std::span<const NodeId> ids);
};

}  // namespace morva::web
