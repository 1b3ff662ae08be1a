// Absolutely and fixed positioned boxes: which ancestors contain them, and where their insets, size and margins
// put them inside the containing block.
#pragma once

#include <optional>

#include "morva-css/computed_style.h"
#include "morva-web/layout/fragment.h"

namespace morva::web {

// Whether a box contains its absolutely positioned descendants: it is positioned, transformed, filtered, has a
// perspective or an individual transform, or announces one of those through will-change.
[[nodiscard]] bool establishes_containing_block(const css::ComputedStyle& style);

// The border box of an absolutely or fixed positioned element inside the containing block `cb`, in the
// containing block's coordinate space. (sx, sy) is its static position relative to the containing block's
// corner and (w, h) the border-box size its content gave it; `intrinsic_width` answers min-content and
// max-content widths when the caller knows one.
[[nodiscard]] Rect resolve_absolute_box(const css::ComputedStyle& style, float sx, float sy, float w, float h,
                                        const Rect& cb, std::optional<float> intrinsic_width);

}  // namespace morva::web
