// The layout and paint records that live nodes carry. Layout and the paint output fill them; the live
// document only stores them, creates them empty and drops them when a node leaves the live tree.
#pragma once

#include <cstdint>

#include "morva-base/geometry.h"

namespace morva::web {

using base::Rect;

// The laid-out box of a node.
struct Fragment {
  Rect border_rect;
  Rect content_rect;
  Rect padding_rect;
  Rect margin_rect;
  Rect scrollable_overflow;
  std::int32_t z_index = 0;

  friend bool operator==(const Fragment&, const Fragment&) = default;
};

// The paint records below take their fields from layout and the paint output, which build them.
struct ReplacedPaintGeometry {
  friend bool operator==(const ReplacedPaintGeometry&, const ReplacedPaintGeometry&) = default;
};
struct TextGradientArea {
  friend bool operator==(const TextGradientArea&, const TextGradientArea&) = default;
};
struct PositionedTextFragment {
  friend bool operator==(const PositionedTextFragment&, const PositionedTextFragment&) = default;
};
struct ElementTextPaint {
  friend bool operator==(const ElementTextPaint&, const ElementTextPaint&) = default;
};
struct FormControlPaint {
  friend bool operator==(const FormControlPaint&, const FormControlPaint&) = default;
};
struct ListItemMarkerPaint {
  friend bool operator==(const ListItemMarkerPaint&, const ListItemMarkerPaint&) = default;
};
struct ParagraphFlowPaint {
  friend bool operator==(const ParagraphFlowPaint&, const ParagraphFlowPaint&) = default;
};

}  // namespace morva::web
