/*
 * Turns one atomic inline box into a single piece that a line can place, with a border-box size,
 * margin offsets, an ascent and a descent. Measuring takes one of two paths: a control or a box
 * with a size of its own is measured directly, and any other box is sized by content rules and its
 * children laid out into maps of its own. Both paths build the item from a baseline and then apply
 * edge alignment, which needs the finished ascent and descent. The separate maps can later be
 * shifted as a whole and folded into another set.
 */
#include "morva-web/layout/inline/atomic_inline.h"

#include <cmath>
#include <limits>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

// The available width shrink-to-fit content is measured against: wide enough never to wrap.
constexpr float kUnboundedWidth = 1'000'000.0f;

// Borders, paddings and margins of an atomic box; auto margins count 0.
struct AtomicFrame {
  BoxMetrics metrics;
  EdgeSizes margin;
};
AtomicFrame atomic_frame(const css::ComputedStyle& style, float available) {
  AtomicFrame f;
  f.metrics = resolve_box_metrics(style, available);
  const ResolvedSides margin = resolved_margin(style);
  // Top, right, bottom, left. Top and bottom percentages are taken of the width as well: 10% with
  // 400 available is 40 on each side.
  f.margin = {margin[0].resolve(available), margin[1].resolve(available), margin[2].resolve(available),
              margin[3].resolve(available)};
  // The margin is written back so that the metrics handed to intrinsic_box_size agree with the
  // margin used for the item.
  f.metrics.margin = f.margin;
  return f;
}

// A size value in px (percentages of the available width, heights included), less the frame under
// border-box sizing.
std::optional<float> content_size(const std::optional<css::LengthPercentageAuto>& value,
                                  const css::ComputedStyle& style, float available, float frame) {
  // Without a definite value the result stays empty, which callers read as no limit or as sizing
  // by content. Under border-box a width of 200 with a frame of 30 gives 170, and a width of 20
  // gives 0 rather than -10.
  std::optional<float> size = definite_size(value, available, style.font.size);
  if (size && style.box_sizing == css::BoxSizing::BorderBox) size = max_length(*size - frame, 0.0f);
  return size;
}

// max(min(value, max), min): the minimum wins.
float clamp_min_wins(float value, std::optional<float> min, std::optional<float> max) {
  // The order settles conflicts: 300 with a maximum of 200 and a minimum of 250 drops to 200, then
  // rises to 250.
  if (max) value = min_length(value, *max);
  if (min) value = max_length(value, *min);
  return value;
}

// Any other display, inline-flex included, sends a replaced box to the content rules. Form
// controls are not put to this test.
bool is_inline_level_for_intrinsic(css::Display display) {
  return display == css::Display::Inline || display == css::Display::InlineBlock;
}

// The room the border box asks for above and below the line's baseline; make_item adds the
// margins. The two need not add up to the height: a box 20 high raised by 5 asks for 25 above and
// 0 below.
struct Baseline {
  float above = 0.0f;
  float below = 0.0f;
  float line_gap = 0.0f;
};

// Centres one line of the box's own font in its height h.
Baseline centred_line(float h, const LineMetrics& m) {
  // For h 40, ascent 12, descent 4 and no gap, 24 is left over, so the baseline lies 12 + 12 = 24
  // down. For h 10 nothing is left over and the ascent is cut to 10, which keeps the baseline
  // inside the box.
  const float above = min_length(max_length((h - (m.ascent + m.descent + m.line_gap)) * 0.5f, 0.0f) + m.ascent, h);
  return {above, max_length(h - above, 0.0f), m.line_gap};
}

Baseline content_baseline(const css::ComputedStyle& style, float h, bool has_children,
                          const TextMeasurer& measurer) {
  // A shift given by vertical-align comes first, so a shifted inline-flex box is not centred on
  // its text line.
  if (const std::optional<float> shift = vertical_align_shift(style, measurer)) {
    const float v = *shift;
    Baseline b{h + v, 0.0f, 0.0f};
    if (v < 0.0f) {
      // Lowered by more than its height, the box lies wholly below the baseline: 10 high with a
      // shift of -15 asks for 0 above and 15 below.
      if (h + v <= 0.0f) b.above = 0.0f;
      b.below = -v;
    }
    return b;
  }
  if (has_children && style.display == css::Display::InlineFlex) {
    return centred_line(h, used_line_metrics(style, measurer));
  }
  // The bottom border edge stands on the baseline. For an inline table this is only the fallback
  // when its first row gives no baseline.
  return {h, 0.0f, 0.0f};
}

bool is_row_group(css::Display display) {
  return display == css::Display::TableRowGroup || display == css::Display::TableHeaderGroup ||
         display == css::Display::TableFooterGroup;
}

// The first row of a table, looking into its row groups; none without one.
std::optional<NodeId> first_table_row(const LayoutHost& host, NodeId id) {
  for (const NodeId child : host.layout_children(id)) {
    const css::Display display = host.computed_style(child).display;
    if (display == css::Display::TableRow) return child;
    if (is_row_group(display)) {
      // A group without a row does not end the search, which goes on with the next sibling.
      if (const std::optional<NodeId> row = first_table_row(host, child)) return row;
    }
  }
  return std::nullopt;
}

// An inline table sits on the baseline of its first row (CSS 2, "Tables"): the first line of the row's cells,
// lowest of them, from the box's border edge. None for a table without a laid-out cell in a first row.
std::optional<float> first_row_baseline(const LayoutHost& host, NodeId id, const LayoutMaps& results,
                                        const TextMeasurer& measurer) {
  // The cells must already be laid out into `results`, with the table's border box at the origin;
  // otherwise their positions are missing or measured from elsewhere.
  const std::optional<NodeId> row = first_table_row(host, id);
  if (!row) return std::nullopt;
  std::optional<float> baseline;
  for (const NodeId cell : host.layout_children(*row)) {
    const css::ComputedStyle& style = host.computed_style(cell);
    if (style.display != css::Display::TableCell) continue;
    const auto fragment = results.fragments.find(cell);
    if (fragment == results.fragments.end()) continue;
    const LineMetrics line = used_line_metrics(style, measurer);
    // Whole pixels, as the line boxes inside the cell place their baselines.
    const float at = std::floor(fragment->second.content_rect.y + line.ascent);
    // The largest offset wins: cells at 17 and 20 put the table's baseline at 20.
    baseline = baseline ? std::fmax(*baseline, at) : at;
  }
  return baseline;
}

Baseline intrinsic_baseline(ElementKind kind, const css::ComputedStyle& style, float h, const TextMeasurer& measurer) {
  if (kind.replaced()) {
    switch (style.vertical_align.kind) {
      // A fifth of the height hangs below the baseline: 50 high gives 40 above and 10 below.
      case css::VerticalAlign::Kind::Sub: return {0.8f * h, 0.2f * h, 0.0f};
      case css::VerticalAlign::Kind::Middle: {
        // The box's middle sits half an x-height above the baseline. With h 40 and x-height 8 that
        // is 24 above and 16 below; with h 4 the part below would be -2 and is held at 0.
        const float x = max_length(measurer.x_height(style), 0.0f);
        return {h * 0.5f + x * 0.5f, max_length(h * 0.5f - x * 0.5f, 0.0f), 0.0f};
      }
      case css::VerticalAlign::Kind::Length:
      case css::VerticalAlign::Kind::Percentage: {
        const float v = vertical_align_shift(style, measurer).value_or(0.0f);
        if (v < 0.0f) return {max_length(h + v, 0.0f), -v, 0.0f};
        return {h + v, 0.0f, 0.0f};
      }
      // Top, bottom and the text edges also start from here; align_atomic_to_edge corrects them
      // once the margins are in.
      default: return {h, 0.0f, 0.0f};
    }
  }
  // Checkboxes and radio buttons are centred on the x-height whatever their vertical-align kind.
  if (kind.is_input(ControlKind::Checkbox) || kind.is_input(ControlKind::Radio)) {
    const float x = max_length(measurer.x_height(style), 0.0f);
    return {h * 0.5f + x * 0.5f, max_length(h * 0.5f - x * 0.5f, 0.0f), 0.0f};
  }
  // A control centres one line of its font's own metrics: the line-height's leading is no part of it.
  if (is_form_control(kind)) return centred_line(h, font_line_metrics(style, measurer));
  // A box that is neither replaced nor a control takes its font's ascent and descent, and h plays
  // no part.
  const LineMetrics m = measurer.line_metrics(style);
  return {m.ascent, m.descent, m.line_gap};
}

// An atomic box aligned with an edge rather than the baseline: the line's top or bottom edge (its line builder
// places it), or the top or bottom of its parent's text, whose font metrics put its baseline.
void align_atomic_to_edge(const LayoutHost& host, NodeId id, const css::ComputedStyle& style,
                            const TextMeasurer& measurer, AtomicInlineItem& item) {
  // Called only for the text edges. A box without a parent falls back on its own font.
  const auto parent_metrics = [&] {
    const std::optional<NodeId> parent = host.parent_of(id);
    return measurer.line_metrics(parent ? host.computed_style(*parent) : style);
  };
  const float outer = item.ascent + item.descent;  // the margin box's height
  switch (style.vertical_align.kind) {
    // The ascent and descent stay as they are, since only the edge is recorded for the line.
    case css::VerticalAlign::Kind::Top: item.line_edge = LineEdge::Top; return;
    case css::VerticalAlign::Kind::Bottom: item.line_edge = LineEdge::Bottom; return;
    case css::VerticalAlign::Kind::TextTop:
      item.ascent = parent_metrics().ascent;
      // The margin box keeps its height where it can: 30 high under a parent ascent of 12 leaves
      // 18 below. One 8 high leaves 0, so the item then claims 12 in all.
      item.descent = max_length(outer - item.ascent, 0.0f);
      return;
    case css::VerticalAlign::Kind::TextBottom:
      item.descent = parent_metrics().descent;
      item.ascent = max_length(outer - item.descent, 0.0f);
      return;
    default: return;
  }
}

AtomicInlineItem make_item(std::vector<NodeId> inline_ids, NodeId id, float width, float height,
                           const EdgeSizes& margin, const Baseline& baseline) {
  AtomicInlineItem item;
  item.inline_ids = std::move(inline_ids);
  item.node_id = id;
  item.width = width;
  item.height = height;
  item.left_offset = margin.left;
  item.right_offset = margin.right;
  item.vertical_offset = margin.top;
  // The margins widen the room asked of the line: 20 above with a top margin of 4 makes an ascent
  // of 24. A negative margin narrows it.
  item.ascent = baseline.above + margin.top;
  item.descent = baseline.below + margin.bottom;
  item.line_gap = baseline.line_gap;
  return item;
}

}  // namespace

float layout_atomic_content(const LayoutHost& host, NodeId id, float content_x, float content_y,
                            float content_width, std::optional<float> definite_height, const TextMeasurer& measurer,
                            LayoutMaps& results) {
  // Inline-flex and inline-grid boxes go to their container layouts, every other box to block layout.
  return lay_out_box_content(host, id, content_x, content_y, content_width, 0.0f, 0.0f, measurer, results,
                             definite_height, ChildMargins::Contained);
}

// Both paths end in an item. The one for boxes with their own size leaves `results` null, so a
// reader must test it before use.
std::optional<AtomicInlineItem> measure_atomic_inline(const LayoutHost& host, NodeId id,
                                                      std::vector<NodeId> inline_ids, float available_width,
                                                      const TextMeasurer& measurer, LayoutMaps* memo) {
  const css::ComputedStyle& style = host.computed_style(id);
  const ElementKind kind = host.element_kind(id);
  AtomicFrame f = atomic_frame(style, available_width);
  const float h_frame = f.metrics.horizontal_frame();
  const float v_frame = f.metrics.vertical_frame();
  const bool control = is_form_control(kind);
  // Children or text rule out a host-given intrinsic size, because the content then decides the
  // size. A replaced element qualifies regardless.
  const bool intrinsic_candidate =
      kind.replaced() ||
      (host.intrinsic_size(id) && host.layout_children(id).empty() && !host.node_text(id));
  // When no size comes back, control falls through to the content rules; `inline_ids` is moved
  // from only on the branch that returns, so it is still whole there.
  if (control || (intrinsic_candidate && is_inline_level_for_intrinsic(style.display))) {
    // The size the box has of its own, clamped as the block layout clamps it.
    if (const std::optional<ContentSize> size =
            intrinsic_box_size(host, id, available_width, style, f.metrics, &measurer)) {
      // The size is that of the content box, so borders and padding are added back on.
      const float width = size->width + h_frame;
      const float height = size->height + v_frame;
      AtomicInlineItem item = make_item(std::move(inline_ids), id, width, height, f.margin,
                                        intrinsic_baseline(kind, style, height, measurer));
      align_atomic_to_edge(host, id, style, measurer, item);
      return item;
    }
  }

  // Content rules.
  LayoutScratch<std::vector<FlowItem>> items;
  collect_flow_items(host, id, *items);
  const bool has_children = !items->empty();
  float width = 0.0f;
  if (const std::optional<float> definite = content_size(style.width, style, available_width, h_frame)) {
    width = *definite;
  } else {
    // A box with neither children nor text keeps a width of 0 until min-width is applied.
    if (has_children) {
      width = max_content_width(host, id, kUnboundedWidth, measurer, memo);
    } else if (const std::optional<std::string_view> text = host.node_text(id)) {
      width = measurer.measure_text_for_layout(*text, style);
    }
    // Content that may not wrap keeps its full width even where it overflows the room.
    const bool no_wrap =
        style.text.white_space == css::WhiteSpace::Nowrap || style.text_wrap_mode == css::TextWrapMode::Nowrap;
    // Shrink to fit: within the room, but never below the widest piece of content that cannot be cut.
    const float room = max_length(available_width - h_frame, 0.0f);
    // With room for 200 and a max-content width of 350, a min-content width of 90 gives 200 and
    // one of 240 gives 240. A box with text but no children just takes the room.
    if (!no_wrap && width > room) {
      width = has_children ? max_length(room, min_content_width(host, id, available_width, measurer, memo)) : room;
    }
  }
  // The limits hold for a definite width as well as a shrunken one, and must be applied before
  // layout because the children are laid out in this width.
  width = clamp_min_wins(width, content_size(style.min_width, style, available_width, h_frame),
                         content_size(style.max_width, style, available_width, h_frame));

  const std::optional<float> definite_height = content_size(style.height, style, available_width, v_frame);
  std::unique_ptr<LayoutMaps> results = std::make_unique<LayoutMaps>();
  float content_height = 0.0f;
  if (has_children) {
    // The content starts inside the top left border and padding, which puts the border box's
    // corner at the origin.
    content_height = layout_atomic_content(host, id, f.metrics.border.left + f.metrics.padding.left,
                                           f.metrics.border.top + f.metrics.padding.top, width, definite_height,
                                           measurer, *results);
  }
  // Without children the content height is 0, so only height or min-height gives such a box any.
  float height = definite_height.value_or(content_height);
  // Clamping comes after layout and does not repeat it: the children were laid out with the
  // unclamped height.
  height = clamp_min_wins(height, content_size(style.min_height, style, available_width, v_frame),
                          content_size(style.max_height, style, available_width, v_frame));
  const float border_width = width + h_frame;
  const float border_height = height + v_frame;
  Baseline baseline = content_baseline(style, border_height, has_children, measurer);
  // Runs after layout because it reads the cells' fragments. A length or percentage vertical-align
  // keeps the shifted baseline instead.
  if (style.display == css::Display::InlineTable && !vertical_align_shift(style, measurer)) {
    if (const std::optional<float> row = first_row_baseline(host, id, *results, measurer)) {
      // A table 100 high with its row baseline at 22 gets 22 above and 78 below. A baseline at 120
      // is held to 100 above and 0 below.
      baseline = {min_length(*row, border_height), max_length(border_height - *row, 0.0f), 0.0f};
    }
  }
  AtomicInlineItem item =
      make_item(std::move(inline_ids), id, border_width, border_height, f.margin, baseline);
  align_atomic_to_edge(host, id, style, measurer, item);
  // Handed over last, since first_row_baseline still reads the maps above.
  item.results = std::move(results);
  return item;
}

void translate_layout_maps(LayoutMaps& maps, float dx, float dy) {
  const auto move = [&](Rect& r) {
    r.x += dx;
    r.y += dy;
  };
  for (auto& [id, rect] : maps.box_rects) move(rect);
  for (auto& [id, fragment] : maps.fragments) {
    // The five rectangles share one coordinate space, so they have to move together.
    move(fragment.border_rect);
    move(fragment.padding_rect);
    move(fragment.content_rect);
    move(fragment.margin_rect);
    move(fragment.scrollable_overflow);
  }
}

void merge_layout_maps(LayoutMaps& into, LayoutMaps&& from) {
  const auto merge = [](auto& target, auto& source) {
    // Values are moved out while the keys stay behind, so `from` should not be read afterwards.
    for (auto& [id, value] : source) target.insert_or_assign(id, std::move(value));
  };
  // Each map is named by hand, and one not listed here is not carried over.
  merge(into.box_rects, from.box_rects);
  merge(into.fragments, from.fragments);
  merge(into.overflow, from.overflow);
  merge(into.text_fragments, from.text_fragments);
  merge(into.boxes.boxes, from.boxes.boxes);
  merge(into.boxes.flex, from.boxes.flex);
  merge(into.boxes.grid, from.boxes.grid);
  merge(into.boxes.placements, from.boxes.placements);
  merge(into.relative_offsets, from.relative_offsets);
  merge(into.static_positions, from.static_positions);
}

}  // namespace morva::web
