/*
 * Sizes a grid's columns for a known available width, and measures a whole grid's min-content or
 * max-content width when no width is known yet. Column sizing runs as a fixed series of steps over
 * one vector of widths that shares its index with the tracks. Items first widen the content-sized
 * columns, then the free width goes to fixed maximums, then to either flexible or content-sized
 * columns. Each step measures the free width again from what the steps before it left.
 */
#include "morva-web/layout/grid/tracks.h"

#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/grid/grid_row_sizing.h"
#include "morva-web/layout/intrinsic_widths.h"

namespace morva::web {
namespace {

using Kind = css::GridTrackSize::Kind;

// An item's horizontal padding, border and margin against `available_width`.
float horizontal_outer(const BoxMetrics& metrics) { return metrics.horizontal_frame() + metrics.margin.horizontal(); }

// Good for one `run()`: the factors add up in a member and the widths are moved out at the end. It
// keeps references, so the input and maps must outlive it.
class ColumnSizing {
 public:
  ColumnSizing(const GridColumnInput& input, const LayoutHost& host, const TextMeasurer& measurer, LayoutMaps& maps)
      : in_(input), host_(host), measurer_(measurer), maps_(maps), widths_(input.tracks.size(), 0.0f) {}

  std::vector<float> run() {
    take_base_widths();
    // Single-column items go before spanning ones, so that a spanning item adds only the width its
    // columns still lack.
    add_single_column_items();
    add_spanning_items();
    grow_to_fixed_maximums();
    // Flexible columns take all the free width, so content-sized ones are fitted only when no
    // column has a factor.
    if (factors_ > kLayoutEpsilon) {
      share_free_width_by_factor();
    } else {
      fit_content_sized_columns();
    }
    // Comes last because it sets widths to 0 and shares out the width and gaps that this frees.
    if (in_.auto_fit) collapse_empty_repetitions();
    return std::move(widths_);
  }

 private:
  [[nodiscard]] float gaps(std::size_t count) const {
    return count > 1 ? static_cast<float>(count - 1) * in_.gap : 0.0f;
  }
  [[nodiscard]] float sum_widths() const {
    float total = 0.0f;
    for (float w : widths_) total += w;
    return total;
  }
  [[nodiscard]] float outer_preferred_width(NodeId item, const BoxMetrics& metrics) const {
    return preferred_item_width(host_, item, in_.available_width, measurer_, maps_) + horizontal_outer(metrics);
  }

  void take_base_widths() {
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      widths_[i] = base_track_size(in_.tracks[i]);
      factors_ += track_flex_factor(in_.tracks[i]);
    }
  }

  void add_single_column_items() {
    for (const PlacedGridItem& item : in_.items) {
      // Spanning items wait for the next step, and an item past the last track sizes nothing.
      if (item.column_span != 1 || item.column >= widths_.size()) continue;
      const css::GridTrackSize& track = in_.tracks[item.column];
      if (!is_content_sized_track(track)) continue;
      const BoxMetrics metrics = resolve_box_metrics(host_.computed_style(item.node_id), in_.available_width);
      // Only a min-content track asks for the narrowest width; the other content-sized kinds take
      // the preferred one.
      const float contribution =
          track.kind == Kind::MinContent
              ? min_content_width(host_, item.node_id, 0.0f, measurer_, &maps_) + horizontal_outer(metrics)
              : outer_preferred_width(item.node_id, metrics);
      widths_[item.column] = max_length(widths_[item.column], contribution);
    }
  }

  void add_spanning_items() {
    for (const PlacedGridItem& item : in_.items) {
      if (item.column_span <= 1 || item.column >= widths_.size()) continue;
      const BoxMetrics metrics = resolve_box_metrics(host_.computed_style(item.node_id), in_.available_width);
      // An item 200 wide over columns of 50 and 70 with a gap of 10 lacks 70. If both columns are
      // content-sized each gains 35, if only one is it gains all 70. A later item sees the widths
      // an earlier one has raised.
      const float missing =
          outer_preferred_width(item.node_id, metrics) - spanned_size(widths_, item.column, item.column_span, in_.gap);
      if (!(missing > 0.0f)) continue;
      // The end is cut to the track count, so a span reaching past the grid does not index beyond
      // it.
      const std::size_t end =
          static_cast<std::size_t>(std::min<std::uint64_t>(item.column + item.column_span, widths_.size()));
      std::size_t content_sized = 0;
      for (std::size_t i = item.column; i < end; ++i) content_sized += is_content_sized_track(in_.tracks[i]) ? 1 : 0;
      // With no content-sized column the tracks keep their widths and the item is wider than its
      // area; this also keeps the division below from 0.
      if (content_sized == 0) continue;
      const float share = missing / static_cast<float>(content_sized);
      for (std::size_t i = item.column; i < end; ++i) {
        if (is_content_sized_track(in_.tracks[i])) widths_[i] += share;
      }
    }
  }

  // A minmax() column with a fixed maximum grows toward it, in equal shares of the free width, before the
  // flexible or auto columns take what is left.
  void grow_to_fixed_maximums() {
    float free = max_length(in_.available_width - (gaps(widths_.size()) + sum_widths()), 0.0f);
    std::vector<std::size_t> growing;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (in_.tracks[i].kind == Kind::MinmaxPxPx && in_.tracks[i].max - widths_[i] > kLayoutEpsilon) {
        growing.push_back(i);
      }
    }
    // Each round spends the free width or brings a column to its maximum. With 300 available, no
    // gap and columns of 50 to 100 and 50 to 400, 200 is free: the first round adds 50 and 100,
    // the second gives the last 50 to the second column, ending at 100 and 200.
    while (free > kLayoutEpsilon && !growing.empty()) {
      const float share = free / static_cast<float>(growing.size());
      std::vector<std::size_t> still;
      for (const std::size_t i : growing) {
        const float grow = min_length(share, in_.tracks[i].max - widths_[i]);
        widths_[i] += grow;
        free -= grow;
        if (in_.tracks[i].max - widths_[i] > kLayoutEpsilon) still.push_back(i);
      }
      growing.swap(still);
    }
  }

  void share_free_width_by_factor() {
    const float free = max_length(in_.available_width - (gaps(widths_.size()) + sum_widths()), 0.0f);
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      const float factor = track_flex_factor(in_.tracks[i]);
      // `run()` has checked that the sum of factors is above 0. Factors 1 and 2 with 90 free add
      // 30 and 60 to the widths the columns already have.
      if (factor > 0.0f) widths_[i] += factor / factors_ * free;
    }
  }

  // Without flexible columns, content-sized ones shrink into the room or take the free width, but only under
  // justify-content flex_start: any other value leaves the free width to the position pass.
  void fit_content_sized_columns() {
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (is_content_sized_track(in_.tracks[i])) listed.push_back(i);
    }
    if (listed.empty() || in_.justify_content != css::JustifyContent::FlexStart) return;
    float content = 0.0f;
    for (std::size_t i : listed) content += widths_[i];
    const float fixed = sum_widths() - content;
    const float room = max_length(in_.available_width - (fixed + gaps(widths_.size())), 0.0f);
    // Shrinking keeps the proportions: contents of 100 and 300 in a room of 200 become 50 and 150.
    // Contents too small to divide by share the room equally instead.
    if (content > room) {
      for (std::size_t i : listed) {
        widths_[i] =
            content <= kLayoutEpsilon ? room / static_cast<float>(listed.size()) : widths_[i] * (room / content);
      }
    }
    // Measured after any shrinking, which leaves next to nothing free. Growth is in equal shares,
    // not in proportion to content.
    const float free = max_length(in_.available_width - (gaps(widths_.size()) + sum_widths()), 0.0f);
    if (free > kLayoutEpsilon) {
      for (std::size_t i : listed) widths_[i] += free / static_cast<float>(listed.size());
    }
  }

  // auto-fit: repetitions no item covers collapse to 0 and the covered ones share what that frees.
  void collapse_empty_repetitions() {
    std::vector<bool> covered(widths_.size(), false);
    for (const PlacedGridItem& item : in_.items) {
      // The difference is compared with the span because `column + column_span` could overflow.
      for (std::uint64_t i = item.column; i < widths_.size() && i - item.column < item.column_span; ++i) {
        covered[i] = true;
      }
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (covered[i]) {
        ++count;
      } else {
        widths_[i] = 0.0f;
      }
    }
    // With no covered column all widths stay 0, and the division below would have a count of 0.
    if (count == 0) return;
    // Only gaps between covered columns count. Four columns of 65 with a gap of 20 fill 320; with
    // two covered, 320 - (20 + 130) = 170 is free and each grows to 150, whatever its track kind.
    const float free = max_length(in_.available_width - (gaps(count) + sum_widths()), 0.0f);
    for (std::size_t i = 0; i < widths_.size(); ++i) {
      if (covered[i]) widths_[i] += free / static_cast<float>(count);
    }
  }

  const GridColumnInput& in_;
  const LayoutHost& host_;
  const TextMeasurer& measurer_;
  LayoutMaps& maps_;
  std::vector<float> widths_;
  float factors_ = 0.0f;
};

}  // namespace

float preferred_item_width(const LayoutHost& host, NodeId item, float available_width, const TextMeasurer& measurer,
                           LayoutMaps& maps) {
  const css::ComputedStyle& style = host.computed_style(item);
  const BoxMetrics metrics = resolve_box_metrics(style, available_width);
  const float frame = metrics.horizontal_frame();
  float width = max_content_width(host, item, available_width, measurer, &maps);
  // Without an available width there is nothing to cap against, and the content width goes on to
  // the clamp as it is.
  if (available_width > 0.0f) {
    const std::optional<float> min_width = definite_size(style.min_width, available_width, style.font.size);
    // An item that clips or scrolls, or whose minimum width is 0, may be narrower than its
    // content, so it is capped to the available width: content of 500 in 300 with a frame of 20
    // gives 280. Other items keep their full content width.
    if (style.overflow.x != css::OverflowKind::Visible || (min_width && *min_width <= 0.0f)) {
      width = min_length(width, max_length(available_width - frame, 0.0f));
    }
  }
  // The item's own width limits are applied after the cap.
  return clamp_width(style, available_width, frame, width);
}

std::vector<float> size_grid_columns(const GridColumnInput& input, const LayoutHost& host, const TextMeasurer& measurer,
                                     LayoutMaps& maps) {
  return ColumnSizing(input, host, measurer, maps).run();
}

float grid_content_width(const LayoutHost& host, NodeId grid, GridContentWidth which, const TextMeasurer& measurer,
                         LayoutMaps* memo) {
  const css::ComputedStyle& style = host.computed_style(grid);
  // No width is known at this point, so the tracks are built for a width of 0.
  std::vector<css::GridTrackSize> columns = grid_column_tracks(style, 0.0f);
  const std::vector<PlacedGridItem> placed = place_items_on_grid(
      host, style, collect_grid_items(host, grid), columns.size(), grid_areas(style.grid_template_areas));
  // Implicit columns depend on where the items landed, so they can only be added after placement.
  add_implicit_columns(style, placed, columns);
  const bool max = which == GridContentWidth::MaxContent;
  std::vector<float> widths;
  widths.reserve(columns.size());
  for (const css::GridTrackSize& track : columns) {
    // At max-content a minmax column between two fixed sizes counts with its maximum, otherwise
    // with its minimum.
    widths.push_back(max && track.kind == Kind::MinmaxPxPx ? track.max : base_track_size(track));
  }
  for (const PlacedGridItem& item : placed) {
    // Items spanning several columns add nothing to this estimate.
    if (item.column_span != 1 || item.column >= widths.size()) continue;
    const Kind kind = columns[item.column].kind;
    // Items do not widen columns of fixed sizes. Flexible ones do take their items' widths here,
    // unlike in `ColumnSizing`, since there is no free width to give them.
    if (kind == Kind::Px || kind == Kind::MinmaxPxPx) continue;
    const float contribution = max ? max_content_contribution(host, item.node_id, 0.0f, measurer, memo)
                                   : min_content_contribution(host, item.node_id, 0.0f, measurer, memo);
    widths[item.column] = max_length(widths[item.column], contribution);
  }
  float total = widths.size() > 1 ? static_cast<float>(widths.size() - 1) * style.column_gap : 0.0f;
  for (float width : widths) total += width;
  return total;
}

}  // namespace morva::web
