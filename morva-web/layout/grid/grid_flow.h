// Grid layout in the size pass: a grid container's items collected, its column tracks and named areas built,
// every item placed on the grid, the items sized in their areas and the rows sized from them. Column sizing,
// row fitting and the stretch pass with the layout plan live beside this, one stage each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-web/layout/container_frame.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The container's items in document order: its children without display none, without absolutely or fixed
// positioned ones and without text made only of collapsible white space; a display contents child is replaced
// by its own items (no deeper than the layout depth cap).
[[nodiscard]] std::vector<NodeId> collect_grid_items(const LayoutHost& host, NodeId container);

// One named area of grid-template-areas: the bounding box of its cells (0-based first track, track counts).
struct GridAreaRect {
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::uint64_t column_span = 1;
  std::uint64_t row_span = 1;

  friend bool operator==(const GridAreaRect&, const GridAreaRect&) = default;
};
using GridAreaMap = std::unordered_map<std::string, GridAreaRect>;

// The number of cells in the first area row (0 without areas).
[[nodiscard]] std::size_t area_column_count(const std::optional<std::vector<std::string>>& areas);

// The named areas; a full stop cell is empty.
[[nodiscard]] GridAreaMap grid_areas(const std::optional<std::vector<std::string>>& areas);

// The explicit column tracks for an available width: the auto-fill or auto-fit repetitions (their count
// bounded by the track cap), else the template, widened to the area columns, at least one track.
[[nodiscard]] std::vector<css::GridTrackSize> grid_column_tracks(const css::ComputedStyle& style,
                                                                 float available_width);

// An item on the grid: its first column and row (0-based) and its spans.
struct PlacedGridItem {
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::uint64_t column_span = 1;
  std::uint64_t row_span = 1;
  NodeId node_id = 0;

  friend bool operator==(const PlacedGridItem&, const PlacedGridItem&) = default;
};

// Places the items (in `order` order, document order among equals) on a grid of `column_count` columns.
// Automatic items stay within the columns; an item fixed at a column past them is placed there.
[[nodiscard]] std::vector<PlacedGridItem> place_items_on_grid(const LayoutHost& host, const css::ComputedStyle& style,
                                                              const std::vector<NodeId>& items,
                                                              std::size_t column_count, const GridAreaMap& areas);

// Implicit columns: `grid_auto_columns` tracks appended until every placed item's last column has a track,
// within the track cap.
void add_implicit_columns(const css::ComputedStyle& style, const std::vector<PlacedGridItem>& placed,
                          std::vector<css::GridTrackSize>& columns);

// The row tracks: the template, widened to the area rows and to every placed item's last row.
[[nodiscard]] std::vector<css::GridTrackSize> grid_row_tracks(const css::ComputedStyle& style,
                                                              const std::vector<PlacedGridItem>& placed);

// The lines an absolutely positioned child of a grid container names along each axis, as 0-based line
// indexes into the laid-out grid of `columns` by `rows` tracks: a start line, then an end line after it. None
// where the child names no line (auto, or a span with no line to count from) or a line past the grid: such an
// edge is the grid container's padding edge (CSS Grid, "Absolute Positioning").
struct PositionedGridLines {
  std::optional<std::uint64_t> column_start;
  std::optional<std::uint64_t> column_end;
  std::optional<std::uint64_t> row_start;
  std::optional<std::uint64_t> row_end;
};
[[nodiscard]] PositionedGridLines positioned_grid_lines(const css::ComputedStyle& grid,
                                                        const css::ComputedStyle& child, float grid_width,
                                                        std::size_t columns, std::size_t rows);

// Lays out a grid container whose content box is at (frame.x, frame.y), `frame.available_width` wide;
// `definite_height` is its own definite content height, when it has one. Stores the container's
// `GridLayout` and its items' boxes; returns its content height.
[[nodiscard]] float layout_grid_container(const LayoutHost& host, const ContainerFrame& frame,
                                          const TextMeasurer& measurer, LayoutMaps& maps,
                                          std::optional<float> definite_height);

}  // namespace morva::web
