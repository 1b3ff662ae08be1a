// What activating a form control (a click or an activation key) or acting in its popup asks the caller to do,
// and the default actions themselves: toggling a checkbox, checking a radio within its group, opening a date
// picker or a select list, choosing an option, submitting and resetting a form. The queries that read only the
// tree (labels, form owners, options) are `ViewDocument` members (view_document.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/form_controls/classification.h"

namespace morva::web {

using NodeId = std::uint32_t;

class ViewDocument;
class FormControlStates;

// Nothing here dispatches an event or submits a form: the caller queues one "input" event per
// `input_targets` entry and one "change" event per `change_targets` entry, rebuilds the paint of every
// `repaint_targets` entry, and acts on `submit_form` and `reset_form` (whose controls are already reset).
// Checkedness lives in the control's state and its element data, never in the "checked" attribute (the
// default checkedness); the "selected" attribute is written without a mutation record. The caller records an
// attribute mutation (flags 8) for each `restyle_targets` entry; rules on :checked and [selected] then restyle.
struct ControlActivation {
  std::vector<NodeId> input_targets;
  std::vector<NodeId> change_targets;
  std::vector<NodeId> repaint_targets;
  std::optional<NodeId> submit_form;
  std::optional<NodeId> reset_form;
  std::vector<NodeId> restyle_targets;  // nodes whose checkedness or "selected" attribute changed

  [[nodiscard]] bool empty() const { return *this == ControlActivation{}; }

  friend bool operator==(const ControlActivation&, const ControlActivation&) = default;
};

// A change made through the popup of a select or date input (`control`).
struct FormPopupUpdate {
  std::vector<NodeId> input_targets;
  std::vector<NodeId> change_targets;
  std::vector<NodeId> repaint_targets;
  NodeId control = 0;
  std::vector<NodeId> restyle_targets;  // as in `ControlActivation`

  // The control's value changed: every list holds it.
  [[nodiscard]] static FormPopupUpdate changed(NodeId control);
  // Only the popup's look changed.
  [[nodiscard]] static FormPopupUpdate repaint(NodeId control);

  friend bool operator==(const FormPopupUpdate&, const FormPopupUpdate&) = default;
};

enum class ButtonActivation : std::uint8_t { None, Submit, Reset };

struct ButtonBehavior {
  bool enabled = true;
  bool labelable = true;
  bool activatable = true;
  ButtonType button_type = ButtonType::Submit;
  ButtonActivation activation = ButtonActivation::Submit;

  friend bool operator==(const ButtonBehavior&, const ButtonBehavior&) = default;
};

// Attribute names match exactly; a boolean attribute counts when present, whatever its value. Unknown ids give
// false, none or the empty activation.

// The control's state is disabled, or the node has a "disabled" attribute (an ancestor never disables it).
[[nodiscard]] bool is_control_disabled(const ViewDocument& document, const FormControlStates& states, NodeId id);
// An input, textarea, select or button element that is not disabled.
[[nodiscard]] bool is_control_interactive(const ViewDocument& document, const FormControlStates& states, NodeId id);
// An interactive textarea, or input of a text-entry type; a control's state has the last word. Read-only
// controls count: typing into them is refused by editing.
[[nodiscard]] bool is_text_editable(const ViewDocument& document, const FormControlStates& states, NodeId id);

// The default action of a click on the node.
ControlActivation activate_control(ViewDocument& document, FormControlStates& states, NodeId id);
ControlActivation toggle_checkbox(ViewDocument& document, FormControlStates& states, NodeId id);
// Checks the radio and unchecks the other members of its group (same name, same form owner).
ControlActivation check_radio(ViewDocument& document, FormControlStates& states, NodeId id);
// Resets one control to its defaults: its value, its checkedness (clean again, from the "checked" attribute) or
// its selected option. Only the repaint and restyle targets are set.
ControlActivation reset_control(ViewDocument& document, FormControlStates& states, NodeId id);
// Resets every control of the node's form owner and asks for its "reset" event.
ControlActivation reset_form_controls(ViewDocument& document, FormControlStates& states, NodeId control);
// Opens a select's list with its selected option highlighted; none for a non-select or a disabled one.
std::optional<FormPopupUpdate> open_select_popup(ViewDocument& document, FormControlStates& states, NodeId select);
// Sets checkedness as a user does (markup no longer re-seeds it); true when it changed.
bool set_checkedness(ViewDocument& document, FormControlStates& states, NodeId id, bool checked);
// Back to the default checkedness; true when it changed.
bool reset_checkedness(ViewDocument& document, FormControlStates& states, NodeId id);
// The input's checkedness: its state's, unless the state never learnt the "checked" attribute (made by a
// focus or a value write before any checkedness) and is clean, when the attribute's presence is the answer.
[[nodiscard]] bool live_checkedness(const ViewDocument& document, const FormControlStates& states, NodeId id);
// A script's write of `checked`: the checkedness becomes `checked` and dirty, and a radio that becomes checked
// unchecks the rest of its group. Only the repaint and restyle targets are set.
ControlActivation write_control_checkedness(ViewDocument& document, FormControlStates& states, NodeId id,
                                            bool checked);
// After the "checked" attribute of an input was added or removed: the default checkedness follows it, and
// so does the checkedness while it is not dirty (a radio that becomes checked unchecks the rest of its group);
// a dirty checkedness stays. Only the repaint and restyle targets are set.
ControlActivation follow_checked_attribute(ViewDocument& document, FormControlStates& states, NodeId id);

// A button by its "type" attribute: a disabled button and a plain "button" activate nothing.
[[nodiscard]] ButtonBehavior button_behavior(const AttributeMap& attributes, bool disabled);

// Opens the date picker of a date input on the month of its value (January 1970 when the value is missing or
// not a year-month-day date); repaints it. A picker already open stays as it is and nothing is asked.
[[nodiscard]] ControlActivation open_date_picker(FormControlStates& states, NodeId node);

// Closes the topmost open popup (the select list or date picker opened last and still open): only its look
// changes. None when no popup is open.
std::optional<FormPopupUpdate> close_top_popup(FormControlStates& states);

// Chooses option `index` (among the select's options in tree order): it alone becomes selected, the select's
// value becomes the option's value and its list closes. None, with nothing changed, for an index past the end.
[[nodiscard]] std::optional<FormPopupUpdate> set_select_value(ViewDocument& document, FormControlStates& states,
                                                              NodeId select, std::size_t index);

}  // namespace morva::web
