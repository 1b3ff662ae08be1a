// Collapsing vertical margins: which children take part in block layout at all, and which margins pass through
// a box's top and bottom edges once its own are merged with those of its first and last block children. The
// largest positive and the most negative margin on each edge are kept apart, so the caller collapses them with
// the adjoining sibling margins by the usual rule (largest positive plus most negative).
#pragma once

#include "morva-web/elements/layout_host.h"
#include "morva-web/layout/step4_compute_position/resolved_length.h"

namespace morva::web {

struct CollapsibleMargins {
  float top_positive = 0.0f;
  float top_negative = 0.0f;
  float bottom_positive = 0.0f;
  float bottom_negative = 0.0f;
  bool collapses_through = false;  // empty in the block direction: its top and bottom margins meet

  friend bool operator==(const CollapsibleMargins&, const CollapsibleMargins&) = default;
};

// Display none, a comment, or text of collapsible white space alone.
[[nodiscard]] bool is_ignorable_child(const LayoutHost& host, NodeId id);

// The margins reaching the box's edges for a containing block `available_width` wide.
[[nodiscard]] CollapsibleMargins collapsible_margins(const LayoutHost& host, NodeId id, float available_width);

// The min-height as a resolvable length; an absent one is 0 px.
[[nodiscard]] ResolvedLength min_height_length(const css::ComputedStyle& style);

}  // namespace morva::web
