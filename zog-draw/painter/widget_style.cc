/*
 * Supplies fallback widget colours through one packing helper, both as a filled style record and
 * as fixed answers of virtual getters.
 */
#include "zog-draw/painter/widget_style.h"

#include <cstdint>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
namespace {

// Red goes in the lowest byte, so (15, 23, 42, 255) packs to 0xFF2A170F; a component above 255
// would spill into the next channel.
PaintColor rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return srgba8_to_linear_premul(r | g << 8 | b << 16 | a << 24);
}

}  // namespace

WidgetStyle default_widget_style() {
  // The lengths and the flag keep their member initializers.
  WidgetStyle s;
  s.colour_1 = rgba(15, 23, 42, 255);
  s.colour_2 = rgba(248, 250, 252, 255);
  s.colour_3 = rgba(203, 213, 225, 255);
  s.colour_4 = rgba(239, 239, 239, 255);
  s.colour_5 = rgba(0, 0, 0, 255);
  s.colour_6 = rgba(63, 130, 246, 255);
  s.colour_7 = rgba(220, 38, 38, 255);
  return s;
}

// These getters don't read `style()`, so overriding that alone leaves them unchanged.
PaintColor WidgetStyleSource::colour_10() const { return rgba(63, 130, 246, 80); }
PaintColor WidgetStyleSource::colour_11() const { return rgba(63, 130, 246, 255); }
PaintColor WidgetStyleSource::colour_12() const { return rgba(160, 170, 180, 255); }
PaintColor WidgetStyleSource::colour_13() const { return rgba(240, 240, 240, 255); }
PaintColor WidgetStyleSource::colour_22() const { return rgba(118, 118, 118, 255); }
PaintColor WidgetStyleSource::colour_32() const { return rgba(255, 255, 255, 255); }
PaintColor WidgetStyleSource::colour_35() const { return rgba(220, 220, 224, 255); }

}  // namespace zog::draw
