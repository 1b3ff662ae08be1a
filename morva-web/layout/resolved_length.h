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

  // The length against `basis` for percentages; `Auto` and the intrinsic keywords give `otherwise`.
  [[nodiscard]] float resolve(float basis, float otherwise = 0.0f) const {
    switch (kind) {
      case Kind::Px: return px;
      case Kind::Percent: return css::resolve_percentage(basis, percent);
      case Kind::Calc: return css::resolve_percentage(basis, percent, px);
      default: return otherwise;
    }
  }
  [[nodiscard]] bool is_auto() const { return kind == Kind::Auto; }

  friend bool operator==(const ResolvedLength&, const ResolvedLength&) = default;
};

// Top, right, bottom, left.
using ResolvedSides = std::array<ResolvedLength, 4>;

[[nodiscard]] ResolvedLength resolved_length(const css::LengthPercentageAuto& value, float font_size);
[[nodiscard]] ResolvedSides resolved_padding(const css::ComputedStyle& style);
[[nodiscard]] ResolvedSides resolved_margin(const css::ComputedStyle& style);

}  // namespace morva::web
