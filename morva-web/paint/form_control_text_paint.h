// The text that text inputs, textareas and buttons show inside their box: the value (a password masked one
// "*" per byte, so that byte offsets of the caret and selection stay valid in the mask), the placeholder, or a
// button's label, with the caret or selection and the focus ring. Offsets are byte offsets into the shown
// text, on character boundaries.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "morva-web/dom/form_controls/classification.h"
#include "morva-web/paint/paint_records.h"

namespace morva::web {

struct FormControlState;
struct ViewNode;

// What the dispatcher knows of a control's focus: whether it is being edited, the selection to show (anchor,
// then focus: where the caret sits) and whether the focus ring is due.
struct TextControlView {
  bool editing = false;
  std::optional<std::pair<std::size_t, std::size_t>> selection;
  bool focus_ring = false;
};

// Where a control's shown text can come from, in the order the builders consult them.
struct TextPaintSources {
  std::optional<std::string_view> display_text;   // `control_display_text`
  std::optional<std::string_view> element_value;  // the element data's value
  std::optional<std::string_view> placeholder;    // the element data's placeholder
  std::optional<std::string_view> element_text;   // a button element's own text
  std::optional<std::string_view> previous_text;  // the text painted last time
  TextControlView view;
};

// The text a control holds: while an input method composes, the value with the composition in place of the
// selection; else the value once markup or a write gave one; else the element data's value.
[[nodiscard]] std::optional<std::string> control_display_text(const FormControlState* state, const ViewNode& node);

// The selection a text control shows: the state's anchor and focus while it is being edited (an input must
// also be a text control), each moved into the composition by its cursor while one exists.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> shown_selection(const FormControlState* state,
                                                                                 bool textarea);

// A copy of the first text that is not blank after trimming Unicode white space; the copy is not trimmed.
[[nodiscard]] std::optional<std::string> first_nonblank_text(std::span<const std::optional<std::string_view>> texts);

// `text` as a single-line paint: the text itself, or a password's mask. None for an empty text.
[[nodiscard]] std::optional<ElementTextPaint> masked_text_paint(std::string_view text, TextEntryKind kind);

// The paint of an input whose type is a text entry (none for any other type): its text, else its placeholder,
// else the text painted last time; an edited control without either still paints its caret.
[[nodiscard]] std::optional<ElementTextPaint> text_input_paint(std::optional<std::string_view> input_type,
                                                               const TextPaintSources& sources);

// As `text_input_paint` for a textarea: never masked, line breaks kept.
[[nodiscard]] std::optional<ElementTextPaint> textarea_text_paint(const TextPaintSources& sources);

// The label of an input button: the first non-blank of its text, its value and the text painted last time,
// else "Submit" or "Reset" by its type; none without a label.
[[nodiscard]] std::optional<ElementTextPaint> button_label_paint(std::optional<std::string_view> input_type,
                                                                 const TextPaintSources& sources);

// The label of a button element: the first non-blank of its text, its value, its own text and the text
// painted last time; none without one.
[[nodiscard]] std::optional<ElementTextPaint> button_element_paint(const TextPaintSources& sources);

}  // namespace morva::web
