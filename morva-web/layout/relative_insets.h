// Relatively positioned boxes are laid out in flow and then shifted by their insets.
#pragma once

#include <optional>
#include <utility>

#include "morva-css/computed_style.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// How far layout moves a relatively positioned box: `left` over `right`, `top` over `bottom`. Vertical
// percentages resolve only with a definite height (a percentage of about 0 always resolves), so an unresolvable
// `top` lets `bottom` decide.
[[nodiscard]] std::pair<float, float> relative_shift(const css::ComputedStyle& style, float width_basis,
                                                     bool height_definite, float height_basis);

// The complete four-sided offsets of a relatively positioned box (an unset side is the negation of its
// opposite); none unless `position` is relative.
[[nodiscard]] std::optional<RelativeOffsets> resolve_relative_insets(const css::ComputedStyle& style,
                                                                     float width_basis, bool height_definite,
                                                                     float height_basis);

}  // namespace morva::web
