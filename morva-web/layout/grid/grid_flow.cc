#include "morva-web/layout/grid/grid_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/grid/grid_alignment.h"
#include "morva-web/layout/grid/grid_item_sizing.h"
#include "morva-web/layout/grid/grid_row_sizing.h"
#include "morva-web/layout/grid/tracks.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/text_preparation.h"
#include "morva-web/style/values/grid.h"

namespace morva::web {
namespace {

using css::GridTrackSize;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void collect_items(const LayoutHost& host, NodeId id, std::uint32_t depth, std::vector<NodeId>& items) {
  for (NodeId child : host.layout_children(id)) {
    const css::ComputedStyle& style = host.computed_style(child);
    if (style.display == css::Display::None || style.position == css::PositionKind::Absolute ||
        style.position == css::PositionKind::Fixed) {
      continue;
    }
    if (style.display == css::Display::Contents) {
      // Nesting of display contents is bounded like every other layout recursion.
      if (depth < kMaxLayoutDepth) collect_items(host, child, depth + 1, items);
      continue;
    }
    if (const std::optional<std::string_view> text = host.node_text(child);
        text && !text->empty() && std::ranges::all_of(*text, is_layout_white_space) &&
        !preserves_spaces(style.text.white_space)) {
      continue;
    }
    items.push_back(child);
  }
}

std::vector<std::string_view> area_cells(std::string_view row) {
  std::vector<std::string_view> cells;
  std::size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (i < row.size()) {
    while (i < row.size() && space(row[i])) ++i;
    const std::size_t start = i;
    while (i < row.size() && !space(row[i])) ++i;
    if (i > start) cells.push_back(row.substr(start, i - start));
  }
  return cells;
}

// A line number as a 1-based line of a grid of `columns` columns: negative lines count from the end, and
// line 0 or one before the first is line 1.
std::int64_t resolve_line(std::int16_t line, std::size_t columns) {
  const std::int64_t resolved = line > 0 ? line : static_cast<std::int64_t>(columns) + 2 + line;
  return line == 0 || resolved < 2 ? 1 : resolved;
}

class GridPlacer {
 public:
  // `rows` bounds column flow, which fills the rows of each column before it starts the next one.
  GridPlacer(const css::ComputedStyle& style, std::size_t columns, std::size_t rows)
      : style_(style), columns_(columns), rows_(rows),
        column_flow_(style.grid_auto_flow == css::GridAutoFlow::Column ||
                     style.grid_auto_flow == css::GridAutoFlow::ColumnDense) {}

  void place(const css::ComputedStyle& item, NodeId id, const GridAreaMap& areas) {
    if (item.grid_area) {
      if (const auto area = areas.find(*item.grid_area); area != areas.end()) {
        const GridAreaRect& a = area->second;
        add({a.column, a.row, a.column_span, a.row_span, id});
        return;
      }
    }
    std::uint64_t column_span = std::max<std::uint64_t>(item.grid_column_span.value_or(1), 1);
    std::uint64_t row_span = std::max<std::uint64_t>(item.grid_row_span.value_or(1), 1);
    std::optional<std::uint64_t> column;
    if (item.grid_column_start) {
      column = static_cast<std::uint64_t>(resolve_line(*item.grid_column_start, columns_) - 1);
    } else if (item.grid_column_end) {
      const std::int64_t start =
          resolve_line(*item.grid_column_end, columns_) - static_cast<std::int64_t>(column_span) - 1;
      column = static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0));
    }
    if (item.grid_column_start && item.grid_column_end) {
      // "start / end" spans the columns between its lines, as CSS places it.
      const std::int64_t lines =
          resolve_line(*item.grid_column_end, columns_) - resolve_line(*item.grid_column_start, columns_);
      if (lines > 0) column_span = static_cast<std::uint64_t>(lines);
    }
    std::optional<std::uint64_t> row;
    if (item.grid_row_start && *item.grid_row_start > 0) {
      row = static_cast<std::uint64_t>(*item.grid_row_start - 1);
      if (item.grid_row_end && *item.grid_row_end > *item.grid_row_start) {
        row_span = static_cast<std::uint64_t>(*item.grid_row_end - *item.grid_row_start);
      }
    }
    // An automatic item never spans more columns than the grid has, so its search always ends.
    if (!column) column_span = std::min<std::uint64_t>(column_span, columns_);

    // In column flow an automatic item never spans more rows than the grid has, so its search always ends.
    if (!row && column_flow_) row_span = std::min<std::uint64_t>(row_span, rows_);
    PlacedGridItem p{0, 0, column_span, row_span, id};
    if (column && row) {
      p.column = *column;
      p.row = *row;
    } else if (column) {
      p.column = *column;
      place_in_column(p);
    } else if (row) {
      p.row = *row;
      p.column = free_column_in_row(p);
    } else {
      place_automatically(p);
    }
    add(p);
  }

  [[nodiscard]] std::vector<PlacedGridItem> take() { return std::move(placed_); }

 private:
  [[nodiscard]] static bool overlaps(const PlacedGridItem& p, const PlacedGridItem& c) {
    return p.row < c.row + c.row_span && p.column < c.column + c.column_span && c.column < p.column + p.column_span &&
           c.row < p.row + p.row_span;
  }

  // Placed items are indexed by the rows they cover, so a search that tries many cells (dense flow starts
  // over at the first row for every item) looks only at the items in the candidate's rows.
  [[nodiscard]] bool collides(const PlacedGridItem& c) const {
    const auto hit = [&](std::size_t index) { return overlaps(placed_[index], c); };
    if (c.row_span > kIndexedRowSpan)
      return std::ranges::any_of(placed_, [&](const PlacedGridItem& p) { return overlaps(p, c); });
    if (std::ranges::any_of(tall_, hit)) return true;
    for (std::uint64_t r = c.row; r < c.row + c.row_span && r < by_row_.size(); ++r) {
      if (std::ranges::any_of(by_row_[r], hit)) return true;
    }
    return false;
  }

  void add(const PlacedGridItem& p) {
    const std::size_t index = placed_.size();
    placed_.push_back(p);
    if (p.row_span > kIndexedRowSpan || p.row + p.row_span > kIndexedRows) {
      tall_.push_back(index);
      return;
    }
    if (by_row_.size() < p.row + p.row_span) by_row_.resize(static_cast<std::size_t>(p.row + p.row_span));
    for (std::uint64_t r = p.row; r < p.row + p.row_span; ++r) by_row_[r].push_back(index);
  }

  [[nodiscard]] std::uint64_t free_column_in_row(PlacedGridItem p) const {
    if (column_flow_) {
      // Columns are added as needed: past every placed item the row is free.
      for (p.column = 0; collides(p); ++p.column) {
      }
      return p.column;
    }
    const std::uint64_t last = p.column_span > columns_ ? 0 : columns_ - p.column_span;
    for (p.column = 0; p.column <= last; ++p.column) {
      if (!collides(p)) return p.column;
    }
    return 0;
  }

  // An item with a definite column and an automatic row, in row flow, goes down its column from the
  // auto-placement cursor (CSS Grid, "Grid Item Placement Algorithm"): a column before the cursor's starts on
  // the next row, so later items never go back before it; dense packing starts from the first row. The cursor
  // stays at the item's start.
  void place_in_column(PlacedGridItem& p) {
    const css::GridAutoFlow flow = style_.grid_auto_flow;
    if (flow == css::GridAutoFlow::Column || flow == css::GridAutoFlow::ColumnDense) {
      while (collides(p)) ++p.row;
      return;
    }
    const bool dense = flow == css::GridAutoFlow::Dense || flow == css::GridAutoFlow::RowDense;
    p.row = dense ? 0 : cursor_row_ + (p.column < cursor_column_ ? 1 : 0);
    while (collides(p)) ++p.row;
    if (dense) return;
    cursor_row_ = p.row;
    cursor_column_ = p.column;
  }

  void place_automatically(PlacedGridItem& p) {
    const css::GridAutoFlow flow = style_.grid_auto_flow;
    const bool dense = flow == css::GridAutoFlow::Dense || flow == css::GridAutoFlow::RowDense ||
                       flow == css::GridAutoFlow::ColumnDense;
    const bool column_flow = flow == css::GridAutoFlow::Column || flow == css::GridAutoFlow::ColumnDense;
    p.row = dense ? 0 : cursor_row_;
    p.column = dense ? 0 : cursor_column_;
    if (column_flow) {
      place_in_column_flow(p);
      cursor_row_ = p.row + p.row_span;
      cursor_column_ = p.column;
      return;
    }
    // Rows below every placed item are free, and the span fits the columns, so the search ends.
    while (p.column + p.column_span > columns_ || collides(p)) {
      if (p.column + 1 >= columns_) {
        p.column = 0;
        ++p.row;
      } else {
        ++p.column;
      }
    }
    cursor_row_ = p.row;
    cursor_column_ = p.column + p.column_span;
    if (cursor_column_ >= columns_) {
      cursor_row_ = p.row + 1;
      cursor_column_ = 0;
    }
  }

  // Down the rows of the cursor's column, then on to the next column: the rows are the grid's, the columns are
  // added as needed (CSS Grid, "Grid Item Placement Algorithm", with the axes swapped). Past every placed item
  // a column is free and the span fits the rows, so the search ends.
  void place_in_column_flow(PlacedGridItem& p) {
    while (p.row + p.row_span > rows_ || collides(p)) {
      if (p.row + p.row_span >= rows_) {
        p.row = 0;
        ++p.column;
      } else {
        ++p.row;
      }
    }
  }

  // Items spanning more rows than this, or reaching past the indexed rows, are checked one by one.
  static constexpr std::uint64_t kIndexedRowSpan = 64;
  static constexpr std::uint64_t kIndexedRows = 1u << 20;

  const css::ComputedStyle& style_;
  std::size_t columns_;
  std::size_t rows_;
  bool column_flow_;
  std::vector<PlacedGridItem> placed_;
  std::vector<std::vector<std::size_t>> by_row_;
  std::vector<std::size_t> tall_;
  std::uint64_t cursor_row_ = 0;
  std::uint64_t cursor_column_ = 0;
};

// An item's metrics against its area: auto margins count 0 here, the position pass gives them the free room.
BoxMetrics grid_item_metrics(const css::ComputedStyle& style, float area_width) {
  BoxMetrics m = resolve_box_metrics(style, area_width);
  using Kind = css::LengthPercentageAuto::Kind;
  if (style.margin.top.kind == Kind::Auto) m.margin.top = 0.0f;
  if (style.margin.right.kind == Kind::Auto) m.margin.right = 0.0f;
  if (style.margin.bottom.kind == Kind::Auto) m.margin.bottom = 0.0f;
  if (style.margin.left.kind == Kind::Auto) m.margin.left = 0.0f;
  return m;
}

// A width limit as a border-box width in an area `area` wide; none for an unset or keyword limit.
std::optional<float> border_box_limit(const css::ComputedStyle& style,
                                      const std::optional<css::LengthPercentageAuto>& limit, float area, float frame) {
  const std::optional<float> value = definite_size(limit, area, style.font.size);
  if (!value) return std::nullopt;
  return style.box_sizing == css::BoxSizing::BorderBox ? *value : *value + frame;
}

struct Baseline {
  float ascent = 0.0f;
  float descent = 0.0f;
};

// Sizes every placed item in its area and the rows from them, then the container's height.
class GridSizing {
 public:
  GridSizing(const GridItemContext& context, const css::ComputedStyle& style, std::vector<GridTrackSize> rows,
             std::vector<float> columns)
      : context_(context), style_(style), row_tracks_(std::move(rows)), columns_(std::move(columns)) {
    for (const GridTrackSize& track : row_tracks_) heights_.push_back(base_track_size(track));
    minimums_ = heights_;
    baselines_.resize(heights_.size());
  }

  void size_item(const PlacedGridItem& placed) {
    const LayoutHost& host = context_.host;
    const NodeId id = placed.node_id;
    const css::ComputedStyle& item = host.computed_style(id);
    const float area = spanned_size(columns_, placed.column, placed.column_span, style_.column_gap);
    const css::AlignItems justify = item.justify_self.value_or(style_.justify_items.value_or(css::AlignItems::Stretch));
    const css::AlignItems align = item.align_self.value_or(style_.align_items);

    BoxMetrics m = grid_item_metrics(item, area);
    const bool replaced = apply_intrinsic_box(host, id, area, item, m, &context_.measurer);
    if (replaced) m.margin = grid_item_metrics(item, area).margin;
    const float h_frame = m.horizontal_frame();
    const float width = border_box_width(placed, item, m, area, justify);
    const float content_width = max_length(width - h_frame, 0.0f);

    m.width = content_width;
    if (!replaced) m.aspect_height.reset();
    float content = replaced ? m.aspect_height.value_or(0.0f) : 0.0f;
    if (!replaced) {
      content = lay_out_grid_item_content(context_, id, m, content_width,
                                          specified_content_height(item, m, context_.definite_height),
                                          may_size_again(item, align) ? GridItemPass::Measure : GridItemPass::Final);
      if (is_auto_size(item.height) && item.aspect_ratio && *item.aspect_ratio > 0.0f) {
        content = content_width / *item.aspect_ratio;
      }
    }
    const float height = resolve_used_height(item, m, content, context_.definite_height);
    contribute_to_rows(placed, item, m, height);

    const float baseline = baseline_offset(id, m, height);
    if (align == css::AlignItems::Baseline && placed.row < baselines_.size()) {
      // An item spanning several rows joins its first row's baseline; its height is spread over its rows.
      Baseline& b = baselines_[placed.row];
      b.ascent = max_length(b.ascent, baseline);
      if (placed.row_span == 1) b.descent = max_length(b.descent, max_length(height - baseline, 0.0f));
    }

    record_grid_item_box(context_, id, width, height, m);
    const HeightLimits limits = resolve_min_max_height(item, m, context_.definite_height);
    using Kind = css::LengthPercentageAuto::Kind;
    items_.push_back(GridItem{
        .column_start = placed.column,
        .row_start = placed.row,
        .column_span = placed.column_span,
        .row_span = placed.row_span,
        .node_id = id,
        .margin_left = m.margin.left,
        .margin_right = m.margin.right,
        .margin_top = m.margin.top,
        .margin_bottom = m.margin.bottom,
        .baseline = baseline,
        .min_height = limits.min,
        .max_height = limits.max,
        .justify_self = justify,
        .align_self = align,
        .stretch_width = is_auto_size(item.width),
        .stretch_height = is_auto_size(item.height),
        .auto_margin_left = item.margin.left.kind == Kind::Auto,
        .auto_margin_right = item.margin.right.kind == Kind::Auto,
        .auto_margin_top = item.margin.top.kind == Kind::Auto,
        .auto_margin_bottom = item.margin.bottom.kind == Kind::Auto,
    });
  }

  // Settles the rows and the container's content height, sizes the area-dependent items again and stores the
  // plan. Returns the content height.
  float finish(const BoxMetrics& container) {
    for (std::size_t i = 0; i < heights_.size(); ++i) {
      heights_[i] = max_length(heights_[i], baselines_[i].ascent + baselines_[i].descent);
    }
    const std::size_t rows = heights_.size();
    const float gaps = rows > 0 ? static_cast<float>(rows - 1) * style_.row_gap : 0.0f;
    float sum = 0.0f;
    for (float h : heights_) sum += h;
    const float frame = container.vertical_frame();
    const float content_height =
        max_length(clamp_height(style_, kNaN, frame, context_.definite_height.value_or(sum + gaps)), 0.0f);
    if (context_.definite_height && rows > 0 && sum + gaps > content_height) {
      fit_rows_into_height(row_tracks_, minimums_, content_height, gaps, heights_);
    }
    grow_flexible_rows(row_tracks_, content_height, gaps, heights_);

    std::vector<float> item_rows = heights_;
    if (style_.align_content == css::AlignContent::Stretch) {
      float used = gaps;
      for (float h : item_rows) used += h;
      stretch_auto_rows(row_tracks_, item_rows, content_height - used);
    }

    GridLayout plan = empty_plan(context_, style_, content_height);
    plan.column_sizes = std::move(columns_);
    plan.row_sizes = std::move(heights_);
    plan.row_tracks = std::move(row_tracks_);
    plan.items = std::move(items_);
    stretch_grid_items(context_, plan, item_rows);
    store_grid_plan(context_, std::move(plan));
    return content_height;
  }

  [[nodiscard]] static GridLayout empty_plan(const GridItemContext& context, const css::ComputedStyle& style,
                                             float content_height) {
    GridLayout plan;
    if (context.definite_height) plan.definite_height = content_height;
    plan.width = context.frame.available_width;
    plan.height = content_height;
    plan.column_gap = style.column_gap;
    plan.row_gap = style.row_gap;
    plan.justify_content = style.justify_content;
    plan.align_content = style.align_content;
    return plan;
  }

 private:
  [[nodiscard]] float border_box_width(const PlacedGridItem& placed, const css::ComputedStyle& item,
                                       const BoxMetrics& m, float area, css::AlignItems justify) const {
    const float frame = m.horizontal_frame();
    float width = 0.0f;
    if (justify == css::AlignItems::Stretch && is_auto_size(item.width)) {
      // The position pass stretches the item to its area less its margins: lay it out for that width.
      width = max_length(area - m.margin.horizontal(), 0.0f);
    } else if (const auto specified = border_box_limit(item, item.width, area, frame)) {
      width = *specified;
    } else {
      width = min_length(
          preferred_item_width(context_.host, placed.node_id, area, context_.measurer, context_.maps) + frame, area);
    }
    const float max =
        border_box_limit(item, item.max_width, area, frame).value_or(std::numeric_limits<float>::infinity());
    float min = border_box_limit(item, item.min_width, area, frame).value_or(0.0f);
    if (!item.min_width && item.box_sizing != css::BoxSizing::BorderBox) min = frame;
    return max_length(max_length(min_length(width, max), min), 0.0f);
  }

  void contribute_to_rows(const PlacedGridItem& placed, const css::ComputedStyle& item, const BoxMetrics& m,
                          float height) {
    const bool past_tracks = placed.row >= row_tracks_.size();
    if (!past_tracks) {
      const GridTrackSize& track = row_tracks_[placed.row];
      const bool flexible_and_free = track.kind == GridTrackSize::Kind::Fr && !context_.definite_height;
      if (!is_content_sized_track(track) && !flexible_and_free) return;
    }
    float basis = height;
    const bool min_set = item.min_height && item.min_height->kind != css::LengthPercentageAuto::Kind::Auto;
    if (context_.definite_height && min_set && item.height &&
        (item.height->kind == css::LengthPercentageAuto::Kind::Percentage ||
         (item.height->kind == css::LengthPercentageAuto::Kind::Calc &&
          std::fabs(item.height->percentage) > kLayoutEpsilon))) {
      // A percentage height may shrink with the rows: its minimum is what the row cannot go below.
      basis = resolve_min_max_height(item, m, std::nullopt).min;
    }
    const auto share = [&](float outer) {
      const float span = static_cast<float>(placed.row_span);
      return max_length((max_length(outer + m.margin.vertical(), 0.0f) - (span - 1.0f) * style_.row_gap) / span, 0.0f);
    };
    const float row_share = share(height);
    const float minimum_share = share(basis);
    for (std::uint64_t r = placed.row; r < heights_.size() && r - placed.row < placed.row_span; ++r) {
      heights_[r] = max_length(heights_[r], row_share);
      minimums_[r] = max_length(minimums_[r], minimum_share);
    }
  }

  // The baseline from the border-box top: the first line's ascent of the item's text (or of its first child's
  // text) below its top padding and border; the item's height without a text.
  [[nodiscard]] float baseline_offset(NodeId id, const BoxMetrics& m, float height) const {
    const LayoutHost& host = context_.host;
    std::optional<NodeId> holder;
    if (host.node_text(id)) {
      holder = id;
    } else if (const std::span<const NodeId> children = host.layout_children(id);
               !children.empty() && host.node_text(children.front())) {
      holder = children.front();
    }
    if (!holder) return height;
    return m.padding.top + m.border.top + context_.measurer.line_metrics(host.computed_style(*holder)).ascent;
  }

  const GridItemContext& context_;
  const css::ComputedStyle& style_;
  std::vector<GridTrackSize> row_tracks_;
  std::vector<float> columns_;
  std::vector<float> heights_;
  std::vector<float> minimums_;
  std::vector<Baseline> baselines_;
  std::vector<GridItem> items_;
};

}  // namespace

std::vector<NodeId> collect_grid_items(const LayoutHost& host, NodeId container) {
  std::vector<NodeId> items;
  collect_items(host, container, 0, items);
  return items;
}

std::size_t area_column_count(const std::optional<std::vector<std::string>>& areas) {
  if (!areas || areas->empty()) return 0;
  return area_cells(areas->front()).size();
}

GridAreaMap grid_areas(const std::optional<std::vector<std::string>>& areas) {
  GridAreaMap map;
  if (!areas) return map;
  for (std::uint64_t r = 0; r < areas->size(); ++r) {
    const std::vector<std::string_view> cells = area_cells((*areas)[r]);
    for (std::uint64_t c = 0; c < cells.size(); ++c) {
      if (cells[c] == ".") continue;
      const auto [it, inserted] = map.try_emplace(std::string(cells[c]), GridAreaRect{c, r, 1, 1});
      if (inserted) continue;
      GridAreaRect& a = it->second;
      const std::uint64_t column = std::min(a.column, c);
      const std::uint64_t row = std::min(a.row, r);
      a.column_span = std::max(a.column + a.column_span, c + 1) - column;
      a.row_span = std::max(a.row + a.row_span, r + 1) - row;
      a.column = column;
      a.row = row;
    }
  }
  return map;
}

std::vector<GridTrackSize> grid_column_tracks(const css::ComputedStyle& style, float available_width) {
  std::vector<GridTrackSize> columns;
  if (style.auto_fill_min_px || style.auto_fit_min_px) {
    const float m = style.auto_fill_min_px ? *style.auto_fill_min_px : *style.auto_fit_min_px;
    const float g = style.column_gap;
    // A zero or negative step, or a width so large the quotient is not finite, gives one repetition.
    const float quotient = std::floor((available_width + g) / (m + g));
    std::size_t count = 1;
    if (m + g > 0.0f && std::isfinite(quotient) && quotient > 1.0f) {
      count = quotient >= static_cast<float>(kMaxGridTracks) ? kMaxGridTracks : static_cast<std::size_t>(quotient);
    }
    columns.assign(count, GridTrackSize::minmax_px_fr(m, 1.0f));
  } else {
    columns = style.grid_template_columns;
  }
  const std::size_t area_columns = std::min(area_column_count(style.grid_template_areas), kMaxGridTracks);
  if (columns.size() < area_columns) columns.resize(area_columns, style.grid_auto_columns);
  if (columns.empty()) columns.push_back(style.grid_auto_columns);
  return columns;
}

std::vector<PlacedGridItem> place_items_on_grid(const LayoutHost& host, const css::ComputedStyle& style,
                                                const std::vector<NodeId>& items, std::size_t column_count,
                                                const GridAreaMap& areas) {
  std::vector<std::pair<std::int32_t, std::size_t>> order;
  order.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) order.emplace_back(host.computed_style(items[i]).order, i);
  std::ranges::sort(order);
  // The rows column flow fills: the explicit ones, and as many as the items placed in definite rows or the
  // tallest span need.
  std::uint64_t rows = std::max<std::size_t>(style.grid_template_rows.size(),
                                             style.grid_template_areas ? style.grid_template_areas->size() : 0);
  for (NodeId item : items) {
    const css::ComputedStyle& child = host.computed_style(item);
    std::uint64_t span = std::max<std::uint64_t>(child.grid_row_span.value_or(1), 1);
    std::uint64_t start = 0;
    if (child.grid_row_start && *child.grid_row_start > 0) {
      start = static_cast<std::uint64_t>(*child.grid_row_start - 1);
      if (child.grid_row_end && *child.grid_row_end > *child.grid_row_start) {
        span = static_cast<std::uint64_t>(*child.grid_row_end - *child.grid_row_start);
      }
    }
    rows = std::max(rows, start + span);
  }
  rows = std::clamp<std::uint64_t>(rows, 1, kMaxGridTracks);
  GridPlacer placer(style, std::max<std::size_t>(column_count, 1), static_cast<std::size_t>(rows));
  for (const auto& [key, index] : order) placer.place(host.computed_style(items[index]), items[index], areas);
  return placer.take();
}

void add_implicit_columns(const css::ComputedStyle& style, const std::vector<PlacedGridItem>& placed,
                          std::vector<GridTrackSize>& columns) {
  std::uint64_t end = columns.size();
  for (const PlacedGridItem& p : placed) end = std::max(end, p.column + p.column_span);
  end = std::min<std::uint64_t>(end, kMaxGridTracks);
  if (end > columns.size()) columns.resize(static_cast<std::size_t>(end), style.grid_auto_columns);
}

std::vector<GridTrackSize> grid_row_tracks(const css::ComputedStyle& style, const std::vector<PlacedGridItem>& placed) {
  std::vector<GridTrackSize> rows = style.grid_template_rows;
  std::uint64_t end = style.grid_template_areas ? style.grid_template_areas->size() : 0;
  for (const PlacedGridItem& p : placed) end = std::max(end, p.row + p.row_span);
  if (end > rows.size()) rows.resize(static_cast<std::size_t>(end), style.grid_auto_rows);
  return rows;
}

namespace {

// The start and end lines of one axis, 1-based as written, from a line pair and a span; 0 stands for auto.
std::pair<std::int64_t, std::int64_t> positioned_lines(std::optional<std::int16_t> start,
                                                       std::optional<std::int16_t> end,
                                                       std::optional<std::uint16_t> span, std::size_t explicit_tracks) {
  std::int64_t first = start ? resolve_line(*start, explicit_tracks) : 0;
  std::int64_t last = end ? resolve_line(*end, explicit_tracks) : 0;
  const std::int64_t count = std::max<std::int64_t>(span.value_or(1), 1);
  if (first != 0 && last == 0 && span) last = first + count;
  if (last != 0 && first == 0 && span) first = std::max<std::int64_t>(last - count, 1);
  // Lines the wrong way round are swapped; a start line that is also the end line leaves the end automatic.
  if (first != 0 && last != 0 && last < first) std::swap(first, last);
  if (first != 0 && last == first) last = 0;
  return {first, last};
}

// A 1-based line as a 0-based index into a grid of `tracks` tracks, or none for auto and lines past the grid.
std::optional<std::uint64_t> line_index(std::int64_t line, std::size_t tracks) {
  if (line < 1 || static_cast<std::uint64_t>(line) > tracks + 1) return std::nullopt;
  return static_cast<std::uint64_t>(line - 1);
}

}  // namespace

PositionedGridLines positioned_grid_lines(const css::ComputedStyle& grid, const css::ComputedStyle& child,
                                          float grid_width, std::size_t columns, std::size_t rows) {
  PositionedGridLines lines;
  if (child.grid_area) {
    const GridAreaMap areas = grid_areas(grid.grid_template_areas);
    if (const auto area = areas.find(*child.grid_area); area != areas.end()) {
      const GridAreaRect& a = area->second;
      return {a.column, a.column + a.column_span, a.row, a.row + a.row_span};
    }
  }
  const std::size_t explicit_columns = grid_column_tracks(grid, grid_width).size();
  const std::size_t explicit_rows = std::max<std::size_t>(
      grid.grid_template_rows.size(), grid.grid_template_areas ? grid.grid_template_areas->size() : 0);
  const auto [column_start, column_end] =
      positioned_lines(child.grid_column_start, child.grid_column_end, child.grid_column_span, explicit_columns);
  const auto [row_start, row_end] =
      positioned_lines(child.grid_row_start, child.grid_row_end, child.grid_row_span, explicit_rows);
  lines.column_start = line_index(column_start, columns);
  lines.column_end = line_index(column_end, columns);
  lines.row_start = line_index(row_start, rows);
  lines.row_end = line_index(row_end, rows);
  return lines;
}

float layout_grid_container(const LayoutHost& host, const ContainerFrame& frame, const TextMeasurer& measurer,
                            LayoutMaps& maps, std::optional<float> definite_height) {
  // Vertical writing modes are laid out as horizontal-tb: the grid's axes never swap.
  std::optional<css::ComputedStyle> resolved_gaps;
  const css::ComputedStyle& style =
      with_resolved_gaps(host.computed_style(frame.id), frame.available_width, definite_height, resolved_gaps);
  const BoxMetrics container = resolve_box_metrics(style, frame.available_width);
  const GridItemContext context{host, measurer, maps, frame, definite_height};
  // A grid without items still has its explicit tracks: its rows size it.
  const std::vector<NodeId> items = collect_grid_items(host, frame.id);
  std::vector<GridTrackSize> columns = grid_column_tracks(style, frame.available_width);
  const std::vector<PlacedGridItem> placed =
      place_items_on_grid(host, style, items, columns.size(), grid_areas(style.grid_template_areas));
  add_implicit_columns(style, placed, columns);
  std::vector<float> widths = size_grid_columns({columns, placed, frame.available_width, style.column_gap,
                                                 style.justify_content, style.auto_fit_min_px.has_value()},
                                                host, measurer, maps);

  GridSizing sizing(context, style, grid_row_tracks(style, placed), std::move(widths));
  for (const PlacedGridItem& p : placed) sizing.size_item(p);
  return sizing.finish(container);
}

}  // namespace morva::web
