#include "morva-web/layout/table/table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/block/collapsible_margins.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/intrinsic_widths.h"

namespace morva::web {
namespace {

using css::Display;

struct TableRow {
  std::optional<NodeId> node;  // none for an anonymous row of cells placed directly in the table
  std::vector<NodeId> cells;
};

struct RowGroup {
  std::optional<NodeId> node;
  std::vector<TableRow> rows;
};

// The column ranges [start, end) of one row that cells from rows above already cover, sorted and disjoint.
// Only rows that exist are tracked, so a row span larger than the table costs nothing.
class CoveredColumns {
 public:
  // The first column at or after `column` that no range covers.
  [[nodiscard]] std::uint64_t first_free(std::uint64_t column) const {
    for (const auto& [start, end] : ranges_) {
      if (start > column) break;
      if (column < end) column = end;
    }
    return column;
  }
  void cover(std::uint64_t start, std::uint64_t end) {
    const auto at = std::ranges::lower_bound(ranges_, start, {}, &std::pair<std::uint64_t, std::uint64_t>::first);
    ranges_.insert(at, {start, end});
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Where each cell of the rows sits on the slot grid: a cell starts at the first column at or after the end of
// the cell before it that no cell of a row above still covers with its row span. The column count is the
// largest end over the grid, at least 1.
struct SlotGrid {
  std::vector<std::vector<std::uint64_t>> starts;  // per row, each cell's first column
  std::uint64_t columns = 1;
};

// Per column, the col whose width is not auto, or a colgroup without col children whose width is not auto: the
// width of a colgroup that holds cols sizes none of them.
std::vector<std::optional<NodeId>> column_sizers(const LayoutHost& host,
                                                 const std::vector<TableColumnElement>& elements) {
  std::vector<std::optional<NodeId>> sizers;
  sizers.reserve(elements.size());
  const auto sized = [&](std::optional<NodeId> id) { return id && !is_auto_size(host.computed_style(*id).width); };
  for (const TableColumnElement& element : elements) {
    if (sized(element.column)) {
      sizers.push_back(element.column);
    } else if (!element.column && sized(element.group)) {
      sizers.push_back(element.group);
    } else {
      sizers.emplace_back();
    }
  }
  return sizers;
}

// The least content width the table's captions leave it: a caption, margins included, can get no narrower than
// its content, and it is as wide as the table's border box.
float caption_min_width(const LayoutHost& host, NodeId table, float available_width, const TextMeasurer& measurer,
                        LayoutMaps* memo) {
  float widest = 0.0f;
  for (NodeId child : host.layout_children(table)) {
    if (host.computed_style(child).display != Display::TableCaption) continue;
    widest = std::max(widest, min_content_contribution(host, child, available_width, measurer, memo));
  }
  if (!(widest > 0.0f)) return 0.0f;
  return max_length(widest - resolve_box_metrics(host.computed_style(table), available_width).horizontal_frame(), 0.0f);
}

SlotGrid place_on_slot_grid(const LayoutHost& host, const std::vector<TableRow>& rows) {
  SlotGrid grid;
  grid.starts.reserve(rows.size());
  std::vector<CoveredColumns> covered(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::uint64_t>& starts = grid.starts.emplace_back();
    starts.reserve(rows[r].cells.size());
    std::uint64_t column = 0;
    for (NodeId cell : rows[r].cells) {
      const std::uint64_t start = covered[r].first_free(column);
      const std::uint64_t end = start + std::max<std::uint32_t>(host.colspan(cell), 1);
      const std::size_t last_row = std::min<std::size_t>(r + std::max<std::uint32_t>(host.rowspan(cell), 1), rows.size());
      for (std::size_t below = r + 1; below < last_row; ++below) covered[below].cover(start, end);
      starts.push_back(start);
      grid.columns = std::max(grid.columns, end);
      column = end;
    }
  }
  return grid;
}

std::vector<TableRow> group_rows(const LayoutHost& host, NodeId group) {
  std::vector<TableRow> rows;
  for (NodeId child : host.layout_children(group)) {
    if (host.computed_style(child).display == Display::TableRow) {
      rows.push_back({child, row_cell_children(host, child)});
    }
  }
  return rows;
}

// Whether a table's child is a part of the table, which takes its place by its display, rather than content
// for an anonymous cell.
bool is_table_part(Display display) {
  switch (display) {
    case Display::TableRow:
    case Display::TableCell:
    case Display::TableHeaderGroup:
    case Display::TableRowGroup:
    case Display::TableFooterGroup:
    case Display::TableCaption:
    case Display::TableColumn:
    case Display::TableColumnGroup:
      return true;
    default:
      return false;
  }
}

// The table's groups in row order, and the anonymous cells among their rows' cells.
struct RowStructure {
  std::vector<RowGroup> groups;
  AnonymousCells anonymous;
};

// Header groups, then body groups, then footer groups. Cells placed directly in the table form an anonymous
// row, a body group of its own, and so does each run of children that are no table parts, wrapped in an
// anonymous cell of such a row (CSS 2, "Anonymous table objects"); white space alone and boxes out of flow
// join no cell.
RowStructure row_structure(const LayoutHost& host, NodeId table) {
  RowStructure structure;
  std::vector<RowGroup> head;
  std::vector<RowGroup> body;
  std::vector<RowGroup> foot;
  std::optional<TableRow> pending;
  std::optional<NodeId> open_cell;  // the anonymous cell a run of children goes on filling
  const auto close_pending = [&] {
    if (pending) body.push_back({std::nullopt, {std::move(*pending)}});
    pending.reset();
    open_cell.reset();
  };
  for (NodeId child : host.layout_children(table)) {
    const css::ComputedStyle& style = host.computed_style(child);
    if (!is_table_part(style.display)) {
      if (is_ignorable_child(host, child) || style.position == css::PositionKind::Absolute ||
          style.position == css::PositionKind::Fixed) {
        continue;
      }
      if (!pending) pending.emplace();
      if (!open_cell) {
        open_cell = structure.anonymous.add();
        pending->cells.push_back(*open_cell);
      }
      structure.anonymous.contents.back().push_back(child);
      continue;
    }
    open_cell.reset();
    switch (style.display) {
      case Display::TableRow:
        close_pending();
        body.push_back({std::nullopt, {{child, row_cell_children(host, child)}}});
        break;
      case Display::TableCell:
        if (!pending) pending.emplace();
        pending->cells.push_back(child);
        break;
      case Display::TableHeaderGroup:
        close_pending();
        head.push_back({child, group_rows(host, child)});
        break;
      case Display::TableRowGroup:
        close_pending();
        body.push_back({child, group_rows(host, child)});
        break;
      case Display::TableFooterGroup:
        close_pending();
        foot.push_back({child, group_rows(host, child)});
        break;
      default: break;
    }
  }
  close_pending();
  structure.groups = std::move(head);
  for (RowGroup& group : body) structure.groups.push_back(std::move(group));
  for (RowGroup& group : foot) structure.groups.push_back(std::move(group));
  return structure;
}

// The rows of all groups, in row order.
std::vector<TableRow> flattened_rows(std::vector<RowGroup>& groups) {
  std::vector<TableRow> rows;
  for (RowGroup& group : groups) {
    for (TableRow& row : group.rows) rows.push_back(std::move(row));
  }
  return rows;
}

float row_specified_height(const LayoutHost& host, const TableRow& row, std::optional<float> basis) {
  if (!row.node) return 0.0f;
  const css::ComputedStyle& style = host.computed_style(*row.node);
  if (!style.height) return 0.0f;
  using Kind = css::LengthPercentageAuto::Kind;
  const float percent_basis = basis.value_or(0.0f);
  switch (style.height->kind) {
    case Kind::Length: return definite_size(style.height, 0.0f, style.font.size).value_or(0.0f);
    case Kind::Percentage: return percent_basis * style.height->percentage / 100.0f;
    case Kind::Calc: return css::resolve_calc(percent_basis, *style.height);
    default: return 0.0f;
  }
}

// The widest border meeting on one edge of the collapsed grid; a hidden border wins over every other.
struct CollapsedEdge {
  float width = 0.0f;
  bool hidden = false;

  void meet(const css::Border& border) {
    if (border.style == css::BorderStyle::Hidden) hidden = true;
    width = max_length(width, visible_border_width(border));
  }
  [[nodiscard]] float used() const { return hidden ? 0.0f : width; }
};

// One edge set per grid line: `across[r][c]` lies above row r in column c (r up to the row count), `down[r][c]`
// left of column c in row r (c up to the column count).
class CollapsedGrid {
 public:
  CollapsedGrid(std::size_t rows, std::size_t columns)
      : rows_(rows), columns_(columns), across_((rows + 1) * columns), down_(rows * (columns + 1)) {}

  // A box covering rows [r0, r1) and columns [c0, c1) meets the four edges around it.
  void meet(std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1, const css::Sides<css::Border>& border) {
    for (std::size_t c = c0; c < c1; ++c) {
      across(r0, c).meet(border.top);
      across(r1, c).meet(border.bottom);
    }
    for (std::size_t r = r0; r < r1; ++r) {
      down(r, c0).meet(border.left);
      down(r, c1).meet(border.right);
    }
  }

  // The widest used edge along each side of the box: what the box lays out half of.
  [[nodiscard]] css::Sides<float> widest(std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1) {
    css::Sides<float> sides;
    for (std::size_t c = c0; c < c1; ++c) {
      sides.top = max_length(sides.top, across(r0, c).used());
      sides.bottom = max_length(sides.bottom, across(r1, c).used());
    }
    for (std::size_t r = r0; r < r1; ++r) {
      sides.left = max_length(sides.left, down(r, c0).used());
      sides.right = max_length(sides.right, down(r, c1).used());
    }
    return sides;
  }

  [[nodiscard]] std::size_t rows() const { return rows_; }
  [[nodiscard]] std::size_t columns() const { return columns_; }

 private:
  CollapsedEdge& across(std::size_t r, std::size_t c) { return across_[r * columns_ + c]; }
  CollapsedEdge& down(std::size_t r, std::size_t c) { return down_[r * (columns_ + 1) + c]; }

  std::size_t rows_;
  std::size_t columns_;
  std::vector<CollapsedEdge> across_;
  std::vector<CollapsedEdge> down_;
};

// A copy of `style` whose borders are `widths` (a drawn style where a width is left, so layout counts it).
css::ComputedStyle with_border_widths(const css::ComputedStyle& style, const css::Sides<float>& widths) {
  css::ComputedStyle used = style;
  const auto set = [](css::Border& border, float width) {
    border.width = width;
    if (width > 0.0f && (border.style == css::BorderStyle::None || border.style == css::BorderStyle::Hidden)) {
      border.style = css::BorderStyle::Solid;
    }
    if (!(width > 0.0f)) border.style = css::BorderStyle::None;
  };
  set(used.border.top, widths.top);
  set(used.border.right, widths.right);
  set(used.border.bottom, widths.bottom);
  set(used.border.left, widths.left);
  return used;
}

// One laid-out cell: its box relative to the table's content origin, the row it starts in, the top its content
// was laid out at, and how far its content has moved down inside it since.
struct CellState {
  NodeId id = 0;
  std::size_t row = 0;
  Rect box;
  float laid_top = 0.0f;
  float content_shift = 0.0f;
  float content_height = 0.0f;
  std::size_t row_span = 1;  // the rows it covers, clipped to the table's
};

class TableLayout {
 public:
  TableLayout(const TablePartContext& context, NodeId table, float x, float y, float content_width,
              std::optional<float> definite_height)
      : context_(context),
        host_(context.host),
        table_(table),
        style_(context.host.computed_style(table)),
        x_(x),
        y_(y),
        content_width_(max_length(content_width, 0.0f)),
        definite_height_(definite_height) {}

  DisplayLayoutSize run() {
    build_row_structure();
    if (rows_.empty()) return {content_width_, 0.0f};
    count_columns();
    obtain_column_widths();
    lay_out_rows();
    grow_rows_for_spans();
    fill_table_height();
    size_table();
    place_captions();
    record_child_boxes();
    return {used_width_, used_height_};
  }

 private:
  // Groups flattened into one row list; each group remembers its rows' range.
  void build_row_structure() {
    RowStructure structure = row_structure(host_, table_);
    anonymous_ = std::move(structure.anonymous);
    for (RowGroup& group : structure.groups) {
      const std::size_t first = rows_.size();
      for (TableRow& row : group.rows) rows_.push_back(std::move(row));
      groups_.push_back({group.node, first, rows_.size()});
    }
  }

  void count_columns() {
    // Separated borders put the spacing around the cells too, between the outer ones and the table's padding.
    if (style_.border_collapse != css::BorderCollapse::Collapse) {
      spacing_ = style_.border_spacing[0];
      row_spacing_ = style_.border_spacing[1];
    }
    // Counted over the slot grid, so the columns a row span pushes cells into are counted too; at least one
    // column, so a table whose rows hold no cells still has one to give its width to.
    slots_ = place_on_slot_grid(host_, rows_);
    columns_ = static_cast<std::uint32_t>(slots_.columns);
    width_left_ = max_length(content_width_ - static_cast<float>(columns_ + 1) * spacing_, 0.0f);
  }

  void obtain_column_widths() {
    std::vector<std::vector<NodeId>> cells;
    cells.reserve(rows_.size());
    for (const TableRow& row : rows_) cells.push_back(row.cells);
    if (context_.maps.cell_widths != nullptr && style_.table_layout != css::TableLayout::Fixed) {
      for (const TableRow& row : rows_) {
        for (const NodeId cell : row.cells) context_.maps.cell_widths->provide(cell, context_.maps);
      }
    }
    column_elements_ = table_column_elements(host_, table_, columns_);
    const std::vector<std::optional<NodeId>> sizers = column_sizers(host_, column_elements_);
    const TableColumnInput input{host_,
                                 cells,
                                 columns_,
                                 width_left_,
                                 &context_.measurer,
                                 &context_.maps,
                                 is_auto_size(style_.width),
                                 slots_.starts,
                                 &anonymous_,
                                 sizers};
    widths_ = style_.table_layout == css::TableLayout::Fixed ? fixed_column_widths(input) : auto_column_widths(input);
    widths_.resize(columns_, 0.0f);
    widen_to_captions();
    collapse_columns();
    prefix_.assign(widths_.size() + 1, 0.0f);
    for (std::size_t i = 0; i < widths_.size(); ++i) prefix_[i + 1] = prefix_[i] + widths_[i];
  }

  // Columns narrower together than a caption can get share the difference by their widths.
  void widen_to_captions() {
    float grid_width = static_cast<float>(columns_ + 1) * spacing_;
    for (const float width : widths_) grid_width += width;
    const float caption = caption_min_width(host_, table_, content_width_, context_.measurer, &context_.maps);
    if (!(caption > grid_width)) return;
    const std::vector<bool> none_specified(widths_.size(), false);
    widths_ = distribute_extra_width(std::move(widths_), none_specified, caption - grid_width);
  }

  // A collapsed column leaves the table with the spacing beside it: its cells keep no width (CSS 2, "Dynamic row
  // and column effects").
  void collapse_columns() {
    shown_before_.assign(widths_.size() + 1, 0);
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      const bool collapsed = i < column_elements_.size() && column_elements_[i].collapsed;
      if (collapsed) widths_[i] = 0.0f;
      shown_before_[i + 1] = shown_before_[i] + (collapsed ? 0 : 1);
    }
  }

  // The widths of columns [start, end); columns past the last count 0.
  [[nodiscard]] float column_sum(std::uint64_t start, std::uint64_t end) const {
    const std::uint64_t last = widths_.size();
    return prefix_[std::min(end, last)] - prefix_[std::min(start, last)];
  }
  // The spacing between the columns of [start, end) that are not collapsed; columns past the last count as
  // shown.
  [[nodiscard]] float spacing_between(std::uint64_t start, std::uint64_t end) const {
    const std::uint64_t last = widths_.size();
    const std::uint64_t shown = shown_before_[std::min(end, last)] - shown_before_[std::min(start, last)] +
                                (end > last ? end - std::max(start, last) : 0);
    return shown > 1 ? static_cast<float>(shown - 1) * spacing_ : 0.0f;
  }
  // Whether columns [start, end) are all collapsed (columns past the last are not).
  [[nodiscard]] bool all_collapsed(std::uint64_t start, std::uint64_t end) const {
    const std::uint64_t last = widths_.size();
    return end <= last && shown_before_[end] == shown_before_[std::min(start, end)];
  }
  [[nodiscard]] float column_x(std::uint64_t start) const {
    return spacing_ + column_sum(0, start) + spacing_between(0, start + 1);
  }

  void lay_out_cell(std::size_t row, NodeId cell, std::uint64_t start, std::uint32_t span, float top,
                    std::size_t row_span) {
    const float x = column_x(start);
    const float width = column_sum(start, start + span) + spacing_between(start, start + span);
    float height = 0.0f;
    if (const std::vector<NodeId>* contents = anonymous_.contents_of(cell)) {
      // An anonymous cell has no frame: its content fills it.
      height = lay_out_anonymous_block(host_, table_, *contents, x_ + x, y_ + top, width, context_.viewport_width,
                                       context_.viewport_height, context_.measurer, context_.maps);
    } else {
      height = layout_table_cell(context_, cell, x_ + x, y_ + top, width, definite_height_);
    }
    cells_.push_back({cell, row, {x, top, width, height}, top, 0.0f, height, row_span});
  }

  // Aligns the single-row cells of a row (from `first_cell` on) to its height.
  void align_row_cells(std::size_t first_cell, float row_height) {
    for (std::size_t i = first_cell; i < cells_.size(); ++i) {
      CellState& cell = cells_[i];
      if (cell.row_span > 1) continue;
      align_in_row(cell, row_height);
    }
  }

  void align_in_row(CellState& cell, float row_height) {
    const float slack = row_height - cell.box.height;
    cell.box.height = row_height;
    if (!(slack > 0.0f)) return;
    const css::VerticalAlign::Kind align = host_.computed_style(cell.id).vertical_align.kind;
    if (align == css::VerticalAlign::Kind::Bottom) cell.content_shift += slack;
    if (align == css::VerticalAlign::Kind::Middle) cell.content_shift += slack * 0.5f;
  }

  // Rows in order, each cell at its slot: a cell spanning one row raises its row's height, a cell spanning
  // more is kept for the spans' pass. Fixed and automatic layout place cells alike; only their column widths
  // differ.
  void lay_out_rows() {
    float top = row_spacing_;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const std::size_t first_cell = cells_.size();
      float height = 0.0f;
      for (std::size_t i = 0; i < rows_[r].cells.size(); ++i) {
        const NodeId cell = rows_[r].cells[i];
        const std::uint32_t span = std::max<std::uint32_t>(host_.colspan(cell), 1);
        const std::uint32_t row_span = std::max<std::uint32_t>(host_.rowspan(cell), 1);
        const std::size_t covered = std::min<std::size_t>(row_span, rows_.size() - r);
        const std::uint64_t start = slots_.starts[r][i];
        lay_out_cell(r, cell, start, span, top, covered);
        // A cell gone with its collapsed columns gives its rows no height.
        if (all_collapsed(start, start + span)) continue;
        if (row_span > 1) {
          spans_.push_back(cells_.size() - 1);
        } else {
          height = max_length(height, cells_.back().box.height);
        }
      }
      height = max_length(height, row_specified_height(host_, rows_[r], definite_height_));
      row_tops_.push_back(top);
      row_heights_.push_back(height);
      align_row_cells(first_cell, height);
      top += height + row_spacing_;
    }
  }

  // The height of the rows a cell covers, with the spacing between them.
  [[nodiscard]] float spanned_height(const CellState& cell) const {
    const std::size_t end = cell.row + cell.row_span;
    float total = static_cast<float>(cell.row_span - 1) * row_spacing_;
    for (std::size_t r = cell.row; r < end; ++r) total += row_heights_[r];
    return total;
  }

  // Once rows have grown: each row starts below the one before, and each cell moves to its row's top, takes the
  // height of the rows it covers and aligns its content in the room it gained.
  void restack_rows() {
    for (std::size_t r = 1; r < rows_.size(); ++r) row_tops_[r] = row_tops_[r - 1] + row_heights_[r - 1] + row_spacing_;
    for (CellState& cell : cells_) {
      cell.box.y = row_tops_[cell.row];
      align_in_row(cell, spanned_height(cell));
    }
  }

  // A cell spanning rows that are together shorter than it grows them all by the same share of the excess.
  void grow_rows_for_spans() {
    if (spans_.empty()) return;
    for (const std::size_t index : spans_) {
      const CellState& spanning = cells_[index];
      const float total = spanned_height(spanning);
      if (!(spanning.content_height > total)) continue;
      const float growth = (spanning.content_height - total) / static_cast<float>(spanning.row_span);
      for (std::size_t r = spanning.row; r < spanning.row + spanning.row_span; ++r) row_heights_[r] += growth;
    }
    restack_rows();
  }

  // Whether a row's height comes from its content alone: neither the row nor a cell of its own sets one.
  [[nodiscard]] bool row_height_is_automatic(std::size_t r) const {
    if (rows_[r].node && !is_auto_size(host_.computed_style(*rows_[r].node).height)) return false;
    for (NodeId cell : rows_[r].cells) {
      if (anonymous_.contents_of(cell) != nullptr || host_.rowspan(cell) > 1) continue;
      if (!is_auto_size(host_.computed_style(cell).height)) return false;
    }
    return true;
  }

  // A table whose height is more than its rows need gives its rows the rest, as browsers do: the body rows of
  // automatic height share it in proportion to their heights (evenly when all are empty); without such rows every
  // body row does, and head and foot rows only in a table without body rows.
  void fill_table_height() {
    if (!definite_height_) return;
    const float excess = *definite_height_ - (row_tops_.back() + row_heights_.back() + row_spacing_);
    if (!(excess > 0.0f)) return;
    std::vector<bool> body(rows_.size(), true);
    for (const Group& group : groups_) {
      if (!group.node) continue;
      const Display display = host_.computed_style(*group.node).display;
      if (display != Display::TableHeaderGroup && display != Display::TableFooterGroup) continue;
      for (std::size_t r = group.first; r < group.end; ++r) body[r] = false;
    }
    std::vector<std::size_t> takers;
    const auto take = [&](auto&& wanted) {
      for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (wanted(r)) takers.push_back(r);
      }
    };
    take([&](std::size_t r) { return body[r] && row_height_is_automatic(r); });
    if (takers.empty()) take([&](std::size_t r) { return body[r]; });
    if (takers.empty()) take([](std::size_t) { return true; });
    float sum = 0.0f;
    for (const std::size_t r : takers) sum += row_heights_[r];
    for (const std::size_t r : takers) {
      row_heights_[r] += sum > 0.0f ? excess * row_heights_[r] / sum : excess / static_cast<float>(takers.size());
    }
    restack_rows();
  }

  void size_table() {
    column_total_ = column_sum(0, columns_) + spacing_between(0, columns_);
    rows_height_ = row_tops_.back() + row_heights_.back() + row_spacing_;
    // An automatic width is as wide as the columns: within the room unless their minimums do not fit, when it
    // overflows with them.
    const float grid_width = column_total_ + 2.0f * spacing_;
    if (style_.table_layout != css::TableLayout::Fixed && is_auto_size(style_.width)) {
      used_width_ = grid_width;
    } else {
      used_width_ = max_length(content_width_, grid_width);
    }
  }

  void place_captions() {
    std::vector<NodeId> top;
    std::vector<NodeId> bottom;
    for (NodeId child : host_.layout_children(table_)) {
      const css::ComputedStyle& style = host_.computed_style(child);
      if (style.display != Display::TableCaption) continue;
      (style.caption_side == css::CaptionSide::Top ? top : bottom).push_back(child);
    }
    // Captions lie outside the table's border and padding, as wide as its border box: those on top above its
    // border, the others below it; the rows come down by the top ones.
    const BoxMetrics frame = resolve_box_metrics(style_, content_width_);
    const float left = -(frame.border.left + frame.padding.left);
    const float width = used_width_ + frame.horizontal_frame();
    const float above = frame.border.top + frame.padding.top;
    const float below = frame.border.bottom + frame.padding.bottom;
    for (NodeId caption : top) {
      const CaptionBox box = layout_table_caption(context_, caption, x_, y_, left, width, top_captions_ - above);
      caption_boxes_.emplace(caption, box.border_box);
      top_captions_ += box.outer_height;
    }
    float bottom_total = 0.0f;
    for (NodeId caption : bottom) {
      const CaptionBox box = layout_table_caption(context_, caption, x_, y_, left, width,
                                                  rows_height_ + top_captions_ + below + bottom_total);
      caption_boxes_.emplace(caption, box.border_box);
      bottom_total += box.outer_height;
    }
    used_height_ = rows_height_ + top_captions_ + bottom_total;
  }

  // Every box below the table, relative to its content origin, moved below the top captions; cells' content
  // follows its cell; rows and groups span the column total; the table keeps the list of its children's boxes.
  void record_child_boxes() {
    const float shift = top_captions_;
    std::unordered_map<NodeId, Rect> boxes;
    boxes.reserve(rows_.size() + groups_.size() + cells_.size() + caption_boxes_.size());
    std::vector<Rect> row_boxes(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      row_boxes[r] = {spacing_, row_tops_[r] + shift, column_total_, row_heights_[r]};
    }
    // A row is placed in its group's box, which starts at the group's first row.
    std::vector<float> parent_left(rows_.size(), 0.0f);
    std::vector<float> parent_top(rows_.size(), 0.0f);
    for (const Group& group : groups_) {
      if (!group.node || group.first >= group.end) continue;
      const float top = row_boxes[group.first].y;
      const Rect& last = row_boxes[group.end - 1];
      const Rect box{spacing_, top, column_total_, last.y + last.height - top};
      boxes.emplace(*group.node, box);
      place_table_child(context_, *group.node, offset(box), x_, y_);
      for (std::size_t r = group.first; r < group.end; ++r) {
        parent_left[r] = box.x;
        parent_top[r] = top;
      }
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (!rows_[r].node) continue;
      boxes.emplace(*rows_[r].node, row_boxes[r]);
      place_table_child(context_, *rows_[r].node, offset(row_boxes[r]), x_ + parent_left[r], y_ + parent_top[r]);
    }
    for (CellState& cell : cells_) {
      cell.box.y += shift;
      if (const std::vector<NodeId>* contents = anonymous_.contents_of(cell.id)) {
        place_anonymous_cell_contents(*contents, cell.box.y - cell.laid_top, boxes);
        continue;
      }
      move_subtree_y(host_, cell.id, cell.box.y - cell.laid_top, context_.maps);
      shift_subtree_y(host_, cell.id, cell.content_shift, context_.maps);
      boxes.emplace(cell.id, cell.box);
      const Rect absolute = offset(cell.box);
      if (const std::optional<NodeId> row = rows_[cell.row].node) {
        // A cell of a real row sits in that row; of an anonymous row, directly in the table.
        place_table_child(context_, cell.id, absolute, x_ + row_boxes[cell.row].x, y_ + row_boxes[cell.row].y);
      } else {
        place_table_child(context_, cell.id, absolute, x_, y_);
      }
    }
    for (const auto& [caption, box] : caption_boxes_) {
      boxes.emplace(caption, box);
      place_table_child(context_, caption, offset(box), x_, y_);
    }
    record_column_boxes(boxes, shift);
    std::vector<ChildPlacement> placements;
    for (NodeId child : host_.layout_children(table_)) {
      if (const auto found = boxes.find(child); found != boxes.end()) {
        const Rect& box = found->second;
        placements.push_back({child, box.x, box.y, box.width, box.height});
      }
    }
    context_.maps.boxes.placements.insert_or_assign(table_, std::move(placements));
  }

  [[nodiscard]] Rect offset(const Rect& box) const { return {x_ + box.x, y_ + box.y, box.width, box.height}; }

  // An anonymous cell records no box of its own: the children it wraps move with it and are placed as the
  // table's children, relative to its content box.
  void place_anonymous_cell_contents(const std::vector<NodeId>& contents, float moved_by,
                                     std::unordered_map<NodeId, Rect>& boxes) {
    move_boxes_y(host_, contents, moved_by, context_.maps);
    for (NodeId child : contents) {
      const auto rect = context_.maps.box_rects.find(child);
      if (rect == context_.maps.box_rects.end()) continue;
      const Rect placed{rect->second.x - x_, rect->second.y - y_, rect->second.width, rect->second.height};
      boxes.emplace(child, placed);
      if (const auto box = context_.maps.boxes.boxes.find(child); box != context_.maps.boxes.boxes.end()) {
        box->second.x = placed.x;
        box->second.y = placed.y;
      }
    }
  }

  // A col or colgroup covers its columns from the top of the first row to the bottom of the last; one whose
  // columns are all collapsed has no area. A col in a colgroup is placed in the colgroup's box.
  void record_column_boxes(std::unordered_map<NodeId, Rect>& boxes, float top) {
    struct Covered {
      NodeId id = 0;
      std::uint64_t first = 0;
      std::uint64_t end = 0;
      std::optional<NodeId> group;
    };
    std::vector<Covered> covered;  // in order of their first column, groups before their cols
    std::unordered_map<NodeId, std::size_t> index;
    const auto cover = [&](NodeId id, std::uint64_t column, std::optional<NodeId> group) {
      const auto [at, fresh] = index.try_emplace(id, covered.size());
      if (fresh) covered.push_back({id, column, column + 1, group});
      covered[at->second].end = column + 1;
    };
    for (std::uint64_t c = 0; c < column_elements_.size(); ++c) {
      const TableColumnElement& element = column_elements_[c];
      if (element.group) cover(*element.group, c, std::nullopt);
      if (element.column) cover(*element.column, c, element.group);
    }
    for (const Covered& part : covered) {
      const float x = column_x(part.first);
      const float right = column_x(part.end - 1) + widths_[part.end - 1];
      const bool shown = shown_before_[part.end] > shown_before_[part.first];
      const Rect box{x, top + row_spacing_, shown ? max_length(right - x, 0.0f) : 0.0f,
                     shown ? max_length(rows_height_ - 2.0f * row_spacing_, 0.0f) : 0.0f};
      boxes.emplace(part.id, box);
      if (part.group) {
        const Rect& group = boxes.at(*part.group);
        place_table_child(context_, part.id, offset(box), x_ + group.x, y_ + group.y);
      } else {
        place_table_child(context_, part.id, offset(box), x_, y_);
      }
    }
  }

  struct Group {
    std::optional<NodeId> node;
    std::size_t first = 0;
    std::size_t end = 0;
  };

  const TablePartContext& context_;
  const LayoutHost& host_;
  NodeId table_;
  const css::ComputedStyle& style_;
  float x_;
  float y_;
  float content_width_;
  std::optional<float> definite_height_;

  std::vector<TableRow> rows_;
  AnonymousCells anonymous_;
  SlotGrid slots_;
  std::vector<Group> groups_;
  float spacing_ = 0.0f;      // between columns, and beside the outer ones
  float row_spacing_ = 0.0f;  // between rows, and above and below the outer ones
  std::uint32_t columns_ = 0;
  float width_left_ = 0.0f;
  std::vector<float> widths_;
  std::vector<float> prefix_;
  std::vector<TableColumnElement> column_elements_;
  std::vector<std::uint64_t> shown_before_;  // the columns before each that are not collapsed
  std::vector<CellState> cells_;
  std::vector<std::size_t> spans_;  // the cells spanning more than one row
  std::vector<float> row_tops_;
  std::vector<float> row_heights_;
  float column_total_ = 0.0f;
  float rows_height_ = 0.0f;
  float used_width_ = 0.0f;
  float used_height_ = 0.0f;
  float top_captions_ = 0.0f;
  std::unordered_map<NodeId, Rect> caption_boxes_;
};

}  // namespace

std::vector<std::pair<NodeId, std::shared_ptr<const css::ComputedStyle>>> collapsed_border_styles(
    const LayoutHost& host, NodeId table) {
  std::vector<std::pair<NodeId, std::shared_ptr<const css::ComputedStyle>>> styles;
  const css::ComputedStyle& table_style = host.computed_style(table);
  if (table_style.border_collapse != css::BorderCollapse::Collapse) return styles;

  // Cells on the slot grid, as table layout places them: each in the first column its row leaves free.
  struct PlacedCell {
    NodeId id;
    std::size_t r0, r1, c0, c1;
  };
  struct PlacedPart {
    NodeId id;
    std::size_t r0, r1;
  };
  std::vector<PlacedCell> cells;
  std::vector<PlacedPart> rows;
  std::vector<PlacedPart> groups;
  std::vector<TableRow> row_list;
  RowStructure structure = row_structure(host, table);
  for (RowGroup& group : structure.groups) {
    const std::size_t first = row_list.size();
    for (TableRow& row : group.rows) row_list.push_back(std::move(row));
    if (group.node) groups.push_back({*group.node, first, row_list.size()});
  }
  if (row_list.empty()) return styles;
  const std::size_t row_count = row_list.size();
  const SlotGrid slots = place_on_slot_grid(host, row_list);
  const auto column_count = static_cast<std::size_t>(slots.columns);
  for (std::size_t r = 0; r < row_count; ++r) {
    if (row_list[r].node) rows.push_back({*row_list[r].node, r, r + 1});
    for (std::size_t i = 0; i < row_list[r].cells.size(); ++i) {
      const NodeId cell = row_list[r].cells[i];
      const std::uint64_t start = slots.starts[r][i];
      const std::uint64_t end = start + std::max<std::uint32_t>(host.colspan(cell), 1);
      const std::size_t last_row = std::min<std::size_t>(r + std::max<std::uint32_t>(host.rowspan(cell), 1), row_count);
      cells.push_back({cell, r, last_row, static_cast<std::size_t>(start), static_cast<std::size_t>(end)});
    }
  }

  CollapsedGrid grid(row_count, column_count);
  grid.meet(0, row_count, 0, column_count, table_style.border);
  for (const PlacedPart& group : groups) grid.meet(group.r0, group.r1, 0, column_count, host.computed_style(group.id).border);
  for (const PlacedPart& row : rows) grid.meet(row.r0, row.r1, 0, column_count, host.computed_style(row.id).border);
  for (const PlacedCell& cell : cells) grid.meet(cell.r0, cell.r1, cell.c0, cell.c1, host.computed_style(cell.id).border);

  const auto halves = [](css::Sides<float> widths) {
    return css::Sides<float>{widths.top * 0.5f, widths.right * 0.5f, widths.bottom * 0.5f, widths.left * 0.5f};
  };
  styles.reserve(cells.size() + 1);
  // Left and right from the first row, top and bottom the widest along the whole edge.
  const css::Sides<float> first_row = grid.widest(0, 1, 0, column_count);
  const css::Sides<float> outside = grid.widest(0, row_count, 0, column_count);
  css::ComputedStyle used_table =
      with_border_widths(table_style, halves({outside.top, first_row.right, outside.bottom, first_row.left}));
  used_table.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(0.0f));
  styles.emplace_back(table, std::make_shared<const css::ComputedStyle>(std::move(used_table)));
  // Rows of alike cells give alike styles: each source style and border share is adjusted once.
  using Key = std::tuple<const css::ComputedStyle*, float, float, float, float>;
  std::map<Key, std::shared_ptr<const css::ComputedStyle>> adjusted;
  for (const PlacedCell& cell : cells) {
    if (structure.anonymous.contents_of(cell.id) != nullptr) continue;  // no borders of its own
    const css::ComputedStyle& source = host.computed_style(cell.id);
    const css::Sides<float> share = halves(grid.widest(cell.r0, cell.r1, cell.c0, cell.c1));
    std::shared_ptr<const css::ComputedStyle>& used =
        adjusted[Key{&source, share.top, share.right, share.bottom, share.left}];
    if (!used) used = std::make_shared<const css::ComputedStyle>(with_border_widths(source, share));
    styles.emplace_back(cell.id, used);
  }
  return styles;
}

DisplayLayoutSize layout_table(const TablePartContext& context, NodeId table, float x, float y, float content_width,
                               std::optional<float> definite_height) {
  return TableLayout(context, table, x, y, content_width, definite_height).run();
}

TableContentWidths table_content_widths(const LayoutHost& host, NodeId table, const TextMeasurer& measurer,
                                        LayoutMaps* memo) {
  RowStructure structure = row_structure(host, table);
  const std::vector<TableRow> rows = flattened_rows(structure.groups);
  if (rows.empty()) return {};
  std::vector<std::vector<NodeId>> cells;
  cells.reserve(rows.size());
  for (const TableRow& row : rows) cells.push_back(row.cells);
  const SlotGrid slots = place_on_slot_grid(host, rows);
  const auto columns = static_cast<std::uint32_t>(slots.columns);
  const std::vector<std::optional<NodeId>> sizers = column_sizers(host, table_column_elements(host, table, columns));
  const TableColumnInput input{host,    cells, columns, 0.0f, &measurer, memo, true, slots.starts, &structure.anonymous,
                               sizers};
  const ColumnWidthSums sums = auto_column_width_sums(input);
  const css::ComputedStyle& style = host.computed_style(table);
  const float spacing = style.border_collapse == css::BorderCollapse::Collapse ? 0.0f : style.border_spacing[0];
  const float gaps = static_cast<float>(columns + 1) * spacing;
  const float caption = caption_min_width(host, table, 0.0f, measurer, memo);
  return {std::max(sums.min + gaps, caption), std::max(sums.max + gaps, caption)};
}

std::vector<TableColumnElement> table_column_elements(const LayoutHost& host, NodeId table,
                                                      std::uint64_t column_limit) {
  std::vector<TableColumnElement> columns;
  const auto add = [&](std::uint32_t span, TableColumnElement element) {
    for (std::uint32_t i = 0; i < span && columns.size() < column_limit; ++i) columns.push_back(element);
  };
  const auto collapsed = [&](NodeId id) {
    return host.computed_style(id).visibility == css::Visibility::Collapse;
  };
  for (NodeId child : host.layout_children(table)) {
    if (columns.size() >= column_limit) break;
    const Display display = host.computed_style(child).display;
    if (display == Display::TableColumn) {
      add(host.colspan(child), {child, std::nullopt, collapsed(child)});
    } else if (display == Display::TableColumnGroup) {
      bool has_columns = false;
      for (NodeId column : host.layout_children(child)) {
        if (host.computed_style(column).display != Display::TableColumn) continue;
        has_columns = true;
        add(host.colspan(column), {column, child, collapsed(column)});
      }
      if (!has_columns) add(host.colspan(child), {std::nullopt, child, collapsed(child)});
    }
  }
  return columns;
}

std::unordered_map<NodeId, CellColumns> table_cell_columns(const LayoutHost& host, NodeId table) {
  RowStructure structure = row_structure(host, table);
  const std::vector<TableRow> rows = flattened_rows(structure.groups);
  const SlotGrid slots = place_on_slot_grid(host, rows);
  std::unordered_map<NodeId, CellColumns> cells;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < rows[r].cells.size(); ++i) {
      const NodeId cell = rows[r].cells[i];
      const std::uint64_t start = slots.starts[r][i];
      cells.emplace(cell, CellColumns{start, start + std::max<std::uint32_t>(host.colspan(cell), 1)});
    }
  }
  return cells;
}

}  // namespace morva::web
