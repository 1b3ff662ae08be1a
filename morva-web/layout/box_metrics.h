// The used width, margins, borders and paddings of a box against its containing block width, and the size
// values of a computed style in px.
#pragma once

#include <cmath>
#include <optional>

#include "morva-css/computed_style.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// Lengths and comparisons below this count as zero or as no change.
inline constexpr float kLayoutEpsilon = 1.1920929e-7f;
// The width a scroll bar takes when its gutter is kept.
inline constexpr float kScrollbarGutterPx = 10.0f;

// The larger and the smaller of two lengths; a NaN operand gives the other.
// Written out rather than calling fmax and fmin (layout calls these everywhere, and the library functions are
// calls), with their results: the first operand where the two compare equal, so that -0 and 0 keep their order.
[[nodiscard]] inline float max_length(float a, float b) {
  if (a >= b) return a;
  if (a < b) return b;
  return std::isnan(b) ? a : b;
}
[[nodiscard]] inline float min_length(float a, float b) {
  if (a <= b) return a;
  if (a > b) return b;
  return std::isnan(b) ? a : b;
}

// `style` itself when its gaps are px only; else a copy in `storage` whose gaps add their percentages of the
// content box: the column gap's of `content_width`, the row gap's of `content_height`, which counts as 0 when it
// is not definite.
[[nodiscard]] inline const css::ComputedStyle& with_resolved_gaps(const css::ComputedStyle& style,
                                                                  float content_width,
                                                                  std::optional<float> content_height,
                                                                  std::optional<css::ComputedStyle>& storage) {
  if (style.row_gap_percentage == 0.0f && style.column_gap_percentage == 0.0f) return style;
  const auto share = [](float percentage, float basis) {
    return std::isfinite(basis) ? percentage * basis / 100.0f : 0.0f;
  };
  css::ComputedStyle& resolved = storage.emplace(style);
  resolved.column_gap += share(style.column_gap_percentage, content_width);
  resolved.row_gap += share(style.row_gap_percentage, content_height.value_or(0.0f));
  resolved.row_gap_percentage = resolved.column_gap_percentage = 0.0f;
  return resolved;
}

// A border side's width, counted only for the styles solid to outset (none and hidden give 0).
[[nodiscard]] inline float visible_border_width(const css::Border& border) {
  return border.style == css::BorderStyle::None || border.style == css::BorderStyle::Hidden ? 0.0f : border.width;
}

// A size value (width, height and their minimum and maximum) in px against `basis`: a length with the style's
// font size, a percentage or calc of the basis; none for absent, auto and the intrinsic keywords, and for
// percentages and calc when the basis is NaN (unknown).
[[nodiscard]] inline std::optional<float> definite_size(const std::optional<css::LengthPercentageAuto>& value,
                                                        float basis, float font_size) {
  if (!value) return std::nullopt;
  using Kind = css::LengthPercentageAuto::Kind;
  switch (value->kind) {
    case Kind::Length: return resolved_px(value->length, font_size);
    case Kind::Percentage:
      if (std::isnan(basis)) return std::nullopt;
      return css::resolve_percentage(basis, value->percentage);
    case Kind::Calc:
      if (std::isnan(basis)) return std::nullopt;
      return css::resolve_calc(basis, *value);
    default: return std::nullopt;
  }
}

// Whether a size value is absent or auto.
[[nodiscard]] bool is_auto_size(const std::optional<css::LengthPercentageAuto>& value);

// The left and right scroll-bar gutters a box keeps inside its padding.
struct Gutters {
  float left = 0.0f;
  float right = 0.0f;
};
[[nodiscard]] Gutters scrollbar_gutters(const css::ComputedStyle& style);

// Gives the horizontal free space of a box of content width `used_width` to its auto margins: both auto share
// it, one auto takes what the other leaves, none takes nothing; with no free space auto margins are 0.
void spread_auto_margins(const css::ComputedStyle& style, float cb_width, float used_width, BoxMetrics& metrics);

[[nodiscard]] BoxMetrics resolve_box_metrics(const css::ComputedStyle& style, float containing_block_width);

// A content width clamped by min-width and max-width against `basis` (min wins over max); under border-box
// sizing both bounds are reduced by `edges` first. `clamp_height` does the same with min- and max-height.
[[nodiscard]] float clamp_width(const css::ComputedStyle& style, float basis, float edges, float value);
[[nodiscard]] float clamp_height(const css::ComputedStyle& style, float basis, float edges, float value);

}  // namespace morva::web
