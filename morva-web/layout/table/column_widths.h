// A table's column widths, worked out before any cell is laid out. `table-layout: fixed` shares the width out
// from the first row's cells alone; automatic layout measures every cell and shares the width between the
// columns' minimum and maximum widths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// A table's anonymous cells (CSS 2, "Anonymous table objects"): each wraps a run of the table's children that
// are no table parts. In a row's list of cells one stands as `kFirstAnonymousCell` plus its index, a number
// above every node id, for which the layout host answers its defaults (no frame, spans of 1).
inline constexpr NodeId kFirstAnonymousCell = 0xFFFF'0000u;
struct AnonymousCells {
  std::vector<std::vector<NodeId>> contents;

  // The children `cell` wraps; none for a cell element.
  [[nodiscard]] const std::vector<NodeId>* contents_of(NodeId cell) const {
    if (cell < kFirstAnonymousCell || cell - kFirstAnonymousCell >= contents.size()) return nullptr;
    return &contents[cell - kFirstAnonymousCell];
  }
  // A new anonymous cell, empty, and the number it stands as.
  NodeId add() {
    contents.emplace_back();
    return kFirstAnonymousCell + static_cast<NodeId>(contents.size() - 1);
  }
};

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
  const AnonymousCells* anonymous = nullptr;  // the cells that stand for runs of children, when there are any
  // Per column, the col (or the colgroup without cols) whose width is not auto, which sizes the column before
  // any cell does; none where no column element gives a width.
  std::span<const std::optional<NodeId>> column_sizers = {};
};

// A row's children whose display is table-cell, in order.
[[nodiscard]] std::vector<NodeId> row_cell_children(const LayoutHost& host, NodeId row);

// A column element's width sets its column's; otherwise, from the first row, a cell with a width shares it
// (without its frame) equally over its columns; the columns of cells without one share what is left. Columns
// that neither a column element nor a cell of the first row sizes stay 0.
[[nodiscard]] std::vector<float> fixed_column_widths(const TableColumnInput& input);

// From every cell's minimum and maximum width (frame included) and specified width; a column element's width
// counts as a specified width of its column.
[[nodiscard]] std::vector<float> auto_column_widths(const TableColumnInput& input);

// The sums of the columns' minimum and of their maximum widths as the automatic pass measures them, before any
// width is shared out: how narrow and how wide the columns of an automatic table can be.
struct ColumnWidthSums {
  float min = 0.0f;
  float max = 0.0f;
};
[[nodiscard]] ColumnWidthSums auto_column_width_sums(const TableColumnInput& input);

// `widths` with `extra` added in proportion to the widths of the columns without a specified width (all
// columns when every one has one), equally when those are all 0.
[[nodiscard]] std::vector<float> distribute_extra_width(std::vector<float> widths,
                                                        const std::vector<bool>& has_specified, float extra);

}  // namespace morva::web
