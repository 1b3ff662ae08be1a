// Cutting a painted rectangle by an optional clip.
#pragma once

#include <optional>

#include "morva-base/geometry.h"

namespace morva::web {

// The rectangle itself without a clip; with one, their intersection, or nothing when that is empty (left edge
// not left of the right edge, or top not above the bottom).
[[nodiscard]] std::optional<base::Rect> intersect_clip(const base::Rect& rect, const std::optional<base::Rect>& clip);

}  // namespace morva::web
