/*
 * Paints one view widget per call and registers the rectangles in which it can be hit.
 * paint_widget picks the painter by node kind, and most controls keep a state in a scene map under
 * the node's id. The first paint seeds that state from the node's attributes and style; later
 * paints renew the geometry and leave such things as the checked flag alone. Positions come from
 * small rectangle functions that know nothing of the painter. Layers within a widget are offsets
 * from its z, so a new layer has to fit between the existing ones.
 */
#include "morva-scene/views/widgets.h"

#include <algorithm>
#include <cmath>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-scene/paint/controls/control_theme.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/media_widgets.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/text_boxes.h"
#include "morva-scene/views/view_state.h"
#include "morva-scene/views/widget_support.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using ir::ViewNodeKind;
using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::RoundedRect;

namespace {

const PaintColor kWhite{1, 1, 1, 1};
const PaintColor kBlack{0, 0, 0, 1};

zog::draw::Brush solid(PaintColor c) { return zog::draw::SolidBrush{c}; }
std::int32_t at(std::int32_t z, std::int64_t offset) { return saturating_z(z, offset); }
std::array<float, 4> all(float r) { return {r, r, r, r}; }

// Makes the whole rect hittable under the number interned for the node's id, ten above the
// widget's z. The order is raised to at least 0 before the cast, since a negative z would turn
// into a huge unsigned one. The id is returned so that a popup can register a second region for
// the same element.
std::uint32_t element_hit_region(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect,
                                 std::int32_t z) {
  const std::uint32_t id = c.scene.hit_ids.intern(node.id);
  c.painter.add_hit_region(id, rect, static_cast<std::uint32_t>(std::max(at(z, 10), 0)));
  return id;
}

// Draws nothing without an error text, so callers can call it unconditionally. at_point is the
// position handed to the text run, which is why callers add about 0.8 of the text size to the top
// they want.
void paint_error(zog::draw::Painter& painter, const std::optional<std::string>& error, zog::draw::Vec2 at_point,
                 float size, std::int32_t z) {
  if (error) painter.draw_text_run_plain(at_point, *error, size, 400, control_theme().error, z);
}

PaintColor node_text_color(const ir::IrViewNode& node) { return rgba8_to_paint_color(node.computed_style.color); }

// Checkboxes and radios take the same colours, sizes and checked flag from their node when first met.
template <class State>
void seed_check_state(State& state, const ir::IrViewNode& node) {
  const css::ComputedStyle& own = node.computed_style;
  state.text_color = node_text_color(node);
  // A background with alpha 0 counts as unset and becomes white. A border without width likewise
  // gets the default colour and 2 px, so an unstyled box or radio still has a visible outline.
  state.background = own.background_color.a != 0 ? rgba8_to_paint_color(own.background_color) : kWhite;
  state.border_color = own.border.top.width > 0 ? rgba8_to_paint_color(own.border.top.color) : hex_color(0x767676);
  state.check_color = hex_color(0x3b82f6);
  state.font_size = own.font.size;
  state.border_width = own.border.top.width > 0 ? own.border.top.width : 2.0f;
  state.checked = attr_flag(node, "checked");
}

// The box and label are renewed on each paint, while colours, font size and the checked flag stay
// as seeded. The hit region covers the whole rect, so a click on the label counts as well as one
// on the box.
void paint_checkbox(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  element_hit_region(c, node, rect, z);
  const auto label = bound_label(c.data.nodes, node);
  auto [it, created] = c.scene.checkbox_states.try_emplace(node.id);
  CheckboxState& state = it->second;
  if (created) seed_check_state(state, node);
  state.rect = checkbox_box(rect);
  state.label = label;
  const PaintRect& box = state.rect;
  const float h = box.height;
  if (state.border_width > 0) {
    // An error thickens a thin border but never thins a thick one: 1 px becomes 2, 3 px stays 3.
    const float width = state.error ? std::max(state.border_width, 2.0f) : state.border_width;
    c.painter.draw_snapped_rounded_box({box, all(2)}, solid(state.background), width,
                                       solid(state.error ? control_theme().error : state.border_color), z);
  } else {
    c.painter.fill_rect_clipped(box, solid(state.background), z);
  }
  if (state.focused) {
    c.painter.draw_snapped_rounded_box({box, all(2)}, std::nullopt, 2.0f, solid(control_theme().focus_ring), at(z, 2));
  }
  if (state.checked) {
    const PaintRect inner = checkbox_inner_square(box);
    c.painter.fill_rounded_rect_clipped({inner, all(1.5f)}, solid(state.check_color), at(z, 2));
    const float icon = inner.width * 0.9f;
    c.painter.draw_svg_icon("images/check.svg",
                            {inner.x + (inner.width - icon) / 2, inner.y + (inner.height - icon) / 2}, {icon, icon},
                            zog::draw::SvgStyle{std::nullopt, kWhite, 3.0f}, at(z, 3));
  }
  if (state.label) {
    // The text starts 8 px right of the box. Its y lies 0.32 of the font size below the box's
    // middle, which centres the letters by eye: 5.12 px for a 16 px font.
    c.painter.draw_text_run_plain({box.x + h + 8, box.y + h / 2 + 0.32f * state.font_size}, *state.label,
                                  state.font_size, 400, state.text_color, at(z, 3));
  }
  // The error text is 0.85 of the label's size but at least 12 px. It starts 3 px below the box or
  // the label's line, whichever is taller. With an 18 px box and a 16 px font the line counts
  // 19.2, the text is 13.6 px, and its y is 19.2 + 3 + 10.88 = 33.08 below the top of the box.
  const float s = std::max(state.font_size * 0.85f, 12.0f);
  paint_error(c.painter, state.error, {box.x, box.y + std::max(h, 1.2f * state.font_size) + 3 + 0.8f * s}, s, at(z, 4));
}

void paint_radio(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  element_hit_region(c, node, rect, z);
  std::optional<std::string> group;
  // A `name` attribute takes precedence over `group` even when it is not text; in that case the
  // radio has no group. `group` is read only when `name` is missing.
  if (const auto name = attr_value(node, "name")) {
    if (const auto* text = std::get_if<std::string>(&*name)) group = *text;
  } else {
    group = attr_text(node, "group");
  }
  // This runs on every paint, so the check keeps the id from being appended to its group again
  // each frame. The two maps must change together: one leads from radio to group, the other from
  // group to its members. A radio stays in the group it was first met with.
  if (group && !c.scene.radio_group_of.contains(node.id)) {
    c.scene.radio_group_of.emplace(node.id, *group);
    c.scene.radio_groups[*group].push_back(node.id);
  }
  const auto label = bound_label(c.data.nodes, node);
  auto [it, created] = c.scene.radio_states.try_emplace(node.id);
  RadioState& state = it->second;
  if (created) seed_check_state(state, node);
  // Half the height is used on both axes, so the circle touches the left edge and the rest of the
  // width is left to the label. A 20 px high rect at x = 50 gives centre x 60 and radius 10.
  state.center_x = rect.x + rect.height / 2;
  state.center_y = rect.y + rect.height / 2;
  state.radius = rect.height / 2;
  state.label = label;
  const zog::draw::Vec2 centre{state.center_x, state.center_y};
  const float r = state.radius;
  c.painter.fill_ellipse_clipped(centre, {r, r}, solid(state.background), z);
  if (state.border_width > 0) {
    const float width = state.error ? std::max(state.border_width, 2.0f) : state.border_width;
    const PaintColor ring = state.error ? control_theme().error : state.border_color;
    c.painter.draw_ellipse_box(centre, {r, r}, std::nullopt, width, solid(ring), at(z, 1));
  }
  // The dot has 0.6 of the radius, so a radius of 10 shows a dot of radius 6 and a band of
  // background around it.
  if (state.checked) c.painter.fill_ellipse_clipped(centre, {0.6f * r, 0.6f * r}, solid(state.check_color), at(z, 2));
  if (state.focused) {
    // The focus ring lies 2 px outside the circle, so it does not cover the border or the error
    // colour.
    c.painter.draw_ellipse_box(centre, {r + 2, r + 2}, std::nullopt, 2.0f, solid(control_theme().focus_ring), at(z, 3));
  }
  if (state.label) {
    c.painter.draw_text_run_plain({centre.x + r + 8, centre.y + 0.35f * state.font_size}, *state.label,
                                  state.font_size, 400, state.text_color, at(z, 3));
  }
  const float s = std::max(state.font_size * 0.85f, 12.0f);
  paint_error(c.painter, state.error, {centre.x - r, centre.y + r + 3 + 0.8f * s}, s, at(z, 4));
}

void paint_toggle(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  element_hit_region(c, node, rect, z);
  const auto label = bound_label(c.data.nodes, node);
  auto [it, created] = c.scene.toggle_states.try_emplace(node.id);
  ToggleState& state = it->second;
  // Unlike the checkbox and radio, a toggle takes its border exactly as styled: no width means no
  // border, with no default put in its place.
  if (created) {
    const css::ComputedStyle& own = node.computed_style;
    state.text_color = node_text_color(node);
    state.on_color = hex_color(0x3b82f6);
    state.off_color = hex_color(0xd1d5db);
    state.knob_color = kWhite;
    state.border_color = rgba8_to_paint_color(own.border.top.color);
    state.font_size = own.font.size;
    state.border_width = own.border.top.width;
    state.checked = attr_flag(node, "checked");
  }
  state.rect = toggle_track(rect);
  state.label = label;
  const PaintRect& track = state.rect;
  const float h = track.height;
  const RoundedRect shape{track, all(h / 2)};
  const PaintColor fill = state.checked ? state.on_color : state.off_color;
  // An error forces a border of at least 2 px even on a track that has none, so the error colour
  // always has something to show on. The fill-only branch below is therefore for tracks with
  // neither border nor error.
  const float width = state.error ? std::max(state.border_width, 2.0f) : state.border_width;
  if (width > 0) {
    c.painter.draw_snapped_rounded_box(shape, solid(fill), width,
                                       solid(state.error ? control_theme().error : state.border_color), z);
  } else {
    c.painter.fill_rounded_rect_clipped(shape, solid(fill), z);
  }
  if (state.focused) {
    c.painter.draw_snapped_rounded_box(shape, std::nullopt, 2.0f, solid(control_theme().focus_ring), at(z, 2));
  }
  const PaintRect knob = toggle_knob(track, state.checked);
  // The shadow is the knob moved down by 1 px. It is painted one layer below the knob, so only its
  // lower rim shows.
  PaintRect shadow = knob;
  shadow.y += 1;
  c.painter.fill_rounded_rect_clipped({shadow, all(knob.width / 2)}, solid(PaintColor{0, 0, 0, 40.0f / 255.0f}),
                                      at(z, 2));
  c.painter.fill_rounded_rect_clipped({knob, all(knob.width / 2)}, solid(state.knob_color), at(z, 3));
  if (state.label) {
    c.painter.draw_text_run_plain({track.x + track.width + 8, track.y + h / 2 + 0.32f * state.font_size},
                                  *state.label, state.font_size, 400, state.text_color, at(z, 3));
  }
  const float s = std::max(state.font_size * 0.85f, 12.0f);
  paint_error(c.painter, state.error, {track.x, track.y + std::max(h, 1.2f * state.font_size) + 3 + 0.8f * s}, s,
              at(z, 4));
}

// Percentages of radius and padding are resolved against state.rect, so the caller must set the
// rect first. Left and right use the width, top and bottom the height. Of the four corner radii
// only the first is kept, and it serves all corners.
void restyle_select(SelectState& state, const css::ComputedStyle& s) {
  state.text_color = rgba8_to_paint_color(s.color);
  state.background = rgba8_to_paint_color(s.background_color);
  state.border_color = rgba8_to_paint_color(s.border.top.color);
  state.border_width = s.border.top.width;
  state.corner_radius = resolve_border_radii(s.border_radius, state.rect.width, state.rect.height)[0];
  state.font_size = s.font.size;
  state.padding = {resolve_length_percentage(s.padding.left, state.rect.width),
                   resolve_length_percentage(s.padding.right, state.rect.width),
                   resolve_length_percentage(s.padding.top, state.rect.height),
                   resolve_length_percentage(s.padding.bottom, state.rect.height)};
}

// `style` is applied again on every paint, so the look follows style changes. Options, selection,
// placeholder text and placeholder colour are taken from the node only at the first paint.
void paint_select(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                  const PaintRect& rect, std::int32_t z) {
  const std::uint32_t hit = element_hit_region(c, node, rect, z);
  auto [it, created] = c.scene.select_states.try_emplace(node.id);
  SelectState& state = it->second;
  if (created) {
    state.rect = rect;
    // Labels come as one text parted by bars: "Red|Green|Blue" with selected_index 1 gives three
    // options and shows Green. A bar can therefore not be part of a label.
    if (const auto labels = attr_text(node, "option_labels"); labels && !labels->empty()) {
      for (const std::string_view piece : base::split_at(*labels, '|')) state.options.emplace_back(piece);
    }
    state.placeholder = attr_text(node, "placeholder").value_or("Select an option");
    const auto index = attr_integer(node, "selected_index");
    if (index && *index >= 0) state.selected = static_cast<std::size_t>(*index);
    // `selected` may hold an index past the last option, so the range is tested before it is used.
    // With three options, index 5 shows the placeholder and marks no row; a negative index is not
    // stored at all.
    const bool valid = state.selected && *state.selected < state.options.size();
    state.display_text = valid ? state.options[*state.selected] : state.placeholder;
    state.showing_placeholder = !valid;
    restyle_select(state, node.computed_style);
    state.placeholder_color = node_text_color(node);
    state.border_width = std::max(node.computed_style.border.top.width, 1.0f);
  }
  state.rect = rect;
  restyle_select(state, style);
  // Must follow the update of state.rect, from which the list's position is derived; otherwise the
  // list would trail a moved select by a frame.
  const auto list = select_list_rect(state);
  // The list uses the select's own id, so a click on a row reaches the same element. Its order,
  // 1010, lies above the list's painted layers at 1000 to 1003.
  if (list) c.painter.add_hit_region(hit, *list, static_cast<std::uint32_t>(std::max(at(z, 1010), 0)));
  PaintColor border = state.border_color;
  float border_width = std::max(state.border_width, 1.0f);
  // An error outranks focus in both colour and width. A 1 px border becomes 2 px in either case; a
  // 3 px border becomes 4 px when focused but stays 3 px with an error.
  if (state.error) {
    border = control_theme().error;
    border_width = std::max(state.border_width, 2.0f);
  } else if (state.focused) {
    border = control_theme().focus_ring;
    border_width = std::max(state.border_width + 1.0f, 2.0f);
  }
  const auto& p = state.padding;
  c.painter.draw_snapped_rounded_box({rect, all(state.corner_radius)}, solid(state.background), border_width,
                                     solid(border), z);
  // Centres the text in the height left between the paddings, then goes down 0.35 of the font size
  // to the y of the text run. If the paddings exceed the height, the room counts as 0 rather than
  // negative.
  const float text_y = rect.y + p.top + std::max(rect.height - p.top - p.bottom, 0.0f) / 2 + 0.35f * state.font_size;
  c.painter.draw_text_run_plain({rect.x + p.left, text_y},
                                state.showing_placeholder ? state.placeholder : state.display_text, state.font_size,
                                400, state.showing_placeholder ? state.placeholder_color : state.text_color, at(z, 2));
  c.painter.draw_svg_icon(state.open ? "images/chevron-up.svg" : "images/chevron-down.svg",
                          {select_chevron_x(rect, p.left, p.right), rect.y + (rect.height - 20) / 2}, {20, 20},
                          zog::draw::SvgStyle{std::nullopt, hex_color(0x3c4650), 2.5f}, at(z, 3));
  // The offsets from 1000 up lift the list over neighbouring widgets, which use small offsets from
  // their own z.
  if (list) {
    c.painter.fill_rounded_rect_clipped({*list, all(6)}, solid(kWhite), at(z, 1000));
    c.painter.draw_rounded_box({*list, all(6)}, std::nullopt, true, 1.0f, solid(state.border_color), at(z, 1001));
    for (std::size_t i = 0; i < state.options.size(); ++i) {
      // Rows are 36 px high and start 8 px below the select: 4 px of gap and 4 px of space inside
      // the list. For a select at y 100 and 40 px high, the list starts at 144 and the rows at
      // 148, 184 and so on. A change here must be matched in select_list_rect.
      const float top = rect.y + rect.height + 8 + 36.0f * static_cast<float>(i);
      PaintColor text_color = hex_color(0x222a34);
      // The selected row keeps its own colour even under the pointer, because hover is tested
      // second. An empty selection equals no index.
      if (state.selected == i) {
        c.painter.fill_rect_clipped({rect.x, top, rect.width, 36}, solid(hex_color(0xdcdce0)), at(z, 1002));
        text_color = hex_color(0x14181e);
      } else if (state.hover_active && state.hovered == i) {
        c.painter.fill_rect_clipped({rect.x, top, rect.width, 36}, solid(hex_color(0xf3f4f6)), at(z, 1002));
      }
      // Only a quarter of the select's vertical padding applies inside a row. With 8 px paddings
      // and a 14 px font the text's y is 2 + 15 + 4.9 = 21.9 below the row's top.
      const float baseline =
          top + 0.25f * p.top + (36 - 0.5f * p.top - 0.25f * p.bottom) / 2 + 0.35f * state.font_size;
      c.painter.draw_text_run_plain({rect.x + 4 + p.left, baseline}, state.options[i], state.font_size, 400,
                                    text_color, at(z, 1003));
    }
  }
  const float s = std::max(0.9f * state.font_size, 12.0f);
  paint_error(c.painter, state.error, {rect.x + p.left, rect.y + rect.height + 3 + 0.8f * s}, s, at(z, 5));
}

// Whether several files are allowed, the rect and a given placeholder are taken over on every
// paint. The accepted extensions are read once, at the first paint. The placeholder is used as the
// text of the button.
void paint_file_input(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  element_hit_region(c, node, rect, z);
  const bool multi = attr_flag(node, "multi");
  const auto placeholder = attr_text(node, "placeholder");
  auto [it, created] = c.scene.file_input_states.try_emplace(node.id);
  FileInputState& state = it->second;
  if (created) {
    state.button_text = multi ? "Choose files" : "Choose File";
    state.label_color = kBlack;
    state.box_color = PaintColor{0, 0, 0, 0};
    state.button_color = hex_color(0xe6e6e6);
    state.button_text_color = kBlack;
    state.names_color = kBlack;
    if (const auto accept = attr_text(node, "accept")) state.accept = accept_extensions(*accept);
  }
  state.rect = rect;
  state.multiple = multi;
  if (placeholder) state.button_text = *placeholder;
  if (state.label) {
    c.painter.draw_text_run_plain({rect.x, rect.y + state.font_size}, *state.label, state.font_size, 400,
                                  state.label_color, z);
  }
  const PaintRect button = file_button_rect(rect, state.button_text, state.label.has_value(), state.font_size);
  const float len = static_cast<float>(state.button_text.size());
  c.painter.fill_rounded_rect_clipped({button, all(state.corner_radius)}, solid(state.box_color), at(z, 1));
  c.painter.draw_rounded_box({button, all(state.corner_radius)}, std::nullopt, true, state.error ? 2.0f : 1.0f,
                             solid(state.error ? control_theme().error : control_theme().border), at(z, 2));
  c.painter.draw_text_run_plain({button.x + 12, button.y + button.height / 2 + 5}, state.button_text, 13, 400,
                                state.button_text_color, at(z, 3));
  if (!state.files.empty()) {
    // Uses the same estimate as file_button_rect, 7.5 px per byte of text plus 24. For "Choose
    // File", 11 bytes, the icon is 106.5 px from the button's left edge and the names start 24 px
    // after that.
    c.painter.draw_svg_icon("images/file.svg", {button.x + 24 + len * 7.5f, button.y + (button.height - 16) / 2},
                            {16, 16}, zog::draw::SvgStyle{}, at(z, 3));
    const float names_x = button.x + 48 + len * 7.5f;
    // The room ends 12 px before the right edge. In a 300 px wide control with "Choose File" that
    // is 300 - 130.5 - 12 = 157.5 px, enough for 22 characters.
    const std::string names =
        fit_file_names(file_names_text(state.files, state.multiple), rect.x + rect.width - names_x - 12);
    c.painter.draw_text_run_plain({names_x, button.y + button.height / 2 + 5}, names, 14, 400, state.names_color,
                                  at(z, 5));
  }
  if (state.focused) {
    // The ring's radius grows by the same 2 px as its distance from the button, so the corners
    // stay parallel.
    const PaintRect ring{button.x - 2, button.y - 2, button.width + 4, button.height + 4};
    c.painter.draw_rounded_box({ring, all(state.corner_radius + 2)}, std::nullopt, true, 2.0f,
                               solid(control_theme().focus_ring), at(z, 4));
  }
  paint_error(c.painter, state.error, {rect.x, rect.y + button.height + 3 + 10.4f}, 13, at(z, 5));
}

// Draws nothing unless the node's id is in the overlay stack, yet reports itself as handled either
// way. When open, it paints its children itself, because they have to move with the centred card.
WidgetPaintOutcome paint_modal(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                               const PaintRect& rect) {
  const auto& stack = c.scene.overlay_stack;
  if (std::find(stack.begin(), stack.end(), node.id) == stack.end()) return {.handled = true};
  const auto& vp = c.scene.view_viewport;
  // The viewport is stored as width, height, x, y, while a rect takes x and y first.
  const PaintRect viewport{vp[2], vp[3], vp[0], vp[1]};
  std::optional<float> reach;
  if (!node.children.empty()) {
    float m = 0;
    // Finds the lowest bottom edge among the children, measured from the top of the modal's own
    // rect. With the rect at y 100, a child at y 120 that is 80 px high gives 100. Children
    // without a layout box are skipped. Without children `reach` stays empty and the card takes
    // its height from the rect.
    for (const std::string& child : node.children) {
      const auto box = c.scene.view_layout_boxes.find(child);
      if (box != c.scene.view_layout_boxes.end()) m = std::max(m, box->second.y + box->second.height - rect.y);
    }
    reach = m;
  }
  // Only a bottom padding in px is added below the children; any other unit, or a percentage,
  // counts as 0.
  const float padding = style.padding.bottom.kind == css::LengthPercentage::Kind::Length &&
                                style.padding.bottom.length.unit == css::LengthUnit::Px
                            ? style.padding.bottom.length.value
                            : 0.0f;
  const PaintRect card = modal_card_rect(viewport, rect, reach, padding);
  c.painter.fill_rect_clipped(viewport, solid(PaintColor{0, 0, 0, 128.0f / 255.0f}), kScrimOrder);
  // The scrim has an id of its own, made from a prefix and the node's id, so a click beside the
  // card can be told from one on the card.
  c.painter.add_hit_region(c.scene.hit_ids.intern("__scrim__" + node.id), viewport, kScrimOrder);
  // The radii are resolved against the card and not the rect, since the two may differ in size.
  const auto radii = resolve_border_radii(style.border_radius, card.width, card.height);
  c.painter.draw_rounded_box({{card.x + 2, card.y + 4, card.width, card.height}, radii},
                             solid(PaintColor{0, 0, 0, 50.0f / 255.0f}), false, 0.0f, std::nullopt, kModalShadowOrder);
  const PaintColor background =
      style.background_color.a != 0 ? rgba8_to_paint_color(style.background_color) : kWhite;
  c.painter.draw_rounded_box({card, radii}, solid(background), true, 1.0f, solid(hex_color(0xe2e8f0)), kModalCardOrder);
  c.painter.add_hit_region(c.scene.hit_ids.intern(node.id), card, kModalHitOrder);
  // The children's boxes were laid out relative to `rect`, but the card is centred in the
  // viewport. The shift carries them along: with the rect at x 40 and the card at x 200 they move
  // right by 160.
  c.painter.push_transform({1, 0, 0, 1, card.x - rect.x, card.y - rect.y});
  for (const std::string& child : node.children) {
    if (auto painted = paint_element(c, child, kModalChildrenOrder); !painted) {
      return {.failed = true, .handled = false, .error = std::move(painted.error())};
    }
  }
  c.painter.pop_transform();
  return {.handled = true};
}

// The graph is built from the node once and then kept; later paints change only its box. Its hit
// region is at offset 8, not the 10 of the other widgets.
void paint_node_graph_widget(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect,
                             std::int32_t z) {
  auto found = c.scene.node_graph_states.find(node.id);
  if (found == c.scene.node_graph_states.end()) {
    found = c.scene.node_graph_states.emplace(node.id, build_node_graph(node)).first;
  }
  found->second.box = rect;
  paint_node_graph(c.painter, found->second, &c.text, z);
  c.painter.add_hit_region(c.scene.hit_ids.intern(node.id), rect, static_cast<std::uint32_t>(std::max(at(z, 8), 0)));
}

}  // namespace

// A square as wide as the rect is high, at its left edge; the label is drawn to the right of it.
PaintRect checkbox_box(const PaintRect& rect) { return {rect.x, rect.y, rect.height, rect.height}; }

// Leaves 2 px on each side and rounds to whole pixels, so the square has sharp edges. An 18 px box
// at x 10.3 gives a 14 px square at x 12. Boxes under 4 px give side 0, not a negative one.
PaintRect checkbox_inner_square(const PaintRect& box) {
  const float side = std::round(std::max(box.height - 4.0f, 0.0f));
  return {std::round(box.x + 2.0f), std::round(box.y + 2.0f), side, side};
}

// Twice as wide as high, but no wider than the rect: 24 px high gives 48 in a 200 px rect and 30
// in a 30 px one. NaN is tested first because std::min would otherwise return one or the other by
// argument order.
PaintRect toggle_track(const PaintRect& rect) {
  const float twice = 2.0f * rect.height;
  const float width = std::isnan(twice) || std::isnan(rect.width) ? twice : std::min(twice, rect.width);
  return {rect.x, rect.y, width, rect.height};
}

// The knob keeps 2 px from the track on all sides and sits at the left when off, at the right when
// on. In a 48 × 24 track at x 0 it is 20 px wide, at x 2 or x 26.
PaintRect toggle_knob(const PaintRect& track, bool checked) {
  const float d = track.height - 4.0f;
  return {checked ? track.x + track.width - 2.0f - d : track.x + 2.0f, track.y + 2.0f, d, d};
}

// The left edge of the 20 px chevron: against the right padding, but never left of the middle of
// the content. Width 200 with paddings of 10 gives max(170, 100) = 170; width 30 gives max(0, 15)
// = 15.
float select_chevron_x(const PaintRect& rect, float padding_left, float padding_right) {
  return std::max(rect.x + rect.width - padding_right - 20.0f,
                  rect.x + padding_left + std::max(rect.width - padding_left - padding_right, 0.0f) / 2.0f);
}

// The width follows the byte count of the text: "Choose File" wants 11 × 7.5 + 24 = 106.5. It is
// kept between 100 px and half the control. A label takes 1.5 font sizes off the top, and the
// height left is kept within 24 to 40.
PaintRect file_button_rect(const PaintRect& rect, std::string_view button_text, bool has_label, float font_size) {
  const float label_room = has_label ? 1.5f * font_size : 0.0f;
  const float wanted = static_cast<float>(button_text.size()) * 7.5f + 24.0f;
  // Must be compared with 100 before std::clamp, whose behaviour is undefined when the lower bound
  // exceeds the upper.
  const float upper = rect.width / 2.0f;
  // Too narrow for the 100 px minimum: the half width is all there is.
  const float width = upper < 100.0f ? std::max(upper, 0.0f) : std::clamp(wanted, 100.0f, upper);
  const float height = std::clamp(rect.height - label_room, 24.0f, 40.0f);
  return {rect.x, rect.y + label_room, width, height};
}

std::string fit_file_names(std::string_view names, float room) {
  // Counts 7 px per character. Room that is zero, negative or NaN gives 0, so no such value
  // reaches the cast to an unsigned type.
  const std::size_t budget = room > 0 ? static_cast<std::size_t>(std::floor(room / 7.0f)) : 0;
  // Characters, not bytes, so that a cut never splits one.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character; every other byte starts one. `starts`
    // thus holds one byte offset per character.
    if ((static_cast<unsigned char>(names[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // Also protects the subtraction below, which would wrap around with a budget under 3. Such a
  // small budget returns the names uncut.
  if (budget < 4 || starts.size() <= budget) return std::string(names);
  // Three places go to the dots: room 70 gives a budget of 10, so twelve characters become the
  // first seven and "...".
  return std::string(names.substr(0, starts[budget - 3])) + "...";
}

// Reduces each path to what follows its last slash or backslash, so "a/b.txt" and "c\d.png" give
// "b.txt, d.png". A path ending in a separator has no name and is left out of the joined list.
// Without `multiple` only the first file counts.
std::string file_names_text(const std::vector<std::string>& files, bool multiple) {
  const auto name_of = [](const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
  };
  if (!multiple) return files.empty() ? std::string() : name_of(files.front());
  std::string joined;
  for (const std::string& file : files) {
    const std::string name = name_of(file);
    if (name.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

// Numbers missing from the node keep the defaults of Canvas3dRequest, which is why each value_or
// names the field itself. A camera text that is present but holds fewer than three numbers gives
// (0, 0, 0), not the default.
Canvas3dRequest canvas3d_request(const ir::IrViewNode& node, const PaintRect& rect) {
  Canvas3dRequest request;
  request.objects_json = attr_text(node, "objects_json");
  request.lights_json = attr_text(node, "lights_json");
  request.environment_json = attr_text(node, "environment_json");
  request.data_source_url = attr_text(node, "data_source_url");
  // Reconnecting means nothing without a source, so the attribute is read only when there is a
  // URL.
  if (request.data_source_url) request.data_source_reconnect = attr_flag_or_true(node, "data_source_reconnect");
  request.auto_rotate = attr_number(node, "interaction_auto_rotate").value_or(request.auto_rotate);
  request.orbit = attr_flag_or_true(node, "interaction_orbit");
  request.pan = attr_flag_or_true(node, "interaction_pan");
  request.zoom = attr_flag_or_true(node, "interaction_zoom");
  if (const auto position = attr_text(node, "camera_position")) request.camera_position = parse_vec3(*position);
  if (const auto target = attr_text(node, "camera_target")) request.camera_target = parse_vec3(*target);
  request.fov = attr_number(node, "camera_fov").value_or(request.fov);
  request.near = attr_number(node, "camera_near").value_or(request.near);
  request.far = attr_number(node, "camera_far").value_or(request.far);
  const auto kind = attr_text(node, "camera_kind");
  // Letter case does not matter; a missing or different kind leaves the flag false.
  request.orthographic = kind && base::equals_ignoring_ascii_case(*kind, "orthographic");
  request.key = node.id;
  request.rect = {rect.x, rect.y, rect.width, rect.height};
  return request;
}

// Centres the card and keeps it at least 32 px smaller than the viewport both ways. In 800 × 600,
// a 400 px wide rect with a reach of 250 and padding 24 gives a 400 × 274 card at (200, 163).
// Without a reach above 0.1 the height is the rect's, but at least 120. The 32 px limit comes last
// and outranks that minimum.
PaintRect modal_card_rect(const PaintRect& viewport, const PaintRect& rect, std::optional<float> children_reach,
                          float bottom_padding) {
  const float narrowed = viewport.width - 32.0f;
  const float w = std::isnan(narrowed) || std::isnan(rect.width) ? rect.width : std::min(narrowed, rect.width);
  float height = children_reach && *children_reach > 0.1f ? *children_reach + bottom_padding
                                                           : std::max(rect.height, 120.0f);
  const float limit = viewport.height - 32.0f;
  if (!std::isnan(limit) && !std::isnan(height)) height = std::min(height, limit);
  return {viewport.x + (viewport.width - w) / 2.0f, viewport.y + (viewport.height - height) / 2.0f, w, height};
}

// A 3D canvas: the slot its picture fills, unless the clip leaves none of it, and its request for the frame's 3D
// pass, which renders the picture before the 2D frame is drawn.
void paint_canvas3d(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  Canvas3dRequest request = canvas3d_request(node, rect);
  const auto clip = c.painter.local_clip_rect();
  if (!clip || clip_rect_to(rect, clip)) {
    c.painter.draw_external_texture(rect, canvas3d_image_id(request.key), static_cast<std::uint32_t>(std::max(z, 0)),
                                    1);
  }
  // Has to come after the drawing above, which still reads request.key; the move takes the
  // request's contents. It is queued even when the slot was clipped away.
  c.scene.canvas3d_requests.push_back(std::move(request));
  element_hit_region(c, node, rect, z);
}

// The date picker of a view: the web date control's picker, kept per element and restyled every frame.
void paint_date_picker_widget(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect,
                              std::int32_t z) {
  const std::uint32_t hit = element_hit_region(c, node, rect, z);
  const std::array<float, 4> box{rect.x, rect.y, rect.width, rect.height};
  auto [it, created] = c.scene.date_input_states.try_emplace(node.id);
  DatePicker& picker = it->second;
  if (created) {
    picker = DatePicker::create(box, node.computed_style.font.size, node_text_color(node), std::nullopt);
    picker.apply_computed_style(node.computed_style);
  }
  // The rect must be current before control_popup_rect places the open panel by it. The panel then
  // shares the control's id, at order z + 100, so clicks in it reach this element.
  picker.rect = box;
  picker.apply_computed_style(node.computed_style);
  if (const auto popup = control_popup_rect(picker)) {
    c.painter.add_hit_region(hit, *popup, static_cast<std::uint32_t>(std::max(at(z, 100), 0)));
  }
  paint_date_input(picker, c.painter, z);
}

// Text is set in `layout_rect`, everything else in `rect`. Cases that break go on to the shared
// end, which adds missing click regions and the outline; the modal kinds return directly and get
// neither. A new kind has to choose between these two ways.
WidgetPaintOutcome paint_widget(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                                const PaintRect& rect, const PaintRect& layout_rect, std::int32_t z) {
  switch (node.kind) {
    case ViewNodeKind::FlexContainer:
    case ViewNodeKind::GridContainer:
    case ViewNodeKind::FormContainer:
    case ViewNodeKind::Spacer:
    case ViewNodeKind::Box:
      // Containers get a region only with a click action. Otherwise each would claim hits over its
      // whole area for an element that does nothing with them.
      if (node.on_click_intent) element_hit_region(c, node, rect, z);
      break;
    case ViewNodeKind::Text: {
      const std::string text = resolve_text(c.data.nodes, node).value_or("");
      paint_text_run(c.painter, style, text, layout_rect, z, c.text, std::nullopt, std::nullopt, false, 0);
      break;
    }
    case ViewNodeKind::Button:
      // A label set by a binding is the button's only content.
      if (const std::string* label = hydrated_button_label(node)) {
        paint_text_run(c.painter, style, *label, layout_rect, z, c.text, std::nullopt, std::nullopt, false, 0);
      }
      element_hit_region(c, node, rect, z);
      break;
    case ViewNodeKind::InputBox: paint_input_box(c, node, style, rect, z); break;
    case ViewNodeKind::TextArea: paint_text_area(c, node, style, rect, z); break;
    // Only the hit region is made here; no text or content of these kinds is drawn by this
    // function.
    case ViewNodeKind::Link:
    case ViewNodeKind::Rte:
      element_hit_region(c, node, rect, z);
      break;
    case ViewNodeKind::DatePicker: paint_date_picker_widget(c, node, rect, z); break;
    case ViewNodeKind::Checkbox: paint_checkbox(c, node, rect, z); break;
    case ViewNodeKind::Radio: paint_radio(c, node, rect, z); break;
    case ViewNodeKind::ToggleSwitch: paint_toggle(c, node, rect, z); break;
    case ViewNodeKind::Select: paint_select(c, node, style, rect, z); break;
    case ViewNodeKind::FileInput: paint_file_input(c, node, rect, z); break;
    case ViewNodeKind::Alert:
    case ViewNodeKind::Modal:
    case ViewNodeKind::Confirm: return paint_modal(c, node, style, rect);
    case ViewNodeKind::NodeGraph: paint_node_graph_widget(c, node, rect, z); break;
    case ViewNodeKind::Canvas3D: paint_canvas3d(c, node, rect, z); break;
    case ViewNodeKind::Image: paint_image_widget(c, node, style, rect, z); break;
    case ViewNodeKind::Video: paint_video_widget(c, node, style, rect, z); break;
    case ViewNodeKind::Audio: paint_audio_widget(c, node, rect, z); break;
    case ViewNodeKind::Camera: paint_camera_widget(c, node, style, rect, z); break;
    case ViewNodeKind::Microphone: paint_microphone_widget(c, node, rect, z); break;
    case ViewNodeKind::Table: break;
  }
  // Whatever paints these, a click action needs the element's region to be hit at all.
  const bool own_region = node.kind == ViewNodeKind::Text || node.kind == ViewNodeKind::Image ||
                          node.kind == ViewNodeKind::Table;
  if (own_region && node.on_click_intent) element_hit_region(c, node, rect, z);
  paint_element_outline(c.painter, style, rect, z);
  return {};
}

std::vector<std::string> accept_extensions(std::string_view accept) {
  std::vector<std::string> extensions;
  for (std::string_view token : base::split_at(accept, ',')) {
    token = base::trim_ascii(token);
    if (token.empty() || token.find('/') != std::string_view::npos) continue;
    if (token.starts_with('.')) token = base::trim_ascii(token.substr(1));
    if (!token.empty()) extensions.emplace_back(token);
  }
  return extensions;
}

}  // namespace morva::scene
