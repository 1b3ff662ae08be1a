// The per-document record of form controls, kept beside the live document: each seeded control's live state,
// and the control record that was made for each element that has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "morva-web/runtime/form_controls/form_control_record.h"

namespace morva::web {

using NodeId = std::uint32_t;

// The HTML standard's selection direction; "none" after a reset.
enum class SelectionDirection : std::uint8_t { None, Forward, Backward };

// The live state of one control. Selection offsets are byte offsets into `value`.
struct FormControlState {
  std::string value;
  std::string default_value;
  std::size_t selection_start = 0;
  std::size_t selection_end = 0;
  SelectionDirection selection_direction = SelectionDirection::None;
  bool value_set = false;
  bool value_edited = false;
  std::optional<std::string> composition;
  bool text_editable = true;
  bool single_line = false;
  bool disabled = false;
  bool readonly = false;
  bool checked = false;
  bool default_checked = false;
  bool checked_changed = false;

  // The markup's default value arrived (the value attribute, a textarea's content, a select's selected
  // option). A single-line control drops line breaks from it. Until the user edits the control its value
  // follows the default, with the caret at the end.
  void set_default_value(std::string_view text);
  // A form reset: the value becomes the default value, unedited, with the caret at its end and no direction
  // or composition. True when the value text changed.
  bool reset_to_default();

  friend bool operator==(const FormControlState&, const FormControlState&) = default;
};

// Removes every carriage return and line feed from `text`.
void strip_line_breaks(std::string& text);

class FormControlStates;

// Rebuilds and stores one control's form-control paint record from its kind, attributes and state.
using FormControlPaintBuilder = std::function<void(FormControlStates&, NodeId)>;

class FormControlStates {
 public:
  std::unordered_map<NodeId, FormControlState> states;
  std::unordered_map<NodeId, FormControlRecord> records;
  // The paint rebuild that `build_form_control_paint` runs. The document commit installs it; without one
  // nothing is rebuilt.
  FormControlPaintBuilder paint_builder;

  // The control's live state, created with the defaults (empty texts, selection at 0, text-editable and no
  // other flag) when the control has none yet.
  FormControlState& get_mut(NodeId id);
  [[nodiscard]] const FormControlState* get(NodeId id) const;
  // Stores a selection, each offset clamped to the value and moved back to a character boundary (start may
  // exceed end); returns what was stored, or nothing when the control has no state.
  std::optional<std::tuple<std::size_t, std::size_t, SelectionDirection>> set_selection(
      NodeId id, std::size_t start, std::size_t end, SelectionDirection direction);
};

// Rebuilds the form-control paint record of control `id` through the states' paint builder, when one is
// installed.
void build_form_control_paint(FormControlStates& form_controls, NodeId id);

}  // namespace morva::web
