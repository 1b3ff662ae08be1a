// Grid alignment: the free space of a grid container distributed between its tracks, and each item sized and
// aligned in its cell.
#pragma once

#include <vector>

#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// Where each track starts along both axes once the container's free space is distributed between them, and the
// sizes the tracks end up with (auto rows stretched), relative to the container's content box.
struct GridTrackEdges {
  std::vector<float> column_offsets;
  std::vector<float> column_sizes;
  std::vector<float> row_offsets;
  std::vector<float> row_sizes;
};
[[nodiscard]] GridTrackEdges grid_track_edges(const GridLayout& layout);

// Each item aligned in its cell: one placement per item whose node has a box record, in item order, relative to
// the container's content box.
[[nodiscard]] std::vector<ItemPlacement> align_grid_items(const GridLayout& layout, const LayoutBoxes& boxes);

// Gives `free_height` to the auto rows among the first rows, in equal shares; false when there is none to give
// or no auto row to take it.
bool stretch_auto_rows(const std::vector<css::GridTrackSize>& row_tracks, std::vector<float>& row_sizes,
                       float free_height);

}  // namespace morva::web
