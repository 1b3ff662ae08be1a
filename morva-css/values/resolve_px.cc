/*
 * Turns a length into finite CSS pixels by switching on its unit.
 */
#include "morva-css/values/resolve_px.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-css/values/keyword.h"

namespace morva::css {

float resolve_px(Length length, float font_size) {
  switch (length.unit) {
    case LengthUnit::Px:
      return saturate_length(length.value);
    case LengthUnit::Em:
      // Saturation comes after the multiplication because the product can overflow: 1e38em at 16px
      // is infinite as a float and returns 33554428.
      return saturate_length(length.value * font_size);
    case LengthUnit::Rem:
      return saturate_length(length.value * kRootFontSizePx);
    case LengthUnit::Zero:
      return 0.0f;
    // Viewport units leave the switch for the warning below.
    case LengthUnit::Vw:
    case LengthUnit::Vh:
    case LengthUnit::Vmin:
    case LengthUnit::Vmax:
      break;
  }
  base::logger("morva_css::values")
      .warn("viewport unit reached resolve_px unresolved — cascade should have converted this to px value={} unit={}",
            length.value, keyword_name(length.unit));
  return 0.0f;
}

}  // namespace morva::css
