// Grid column sizing: one width per column track, from the track sizes, what the placed items ask for, the
// available width, the column gap, justify-content and auto-fit. A single pass: base sizes, item
// contributions, then the flexible share or the stretching (or shrinking) of content-sized columns, then the
// auto-fit collapse.
#pragma once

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

}  // namespace morva::web
