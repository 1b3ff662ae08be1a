/*
 * Turns a form control's element, state and laid-out box into a render kind plus either a widget
 * record or a shown text. build_form_control_paint is the way in: it first reflects the live value
 * into the element data, then runs the store's paint builder if one is set, else
 * paint_form_control. That one gets fresh records from form_control_records, which branches on the
 * tag, and for inputs on the type, and then overwrites the node's paint row. A rebuild also reads
 * the node's previous records, so the old row has to stay intact until the new records exist.
 * move_form_control_paint is the cheaper path for a purely vertical shift, and it declines when a
 * popup is open.
 */
#include "morva-web/paint/form_control_paint.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/overloaded.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/dom/element_kind.h"
#include "morva-web/dom/form_controls/classification.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/focus_ring.h"
#include "morva-web/paint/form_control_text_paint.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Absent text and text that does not parse both come back as none, so one value_or at the caller
// covers both cases.
std::optional<float> parse_number(std::optional<std::string_view> text) {
  return text ? parse_f32(*text) : std::nullopt;
}

// The smaller and larger of two floats; a NaN in either place keeps the first operand.
float min_keep_first(float a, float b) { return b < a ? b : a; }
// Differs from std::fmax, which returns the other operand when one is NaN: here the comparison
// with NaN is false, so a NaN in `a` is returned and a NaN in `b` is ignored.
float max_keep_first(float a, float b) { return b > a ? b : a; }

}  // namespace

std::optional<FormControlFocusRingPaint> widget_focus_ring(bool focused) {
  if (!focused) return std::nullopt;
  return FormControlFocusRingPaint{2.0f, 2.0f};
}

// The order matters: the bounds are settled first, because the default value and the clamp are
// both worked out from them. The disabled flag has no effect on the record.
ControlPaintResult clamp_range_value(const Rect& box, std::optional<std::string_view> value,
                                     std::optional<std::string_view> min_text,
                                     std::optional<std::string_view> max_text, bool /*disabled*/, bool focused) {
  float min = parse_number(min_text).value_or(0.0f);
  // A min that is not a number counts as absent, so the bounds stay ordered.
  if (std::isnan(min)) min = 0.0f;
  float max = parse_number(max_text).value_or(100.0f);
  // std::clamp requires min <= max. With min="200" and no max, the default 100 is raised to 200,
  // and any numeric value then clamps to 200.
  if (max < min) max = min;
  float current = parse_number(value).value_or((min + max) / 2.0f);
  current = std::clamp(current, min, max);
  // Equal bounds would divide by zero, so they give fraction 0 and the thumb rests at the left
  // end.
  const float fraction = max > min ? (current - min) / (max - min) : 0.0f;
  RangeControlPaint range;
  range.min = min;
  range.max = max;
  range.value = current;
  // Leaves 8 px at each side, half a thumb, and becomes 0 rather than negative for a box narrower
  // than 16 px.
  const float track_width = std::fmax(box.width - 16.0f, 0.0f);
  const float track_y = box.y + (box.height - 4.0f) / 2.0f;
  range.track_rect = {box.x + 8.0f, track_y, track_width, 4.0f};
  range.filled_rect = {box.x + 8.0f, track_y, track_width * fraction, 4.0f};
  // The thumb's left edge has no 8 px inset, which puts its centre on the end of the fill. For a
  // box at x 0, 116 px wide, with value 25 of 0 to 100: the track is 100 px wide from 8, the fill
  // ends at 33, and the thumb spans 25 to 41 with its centre at 33.
  range.thumb_rect = {box.x + track_width * fraction, box.y + (box.height - 16.0f) / 2.0f, 16.0f, 16.0f};
  return {FormControlPaint{{FormControlPaintKind::Range{range}}, widget_focus_ring(focused)}, RenderKind::Range};
}

ControlPaintResult color_control_paint(const Rect& box, std::optional<std::string_view> value, bool /*disabled*/,
                                       bool focused) {
  std::string_view text = value.value_or("");
  // The first seven characters, never cutting one in two.
  std::size_t end = 0;
  // `count` counts characters while `end` counts bytes, so a multi-byte character uses up one of
  // the seven but moves `end` by its whole length. The std::min below keeps the cut inside the
  // text should the last step pass its end.
  for (int count = 0; count < 7 && end < text.size(); ++count) end += base::decode_utf8_at(text, end).length;
  // The trim comes after the cut, so leading white space uses up part of the seven characters.
  const std::string_view shown = trim_white_space(text.substr(0, std::min(end, text.size())));
  ColorControlPaint color;
  color.color = shown.empty() ? std::string("#000000") : std::string(shown);
  color.swatch_rect = {box.x + 4.0f, box.y + 4.0f, std::fmax(box.width - 8.0f, 0.0f),
                       std::fmax(box.height - 8.0f, 0.0f)};
  // The chevron ends 6 px before the right edge (14 minus its own 8) and is centred vertically.
  color.chevron_rect = {box.x + box.width - 14.0f, box.y + (box.height - 8.0f) / 2.0f, 8.0f, 8.0f};
  return {FormControlPaint{{FormControlPaintKind::Color{color}}, widget_focus_ring(focused)}, RenderKind::ColorInput};
}

ControlPaintResult file_control_labels(const Rect& box, std::optional<std::string_view> value, bool /*disabled*/,
                                       bool focused) {
  FileControlPaint file;
  file.button_label = "Choose File";
  std::string_view name = value.value_or("");
  // Both separators count, so "C:\docs\a.txt" and "docs/a.txt" both show "a.txt". A value ending
  // in a separator leaves an empty name and gets the "No file chosen" label.
  if (const std::size_t cut = name.find_last_of("/\\"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  file.filename_label = name.empty() ? std::string("No file chosen") : std::string(name);
  // A 300 px box gives a 100 px button and a name area from 108 that is 192 px wide. A 60 px box
  // is all button, and the name area's width is held at 0 instead of becoming -8.
  const float button_width = min_keep_first(box.width, 100.0f);
  file.button_rect = {box.x, box.y, button_width, box.height};
  file.filename_rect = {box.x + button_width + 8.0f, box.y, std::fmax(box.width - button_width - 8.0f, 0.0f),
                        box.height};
  return {FormControlPaint{{FormControlPaintKind::File{file}}, widget_focus_ring(focused)}, RenderKind::FileInput};
}

// The closed field and the calendar popup both come from date_picker_paint; only the ring and the
// render kind are added here.
ControlPaintResult date_control_labels(const DatePickerInputs& inputs, bool focused) {
  return {FormControlPaint{{FormControlPaintKind::DateTime{date_picker_paint(inputs)}}, widget_focus_ring(focused)},
          RenderKind::DateTimeInput};
}

ControlPaintResult checkbox_control_paint(const Rect& box, bool checked, bool focused) {
  CheckableControlPaint paint{.rect = box, .checked = checked};
  // An unchecked control keeps an empty mark, so the presence of a mark follows `checked`. In a 20
  // by 20 box at the origin the tick runs through (5, 11), (8.6, 14.4) and (15.6, 5.6).
  if (checked) {
    const auto [x, y, w, h] = box;
    paint.mark = CheckMarkCheck{
        {PointF{x + 0.25f * w, y + 0.55f * h}, PointF{x + 0.43f * w, y + 0.72f * h},
         PointF{x + 0.78f * w, y + 0.28f * h}},
        2.0f};
  }
  return {FormControlPaint{{FormControlPaintKind::Checkbox{paint}}, widget_focus_ring(focused)}, RenderKind::Checkbox};
}

ControlPaintResult radio_control_paint(const Rect& box, bool checked, bool focused) {
  CheckableControlPaint paint{.rect = box, .checked = checked};
  if (checked) {
    // A 20 by 20 box gets an 8 by 8 dot at (6, 6). In a box much wider than it is tall, the height
    // left after the width-based inset can fall below zero, hence the clamp to 0.
    const auto [x, y, w, h] = box;
    // The inset is a share of the width on both axes.
    paint.mark = CheckMarkDot{{x + 0.3f * w, y + 0.3f * w, std::fmax(w - 0.6f * w, 0.0f), std::fmax(h - 0.6f * w, 0.0f)}};
  }
  return {FormControlPaint{{FormControlPaintKind::Radio{paint}}, widget_focus_ring(focused)}, RenderKind::Radio};
}

ControlPaintResult select_control_paint(const SelectPaintInputs& in) {
  const std::span<const SelectOptionRecord> options = in.options;
  // Index 0 is the fallback when nothing matches. It is a valid index only when there are options,
  // which is why the label below tests for an empty list before indexing.
  std::size_t chosen = 0;
  const auto by_value = in.chosen_value ? std::ranges::find_if(options, [&](const SelectOptionRecord& option) {
    return option.value == *in.chosen_value;
  })
                                        : options.end();
  // A chosen value that matches no option falls through to the selected flags as if none had been
  // given. Where several options share a value, the first one wins.
  if (by_value != options.end()) {
    chosen = static_cast<std::size_t>(by_value - options.begin());
  } else if (const auto selected = std::ranges::find_if(options, &SelectOptionRecord::selected);
             selected != options.end()) {
    chosen = static_cast<std::size_t>(selected - options.begin());
  }
  // The highlight is separate from the choice: moving the active option changes the highlighted
  // row, while the closed label keeps showing the chosen option.
  const std::size_t highlighted = in.active_option.value_or(chosen);
  const Rect& box = in.box;

  SelectControlPaint select;
  select.label = options.empty() ? std::string() : options[chosen].label;
  select.chevron_rect = {box.x + box.width - 20.0f, box.y + (box.height - 12.0f) / 2.0f, 12.0f, 12.0f};
  // Copied into the new record so that the next rebuild can read it back from there; without this
  // the measured width would be lost after one rebuild.
  select.widest_option_label_width = in.widest_option_label_width;
  if (in.popup_open) {
    float width = box.width;
    // The popup is never narrower than the control and grows to fit the widest label plus 20 px:
    // an 80 px control with a 100 px label opens a 120 px list. Without a measured width it stays
    // as wide as the control.
    if (in.widest_option_label_width) width = max_keep_first(width, 20.0f + *in.widest_option_label_width);
    const float height = 24.0f * static_cast<float>(options.size());
    float top = box.y + box.height;
    float left = box.x;
    if (in.viewport) {
      const ViewportWindow& view = *in.viewport;
      // The width is capped before `left` is worked out, since `left` depends on it. A control at
      // x 700 with a 150 px list in an unscrolled 800 px viewport gets left 650, so the list ends
      // at the right edge. The outer max then keeps the left edge from lying before the scroll
      // position.
      width = min_keep_first(width, view.width);
      left = max_keep_first(min_keep_first(box.x, view.scroll_x + view.width - width), view.scroll_x);
      // The list can flip above the control only when the viewport height is known; otherwise it
      // opens below.
      if (view.height) {
        const float below = *view.height + view.scroll_y - top;
        const float above = box.y - view.scroll_y;
        // Both conditions are needed: a list that does not fit below stays there unless there is
        // more room above. Ten rows take 240 px; with the control at y 500, 30 px tall, in an
        // unscrolled 600 px viewport, 70 px remain below and 500 above, so top becomes 260.
        if (height > below && below < above) top = box.y - height;
      }
    }
    SelectPopupPaint popup;
    popup.rect = {left, top, width, height};
    popup.options.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      // The row's index is its position in `options`, the same numbering that `chosen` and the
      // active option use, so reordering or filtering the list here would break that match.
      popup.options.push_back({i, options[i].label, {left, top + 24.0f * static_cast<float>(i), width, 24.0f},
                               i == chosen, i == highlighted});
    }
    select.popup = std::move(popup);
  }
  // SelectPaintInputs carries no focus, so a select's record has no ring.
  return {FormControlPaint{{FormControlPaintKind::Select{std::move(select)}}, std::nullopt}, RenderKind::Select};
}

void select_options(const ViewDocument& document, NodeId id, std::vector<SelectOptionRecord>& out) {
  std::vector<NodeId> options;
  document.collect_options(id, options);
  for (const NodeId option_id : options) {
    // Dereferenced without a test: this relies on collect_options yielding only ids that the
    // document still holds.
    const ViewNode& option = *document.node(option_id);
    const ElementData* data = option.element_data.get();
    SelectOptionRecord record;
    if (const std::optional<std::string_view> label = option.attributes.get("label")) {
      record.label = std::string(*label);
    } else {
      record.label = std::string(trim_white_space(document.text_content(option_id).value_or("")));
    }
    if (data != nullptr && data->value) {
      record.value = *data->value;
    } else if (const std::optional<std::string_view> value = option.attributes.get("value")) {
      // The test is for presence, not content: value="" gives an empty value rather than falling
      // back to the label.
      record.value = std::string(*value);
    } else {
      record.value = record.label;
    }
    record.selected = option.attributes.contains("selected") || (data != nullptr && data->checked);
    record.disabled = option.attributes.contains("disabled") || (data != nullptr && data->disabled);
    out.push_back(std::move(record));
  }
}

namespace {

Rect box_of(const ViewDocument& document, const ViewNode& node) {
  const NodeGeometry& placed = geometry(document, node.node_id);
  return {placed.x, placed.y, placed.width, placed.height};
}

// The member pointer lets one helper serve the type, value, placeholder and text fields. A node
// without element data and a field that holds nothing look the same to callers.
std::optional<std::string_view> data_text(const ViewNode& node, OptionalString ElementData::*field) {
  if (!node.element_data || !(node.element_data.get()->*field)) return std::nullopt;
  return *(node.element_data.get()->*field);
}

std::optional<std::string_view> previous_text(const NodePaint* current) {
  if (current == nullptr || !current->element_text_paint) return std::nullopt;
  return std::string_view(current->element_text_paint->text);
}

// The value a widget shows: the state's once markup or a write gave one, else the element's.
std::optional<std::string_view> widget_value(const ViewNode& node, const FormControlState* state) {
  // The flags decide, not the content: a value the user cleared is still the state's, so the
  // control shows it as empty instead of going back to the element's value.
  if (state != nullptr && (state->value_dirty || state->value_set)) return std::string_view(state->value);
  return element_value_text(node);
}

ControlRecords widget(ControlPaintResult result) {
  return {.render_kind = result.render_kind, .form_control_paint = std::move(result.paint)};
}

ControlRecords text(RenderKind kind, std::optional<ElementTextPaint> paint) {
  return {.render_kind = kind, .element_text_paint = std::move(paint)};
}

ControlRecords select_records(const ViewDocument& document, const ViewNode& node, const FormControlState* state,
                              const NodePaint* current) {
  std::vector<SelectOptionRecord> options;
  select_options(document, node.node_id, options);
  SelectPaintInputs inputs{.box = box_of(document, node), .options = options, .viewport = document.viewport_window};
  if (state != nullptr) {
    inputs.active_option = state->active_option;
    inputs.popup_open = state->popup_open;
    // chosen_value is set only when the state owns a value; left unset, the options' own selected
    // flags pick the label.
    if (state->value_dirty || state->value_set) inputs.chosen_value = state->value;
  }
  // Layout measures the widest label; a rebuild keeps what it measured.
  if (current != nullptr && current->form_control_paint) {
    // The last record may be of another kind or absent. The width then stays unset and the popup
    // is sized from the box alone.
    if (const auto* select = std::get_if<FormControlPaintKind::Select>(&current->form_control_paint->kind.value)) {
      inputs.widest_option_label_width = select->paint.widest_option_label_width;
    }
  }
  return widget(select_control_paint(inputs));
}

ControlRecords input_records(const ViewDocument& document, const ViewNode& node, const InteractionRules* rules,
                             const FormControlState* state,
                             const TextPaintSources& sources) {
  const std::string_view type = data_text(node, &ElementData::input_type).value_or("text");
  // Everything but a text entry shows its ring while its focus is visible, not while it is edited.
  const bool focused = control_focus_ring(node, rules, state, false).has_value();
  // Tested before the exact matches because buttons show text, not a widget. The view is replaced
  // as a whole, since the one passed in was filled for a text entry, with editing, selection and
  // that entry's own ring rule.
  if (input_button_kind(type)) {
    TextPaintSources button = sources;
    button.view = {.focus_ring = focused};
    return text(RenderKind::Button, button_label_paint(type, button));
  }
  const Rect box = box_of(document, node);
  // Checkedness is taken from the state alone here; a control without a state is painted
  // unchecked.
  const bool checked = state != nullptr && state->checked;
  // Widget types match exactly, as the element data holds them.
  if (type == "file") return widget(file_control_labels(box, widget_value(node, state), false, focused));
  if (type == "date") {
    // Ties the literal in the test above to the types date_input_kind knows: if the two ever drift
    // apart, this stops at once instead of painting a wrong field.
    if (!date_input_kind(type)) base::invariant_failed("date/time input type should parse after match");
    DatePickerInputs inputs{.box = box, .value_text = widget_value(node, state).value_or("")};
    if (state != nullptr) {
      inputs.picker_year = state->picker_year;
      inputs.picker_month = state->picker_month;
      inputs.popup_open = state->popup_open;
      inputs.picker_mode = state->picker_mode;
    }
    return widget(date_control_labels(inputs, focused));
  }
  if (type == "checkbox") return widget(checkbox_control_paint(box, checked, focused));
  if (type == "radio") return widget(radio_control_paint(box, checked, focused));
  if (type == "range") {
    return widget(clamp_range_value(box, widget_value(node, state), attribute_text(node, "min"),
                                    attribute_text(node, "max"), false, focused));
  }
  if (type == "color") return widget(color_control_paint(box, widget_value(node, state), false, focused));
  // Every type not matched above ends up here, "time" and unknown names included. The type is
  // passed along so that the text builder can tell them apart.
  return text(RenderKind::TextInput, text_input_paint(type, sources));
}

}  // namespace

std::optional<ControlRecords> form_control_records(const ViewDocument& document, const ViewNode& node,
                                                   const FormControlState* state, const NodePaint* current) {
  if (!node.kind.is_element()) return std::nullopt;
  const TagKind tag = node.tag.kind();
  // A select leaves before the interaction rules and display text are looked up, as its records
  // use neither.
  if (tag == TagKind::Select) return select_records(document, node, state, current);
  // This filter is what lets the default case of the switch below assume a button; a tag added
  // here needs its own case there.
  if (tag != TagKind::Input && tag != TagKind::Textarea && tag != TagKind::Button) return std::nullopt;

  const InteractionRules* rules = style_table(document).interaction_rules(node.node_id);
  const std::optional<std::string> display = control_display_text(state, node);
  TextPaintSources sources{.display_text = display,
                           .element_value = data_text(node, &ElementData::value),
                           .placeholder = data_text(node, &ElementData::placeholder),
                           .previous_text = previous_text(current)};
  switch (tag) {
    case TagKind::Input:
      // These settings suit a text entry. input_records still works out a second ring answer, with
      // false as the last argument, for the input types that are not text entries.
      sources.view = {.editing = state != nullptr && state->editing,
                      .selection = shown_selection(state, false),
                      .focus_ring = control_focus_ring(node, rules, state, true).has_value()};
      return input_records(document, node, rules, state, sources);
    case TagKind::Textarea:
      sources.view = {.editing = state != nullptr && state->editing,
                      .selection = shown_selection(state, true),
                      .focus_ring = control_focus_ring(node, rules, state, true).has_value()};
      return text(RenderKind::TextArea, textarea_text_paint(sources));
    default: {
      // The element's own text: what the parser gave it, else its content.
      std::optional<std::string> own = data_text(node, &ElementData::text).transform(
          [](std::string_view text) { return std::string(text); });
      if (!own) own = std::string(trim_white_space(document.text_content(node.node_id).value_or("")));
      sources.element_text = *own;
      sources.view.focus_ring = control_focus_ring(node, rules, state, false).has_value();
      return text(RenderKind::Button, button_element_paint(sources));
    }
  }
}

// Only y coordinates change. The focus ring needs no move, because it holds a width and an offset
// and no position.
bool move_form_control_paint(FormControlPaint& paint, float dy) {
  using K = FormControlPaintKind;
  const auto down = [dy](Rect& rect) { rect.y += dy; };
  // A check mark's points are shares of the box: they are worked out again from the moved box, as a rebuild
  // rounds them, rather than moved.
  const auto checkable = [&](CheckableControlPaint& control, const std::optional<FormControlPaint>& built) {
    // Only the mark is taken from the freshly built record, so the `false` passed for focus cannot
    // drop the ring of the record being moved. The callers move the rect first, because the new
    // mark is worked out from it.
    control.mark = std::visit(base::Overloaded{[](const K::Checkbox& box) { return box.paint.mark; },
                                               [](const K::Radio& radio) { return radio.paint.mark; },
                                               [](const auto&) { return std::optional<CheckMark>(); }},
                              built->kind.value);
    return true;
  };
  const auto bar = [&](BarControlPaint& control) {
    down(control.track_rect);
    down(control.fill_rect);
    return true;
  };
  // There is no catch-all handler, so a new widget kind does not compile until it is decided here
  // how it moves.
  return std::visit(
      base::Overloaded{[&](K::Checkbox& control) {
                         down(control.paint.rect);
                         return checkable(control.paint,
                                          checkbox_control_paint(control.paint.rect, control.paint.checked, false).paint);
                       },
                       [&](K::Radio& control) {
                         down(control.paint.rect);
                         return checkable(control.paint,
                                          radio_control_paint(control.paint.rect, control.paint.checked, false).paint);
                       },
                       [&](K::Select& control) {
                         // Tested before any rect is touched, so a refusal leaves the record as it
                         // was and the caller can rebuild it instead.
                         if (control.paint.popup) return false;
                         down(control.paint.chevron_rect);
                         return true;
                       },
                       [&](K::Range& control) {
                         down(control.paint.track_rect);
                         down(control.paint.filled_rect);
                         down(control.paint.thumb_rect);
                         return true;
                       },
                       [&](K::Progress& control) { return bar(control.paint); },
                       [&](K::Meter& control) { return bar(control.paint); },
                       [&](K::File& control) {
                         down(control.paint.button_rect);
                         down(control.paint.filename_rect);
                         return true;
                       },
                       [&](K::DateTime& control) {
                         if (control.paint.popup) return false;
                         // The indicator is optional; a closed date field without one has nothing
                         // to move and still counts as moved.
                         if (control.paint.picker_indicator_rect) down(*control.paint.picker_indicator_rect);
                         return true;
                       },
                       [&](K::Color& control) {
                         down(control.paint.swatch_rect);
                         down(control.paint.chevron_rect);
                         return true;
                       }},
      paint.kind.value);
}

bool paint_form_control(const ViewDocument& document, PaintTable& paint, const FormControlStates& form_controls,
                        NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr) return false;
  std::optional<ControlRecords> records = form_control_records(document, *node, form_controls.get(id), paint.find(id));
  if (!records) return false;
  paint.set_render_kind(id, records->render_kind);
  NodePaint& row = paint.records(id);
  // Both records are cleared before the new one is stored, because a rebuild supplies only one of
  // them. An input that turns from a checkbox into a text field would otherwise keep its old
  // widget record beside the new text.
  row.form_control_paint = std::nullopt;
  if (records->form_control_paint) row.form_control_paint = std::move(*records->form_control_paint);
  row.element_text_paint = std::nullopt;
  if (records->element_text_paint) row.element_text_paint = std::move(*records->element_text_paint);
  return true;
}

namespace {

// Whether the value the selectors read of the control is empty (the live one, else the default from markup).
bool state_value_empty(const ViewDocument& document, NodeId id) {
  const ViewNode* live = document.node(id);
  // A missing node counts as empty, so the before and after answers in reflect_control_value agree
  // for it.
  if (live == nullptr) return true;
  // A live value decides even when it is empty: a field cleared by the user is empty although its
  // markup has a default.
  if (live->element_data && live->element_data->live_value) return live->element_data->live_value->empty();
  if (live->tag == TagKind::Textarea) {
    // A textarea's default is its child text, not an attribute. Only direct text children are
    // looked at, and one that is not empty is enough.
    return std::ranges::none_of(live->children, [&](NodeId child) {
      const ViewNode* text = document.node(child);
      return text != nullptr && text->kind.is_text() && !text->kind.text.empty();
    });
  }
  const std::optional<std::string_view> value = live->attributes.get("value");
  return !value || value->empty();
}

}  // namespace

bool reflect_control_value(ViewDocument& document, const FormControlStates& form_controls, NodeId id) {
  const FormControlState* state = form_controls.get(id);
  // Only a text control whose value was changed has a live value to reflect. In every other case
  // none is passed on below, and emptiness is then judged from the markup default.
  const bool dirty = state != nullptr && state->text_control && state->value_dirty;
  const ViewNode* live = document.node(id);
  // Has to be read before the write below, which changes what state_value_empty sees.
  const bool was_empty = state_value_empty(document, id);
  if (!document.reflect_live_value(id, dirty ? std::optional<std::string_view>(state->value) : std::nullopt)) {
    return false;
  }
  // Going from "" to "a" flips emptiness and returns true at once; going from "a" to "ab" does
  // not, and is decided by the tests that follow.
  if (was_empty != state_value_empty(document, id)) return true;
  // A value that stays (non-)empty changes only the constraint pseudo-classes (:valid, :in-range).
  if (live == nullptr) return false;
  const AttributeMap& attributes = live->attributes;
  if (attributes.contains("min") || attributes.contains("max")) return true;
  const std::optional<std::string_view> type = attributes.get("type");
  // The type is read from the attribute with ASCII case ignored, so type="EMAIL" counts too,
  // unlike the exact widget matches in input_records.
  return type && (base::equals_ignoring_ascii_case(*type, "email") || base::equals_ignoring_ascii_case(*type, "url"));
}

bool build_form_control_paint(ViewDocument& document, PaintTable& paint, FormControlStates& form_controls,
                              NodeId id) {
  (void)reflect_control_value(document, form_controls, id);
  // A builder set on the store replaces the dispatcher entirely, and its answer is returned as is.
  // The live value has been reflected by then, so either path sees current element data.
  if (form_controls.paint_builder) return form_controls.paint_builder(document, paint, form_controls, id);
  return paint_form_control(document, paint, form_controls, id);
}

void refresh_form_controls_in_subtree(ViewDocument& document, PaintTable& paint, FormControlStates& form_controls,
                                      NodeId id) {
  // The ids are gathered first and rebuilt afterwards, because a rebuild writes live values into
  // the document and should not do so while the tree is being walked. Ids are kept instead of node
  // pointers, and paint_form_control looks each one up again.
  std::vector<NodeId> controls;
  document.visit_live_subtree(id, false, [&](NodeId current, const ViewNode& live) {
    if (live.kind.is_element() && is_form_control(live.tag.kind())) controls.push_back(current);
  });
  for (NodeId control : controls) build_form_control_paint(document, paint, form_controls, control);
}

}  // namespace morva::web
