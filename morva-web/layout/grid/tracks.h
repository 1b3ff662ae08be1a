// Grid column sizing: one width per column track, from the track sizes, what the placed items ask for, the
// available width, the column gap, justify-content and auto-fit. A single pass: base sizes, item
// contributions, then the flexible share or the stretching (or shrinking) of content-sized columns, then the
// auto-fit collapse.
#pragma once

#include <cstdint>
#include <vector>

#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The content-box width an item asks for in `available_width`: its max-content width, limited to the room
// when it clips or its min-width resolves to 0 or less, then clamped by its min- and max-width.
[[nodiscard]] float preferred_item_width(const LayoutHost& host, NodeId item, float available_width,
                                         const TextMeasurer& measurer, LayoutMaps& maps);

struct GridColumnInput {
  const std::vector<css::GridTrackSize>& tracks;
  const std::vector<PlacedGridItem>& items;
  float available_width = 0.0f;
  float gap = 0.0f;
  css::JustifyContent justify_content = css::JustifyContent::FlexStart;
  bool auto_fit = false;
};

// The border-box width of every column track, gaps excluded.
[[nodiscard]] std::vector<float> size_grid_columns(const GridColumnInput& input, const LayoutHost& host,
                                                   const TextMeasurer& measurer, LayoutMaps& maps);

enum class GridContentWidth : std::uint8_t { MinContent, MaxContent };

// A grid container's min- or max-content width: every column at its fixed size (a minmax of lengths at its
// maximum for max-content) or else at the widest min- or max-content contribution of the items placed in that
// column alone, and the gaps between the columns.
[[nodiscard]] float grid_content_width(const LayoutHost& host, NodeId grid, GridContentWidth which,
                                       const TextMeasurer& measurer, LayoutMaps* memo);

}  // namespace morva::web
