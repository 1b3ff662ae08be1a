// A table's column widths, worked out before any cell is laid out. `table-layout: fixed` shares the width out
// from the first row's cells alone; automatic layout measures every cell and shares the width between the
// columns' minimum and maximum widths.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// What both column passes read. Widths exclude the spacing between columns.
struct TableColumnInput {
  const LayoutHost& host;
  std::span<const std::vector<NodeId>> rows;  // each row's cells, rows in document order
  std::uint32_t column_count = 1;             // the largest sum of colspans over the rows, at least 1
  float available_width = 0.0f;               // the table's content width less the spacing between columns
  const TextMeasurer* measurer = nullptr;     // automatic layout only
  LayoutMaps* memo = nullptr;                 // the pass's maps, which keep intrinsic widths once worked out
  bool shrink_to_content = false;             // an auto-width table: columns never grow past their maximums
  // Each row's cells' first columns on the slot grid, where row spans from above push cells right; without
  // them, each row's cells follow one another from column 0.
  std::span<const std::vector<std::uint64_t>> starts = {};
};

// A row's children whose display is table-cell, in order.
[[nodiscard]] std::vector<NodeId> row_cell_children(const LayoutHost& host, NodeId row);

// From the first row: a cell with a width shares it (without its frame) equally over its columns; the columns
// of cells without one share what is left. Columns no cell of the first row reaches stay 0.
[[nodiscard]] std::vector<float> fixed_column_widths(const TableColumnInput& input);

// From every cell's minimum and maximum width (frame included) and specified width.
[[nodiscard]] std::vector<float> auto_column_widths(const TableColumnInput& input);

// `widths` with `extra` added in proportion to the widths of the columns without a specified width (all
// columns when every one has one), equally when those are all 0.
[[nodiscard]] std::vector<float> distribute_extra_width(std::vector<float> widths,
                                                        const std::vector<bool>& has_specified, float extra);

}  // namespace morva::web
