/*
 * Supplies the sizing steps of flex layout: splitting items into lines, settling main sizes within
 * one line, and measuring how wide an item's content would like to be and how narrow it may
 * become. Line breaking and the choice between growing and shrinking both use hypothetical sizes
 * plus margins, so the two judge a line by the same measure. Both work only from their arguments
 * and return new vectors of indices or sizes, leaving the sizing records untouched. The intrinsic
 * measurement instead reads styles and content through `host` and hands `maps` on to the width
 * helpers.
 */
#include "morva-web/layout/flex/flex_lines.h"

#include <cmath>
#include <cstdint>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"

namespace morva::web {
namespace {

// Slack in px for line breaking: with 300 px available, items that add up to 300.4 px stay on one
// line, while 300.6 px breaks it.
constexpr float kFitTolerance = 0.5f;

// The minimum is applied last, so it wins when the limits conflict: 50 with a maximum of 40 and a
// minimum of 60 gives 60.
float clamp_main(const FlexItemSizing& item, float size) {
  return max_length(min_length(size, item.max_main_size), item.min_main_size);
}

bool is_definite_kind(const std::optional<css::LengthPercentageAuto>& value) {
  using Kind = css::LengthPercentageAuto::Kind;
  return value && (value->kind == Kind::Length || value->kind == Kind::Percentage || value->kind == Kind::Calc);
}

// Controls whose text scrolls inside them can be squeezed to nothing.
bool squeezes_to_nothing(ElementKind kind) {
  return kind.is(TagKind::Select) || kind.is(TagKind::Textarea) || kind.is_input(ControlKind::Text);
}

}  // namespace

float FlexItemSizing::hypothetical_main_size() const { return clamp_main(*this, flex_base_size); }

std::vector<std::vector<std::size_t>> collect_flex_lines(bool main_size_definite, float available_main_size,
                                                         const std::vector<FlexItemSizing>& items, float main_gap,
                                                         bool wraps) {
  std::vector<std::vector<std::size_t>> lines;
  if (items.empty()) return lines;
  if (!wraps || !main_size_definite) {
    lines.emplace_back();
    for (std::size_t i = 0; i < items.size(); ++i) lines.back().push_back(i);
    return lines;
  }
  float running = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float outer = items[i].outer_hypothetical_main_size();
    // The first item opens a line without a fit test. With 300 px available and a gap of 10, items
    // of 100, 100 and 90 run to 100, 210 and 310, so the third starts a new line, and no gap is
    // counted before it.
    if (lines.empty() || running + main_gap + outer > available_main_size + kFitTolerance) {
      lines.emplace_back();
      running = outer;
    } else {
      running += main_gap + outer;
    }
    lines.back().push_back(i);
  }
  return lines;
}

std::vector<float> resolve_flexible_lengths(const std::vector<FlexItemSizing>& line, float available_main_size,
                                            float main_gap, bool may_flex) {
  const std::size_t n = line.size();
  std::vector<float> sizes(n);
  // An empty line must return here, because `n - 1` below is unsigned and would wrap around.
  if (n == 0) return sizes;
  const float gaps = main_gap * static_cast<float>(n - 1);
  float used = 0.0f;
  float total_grow = 0.0f;
  for (const FlexItemSizing& item : line) {
    used += item.outer_hypothetical_main_size();
    total_grow += item.grow;
  }

  if (available_main_size > used + gaps) {
    // Growing: one pass from the unclamped base sizes, each item clamped by its own limits.
    if (!may_flex || total_grow <= kLayoutEpsilon) {
      for (std::size_t i = 0; i < n; ++i) sizes[i] = line[i].hypothetical_main_size();
      return sizes;
    }
    // Two items with a base of 50 and equal grow in 300 px share 200 px and reach 150 each. If the
    // first has a maximum of 100 it stops there, the second still gets 150, and 50 px stay free.
    float free_space = available_main_size - gaps;
    for (const FlexItemSizing& item : line) {
      free_space -= item.flex_base_size + item.main_start_margin + item.main_end_margin;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const FlexItemSizing& item = line[i];
      sizes[i] = free_space > kLayoutEpsilon
                     ? clamp_main(item, item.flex_base_size + item.grow / total_grow * free_space)
                     : item.flex_base_size;
    }
    return sizes;
  }

  for (std::size_t i = 0; i < n; ++i) sizes[i] = line[i].hypothetical_main_size();
  if (!may_flex || !(used + gaps - available_main_size > kLayoutEpsilon)) return sizes;
  // Shrinking: items whose share would break a limit freeze there, and the rest share the overflow again. Each
  // pass that goes on freezes at least one item, so there are at most n passes.
  std::vector<std::uint8_t> frozen(n, 0);
  bool froze = true;
  while (froze) {
    froze = false;
    // The overflow is summed afresh on each pass, with frozen items at their frozen size, while
    // `scaled` counts only the items that can still give way. Both stay fixed during the second
    // loop, so the order of items doesn't affect their shares.
    float overflow = gaps - available_main_size;
    float scaled = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      overflow += sizes[i] + line[i].main_start_margin + line[i].main_end_margin;
      if (frozen[i] == 0) scaled += sizes[i] * line[i].shrink;
    }
    if (overflow <= kLayoutEpsilon || scaled <= kLayoutEpsilon) break;
    for (std::size_t i = 0; i < n; ++i) {
      if (frozen[i] != 0) continue;
      // Shares are weighted by shrink times current size. Items of 200 and 100 with shrink 1 in
      // 200 px overflow by 100 and aim for 133.3 and 66.7. If the second has a minimum of 80 it
      // freezes there, and the next pass takes the remaining 13.3 px from the first, leaving 120.
      const float target = sizes[i] - line[i].shrink * sizes[i] / scaled * overflow;
      const float clamped = clamp_main(line[i], target);
      if (std::fabs(clamped - target) > kLayoutEpsilon) {
        sizes[i] = clamped;
        frozen[i] = 1;
        froze = true;
      } else {
        sizes[i] = target;
      }
    }
  }
  return sizes;
}

FlexIntrinsicWidths flex_item_intrinsic_widths(const LayoutHost& host, NodeId id, float available_width,
                                               const TextMeasurer& measurer, LayoutMaps& maps) {
  const css::ComputedStyle& style = host.computed_style(id);
  BoxMetrics m = resolve_box_metrics(style, available_width);
  const float frame = m.horizontal_frame();
  FlexIntrinsicWidths widths;

  if (apply_intrinsic_box(host, id, available_width, style, m, &measurer)) {
    // Without a width the box fills what its margins and frame leave: 300 px available, margins of
    // 10 on each side and a frame of 20 give 260 of content and a border box of 280.
    const float content = m.width.value_or(max_length(available_width - m.margin.horizontal() - frame, 0.0f));
    widths.max_content = content + frame;
    widths.min_content = (squeezes_to_nothing(host.element_kind(id)) ? 0.0f : content) + frame;
    // A definite min-width raises the minimum as it stands, box-sizing aside; under border-box sizing one of 0
    // or less counts as 0.
    if (std::optional<float> min = definite_size(style.min_width, available_width, style.font.size)) {
      if (style.box_sizing == css::BoxSizing::BorderBox) *min = max_length(*min, 0.0f);
      widths.min_content = max_length(widths.min_content, *min);
    }
    return widths;
  }

  if (host.node_text(id)) {
    widths.max_content =
        clamp_width(style, available_width, frame, max_content_width(host, id, available_width, measurer, &maps)) +
        frame;
    widths.min_content =
        clamp_width(style, available_width, frame, text_min_content_width(host, id, available_width, measurer)) +
        frame;
    return widths;
  }

  widths.max_content =
      clamp_width(style, available_width, frame, max_content_width(host, id, available_width, measurer, &maps)) +
      frame;
  float min_content = 0.0f;
  // A box with nothing inside has no content to keep it wide: its own width is only the upper bound below, so
  // an empty item with a width still shrinks to fit its line.
  LayoutScratch<std::vector<FlowItem>> items;
  // The list is collected only to learn whether the box has any flow content; the items themselves
  // aren't used.
  collect_flow_items(host, id, *items);
  const bool has_content = !items->empty();
  // When this test fails, the minimum stays 0 and the item can shrink down to its frame. That
  // covers empty boxes, and boxes whose horizontal overflow isn't visible and that set no
  // min-width.
  if (has_content && (style.min_width || style.overflow.x == css::OverflowKind::Visible)) {
    min_content = clamp_min_content_contribution(
        style, min_content_width(host, id, available_width, measurer, &maps), available_width, frame);
  }
  widths.min_content = min_content + frame;
  if (is_definite_kind(style.width)) {
    // The automatic minimum never exceeds the specified width.
    if (const std::optional<float> width = definite_size(style.width, available_width, style.font.size)) {
      // Brings both box-sizing modes to a content width before the frame is added back. A width of
      // 100 with a frame of 20 caps the minimum at 100 under border-box sizing and at 120
      // otherwise.
      const float content = style.box_sizing == css::BoxSizing::BorderBox ? max_length(*width - frame, 0.0f) : *width;
      widths.min_content = min_length(widths.min_content, content + frame);
    }
  }
  return widths;
}

}  // namespace morva::web
