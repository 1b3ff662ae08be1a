// Margins and paddings with their font-relative units resolved, still holding percentages and keywords for
// the routine that knows the basis.
#pragma once

#include <array>

#include "morva-css/computed_style.h"
#include "morva-css/values/resolve_px.h"

namespace morva::web {

struct ResolvedLength {
  enum class Kind : std::uint8_t { Auto, Px, Percent, MinContent, MaxContent, FitContent, Calc };

  Kind kind = Kind::Px;
  float px = 0.0f;       // Px, and the length part of Calc
  float percent = 0.0f;  // Percent and Calc (50 is half)
  std::uint16_t math = 0;  // Calc: the min()/max()/clamp() expression, when not 0

  // The length against `basis` for percentages; `Auto` and the intrinsic keywords give `otherwise`.
  [[nodiscard]] float resolve(float basis, float otherwise = 0.0f) const {
    switch (kind) {
      case Kind::Px: return px;
      case Kind::Percent: return css::resolve_percentage(basis, percent);
      case Kind::Calc: return css::resolve_calc(basis, percent, px, math);
      default: return otherwise;
    }
  }
  [[nodiscard]] bool is_auto() const { return kind == Kind::Auto; }

  friend bool operator==(const ResolvedLength&, const ResolvedLength&) = default;
};

// Top, right, bottom, left.
using ResolvedSides = std::array<ResolvedLength, 4>;

// Layout asks for these several times per box in every pass, so they are inline: the absolute and
// font-relative units are resolved here, and only a unit the cascade should have converted takes the
// out-of-line path, which reports it.
[[nodiscard, gnu::always_inline]] inline float resolved_px(css::Length length, float font_size) {
  switch (length.unit) {
    case css::LengthUnit::Px: return css::saturate_length(length.value);
    case css::LengthUnit::Em: return css::saturate_length(length.value * font_size);
    case css::LengthUnit::Rem: return css::saturate_length(length.value * css::kRootFontSizePx);
    case css::LengthUnit::Zero: return 0.0f;
    default: return css::resolve_px(length, font_size);
  }
}

[[nodiscard, gnu::always_inline]] inline ResolvedLength resolved_length(const css::LengthPercentageAuto& value,
                                                                      float font_size) {
  using Kind = css::LengthPercentageAuto::Kind;
  switch (value.kind) {
    case Kind::Length: return {ResolvedLength::Kind::Px, resolved_px(value.length, font_size), 0.0f};
    case Kind::Percentage: return {ResolvedLength::Kind::Percent, 0.0f, value.percentage};
    case Kind::Calc: return {ResolvedLength::Kind::Calc, value.length_px, value.percentage, value.math};
    case Kind::FitContent: return {ResolvedLength::Kind::FitContent};
    case Kind::MaxContent: return {ResolvedLength::Kind::MaxContent};
    case Kind::MinContent: return {ResolvedLength::Kind::MinContent};
    case Kind::Auto: break;
  }
  return {ResolvedLength::Kind::Auto};
}

// A padding side: the same as its length read as a length-percentage-auto.
[[nodiscard, gnu::always_inline]] inline ResolvedLength resolved_padding_side(const css::LengthPercentage& value,
                                                                            float font_size) {
  return resolved_length(css::LengthPercentageAuto::from(value), font_size);
}

// A margin or padding side in px against `basis`, as `resolved_length(value, font_size).resolve(basis)` gives
// it (auto and the intrinsic keywords 0), without building the record: every box's metrics resolve eight.
// Both side types (margins may be auto, paddings may not) share the kinds this reads.
template <typename Side>
[[nodiscard, gnu::always_inline]] inline float side_px(const Side& value, float font_size, float basis) {
  using Kind = typename Side::Kind;
  switch (value.kind) {
    case Kind::Length: return resolved_px(value.length, font_size);
    case Kind::Percentage: return css::resolve_percentage(basis, value.percentage);
    case Kind::Calc: return css::resolve_calc(basis, value.percentage, value.length_px, value.math);
    default: return 0.0f;
  }
}

[[nodiscard]] inline ResolvedSides resolved_padding(const css::ComputedStyle& style) {
  const float font_size = style.font.size;
  return {resolved_padding_side(style.padding.top, font_size), resolved_padding_side(style.padding.right, font_size),
          resolved_padding_side(style.padding.bottom, font_size), resolved_padding_side(style.padding.left, font_size)};
}

[[nodiscard]] inline ResolvedSides resolved_margin(const css::ComputedStyle& style) {
  const float font_size = style.font.size;
  return {resolved_length(style.margin.top, font_size), resolved_length(style.margin.right, font_size),
          resolved_length(style.margin.bottom, font_size), resolved_length(style.margin.left, font_size)};
}

}  // namespace morva::web
