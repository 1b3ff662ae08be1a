/*
 * Turns free space into positions by arithmetic alone, so the same arguments give the same result.
 * place_flex_lines first fixes each line's cross offset, then goes line by line: auto margins take
 * the free main-axis space, justify-content shares what remains, and each item is sized and
 * aligned across its line. distribute_content serves both axes, with as_justify_content
 * translating align-content for the cross one.
 */
#include "morva-web/layout/content_distribution.h"

#include "morva-web/layout/box_metrics.h"

namespace morva::web {
namespace {

// A NaN value also gives 0, since max_length returns the operand that is a number.
float max0(float value) { return max_length(value, 0.0f); }
// Both helpers read the enumerator's number: above 1 means column and odd means reversed.
// Reordering css::FlexDirection would break them without a compile error.
bool is_column(css::FlexDirection direction) { return static_cast<std::uint8_t>(direction) > 1; }
bool is_reversed(css::FlexDirection direction) { return (static_cast<std::uint8_t>(direction) & 1) != 0; }

}  // namespace

// The returned step already contains `gap`. With 60 px free, a gap of 10 and 3 items,
// space-between gives start 0 and step 40, space-around 10 and 30, space-evenly 15 and 25.
// Negative free space is not clamped here; place_flex_lines clamps it before calling.
ContentDistribution distribute_content(css::JustifyContent justify, float free_space, float gap, std::size_t count) {
  const float n = static_cast<float>(count);
  switch (justify) {
    case css::JustifyContent::FlexStart: break;
    case css::JustifyContent::FlexEnd: return {free_space, gap};
    case css::JustifyContent::Center: return {free_space * 0.5f, gap};
    case css::JustifyContent::SpaceBetween:
      // A single item has no space between, and n - 1 would divide by zero, so it falls back to
      // the start.
      if (count >= 2) return {0.0f, gap + free_space / (n - 1.0f)};
      break;
    case css::JustifyContent::SpaceAround:
      if (count > 0) return {free_space / n * 0.5f, gap + free_space / n};
      break;
    case css::JustifyContent::SpaceEvenly: return {free_space / (n + 1.0f), gap + free_space / (n + 1.0f)};
  }
  return {0.0f, gap};
}

std::optional<css::JustifyContent> as_justify_content(css::AlignContent align) {
  switch (align) {
    case css::AlignContent::Stretch: return std::nullopt;
    case css::AlignContent::FlexStart: return css::JustifyContent::FlexStart;
    case css::AlignContent::FlexEnd: return css::JustifyContent::FlexEnd;
    case css::AlignContent::Center: return css::JustifyContent::Center;
    case css::AlignContent::SpaceBetween: return css::JustifyContent::SpaceBetween;
    case css::AlignContent::SpaceAround: return css::JustifyContent::SpaceAround;
    case css::AlignContent::SpaceEvenly: return css::JustifyContent::SpaceEvenly;
  }
  return std::nullopt;
}

std::vector<ItemPlacement> place_flex_lines(const FlexLayout& layout) {
  const std::size_t n = layout.lines.size();
  const bool column = is_column(layout.direction);
  const bool wrap_reverse = layout.wrap == css::FlexWrap::WrapReverse;

  // Lines along the cross axis.
  float lines_total = 0.0f;
  for (const FlexLine& line : layout.lines) lines_total += line.cross_size;
  // The test for 0 matters because n is unsigned: n - 1 would wrap round to a huge count.
  if (n > 0) lines_total += static_cast<float>(n - 1) * layout.cross_gap;
  const float cross_free = max0(layout.cross_size - lines_total);
  const bool stretch = layout.align_content == css::AlignContent::Stretch;
  // Stretch gives each line an equal part whatever its own size: lines of 40 and 60 in 200 px
  // without a gap each grow by 50.
  const float extra = stretch && n > 0 ? cross_free / static_cast<float>(n) : 0.0f;
  ContentDistribution lines{0.0f, layout.cross_gap};
  if (const std::optional<css::JustifyContent> justify = as_justify_content(layout.align_content)) {
    lines = distribute_content(*justify, cross_free, layout.cross_gap, n);
    // Offsets run from the cross start even for wrap-reverse, where the lines' flex-start is the
    // far edge, so the two packed cases swap. Lines of 20 and 30 in 100 px then start at 80 and
    // 50.
    if (wrap_reverse && *justify == css::JustifyContent::FlexStart) lines.start = cross_free;
    if (wrap_reverse && *justify == css::JustifyContent::FlexEnd) lines.start = 0.0f;
  }
  std::vector<float> line_offsets(n);
  float running = lines.start;
  for (std::size_t visit = 0; visit < n; ++visit) {
    // The last line is placed first, but its offset is stored under its own index, so the loop
    // below can still go in line order.
    const std::size_t i = wrap_reverse ? n - 1 - visit : visit;
    line_offsets[i] = running;
    running += layout.lines[i].cross_size + extra + lines.step;
  }

  std::vector<ItemPlacement> placements;
  for (std::size_t l = 0; l < n; ++l) {
    const FlexLine& line = layout.lines[l];
    const std::size_t k = line.items.size();
    const float line_size = line.cross_size + extra;
    const float gaps = k > 0 ? static_cast<float>(k - 1) * layout.main_gap : 0.0f;

    // Auto main margins share what the items leave.
    float base = 0.0f;
    std::size_t auto_margins = 0;
    for (const FlexItem& item : line.items) {
      base += (item.auto_main_start ? 0.0f : item.margin_main_start) + item.main_size +
              (item.auto_main_end ? 0.0f : item.margin_main_end);
      auto_margins += static_cast<std::size_t>(item.auto_main_start) + static_cast<std::size_t>(item.auto_main_end);
    }
    // Auto margins were counted as 0 in `base`. Items that overflow the container leave them a
    // share of 0, never a negative one.
    const float auto_share = auto_margins > 0 ? max0(layout.main_size - (base + gaps)) / static_cast<float>(auto_margins)
                                              : 0.0f;
    std::vector<float> starts(k);
    std::vector<float> ends(k);
    float outer_total = 0.0f;
    std::vector<float> outers(k);
    for (std::size_t i = 0; i < k; ++i) {
      const FlexItem& item = line.items[i];
      starts[i] = item.auto_main_start ? auto_share : item.margin_main_start;
      ends[i] = item.auto_main_end ? auto_share : item.margin_main_end;
      outers[i] = starts[i] + item.main_size + ends[i];
      outer_total += outers[i];
    }
    // Once auto margins have taken the space, nothing but rounding is left here, so
    // justify-content has no visible effect on that line.
    const float main_free = max0(layout.main_size - (outer_total + gaps));
    const ContentDistribution items = distribute_content(layout.justify_content, main_free, layout.main_gap, k);
    // A reversed direction starts at the right (or bottom) edge: the first item there, its end margin first.
    std::vector<float> main_positions(k);
    float offset = items.start;
    for (std::size_t i = 0; i < k; ++i) {
      // For a reversed direction `offset` is measured from the far edge: in 300 px, a first item
      // of 50 with an end margin of 10 starts at 240.
      main_positions[i] = is_reversed(layout.direction)
                              ? layout.main_size - offset - ends[i] - line.items[i].main_size
                              : offset + starts[i];
      offset += outers[i] + items.step;
    }

    float baseline_reach = 0.0f;
    for (const FlexItem& item : line.items) {
      baseline_reach = max_length(baseline_reach, item.cross_size + item.margin_cross_start);
    }
    for (std::size_t i = 0; i < k; ++i) {
      const FlexItem& item = line.items[i];
      const float cross_start = item.auto_cross_start ? 0.0f : item.margin_cross_start;
      const float cross_end = item.auto_cross_end ? 0.0f : item.margin_cross_end;
      // Stretching fills the line less the item's fixed margins, then applies the maximum and
      // after it the minimum, so the minimum wins.
      const float size =
          item.stretch
              ? max_length(min_length(max0(line_size - cross_start - cross_end), item.max_cross_size), item.min_cross_size)
              : item.cross_size;
      const float outer = cross_start + size + cross_end;
      float start_margin = cross_start;
      // Auto cross margins override `align`. Two share the room equally, an auto start alone takes
      // all of it, and an auto end alone leaves the item at its start margin.
      if (item.auto_cross_start) {
        start_margin += item.auto_cross_end ? max0(line_size - outer) * 0.5f : max0(line_size - outer);
      } else if (!item.auto_cross_end) {
        switch (item.align) {
          // Not clamped, unlike the auto margins: an outer size of 60 centred in a line of 40
          // moves by -10 and sticks out on both sides.
          case css::AlignItems::FlexEnd: start_margin += line_size - outer; break;
          case css::AlignItems::Center: start_margin += (line_size - outer) * 0.5f; break;
          case css::AlignItems::Baseline: start_margin += max0(baseline_reach - item.cross_size); break;
          default: break;
        }
      }
      const float cross = line_offsets[l] + start_margin;
      const float main = main_positions[i];
      // The main axis is vertical for a column, so position and size swap places to keep the
      // placement in x, y, width, height order.
      if (column) {
        placements.push_back({item.node_id, cross, main, size, item.main_size});
      } else {
        placements.push_back({item.node_id, main, cross, item.main_size, size});
      }
    }
  }
  return placements;
}

}  // namespace morva::web
