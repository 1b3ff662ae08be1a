// What a commit's relayout reads of a computed style to decide how far a change can reach.
#pragma once

#include <optional>

#include "morva-css/computed_style.h"

namespace morva::web::relayout {

// Whether the box clips its content (overflow other than visible on either axis).
inline bool clips(const css::ComputedStyle& style) {
  return style.overflow.x != css::OverflowKind::Visible || style.overflow.y != css::OverflowKind::Visible;
}

// Whether a height, min-height, max-height or inset resolves against the container's height.
inline bool reads_height(const std::optional<css::LengthPercentageAuto>& value) {
  using Kind = css::LengthPercentageAuto::Kind;
  return value && (value->kind == Kind::Percentage || value->kind == Kind::Calc);
}

}  // namespace morva::web::relayout
