// A view's input boxes and text areas as they are painted: each gets its record at its first paint, made from
// the node's attributes and style; every paint brings the record's box, padding and font up to the node's, keeps
// what the user typed (the node's default value shows until the user edits it) and draws the value, the
// placeholder or the password dots with the selection and the caret, from the same origin the click mapping
// reads, so that the caret is drawn where a click puts it.
#pragma once

#include <cstdint>

#include "morva-css/computed_style.h"
#include "morva-ir/view_node.h"
#include "morva-scene/views/view_state.h"
#include "morva-web/paint/paint_records.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

struct ElementPaintContext;

// A new record from the node: its type ("input_type", else "type"), its value ("value", else "default_value"),
// placeholder, number range and step, read-only flag and validation rules.
[[nodiscard]] InputBoxState seed_input_box(const ir::IrViewNode& node);
[[nodiscard]] TextAreaState seed_text_area(const ir::IrViewNode& node);

// The record brought up to this paint: the box `rect`, the padding, font size, family, weight and alignment of
// `style`, and the node's default value while the user has not edited the value.
void refresh_input_box(InputBoxState& box, const ir::IrViewNode& node, const css::ComputedStyle& style,
                       const zog::draw::PaintRect& rect);
void refresh_text_area(TextAreaState& area, const ir::IrViewNode& node, const css::ComputedStyle& style,
                       const zog::draw::PaintRect& rect);

// What the box shows: the value (one "*" per character of a password), else the placeholder; the selection
// and, while the box has focus, the caret.
[[nodiscard]] web::ElementTextPaint input_box_text(const InputBoxState& box);
[[nodiscard]] web::ElementTextPaint text_area_text(const TextAreaState& area);

// Whether an input box or text area of the view holds the focus. A click or an edit that moved its caret asked
// for the blink to start over: that request is taken, and answered in `restart`.
[[nodiscard]] bool text_box_focused(ViewSceneState& scene, bool& restart);

// Both widgets: the record made or refreshed, the hit region, the text.
void paint_input_box(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                     const zog::draw::PaintRect& rect, std::int32_t z);
void paint_text_area(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                     const zog::draw::PaintRect& rect, std::int32_t z);

}  // namespace morva::scene
