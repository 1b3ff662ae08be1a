// Painting one element of a precompiled view and, through recursion, its subtree: visibility, culling, order,
// opacity and transforms, the box decorations (or a fieldset's legend border), the element's widget, its hit
// region, scroll containers with their fading bars, and the children in order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "morva-scene/views/view_state.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
class Painter;
class TextProvider;
}  // namespace zog::draw

namespace morva::scene {

// What every element of one frame is painted with.
struct ElementPaintContext {
  ViewSceneState& scene;
  zog::draw::Painter& painter;
  const ir::DataDocument& data;
  const ir::IrViewDocument& view;
  const zog::draw::TextProvider& text;
  zog::draw::PaintRect cull;
  // The view's nodes by id, the first of a repeated id winning (as a lookup by id finds it).
  std::unordered_map<std::string, const ir::IrViewNode*> nodes;

  ElementPaintContext(ViewSceneState& scene, zog::draw::Painter& painter, const ir::DataDocument& data,
                      const ir::IrViewDocument& view, const zog::draw::TextProvider& text, zog::draw::PaintRect cull);
  [[nodiscard]] const ir::IrViewNode* find(std::string_view id) const;
};

// Paints the element `id` at paint order `order`; fails only when a widget inside a dialog failed.
[[nodiscard]] base::Result<void> paint_element(ElementPaintContext& context, std::string_view id,
                                               std::uint32_t order);

// A legend colour "rgba(r, g, b, a)" (the prefix optional) as 8-bit RGBA, red in the low byte; anything but
// four parts is opaque black, unreadable channels 0 and an unreadable alpha 255.
[[nodiscard]] std::uint32_t parse_legend_color(const std::optional<std::string>& text);

// The pieces of a fieldset's border with a legend `legend_width` wide (0 without a legend text): the top border
// leaves a gap from x + 10 to x + 22 + legend width.
[[nodiscard]] std::vector<zog::draw::PaintRect> fieldset_border_rects(const zog::draw::PaintRect& box,
                                                                      float border_width, float legend_width,
                                                                      bool has_legend);

// How visible a scroll container's bars are `seconds_since_scroll` after its last scroll: 1 while it is hovered
// or an axis always scrolls, then fading from 1.5 s to nothing at 1.8 s.
[[nodiscard]] float scrollbar_fade(bool always_shown, double seconds_since_scroll);

// The px value of a width or height; none for auto, percentages and other units.
[[nodiscard]] std::optional<float> definite_px(const std::optional<css::LengthPercentageAuto>& value);

// The outline around an element's box.
void paint_element_outline(zog::draw::Painter& painter, const css::ComputedStyle& style,
                           const zog::draw::PaintRect& rect, std::int32_t z);

// Pops exactly the transforms `paint_element` pushed for an element of this style.
void pop_element_transforms(zog::draw::Painter& painter, const css::ComputedStyle& style);

// The rectangle cut to the clip; with no clip the rectangle itself; none when nothing is left.
[[nodiscard]] std::optional<zog::draw::PaintRect> clip_rect_to(const zog::draw::PaintRect& rect,
                                                               const std::optional<zog::draw::PaintRect>& clip);

// A node's explicit frame when all four values are set and finite.
[[nodiscard]] std::optional<zog::draw::PaintRect> explicit_rect(const ir::IrViewNode& node);

// Grows (max right, max bottom) by how far the node's subtree reaches past the origin.
void accumulate_content_extent(const ir::IrViewNode& node,
                               const std::unordered_map<std::string, const ir::IrViewNode*>& index,
                               const std::optional<zog::draw::PaintRect>& clip, float origin_x, float origin_y,
                               float& max_right, float& max_bottom,
                               const std::unordered_map<std::string, ViewLayoutBox>& boxes);

}  // namespace morva::scene
