// The one conversion of a length to CSS pixels that layout and style resolution share.
#pragma once

#include <cmath>

#include "morva-css/values/length.h"
#include "morva-css/values/math_length.h"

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

// A border, outline or column-rule width as it is used and drawn: a whole number of device pixels, floored,
// except that a width above 0 and under one device pixel takes one, so that a hairline never vanishes.
// `device_scale` is device pixels per CSS px; styles are resolved at 1. Negative and NaN widths are 0.
[[nodiscard]] inline float snap_line_width(float px, float device_scale = 1.0f) {
  if (!(px > 0.0f)) return 0.0f;
  const float device = px * device_scale;
  return (device < 1.0f ? 1.0f : std::floor(device)) / device_scale;
}

// A calc() value against `basis`: its percentage and px parts, or the min()/max()/clamp() expression `math`
// names when it is not 0.
[[nodiscard]] inline float resolve_calc(float basis, float percentage, float px, std::uint16_t math) {
  if (math != 0) return evaluate_math_length(math, basis);
  return resolve_percentage(basis, percentage, px);
}
template <typename Value>
[[nodiscard]] float resolve_calc(float basis, const Value& value) {
  return resolve_calc(basis, value.percentage, value.length_px, value.math);
}

}  // namespace morva::css
