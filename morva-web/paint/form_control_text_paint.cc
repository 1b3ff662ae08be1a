/*
 * Turns the possible sources of a control's text into one optional paint record. Text entries and
 * textareas choose between the value, the placeholder and the previously painted text, then pass
 * the choice through `with_editing_view`, which adds the caret or selection and the focus ring.
 * Buttons choose a label and go through `label_paint`, which adds the ring but no caret. For text
 * entries and textareas an absent source is unknown while an empty string is a known empty value,
 * and the two lead to different fallbacks. No state is kept between calls, and a paint owns a copy
 * of its text.
 */
#include "morva-web/paint/form_control_text_paint.h"

#include <algorithm>
#include <array>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

ElementTextPaint placeholder_paint(std::string_view placeholder) {
  ElementTextPaint paint;
  paint.text = std::string(placeholder);
  paint.is_placeholder = true;
  paint.single_line = true;
  return paint;
}

std::optional<ElementTextPaint> nonblank_placeholder(const TextPaintSources& sources) {
  if (!sources.placeholder || is_blank(*sources.placeholder)) return std::nullopt;
  return placeholder_paint(*sources.placeholder);
}

// The pair is ordered by direction, not by size: anchor 7 and focus 3 give a selection from 3 to 7
// with `selection_focus` 3. Equal ends give a caret and no selection.
void apply_selection(ElementTextPaint& paint, std::pair<std::size_t, std::size_t> ends) {
  const auto [anchor, focus] = ends;
  paint.selection_focus = focus;
  if (anchor == focus) {
    paint.caret = FormControlCaretPaint{focus};
  } else {
    paint.selection = FormControlSelectionPaint{std::min(anchor, focus), std::max(anchor, focus)};
  }
}

std::optional<FormControlFocusRingPaint> ring_if(bool due) {
  if (!due) return std::nullopt;
  return FormControlFocusRingPaint{.width = 2.0f, .offset = 2.0f};
}

// What text controls add to the paint they chose: an edited control without text still shows its caret, and
// a shown text carries the selection and the focus ring.
std::optional<ElementTextPaint> with_editing_view(std::optional<ElementTextPaint> paint, const TextControlView& view,
                                                  bool single_line) {
  if (!paint) {
    if (!view.editing) return std::nullopt;
    paint.emplace();
    paint->single_line = single_line;
  }
  if (view.selection) apply_selection(*paint, *view.selection);
  paint->focus_ring = ring_if(view.focus_ring);
  return paint;
}

std::optional<ElementTextPaint> label_paint(std::optional<std::string> label, const TextControlView& view) {
  if (!label) return std::nullopt;
  ElementTextPaint paint;
  paint.text = std::move(*label);
  paint.single_line = true;
  paint.focus_ring = ring_if(view.focus_ring);
  return paint;
}

}  // namespace

std::optional<std::string> control_display_text(const FormControlState* state, const ViewNode& node) {
  if (state != nullptr && state->composition) {
    const std::string_view value = state->value;
    // Both ends are ordered and clamped to the value, so `substr` cannot throw and `hi - lo`
    // cannot wrap. Value "hello" with ends 4 and 1 and composition "XY" gives lo 1, hi 4 and the
    // text "hXYo".
    const std::size_t lo = std::min({state->selection_start, state->selection_end, value.size()});
    const std::size_t hi = std::min(std::max(state->selection_start, state->selection_end), value.size());
    std::string shown;
    shown.reserve(value.size() - (hi - lo) + state->composition->text.size());
    shown.append(value.substr(0, lo)).append(state->composition->text).append(value.substr(hi));
    return shown;
  }
  // The state's value counts even when it is empty, so a cleared field returns an engaged empty
  // string instead of falling back to the element data.
  if (state != nullptr && (state->value_dirty || state->value_set)) return state->value;
  if (node.element_data && node.element_data->value) return *node.element_data->value;
  return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> shown_selection(const FormControlState* state, bool textarea) {
  if (state == nullptr || !state->editing || !(textarea || state->text_control)) return std::nullopt;
  if (state->composition) {
    // The composition replaces the selection, so its cursor counts from the lower end: ends 4 and
    // 1 with a cursor from 2 to 2 give the pair 3, 3.
    const std::size_t start = std::min(state->selection_start, state->selection_end);
    return std::pair{start + state->composition->cursor_start, start + state->composition->cursor_end};
  }
  return std::pair{state->selection_start, state->selection_end};
}

std::optional<std::string> first_nonblank_text(std::span<const std::optional<std::string_view>> texts) {
  for (const std::optional<std::string_view>& text : texts) {
    if (text && !is_blank(*text)) return std::string(*text);
  }
  return std::nullopt;
}

std::optional<ElementTextPaint> masked_text_paint(std::string_view text, TextEntryKind kind) {
  if (text.empty()) return std::nullopt;
  ElementTextPaint paint;
  paint.is_password_mask = kind == TextEntryKind::Password;
  paint.text = paint.is_password_mask ? std::string(text.size(), '*') : std::string(text);
  paint.single_line = true;
  return paint;
}

std::optional<ElementTextPaint> text_input_paint(std::optional<std::string_view> input_type,
                                                 const TextPaintSources& sources) {
  const std::optional<TextEntryKind> kind = text_entry_kind(input_type);
  if (!kind) return std::nullopt;
  const std::optional<std::string_view> shown = sources.display_text ? sources.display_text : sources.element_value;
  std::optional<ElementTextPaint> paint;
  // A known value, even an empty one, rules out `previous_text`; otherwise a field that was just
  // cleared would show its old text again. For an empty value `masked_text_paint` returns none,
  // which lets the placeholder in.
  if (shown) {
    paint = masked_text_paint(*shown, *kind);
    if (!paint) paint = nonblank_placeholder(sources);
  } else {
    paint = nonblank_placeholder(sources);
    // Masking keeps the byte length, so a previous text that is already a mask comes out
    // unchanged.
    if (!paint && sources.previous_text) paint = masked_text_paint(*sources.previous_text, *kind);
  }
  return with_editing_view(std::move(paint), sources.view, true);
}

std::optional<ElementTextPaint> textarea_text_paint(const TextPaintSources& sources) {
  const std::optional<std::string_view> shown = sources.display_text ? sources.display_text : sources.element_value;
  std::optional<ElementTextPaint> paint;
  const auto text_paint = [](std::string_view text) {
    ElementTextPaint out;
    out.text = std::string(text);
    return out;
  };
  if (shown && !shown->empty()) {
    paint = text_paint(*shown);
  } else {
    paint = nonblank_placeholder(sources);
    // `!shown` keeps the old text from returning once the value is known to be empty, as for text
    // inputs.
    if (!shown && !paint && sources.previous_text && !sources.previous_text->empty()) {
      paint = text_paint(*sources.previous_text);
    }
  }
  // `placeholder_paint` marks its paint as single-line, which has to be undone for a textarea.
  if (paint) paint->single_line = false;
  return with_editing_view(std::move(paint), sources.view, false);
}

std::optional<ElementTextPaint> button_label_paint(std::optional<std::string_view> input_type,
                                                   const TextPaintSources& sources) {
  const std::array candidates{sources.display_text, sources.element_value, sources.previous_text};
  std::optional<std::string> label = first_nonblank_text(candidates);
  if (!label) {
    const std::optional<ButtonType> kind = input_button_kind(input_type);
    // An empty `kind` equals neither type, so other inputs stay without a label. A blank value
    // counts as missing: a submit input whose value is one space shows "Submit".
    if (kind == ButtonType::Submit) label = "Submit";
    if (kind == ButtonType::Reset) label = "Reset";
  }
  return label_paint(std::move(label), sources.view);
}

std::optional<ElementTextPaint> button_element_paint(const TextPaintSources& sources) {
  const std::array candidates{sources.display_text, sources.element_value, sources.element_text,
                              sources.previous_text};
  return label_paint(first_nonblank_text(candidates), sources.view);
}

}  // namespace morva::web
