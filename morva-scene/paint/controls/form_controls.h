// The engine's own look of checkable inputs, select boxes, range sliders, progress and meter bars, file inputs,
// date inputs and colour inputs, drawn from the control's paint record; the page's CSS decides only the box,
// colours, font and border.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-web/paint/stream_items.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// Draws one control of any kind at order values from z up (each addition held at the 32-bit limit), then its
// focus ring at z + 5. An open select list is drawn at z + 1000; the replay removes it first to float it above
// the page. Without a text provider the labels are left out.
void paint_extra_form_control(zog::draw::Painter& painter, const web::FormControlItem& item, std::int32_t z,
                              const zog::draw::TextProvider* text);

// A downward chevron stroked 1.8 wide in the rectangle; nothing for an empty one.
void paint_select_chevron(zog::draw::Painter& painter, const zog::draw::PaintRect& rect, std::int32_t z);

// The swatch colour of a colour input's value: "#rrggbb" or "rrggbb" as an opaque colour (0xRRGGBB); any other
// text gives none, which paints black.
[[nodiscard]] std::optional<std::uint32_t> parse_swatch_color(std::string_view text);

}  // namespace morva::scene
