/*
 * Keeps the editing state of a view's input boxes and text areas and paints them. On a paint, the
 * state is looked up by node id, seeded from the node if it is new, and refreshed with the current
 * style and rectangle. A refresh drops a text layout that no longer fits, and the paint then makes
 * a missing one before drawing the text with its selection and caret. Because the state lives in
 * the scene, typed text outlasts repaints, while a changed default value replaces text that still
 * matches the old default.
 */
#include "morva-scene/views/text_boxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "morva-scene/paint/controls/text_control.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/field_editing.h"
#include "morva-scene/views/widget_support.h"
#include "zog-draw/painter/painter.h"
#include "zog-text/fontdb/font_database.h"

namespace morva::scene {
namespace {

using zog::draw::PaintRect;

// A length in px, 0 for anything else (a percentage or another unit has no base here).
float px_of(const css::LengthPercentage& value) {
  return value.kind == css::LengthPercentage::Kind::Length && value.length.unit == css::LengthUnit::Px
             ? value.length.value
             : 0.0f;
}

std::string number_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc{} ? std::string(buffer, end) : std::string();
}

// A text attribute, or a number written as text (a number box's value may be given as a number).
std::optional<std::string> shown_attr(const ir::IrViewNode& node, std::string_view name) {
  const std::optional<ir::AttrValue> value = attr_value(node, name);
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  if (const auto* integer = std::get_if<std::int64_t>(&*value)) return std::to_string(*integer);
  if (const auto* fraction = std::get_if<double>(&*value)) return number_text(*fraction);
  return std::nullopt;
}

std::optional<std::size_t> attr_count(const ir::IrViewNode& node, std::string_view name) {
  const std::optional<std::int64_t> count = attr_integer(node, name);
  // A negative count is treated as no limit, while 0 stays a limit of 0.
  if (!count || *count < 0) return std::nullopt;
  return static_cast<std::size_t>(*count);
}

// What both widgets take from the node at first: the value, the default value it came from, the placeholder.
template <class Field>
void seed_text(Field& field, const ir::IrViewNode& node) {
  field.shown_default = shown_attr(node, "default_value");
  field.value = shown_attr(node, "value").value_or(field.shown_default.value_or(""));
  // With neither a value nor a default, this records an empty default in place of none, so the
  // empty field counts as unedited when a default arrives later.
  if (!shown_attr(node, "value")) field.shown_default = field.value;
  field.placeholder = shown_attr(node, "placeholder").value_or("");
  // The caret starts at the end with an empty selection. These offsets count bytes of the value,
  // not characters.
  field.anchor = field.focus = field.caret = field.value.size();
}

// The node's default value replaces one the user has not edited; the value's layout goes with the old text.
template <class Field>
bool follow_default(Field& field, const ir::IrViewNode& node) {
  const std::optional<std::string> now = shown_attr(node, "default_value");
  if (!now || now == field.shown_default) return false;
  const bool unedited = !field.shown_default || field.value == *field.shown_default;
  // The new default is noted even when the text is kept, so it is weighed once. If the default was
  // "a", the user typed "ab" and the default becomes "c", the field keeps "ab" and later paints
  // return early.
  field.shown_default = now;
  if (!unedited) return false;
  field.value = *now;
  // The old offsets may lie past the end of a shorter text, so they move to the new end.
  field.anchor = field.focus = field.caret = field.value.size();
  field.layout.reset();
  return true;
}

std::size_t chars_before(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  // UTF-8 continuation bytes have the top bits 10 and are skipped. In "éa", three bytes long,
  // offset 3 gives 2 characters and offset 2 gives 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset),
                                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The shown text with the field's selection and caret; a mask counts one "*" for each character.
template <class Field>
web::ElementTextPaint field_text(const Field& field, bool masked) {
  web::ElementTextPaint record;
  const std::string& value = field.value;
  // Converts a byte offset in the value to one in the shown text. A mask has one byte per
  // character, so a caret at byte 3 of "éa" stands at 2 in "**".
  const auto at = [&](std::size_t offset) { return masked ? chars_before(value, offset) : std::min(offset, value.size()); };
  if (value.empty()) {
    record.text = field.placeholder;
    // An empty value without a placeholder is not marked as one, as there is nothing to show.
    record.is_placeholder = !record.text.empty();
  } else {
    record.text = masked ? std::string(chars_before(value, value.size()), '*') : value;
    record.is_password_mask = masked;
    if (field.anchor != field.focus) {
      // The selection is stored with its smaller end first, whichever way it was made;
      // selection_focus below keeps the end that moves.
      record.selection = web::FormControlSelectionPaint{at(std::min(field.anchor, field.focus)),
                                                        at(std::max(field.anchor, field.focus))};
      record.selection_focus = at(field.focus);
    }
  }
  if (field.focused) record.caret = web::FormControlCaretPaint{record.is_placeholder ? 0 : at(field.caret)};
  return record;
}

void add_hit_region(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  // The maximum with 0 comes before the cast, since a negative z would turn into a very large
  // unsigned number.
  c.painter.add_hit_region(c.scene.hit_ids.intern(node.id), rect,
                           static_cast<std::uint32_t>(std::max(saturating_z(z, 10), 0)));
}

}  // namespace

// Reading the restart flag also clears it, so a second call for the same restart reports false.
// Callers must act on the first answer.
bool text_box_focused(ViewSceneState& scene, bool& restart) {
  restart = false;
  if (!scene.focused_widget) return false;
  const auto take = [&](auto& states) {
    const auto found = states.find(scene.focused_widget->first);
    // The focused widget may have no state under its id, or a state no longer marked as focused;
    // both count as no focused text box.
    if (found == states.end() || !found->second.focused) return false;
    restart = std::exchange(found->second.caret_blink_restart, false);
    return true;
  };
  switch (scene.focused_widget->second) {
    case FocusKind::InputBox: return take(scene.input_box_states);
    case FocusKind::TextArea: return take(scene.text_area_states);
    default: return false;
  }
}

InputBoxState seed_input_box(const ir::IrViewNode& node) {
  InputBoxState box;
  // "input_type" wins over "type", and a node with neither is a plain text box.
  box.input_type = attr_text(node, "input_type").value_or(attr_text(node, "type").value_or("text"));
  seed_text(box, node);
  // A step of zero or less is ignored and leaves the state's initial step.
  if (const auto step = attr_number(node, "step"); step && *step > 0) box.step = *step;
  if (const auto min = attr_number(node, "min")) box.min = *min;
  if (const auto max = attr_number(node, "max")) box.max = *max;
  box.read_only = attr_flag(node, "readonly");
  box.required = attr_flag(node, "required");
  box.min_length = attr_count(node, "minlength");
  box.max_length = attr_count(node, "maxlength");
  box.pattern = attr_text(node, "pattern");
  return box;
}

TextAreaState seed_text_area(const ir::IrViewNode& node) {
  TextAreaState area;
  seed_text(area, node);
  return area;
}

void refresh_input_box(InputBoxState& box, const ir::IrViewNode& node, const css::ComputedStyle& style,
                       const PaintRect& rect) {
  box.rect = rect;
  // Padding and border are added together, so the text starts inside both.
  box.padding_left = px_of(style.padding.left) + style.border.left.width;
  box.padding_right = px_of(style.padding.right) + style.border.right.width;
  // The old size has to be compared before the next line overwrites it; otherwise a layout made
  // for another size would be kept.
  if (box.font_size != style.font.size) box.layout.reset();
  box.font_size = style.font.size;
  box.font_family = style.font.family.value_or("");
  box.font_weight = style.font.weight.value;
  box.italic = style.font.style != css::FontStyle::Normal;
  box.text_align = style.text.align;
  // Validation is repeated here only when a new default replaced the value.
  if (follow_default(box, node)) validate_input_box(box);
}

void refresh_text_area(TextAreaState& area, const ir::IrViewNode& node, const css::ComputedStyle& style,
                       const PaintRect& rect) {
  area.rect = rect;
  area.padding_x = px_of(style.padding.left) + style.border.left.width;
  area.padding_y = px_of(style.padding.top) + style.border.top.width;
  if (area.font_size != style.font.size) area.layout.reset();
  area.font_size = style.font.size;
  // The left inset is taken off both sides: a width of 200 with padding 8 and border 1 gives 200 -
  // 2 * 9 = 182. The minimum of 1 keeps the wrap width positive in a very narrow area.
  const float wrap = std::max(rect.width - 2 * area.padding_x, 1.0f);
  // Line breaks depend on the width, so a layout made for another width is dropped before the new
  // one is stored.
  if (area.wrap_width != wrap) area.layout.reset();
  area.wrap_width = wrap;
  (void)follow_default(area, node);
}

web::ElementTextPaint input_box_text(const InputBoxState& box) {
  // Only the exact type "password" is masked.
  web::ElementTextPaint record = field_text(box, box.input_type == "password");
  record.single_line = true;
  return record;
}

web::ElementTextPaint text_area_text(const TextAreaState& area) { return field_text(area, false); }

void paint_input_box(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                     const PaintRect& rect, std::int32_t z) {
  add_hit_region(c, node, rect, z);
  auto [it, created] = c.scene.input_box_states.try_emplace(node.id);
  InputBoxState& box = it->second;
  // Seeding happens just on the first paint of this id; doing it again would throw away the user's
  // text and selection.
  if (created) box = seed_input_box(node);
  // This has to come before the layout check, as it sets the font size the layout uses and drops
  // an outdated layout.
  refresh_input_box(box, node, style, rect);
  // The value is laid out in the box's own font, which the click mapping and the keys edit through.
  if (!box.layout && box.input_type != "password") {
    // Without a font the layout stays empty and the next paint tries again; the text is still
    // painted below.
    if (const auto face = resolve_input_box_font(box, *zog::text::system_font_database(), std::nullopt)) {
      box.layout = zog::text::TextLayout::create(box.value, *face, box.font_size, {});
      clamp_input_box_selection(box);
    }
  }
  const float top = rect.y + px_of(style.padding.top) + style.border.top.width;
  const float bottom = px_of(style.padding.bottom) + style.border.bottom.width;
  // A number box gives up 30 px of text width at its right side. A box 200 wide with insets of 9
  // then has 200 - 18 - 30 = 152 left.
  const float spin = box.input_type == "number" ? 30.0f : 0.0f;
  // top already includes rect.y, so the height is taken from the box's lower edge: y 10, height 40
  // and insets of 5 give 10 + 40 - 5 - 15 = 30. Both sizes stop at 0 in a box smaller than its
  // insets.
  const PaintRect text_rect{rect.x + box.padding_left, top,
                            std::max(rect.width - box.padding_left - box.padding_right - spin, 0.0f),
                            std::max(rect.y + rect.height - bottom - top, 0.0f)};
  paint_text_control(c.painter, input_box_text(box), style, text_rect, z, c.text);
}

void paint_text_area(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                     const PaintRect& rect, std::int32_t z) {
  add_hit_region(c, node, rect, z);
  auto [it, created] = c.scene.text_area_states.try_emplace(node.id);
  TextAreaState& area = it->second;
  // As with input boxes, an existing state is kept so that edits outlast the repaint.
  if (created) area = seed_text_area(node);
  refresh_text_area(area, node, style, rect);
  if (!area.layout) {
    if (const auto face = text_area_font()) {
      // The wrap width was set by the refresh above, so the lines break at the area's current
      // width.
      area.layout = zog::text::TextLayout::create(area.value, *face, area.font_size, {area.wrap_width, true});
    }
  }
  const PaintRect text_rect{rect.x + area.padding_x, rect.y + area.padding_y,
                            std::max(rect.width - 2 * area.padding_x, 0.0f),
                            std::max(rect.height - 2 * area.padding_y, 0.0f)};
  paint_text_control(c.painter, text_area_text(area), style, text_rect, z, c.text);
}

}  // namespace morva::scene
