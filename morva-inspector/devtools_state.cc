#include "morva-inspector/devtools_state.h"

namespace morva::inspector {

zog::draw::PaintColor devtools_color(std::uint32_t rgb, std::uint8_t alpha) {
  // The painter's packing: red in the low byte, alpha in the high one.
  const std::uint32_t r = (rgb >> 16) & 0xFF;
  const std::uint32_t g = (rgb >> 8) & 0xFF;
  const std::uint32_t b = rgb & 0xFF;
  return zog::draw::srgba8_to_linear_premul(r | (g << 8) | (b << 16) | (std::uint32_t{alpha} << 24));
}

PanelSurface panel_surface(bool light) {
  if (light) return {devtools_color(0xeaeef7), devtools_color(0xcbd5e1), 1};
  return {devtools_color(0x283246), devtools_color(0x647896), 1};
}

}  // namespace morva::inspector
