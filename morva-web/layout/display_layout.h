// The size pass's dispatch by display: flex and grid containers go to their layouts, tables lay out their
// rows, everything else goes to block flow.
#pragma once

#include <optional>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The size a container's layout gives it.
struct DisplayLayoutSize {
  float width = 0.0f;   // a table's used width; the available width for the others
  float height = 0.0f;  // the content height
};

// Lays out the container whose content box starts at (x, y), `available_width` wide; `definite_height` is the
// basis of its children's percentage heights when known. A call identical to the node's latest layout in this
// pass takes that layout's size: its records are already in the maps.
[[nodiscard]] DisplayLayoutSize layout_by_display(const LayoutHost& host, NodeId id, float x, float y,
                                                  float available_width, float viewport_width, float viewport_height,
                                                  const TextMeasurer& measurer, LayoutMaps& maps,
                                                  std::optional<float> definite_height);

// The same layout's size for a caller that only measures and lays the node out again before the pass ends: an
// identical earlier layout answers even when the node's records have been rewritten since.
[[nodiscard]] DisplayLayoutSize measure_by_display(const LayoutHost& host, NodeId id, float x, float y,
                                                   float available_width, float viewport_width, float viewport_height,
                                                   const TextMeasurer& measurer, LayoutMaps& maps,
                                                   std::optional<float> definite_height);

}  // namespace morva::web
