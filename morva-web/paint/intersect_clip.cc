/*
 * Cuts a rectangle by taking the inner of each pair of edges and turning them back into a position
 * and size.
 */
#include "morva-web/paint/intersect_clip.h"

#include <algorithm>

namespace morva::web {

std::optional<base::Rect> intersect_clip(const base::Rect& rect, const std::optional<base::Rect>& clip) {
  if (!clip) return rect;
  const float left = std::max(rect.x, clip->x);
  const float top = std::max(rect.y, clip->y);
  const float right = std::min(rect.x + rect.width, clip->x + clip->width);
  const float bottom = std::min(rect.y + rect.height, clip->y + clip->height);
  // The negated tests also give nothing when an edge comes out NaN.
  if (!(left < right) || !(top < bottom)) return std::nullopt;
  return base::Rect{left, top, right - left, bottom - top};
}

}  // namespace morva::web
