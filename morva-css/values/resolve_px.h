// The one conversion of a length to CSS pixels that layout and style resolution share.
#pragma once

#include "morva-css/values/length.h"

namespace morva::css {

// The root font size rem lengths resolve against: a constant, not the root element's font size.
inline constexpr float kRootFontSizePx = 16.0f;

// `length` in px: px as it stands, em times `font_size`, rem times 16, zero 0. Viewport units must have been
// converted by the cascade; one that arrives here counts 0 and is reported at warn level.
[[nodiscard]] float resolve_px(Length length, float font_size);

// `percentage` of `basis` (50 is half) plus `px`, held within the lengths' range: a large percentage of a large
// basis overflows a float.
[[nodiscard]] inline float resolve_percentage(float basis, float percentage, float px = 0.0f) {
  return saturate_length(basis * percentage / 100.0f + px, kMaxLayoutLength);
}

}  // namespace morva::css
