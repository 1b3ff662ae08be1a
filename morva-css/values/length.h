// Lengths, percentages and calc sums: the scalar types the whole engine shares. This subsystem only
// holds the units; layout and the property code resolve them to pixels.
#pragma once

#include <cmath>
#include <cstdint>

#include "morva-css/values/keywords.h"

namespace morva::css {

// The largest magnitude a computed length, percentage or calc() result keeps, in its own unit: browsers keep a
// length within 2^25 - 3 px (33554428 as a float). A larger value (width: 1e39px reads as infinity in a float)
// is taken as this one, the closest the engine supports, so that box edges summed in layout stay finite.
inline constexpr float kMaxLength = 33554428.0f;
// The largest size layout gives a percentage of a basis: 2^25, where browsers' fixed-point layout units
// saturate.
inline constexpr float kMaxLayoutLength = 33554432.0f;

// `value` held within +-`limit`; NaN, which no length can mean, is 0 (as a calc() that gives NaN).
[[nodiscard]] inline float saturate_length(float value, float limit = kMaxLength) {
  if (std::isnan(value)) return 0.0f;
  // Comparisons, not fmin and fmax: with NaN ruled out they give the same, and they compile to two
  // instructions where fmin and fmax are calls into the maths library (layout resolves lengths by the million).
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return value;
}

// A tagged length: `value` is the amount in the CSS unit named by `unit`; `Zero` ignores it.
struct Length {
  LengthUnit unit = LengthUnit::Zero;
  float value = 0.0f;

  [[nodiscard]] static constexpr Length zero() { return Length{}; }
  [[nodiscard]] static constexpr Length px(float v) { return Length{LengthUnit::Px, v}; }
  [[nodiscard]] static constexpr Length of(LengthUnit unit, float v) { return Length{unit, v}; }

  friend constexpr bool operator==(const Length& a, const Length& b) {
    return a.unit == b.unit && (a.unit == LengthUnit::Zero || a.value == b.value);
  }
};

#define MORVA_CSS_LENGTH_PERCENTAGE_KIND(KW) KW(Length, "length") KW(Percentage, "percentage") KW(Calc, "calc")

struct LengthPercentage {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_LENGTH_PERCENTAGE_KIND)

  Kind kind = Kind::Length;
  // Calc: a min(), max() or clamp() expression (math_length.h) when not 0; `percentage` is then the total
  // weight of its percentages (never 0, so that code asking whether the value depends on its basis sees that
  // it does) and `length_px` its value against a basis of 0. Only the resolvers evaluate it.
  std::uint16_t math = 0;
  Length length;            // Length
  float percentage = 0.0f;  // Percentage and Calc: percent of the reference length (50 is half)
  float length_px = 0.0f;   // Calc: CSS pixels added to the percentage

  [[nodiscard]] static constexpr LengthPercentage from_length(Length l) { return {.kind = Kind::Length, .length = l}; }
  [[nodiscard]] static constexpr LengthPercentage px(float v) { return from_length(Length::px(v)); }
  [[nodiscard]] static constexpr LengthPercentage zero() { return from_length(Length::zero()); }
  [[nodiscard]] static constexpr LengthPercentage percent(float p) {
    return {.kind = Kind::Percentage, .percentage = p};
  }
  [[nodiscard]] static constexpr LengthPercentage calc(float percentage, float length_px) {
    return {.kind = Kind::Calc, .percentage = percentage, .length_px = length_px};
  }

  friend constexpr bool operator==(const LengthPercentage& a, const LengthPercentage& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Length: return a.length == b.length;
      case Kind::Percentage: return a.percentage == b.percentage;
      case Kind::Calc: return a.math == b.math && a.percentage == b.percentage && a.length_px == b.length_px;
    }
    return false;
  }
};

#define MORVA_CSS_LENGTH_PERCENTAGE_AUTO_KIND(KW)                                            \
  KW(Length, "length") KW(Percentage, "percentage") KW(Calc, "calc") KW(FitContent, "fit_content") \
  KW(MaxContent, "max_content") KW(MinContent, "min_content") KW(Auto, "auto")

// The three alternatives of LengthPercentage with the same payloads, then four keywords.
struct LengthPercentageAuto {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_LENGTH_PERCENTAGE_AUTO_KIND)

  Kind kind = Kind::Auto;
  std::uint16_t math = 0;  // as LengthPercentage's
  Length length;
  float percentage = 0.0f;
  float length_px = 0.0f;

  [[nodiscard]] static constexpr LengthPercentageAuto automatic() { return {}; }
  [[nodiscard]] static constexpr LengthPercentageAuto from_length(Length l) {
    return {.kind = Kind::Length, .length = l};
  }
  [[nodiscard]] static constexpr LengthPercentageAuto px(float v) { return from_length(Length::px(v)); }
  [[nodiscard]] static constexpr LengthPercentageAuto zero() { return from_length(Length::zero()); }
  [[nodiscard]] static constexpr LengthPercentageAuto percent(float p) {
    return {.kind = Kind::Percentage, .percentage = p};
  }
  [[nodiscard]] static constexpr LengthPercentageAuto calc(float percentage, float length_px) {
    return {.kind = Kind::Calc, .percentage = percentage, .length_px = length_px};
  }
  [[nodiscard]] static constexpr LengthPercentageAuto from(const LengthPercentage& lp) {
    return {.kind = static_cast<Kind>(lp.kind), .math = lp.math, .length = lp.length,
            .percentage = lp.percentage, .length_px = lp.length_px};
  }

  friend constexpr bool operator==(const LengthPercentageAuto& a, const LengthPercentageAuto& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Length: return a.length == b.length;
      case Kind::Percentage: return a.percentage == b.percentage;
      case Kind::Calc: return a.math == b.math && a.percentage == b.percentage && a.length_px == b.length_px;
      default: return true;
    }
  }
};

MORVA_CSS_VARIANT_KIND_TRAITS(LengthPercentage, MORVA_CSS_LENGTH_PERCENTAGE_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(LengthPercentageAuto, MORVA_CSS_LENGTH_PERCENTAGE_AUTO_KIND)

}  // namespace morva::css
