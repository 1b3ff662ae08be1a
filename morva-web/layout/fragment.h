// The records layout leaves on a laid-out node: its box (`Fragment`) and the pieces of its text
// (`PositionedTextFragment`). Geometry is in CSS pixels.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "morva-base/geometry.h"
#include "morva-base/shared_text.h"

namespace morva::web {

using base::Rect;

// The laid-out box of a node.
struct Fragment {
  Rect border_rect;
  Rect content_rect;
  Rect padding_rect;
  Rect margin_rect;
  // The extent of the content that can be scrolled to; its size is a scroll container's content size.
  Rect scrollable_overflow;
  std::int32_t z_index = 0;

  friend bool operator==(const Fragment&, const Fragment&) = default;
};

// Moves every rectangle of `fragment` by (dx, dy).
inline void move_fragment(Fragment& fragment, float dx, float dy) {
  for (Rect* rect : {&fragment.border_rect, &fragment.content_rect, &fragment.padding_rect, &fragment.margin_rect,
                     &fragment.scrollable_overflow}) {
    rect->x += dx;
    rect->y += dy;
  }
}

// One piece of laid-out text: the words of a text node that follow each other on one line, joined with the
// spaces between them. `x` and `y` are offsets from the left and top edges of its node's box. In text fragments
// `x` is the left edge of the text itself, and the collapsed space of `space_before` (before the first word)
// lies left of it; in paint runs `space_before` is always 0. The text is shared, not copied, by the records
// made from a fragment.
struct PositionedTextFragment {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float space_before = 0.0f;
  base::SharedText text;

  friend bool operator==(const PositionedTextFragment&, const PositionedTextFragment&) = default;
};

}  // namespace morva::web
