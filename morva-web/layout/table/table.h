// Table layout in the size pass: the row model (header, body and footer groups, anonymous rows), the column
// count, the cells laid out at their columns' widths, row heights with specified heights and row spans,
// vertical alignment in the row, and the captions above and below. `layout_by_display` sends tables here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-web/layout/display_layout.h"
#include "morva-web/layout/table/cell_geometry.h"
#include "morva-web/layout/table/column_widths.h"

namespace morva::web {

// Lays out a table whose content box starts at (x, y), `content_width` wide (the caller has taken its
// paddings and borders off); `definite_height` is the basis of percentage row and cell heights. Returns the
// table's used content width and height and records the boxes of its rows, groups, cells and captions, with
// the list of its children's boxes under its id.
// The styles a table whose borders collapse and its cells lay out with. A border between two cells is shared:
// its width is the widest of the borders that meet there (the cells', the rows', the row groups' and, along the
// outside, the table's; a hidden one makes it 0), and each side of it lays out half. The table keeps half of
// its outer borders (the first row's for its left and right sides, the widest for its top and bottom) and has
// no padding. Only border widths and styles change; a table whose borders do not collapse gives nothing.
// Cells that share a style and their share of the borders share one adjusted style.
[[nodiscard]] std::vector<std::pair<NodeId, std::shared_ptr<const css::ComputedStyle>>> collapsed_border_styles(
    const LayoutHost& host, NodeId table);

[[nodiscard]] DisplayLayoutSize layout_table(const TablePartContext& context, NodeId table, float x, float y,
                                             float content_width, std::optional<float> definite_height);

// How narrow and how wide an automatic table's content box can be: the sums of its columns' minimum and
// maximum widths, with the spacing between the columns.
struct TableContentWidths {
  float min = 0.0f;
  float max = 0.0f;
};
[[nodiscard]] TableContentWidths table_content_widths(const LayoutHost& host, NodeId table,
                                                      const TextMeasurer& measurer, LayoutMaps* memo = nullptr);

// One column of a table as its column elements give it (HTML "forming a table"): the col element over it and the
// colgroup holding that col (or spanning the column itself when it has no col children), each absent where the
// table names none, and whether the column is collapsed (`visibility: collapse`), which takes it and the spacing
// beside it out of the table.
struct TableColumnElement {
  std::optional<NodeId> column;
  std::optional<NodeId> group;
  bool collapsed = false;
};

// The table's columns in order, as far as its col and colgroup elements reach (at most `column_limit`): a col
// or a colgroup without col children spans as many columns as its "span" attribute says.
[[nodiscard]] std::vector<TableColumnElement> table_column_elements(const LayoutHost& host, NodeId table,
                                                                    std::uint64_t column_limit);

// The columns [start, end) a cell covers on its table's grid, as table layout places it.
struct CellColumns {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
[[nodiscard]] std::unordered_map<NodeId, CellColumns> table_cell_columns(const LayoutHost& host, NodeId table);

}  // namespace morva::web
