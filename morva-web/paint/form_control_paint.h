// The paint records of form controls: the widget records of checkboxes, radios, selects, ranges, files, dates
// and colours, the text that text controls and buttons show (text_paint.h), and the dispatcher that rebuilds a
// control's records from its element, its state and its laid-out box. Layout builds the records of the
// controls it positions through the same builders, without a state; every rebuild after a control changes
// goes through the dispatcher.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/paint/date_picker.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

struct FormControlState;
class FormControlStates;

// A widget record and the render kind that goes with it.
struct ControlPaintResult {
  std::optional<FormControlPaint> paint;
  RenderKind render_kind = RenderKind::None;
};

// One option of a select, in tree order.
struct SelectOptionRecord {
  std::string label;
  std::string value;
  bool selected = false;
  bool disabled = false;

  friend bool operator==(const SelectOptionRecord&, const SelectOptionRecord&) = default;
};

// The focus ring a focused widget draws: width 2, offset 2.
[[nodiscard]] std::optional<FormControlFocusRingPaint> widget_focus_ring(bool focused);

// The range record: min parsed or 0; max parsed or 100, raised to min when lower; the value parsed or the
// midpoint, clamped into [min, max]; a 4 px track inset 8 px each side, filled from its left edge by the
// value's fraction, and a 16 px thumb at the filled end.
[[nodiscard]] ControlPaintResult clamp_range_value(const Rect& box, std::optional<std::string_view> value,
                                                   std::optional<std::string_view> min,
                                                   std::optional<std::string_view> max, bool disabled,
                                                   bool focused);

// The colour record: the value's first seven characters, trimmed ("#000000" when empty), a swatch inset 4 px
// and an 8 px chevron near the right edge.
[[nodiscard]] ControlPaintResult color_control_paint(const Rect& box, std::optional<std::string_view> value,
                                                     bool disabled, bool focused);

// The file record: a "Choose File" button up to 100 px wide and the last path component of the value beside
// it ("No file chosen" without one).
[[nodiscard]] ControlPaintResult file_control_labels(const Rect& box, std::optional<std::string_view> value,
                                                     bool disabled, bool focused);

// The date record: the closed field's label and picker indicator and, while open, the calendar popup
// (date_picker.h), with the focus ring when it is due.
[[nodiscard]] ControlPaintResult date_control_labels(const DatePickerInputs& inputs, bool focused);

// The checkbox record: the box, the checkedness and, when checked, a three-point tick stroked 2 px wide.
[[nodiscard]] ControlPaintResult checkbox_control_paint(const Rect& box, bool checked, bool focused);
// The radio record: as a checkbox, with a dot inset by 0.3 of the box width on every side when checked.
[[nodiscard]] ControlPaintResult radio_control_paint(const Rect& box, bool checked, bool focused);

// The select record: the label of the chosen option (the one whose value equals `chosen_value`, else the first
// selected, else the first), a 12 px chevron near the right edge and, while open, the list of 24 px rows below
// the control (above it when there is more room there), kept within the viewport.
struct SelectPaintInputs {
  Rect box;
  std::span<const SelectOptionRecord> options;
  std::optional<std::string_view> chosen_value;
  std::optional<std::size_t> active_option;
  bool popup_open = false;
  std::optional<ViewportWindow> viewport;
  std::optional<float> widest_option_label_width;
};
[[nodiscard]] ControlPaintResult select_control_paint(const SelectPaintInputs& inputs);

// Appends a record for every option element at or below `id`, in tree order; an option's own subtree is not
// searched. The label is the "label" attribute, else the option's text trimmed; the value the element data's,
// else the "value" attribute, else the label; selected and disabled by their attributes, else the element
// data's flags. An option group's "disabled" does not reach its options.
void select_options(const ViewDocument& document, NodeId id, std::vector<SelectOptionRecord>& out);

// Moves a control's widget record down by `dy`, as a rebuild at a box moved by `dy` would place it; false, with
// nothing written, while a popup is open: where a popup opens depends on the room around the control.
bool move_form_control_paint(FormControlPaint& paint, float dy);

// The records a form control carries on its node.
struct ControlRecords {
  RenderKind render_kind = RenderKind::None;
  std::optional<FormControlPaint> form_control_paint;
  std::optional<ElementTextPaint> element_text_paint;

  friend bool operator==(const ControlRecords&, const ControlRecords&) = default;
};

// The records of an input, textarea, select or button element from its element, its state (null when it has
// none), its box and its last paint records (`current`, null when it has none: the text it last showed, the
// widest option label layout measured); none for every other node, options, meters and progress bars included.
// An input's type is read from its element data ("text" when absent): "submit", "button" and "reset" in any
// ASCII case are buttons, while the widget types match exactly, so "CHECKBOX" is painted as text.
[[nodiscard]] std::optional<ControlRecords> form_control_records(const ViewDocument& document, const ViewNode& node,
                                                                 const FormControlState* state,
                                                                 const NodePaint* current);

// The dispatcher behind `build_form_control_paint`: rebuilds the node's form-control paint, element text
// paint and render kind in `paint` from `form_control_records`. False, with nothing written, for a missing node
// or one that is not an input, textarea, select or button element.
bool paint_form_control(const ViewDocument& document, PaintTable& paint, const FormControlStates& form_controls,
                        NodeId id);

// Writes the control's live value (once a user or a script changed it) into its element data, where the
// selectors that read a value find it; true when the change may change what they answer (the value became or
// stopped being empty, or the control has a range or a typed value to check), so that the control restyles.
bool reflect_control_value(ViewDocument& document, const FormControlStates& form_controls, NodeId id);

// Rebuilds the paint records of control `id` through the store's paint builder, else the dispatcher (the live
// value reflected first); false when the node is not an input, textarea, select or button element.
bool build_form_control_paint(ViewDocument& document, PaintTable& paint, FormControlStates& form_controls, NodeId id);

// Rebuilds the form-control paint of every input, textarea, select and button in a live subtree.
void refresh_form_controls_in_subtree(ViewDocument& document, PaintTable& paint, FormControlStates& form_controls,
                                      NodeId id);

}  // namespace morva::web
