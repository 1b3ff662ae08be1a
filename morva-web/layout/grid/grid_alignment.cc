/*
 * Turns a sized grid into final item rectangles. Free space along each axis is first shared out to
 * give every track an offset and a size; each item then gets the cell its tracks span, a size
 * within that cell and an offset from the cell's start. The track step works on copies of the
 * stored sizes, so stretching rows leaves the `GridLayout` as it was.
 */
#include "morva-web/layout/grid/grid_alignment.h"

#include <algorithm>
#include <cmath>

#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/content_distribution.h"

namespace morva::web {
namespace {

float max0(float value) { return max_length(value, 0.0f); }

// Where each track starts along one axis once the free space is distributed.
std::vector<float> track_offsets(const std::vector<float>& sizes, ContentDistribution distribution) {
  std::vector<float> offsets(sizes.size());
  float offset = distribution.start;
  // Sizes of 100 and 50 with a start of 10 and a step of 20 give offsets 10 and 130; the step
  // takes the place of the gap between neighbouring tracks.
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    offsets[i] = offset;
    offset += sizes[i] + distribution.step;
  }
  return offsets;
}

float free_space(const std::vector<float>& sizes, float gap, float container) {
  float used = 0.0f;
  for (float size : sizes) used += size;
  if (!sizes.empty()) used += static_cast<float>(sizes.size() - 1) * gap;
  // Tracks that overflow the container leave 0 free space, never a negative amount.
  return max0(container - used);
}

// The cell along one axis: its start and its size.
std::pair<float, float> cell_span(const std::vector<float>& offsets, const std::vector<float>& sizes,
                                  std::uint64_t start, std::uint64_t span) {
  if (start >= sizes.size()) return {0.0f, 0.0f};
  // A span of 0 counts as 1. A huge span can run past the last track or wrap around to below
  // `start`; the test that follows catches both before `last` is used as an index.
  const std::uint64_t last = span == 0 ? start : start + span - 1;
  // Measuring from the first track's start to the last one's end takes in the space between them:
  // two tracks of 100 at offsets 0 and 110 make a cell of 210.
  if (last < sizes.size() && last >= start) return {offsets[start], offsets[last] + sizes[last] - offsets[start]};
  float total = 0.0f;
  for (std::uint64_t i = start; i < sizes.size(); ++i) total += sizes[i];
  return {offsets[start], total};
}

// The offset of an item inside its cell along one axis (auto margins count 0).
float align_in_cell(float cell, float size, float margin_start, float margin_end, bool auto_start, bool auto_end,
                    css::AlignItems align) {
  const float start = auto_start ? 0.0f : margin_start;
  const float end = auto_end ? 0.0f : margin_end;
  // Auto margins are settled before `align` is looked at, so they override it. Every free amount
  // is floored at 0, which keeps an item larger than its cell from moving back past the cell's
  // start.
  if (auto_start && auto_end) return max0(cell - size) / 2.0f;
  if (auto_start) return max0(cell - size - end);
  if (auto_end) return start;
  switch (align) {
    // In a cell of 200, an item of 50 with margins of 10 and 20 has 120 free: the end case puts it
    // at 130, so it stops 20 short of the edge, and centering puts it at 70.
    case css::AlignItems::FlexEnd: return start + max0(cell - size - start - end);
    case css::AlignItems::Center: return start + max0((cell - size - start - end) * 0.5f);
    default: return start;
  }
}

// auto, and minmax(60px, auto): the tracks that stretch into free height.
bool has_auto_maximum(const css::GridTrackSize& track) {
  return track.kind == css::GridTrackSize::Kind::Auto || track.kind == css::GridTrackSize::Kind::MinmaxPxAuto;
}

}  // namespace

bool stretch_auto_rows(const std::vector<css::GridTrackSize>& row_tracks, std::vector<float>& row_sizes,
                       float free_height) {
  // The negated comparison also turns away a NaN free height.
  if (!(free_height > kLayoutEpsilon) || row_sizes.empty()) return false;
  // Rows beyond the end of `row_tracks` have no track definition to consult and keep their size.
  const std::size_t rows = std::min(row_tracks.size(), row_sizes.size());
  std::size_t auto_rows = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    if (has_auto_maximum(row_tracks[i])) ++auto_rows;
  }
  if (auto_rows == 0) return false;
  // Free height is split equally whatever the rows' present sizes: 60 px over two auto rows adds
  // 30 to each.
  const float share = free_height / static_cast<float>(auto_rows);
  for (std::size_t i = 0; i < rows; ++i) {
    if (has_auto_maximum(row_tracks[i])) row_sizes[i] += share;
  }
  return true;
}

GridTrackEdges grid_track_edges(const GridLayout& layout) {
  GridTrackEdges edges;
  edges.column_sizes = layout.column_sizes;
  edges.column_offsets = track_offsets(
      edges.column_sizes,
      distribute_content(layout.justify_content, free_space(edges.column_sizes, layout.column_gap, layout.width),
                         layout.column_gap, edges.column_sizes.size()));
  edges.row_sizes = layout.row_sizes;
  const float free_height = free_space(edges.row_sizes, layout.row_gap, layout.height);
  ContentDistribution down{0.0f, layout.row_gap};
  // Rows are either spread out or stretched, never both. Stretching changes `row_sizes`, so the
  // row offsets must be computed after it.
  if (const std::optional<css::JustifyContent> justify = as_justify_content(layout.align_content)) {
    down = distribute_content(*justify, free_height, layout.row_gap, edges.row_sizes.size());
  } else {
    stretch_auto_rows(layout.row_tracks, edges.row_sizes, free_height);
  }
  edges.row_offsets = track_offsets(edges.row_sizes, down);
  return edges;
}

std::vector<ItemPlacement> align_grid_items(const GridLayout& layout, const LayoutBoxes& boxes) {
  const GridTrackEdges edges = grid_track_edges(layout);
  const std::vector<float>& columns = edges.column_sizes;
  const std::vector<float>& column_offsets = edges.column_offsets;
  const std::vector<float>& rows = edges.row_sizes;
  const std::vector<float>& row_offsets = edges.row_offsets;

  std::vector<float> row_baselines(rows.size(), 0.0f);
  for (const GridItem& item : layout.items) {
    // Each row records the largest baseline among its baseline-aligned items that span one row.
    // The bounds test keeps an item placed past the last row from writing outside the vector.
    if (item.align_self == css::AlignItems::Baseline && item.row_span == 1 && item.row_start < rows.size()) {
      row_baselines[item.row_start] = max_length(row_baselines[item.row_start], item.baseline);
    }
  }

  std::vector<ItemPlacement> placements;
  placements.reserve(layout.items.size());
  for (const GridItem& item : layout.items) {
    const auto box = boxes.boxes.find(item.node_id);
    // An item without a box yields no placement, so the result can be shorter than `layout.items`;
    // match entries by node id, not by index.
    if (box == boxes.boxes.end()) continue;
    const auto [cell_x, cell_width] = cell_span(column_offsets, columns, item.column_start, item.column_span);
    const auto [cell_y, cell_height] = cell_span(row_offsets, rows, item.row_start, item.row_span);
    const float width = item.justify_self == css::AlignItems::Stretch && item.stretch_width
                            ? max0(cell_width - item.margin_left - item.margin_right)
                            : box->second.width;
    // The minimum wins over the maximum: a cell of 100 with margins of 10 and 10 offers 80, a
    // maximum of 60 cuts that to 60, and a minimum of 70 raises it to 70.
    const float height =
        item.align_self == css::AlignItems::Stretch && item.stretch_height
            ? max_length(item.min_height,
                         min_length(item.max_height, max0(cell_height - item.margin_top - item.margin_bottom)))
            : box->second.height;
    const float dx = align_in_cell(cell_width, width, item.margin_left, item.margin_right, item.auto_margin_left,
                                   item.auto_margin_right, item.justify_self);
    // Baseline items move down by their distance from the row's baseline: with baselines of 20 and
    // 12 the first stays put and the second moves 8.
    const float dy =
        item.align_self == css::AlignItems::Baseline
            ? max0((item.row_start < rows.size() ? row_baselines[item.row_start] : 0.0f) - item.baseline)
            : align_in_cell(cell_height, height, item.margin_top, item.margin_bottom, item.auto_margin_top,
                            item.auto_margin_bottom, item.align_self);
    placements.push_back({item.node_id, cell_x + dx, cell_y + dy, width, height});
  }
  return placements;
}

}  // namespace morva::web
