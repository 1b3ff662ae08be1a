/*
 * Works out one width per column, either from the column elements and the first row alone or from
 * the measured content of the cells. The automatic pass collects a minimum, a maximum and perhaps
 * a specified width per column, turns specified widths into lower bounds, and then fits the
 * columns to the available width. The sums for a table's intrinsic widths come from the same
 * steps, stopped before the fitting. Measurements accumulate in the AutoColumns object, so each
 * calculation starts with a new one. Both the automatic pass and the table's caption handling hand
 * out surplus width through distribute_extra_width.
 */
#include "morva-web/layout/table/column_widths.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;

// The column element that sizes `column`, when there is one.
const css::ComputedStyle* column_sizer(const TableColumnInput& input, std::size_t column) {
  // The list may be shorter than the column count, or empty; columns past its end have no sizer.
  if (column >= input.column_sizers.size() || !input.column_sizers[column]) return nullptr;
  return &input.host.computed_style(*input.column_sizers[column]);
}

// A span of 0 counts as 1, so that a cell always moves the column index on and a width is never
// divided by 0.
std::uint32_t span_of(const LayoutHost& host, NodeId cell) { return std::max<std::uint32_t>(host.colspan(cell), 1); }

// The columns [start, end) a span starting at `start` covers, cut at the column count.
std::uint64_t span_end(std::uint64_t start, std::uint32_t span, std::size_t columns) {
  // The sum is taken in 64 bits, so a huge span cannot wrap around. Start 3 with span 5 in a table
  // of 4 columns ends at 4.
  return std::min<std::uint64_t>(start + span, columns);
}

// A first-row cell's width as the fixed pass shares it out: no frame added.
std::optional<float> fixed_cell_width(const css::ComputedStyle& style, float available) {
  if (!style.width) return std::nullopt;
  switch (style.width->kind) {
    case Kind::Length: return css::resolve_px(style.width->length, style.font.size);
    // 25% of 400 gives 100. An available width of 0 still yields a width here, namely 0, which
    // marks the column as sized.
    case Kind::Percentage: return available * style.width->percentage / 100.0f;
    case Kind::Calc: return css::resolve_calc(available, *style.width);
    default: return std::nullopt;
  }
}

// A cell's specified width for the automatic pass: a length, or a share of a positive available width, plus
// the cell's frame whatever its box-sizing.
std::optional<float> specified_cell_width(const css::ComputedStyle& style, float available, float frame) {
  if (!style.width) return std::nullopt;
  if (style.width->kind == Kind::Length) return css::resolve_px(style.width->length, style.font.size) + frame;
  if (style.width->kind == Kind::Percentage && available > 0.0f) {
    return max_length(available * style.width->percentage / 100.0f, 0.0f) + frame;
  }
  // Calc sums, and percentages without a positive available width, count as unspecified, so
  // content alone sizes the cell. That is the case for percentages when a table's intrinsic widths
  // are asked for, as the available width is then 0.
  return std::nullopt;
}

struct ContentWidths {
  float min = 0.0f;
  float max = 0.0f;
};

// The widest line of a text kept as written.
float widest_line(std::string_view text, const css::ComputedStyle& style, const TextMeasurer& measurer) {
  float widest = 0.0f;
  while (true) {
    // On the last line `end` is npos, and the substr below then takes all the rest. A text ending
    // in a newline has an empty last line, which changes nothing.
    const std::size_t end = text.find('\n');
    widest = max_length(widest, measurer.measure_text_for_layout(text.substr(0, end), style));
    if (end == std::string_view::npos) return widest;
    text.remove_prefix(end + 1);
  }
}

ContentWidths cell_content_widths(const TableColumnInput& input, NodeId cell, const css::ComputedStyle& style) {
  const TextMeasurer& measurer = *input.measurer;
  // Anonymous cells come first because their number is not a node of the tree: their content is
  // found only through the runs they wrap.
  if (input.anonymous != nullptr) {
    if (const std::vector<NodeId>* contents = input.anonymous->contents_of(cell)) {
      const RunContentWidths widths = run_content_widths(input.host, *contents, measurer, input.memo);
      return {widths.min, widths.max};
    }
  }
  if (const std::optional<std::string_view> text = input.host.node_text(cell)) {
    if (preserves_spaces(style.text.white_space)) {
      return {widest_line(*text, style, measurer), measurer.measure_text_for_layout(*text, style)};
    }
    const std::string collapsed = collapse_whitespace(*text);
    const float max = measurer.measure_text_for_layout(collapsed, style);
    const bool no_wrap =
        style.text.white_space == css::WhiteSpace::Nowrap || style.text_wrap_mode == css::TextWrapMode::Nowrap;
    // Text that may wrap can shrink to its widest word; under either no-wrap property the minimum
    // equals the maximum.
    return {no_wrap ? max : widest_word_segment(collapsed, style, measurer), max};
  }
  return {min_content_width(input.host, cell, 0.0f, measurer, input.memo),
          max_content_width(input.host, cell, 0.0f, measurer, input.memo)};
}

struct Column {
  float min = 0.0f;
  float max = 0.0f;
  float specified = 0.0f;
  // Needed besides the value, because 0 is a valid specified width.
  bool has_specified = false;

  void specify(float width) {
    // The largest width given to a column wins: 80 and then 120 leaves 120.
    specified = has_specified ? std::max(specified, width) : width;
    has_specified = true;
  }
};

// Steps through every cell, widening the columns it spans.
class AutoColumns {
 public:
  explicit AutoColumns(const TableColumnInput& input) : input_(input), columns_(input.column_count) {}

  std::vector<float> run() {
    measure_columns();
    // Has to follow the measuring of all cells: spanning cells are shared out by the columns'
    // maximums, and raising those earlier would change the shares.
    apply_specified_widths();
    return share_available_width();
  }

  ColumnWidthSums sums() {
    measure_columns();
    apply_specified_widths();
    ColumnWidthSums sums;
    for (const Column& column : columns_) {
      sums.min += column.min;
      sums.max += column.max;
    }
    return sums;
  }

 private:
  void measure_columns() {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (const css::ComputedStyle* sizer = column_sizer(input_, c)) {
        // A column element adds no frame. Its width is one candidate among those of the cells
        // here, so a cell asking for 120 beats a col of 80, whereas in the fixed pass the col
        // wins.
        if (const std::optional<float> width = specified_cell_width(*sizer, input_.available_width, 0.0f)) {
          columns_[c].specify(*width);
        }
      }
    }
    measure_cells();
  }

  // Cells of one column first, then spanning cells from the narrowest span up, so that a span shares out only
  // what the columns it covers lack once their own cells have widened them.
  void measure_cells() {
    struct Spanning {
      NodeId cell;
      std::uint64_t index;
      std::uint32_t span;
    };
    std::vector<Spanning> spanning;
    for (std::size_t r = 0; r < input_.rows.size(); ++r) {
      const std::vector<NodeId>& row = input_.rows[r];
      // The given starts are used only when there is exactly one for each cell of the row;
      // otherwise the cells follow one another by their spans.
      const bool placed = r < input_.starts.size() && input_.starts[r].size() == row.size();
      std::uint64_t index = 0;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (placed) index = input_.starts[r][i];
        // The later cells of the row lie further right still, so none of them can reach a column
        // either.
        if (index >= columns_.size()) break;
        const std::uint32_t span = span_of(input_.host, row[i]);
        if (span == 1) {
          measure_cell(row[i], index, span);
        } else {
          spanning.push_back({row[i], index, span});
        }
        index += span;
      }
    }
    // Stable, so that cells of equal span keep document order. The order affects the result, since
    // each cell widens the columns the next one finds.
    std::stable_sort(spanning.begin(), spanning.end(),
                     [](const Spanning& a, const Spanning& b) { return a.span < b.span; });
    for (const Spanning& s : spanning) measure_cell(s.cell, s.index, s.span);
  }

  void measure_cell(NodeId cell, std::uint64_t index, std::uint32_t span) {
    const css::ComputedStyle& style = input_.host.computed_style(cell);
    const float frame = resolve_box_metrics(style, input_.available_width).horizontal_frame();
    ContentWidths widths = cell_content_widths(input_, cell, style);
    // The maximum is raised to the minimum before either gets the frame; adding it to the minimum
    // first could count the frame twice in the maximum.
    widths.max = max_length(widths.max, widths.min) + frame;
    widths.min += frame;
    const std::optional<float> specified = specified_cell_width(style, input_.available_width, frame);
    if (specified) widths.max = max_length(widths.max, *specified);
    if (span == 1) {
      Column& column = columns_[index];
      column.min = max_length(column.min, widths.min);
      column.max = max_length(column.max, widths.max);
      if (specified) column.specify(*specified);
      return;
    }
    // Never empty, because measure_cells stops at the column count, so dividing by `count` below
    // is sound.
    const std::span<Column> spanned =
        std::span(columns_).subspan(index, span_end(index, span, columns_.size()) - index);
    const auto count = static_cast<float>(spanned.size());
    float min_sum = 0.0f;
    float max_sum = 0.0f;
    for (const Column& column : spanned) {
      min_sum += column.min;
      max_sum += column.max;
    }
    // What the spanned columns lack is split over them in proportion to their maximum widths (equally when
    // they have none).
    std::vector<float> shares;
    // The shares are fixed before any column changes. Maximums of 100 and 300 give 0.25 and 0.75,
    // so a spanning cell with a maximum of 480 lacks 80 and adds 20 and 60.
    for (const Column& column : spanned) shares.push_back(max_sum > 0.0f ? column.max / max_sum : 1.0f / count);
    for (std::size_t i = 0; i < spanned.size(); ++i) {
      Column& column = spanned[i];
      if (widths.min > min_sum) column.min += (widths.min - min_sum) * shares[i];
      if (widths.max > max_sum) column.max += (widths.max - max_sum) * shares[i];
      // A specified width is split evenly, not by the shares: 300 over three columns asks for 100
      // in each.
      if (specified) column.specify(*specified / count);
      // Growing the minimum can carry it past the maximum, which the later sharing relies on being
      // at least as large.
      column.max = max_length(column.max, column.min);
    }
  }

  void apply_specified_widths() {
    for (Column& column : columns_) {
      if (!column.has_specified) continue;
      // A specified width is a lower bound, not an exact size: with 60, a column of 40 to 90
      // becomes 60 to 90; with 120 it becomes 120 to 120; with 30 it stays as it was.
      column.min = max_length(column.min, column.specified);
      column.max = max_length(max_length(column.max, column.specified), column.min);
    }
  }

  std::vector<float> share_available_width() const {
    const float available = input_.available_width;
    std::vector<float> minimums;
    std::vector<float> maximums;
    std::vector<bool> flags;
    float min_sum = 0.0f;
    float max_sum = 0.0f;
    for (const Column& column : columns_) {
      minimums.push_back(column.min);
      maximums.push_back(column.max);
      flags.push_back(column.has_specified);
      min_sum += column.min;
      max_sum += column.max;
    }
    // Without available width there is nothing to fit to, so the columns take their maximums.
    if (!(available > 0.0f)) return maximums;
    // Columns never go below their minimums; the table overflows instead.
    if (min_sum >= available) return minimums;
    if (max_sum <= available) {
      if (input_.shrink_to_content) return maximums;
      return distribute_extra_width(std::move(maximums), flags, available - max_sum);
    }
    const float extra = available - min_sum;
    float range_sum = 0.0f;
    for (const Column& column : columns_) range_sum += max_length(column.max - column.min, 0.0f);
    if (range_sum > 0.0f) {
      std::vector<float> widths;
      for (const Column& column : columns_) {
        // Each column gets its minimum plus a part of the rest by how far it can still grow.
        // Ranges of 50 to 150 and 100 to 400 in 310 leave 160 to share: 40 and 120, which gives 90
        // and 220.
        widths.push_back(column.min + max_length(column.max - column.min, 0.0f) / range_sum * extra);
      }
      return widths;
    }
    return distribute_extra_width(std::move(minimums), flags, extra);
  }

  const TableColumnInput& input_;
  std::vector<Column> columns_;
};

}  // namespace

// Children with another display are left out, not wrapped in an anonymous cell as they are
// directly in a table.
std::vector<NodeId> row_cell_children(const LayoutHost& host, NodeId row) {
  std::vector<NodeId> cells;
  for (NodeId child : host.layout_children(row)) {
    if (host.computed_style(child).display == css::Display::TableCell) cells.push_back(child);
  }
  return cells;
}

std::vector<float> fixed_column_widths(const TableColumnInput& input) {
  std::vector<float> widths(input.column_count, 0.0f);
  // Also keeps front() below from being called on an empty list.
  if (input.rows.empty()) return widths;
  std::vector<bool> auto_column(widths.size(), false);
  std::vector<bool> sized(widths.size(), false);
  float given = 0.0f;
  for (std::size_t column = 0; column < widths.size(); ++column) {
    const css::ComputedStyle* sizer = column_sizer(input, column);
    if (sizer == nullptr) continue;
    if (const std::optional<float> width = fixed_cell_width(*sizer, input.available_width)) {
      widths[column] = *width;
      given += *width;
      sized[column] = true;
    }
  }
  // No row span from above can reach the first row, so adding up the spans gives the cells'
  // columns without the slot grid.
  std::uint64_t index = 0;
  for (NodeId cell : input.rows.front()) {
    const std::uint32_t span = span_of(input.host, cell);
    const std::uint64_t end = span_end(index, span, widths.size());
    if (const std::optional<float> width = fixed_cell_width(input.host.computed_style(cell), input.available_width)) {
      // Divided by the whole span, even if some of its columns are already sized: 300 over three
      // columns offers 100 each, and a column set to 60 by its col keeps 60 without the others
      // gaining the difference.
      const float share = *width / static_cast<float>(span);
      for (std::uint64_t column = index; column < end; ++column) {
        if (sized[column]) continue;
        widths[column] = share;
        given += share;
      }
    } else {
      for (std::uint64_t column = index; column < end; ++column) auto_column[column] = !sized[column];
    }
    index += span;
  }
  const auto auto_count = static_cast<float>(std::ranges::count(auto_column, true));
  if (auto_count > 0.0f) {
    // With 500 available and 200 given, three auto columns get 100 each; once the given widths use
    // up everything, they get 0.
    const float share = max_length(input.available_width - given, 0.0f) / auto_count;
    for (std::size_t column = 0; column < widths.size(); ++column) {
      if (auto_column[column]) widths[column] = share;
    }
  }
  return widths;
}

std::vector<float> auto_column_widths(const TableColumnInput& input) { return AutoColumns(input).run(); }

ColumnWidthSums auto_column_width_sums(const TableColumnInput& input) { return AutoColumns(input).sums(); }

std::vector<float> distribute_extra_width(std::vector<float> widths, const std::vector<bool>& has_specified,
                                          float extra) {
  // Zero, negative and NaN amounts all leave the widths as they are; this function never narrows a
  // column.
  if (!(extra > 0.0f) || widths.empty()) return widths;
  // A column without a flag has no specified width.
  const auto specified = [&](std::size_t column) { return column < has_specified.size() && has_specified[column]; };
  bool all_specified = true;
  for (std::size_t column = 0; column < widths.size(); ++column) all_specified = all_specified && specified(column);
  // When all columns have a specified width they all receive, so there is at least one receiver
  // and the extra is not lost.
  const auto receives = [&](std::size_t column) { return all_specified || !specified(column); };
  float sum = 0.0f;
  std::size_t receivers = 0;
  for (std::size_t column = 0; column < widths.size(); ++column) {
    if (!receives(column)) continue;
    sum += widths[column];
    ++receivers;
  }
  for (std::size_t column = 0; column < widths.size(); ++column) {
    if (!receives(column)) continue;
    // `sum` was taken before any column grew, which keeps the proportions. Widths of 100, 300 and
    // a specified 50 with 80 extra become 120, 360 and 50; three empty columns with 90 extra get
    // 30 each.
    widths[column] += sum > 0.0f ? widths[column] / sum * extra : extra / static_cast<float>(receivers);
  }
  return widths;
}

}  // namespace morva::web
