// The fixed colours of the engine's own control look, written as "#rrggbb" values.
#pragma once

#include <cstdint>

#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

// An 8-bit sRGB colour 0xRRGGBB with an alpha, as the painter's linear premultiplied colour.
[[nodiscard]] inline zog::draw::PaintColor hex_color(std::uint32_t rrggbb, std::uint32_t alpha = 255) {
  const std::uint32_t r = (rrggbb >> 16) & 0xFFu;
  const std::uint32_t g = (rrggbb >> 8) & 0xFFu;
  const std::uint32_t b = rrggbb & 0xFFu;
  return zog::draw::srgba8_to_linear_premul(r | (g << 8) | (b << 16) | ((alpha & 0xFFu) << 24));
}

[[nodiscard]] inline zog::draw::SolidBrush hex_brush(std::uint32_t rrggbb, std::uint32_t alpha = 255) {
  return {hex_color(rrggbb, alpha)};
}

}  // namespace morva::scene
