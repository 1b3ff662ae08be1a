#include "morva-web/layout/preferred_width.h"

#include <cmath>
#include <limits>
#include <optional>

#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/grid/tracks.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/table/table.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

std::optional<float> length_px(const std::optional<css::LengthPercentageAuto>& value, float font_size) {
  if (!value || value->kind != css::LengthPercentageAuto::Kind::Length) return std::nullopt;
  return css::resolve_px(value->length, font_size);
}

// A content width clamped by length min- and max-widths (min wins), the bounds less the horizontal frame under
// border-box sizing.
float clamp_by_length_bounds(const css::ComputedStyle& style, const BoxMetrics& metrics, float width) {
  const float font_size = style.font.size;
  float min = length_px(style.min_width, font_size).value_or(0.0f);
  float max = length_px(style.max_width, font_size).value_or(std::numeric_limits<float>::infinity());
  if (style.box_sizing == css::BoxSizing::BorderBox) {
    min = std::fmax(min - metrics.horizontal_frame(), 0.0f);
    max = std::fmax(max - metrics.horizontal_frame(), 0.0f);
  }
  return max_length(min_length(width, max), min);
}

// A length `width` as a content width, clamped; none when `width` is not a length.
std::optional<float> specified_width(const css::ComputedStyle& style, const BoxMetrics& metrics) {
  std::optional<float> width = length_px(style.width, style.font.size);
  if (!width) return std::nullopt;
  if (style.box_sizing == css::BoxSizing::BorderBox) *width = std::fmax(*width - metrics.horizontal_frame(), 0.0f);
  return clamp_by_length_bounds(style, metrics, *width);
}

float inline_run_width(const LayoutHost& host, const FlowItem& run, float cb_width, const TextMeasurer& measurer,
                       LayoutMaps& maps) {
  float total = 0.0f;
  bool added_before = false;        // an item that added width came earlier in the run
  // One space width for white space seen since that item; negative while there is none (a plain float keeps
  // GCC's optional analysis quiet).
  float pending_space = -1.0f;
  for (const InlineEntry& entry : run.entries) {
    if (entry.kind == InlineKind::ForcedBreak || entry.kind == InlineKind::OutOfFlow) continue;
    const css::ComputedStyle& style = host.computed_style(entry.node_id);
    float width = 0.0f;
    if (entry.kind == InlineKind::Text) {
      const PreparedText text =
          prepare_text_widths(entry.node_id, host.node_text(entry.node_id).value_or(""), style, measurer);
      if (text.all_whitespace && !text.preserve_spaces) {
        if (added_before && pending_space < 0.0f) pending_space = text.space_width;
        continue;
      }
      if (text.preserve_spaces) {
        width = measurer.measure_text_for_layout(text.transformed_text(), style);
      } else {
        // Collapsible spaces at either end of the text are the one space between it and its neighbours: the
        // one before counts after an item that added width (collapsing drops it from the text), the one after
        // only when more follows on the line (at its end it hangs).
        if (text.starts_with_whitespace && added_before && pending_space < 0.0f) pending_space = text.space_width;
        std::string_view collapsed = text.collapsed_text();
        if (collapsed.ends_with(' ')) collapsed.remove_suffix(1);
        width = measurer.measure_text_for_layout(collapsed, style);
        if (text.ends_with_whitespace && width > kLayoutEpsilon) {
          if (pending_space >= 0.0f) total += pending_space;
          total += width;
          added_before = true;
          pending_space = text.space_width;
          continue;
        }
      }
    } else if (entry.kind == InlineKind::InlineBox) {
      // The box's content follows it in the run; the box itself adds only its frame and margins.
      const BoxMetrics metrics = resolve_box_metrics(style, cb_width);
      width = metrics.horizontal_frame() + metrics.margin.horizontal();
    } else {
      width = outer_preferred_width(host, entry.node_id, cb_width, measurer, maps);
    }
    if (!(width > kLayoutEpsilon)) continue;
    if (pending_space >= 0.0f) total += pending_space;
    pending_space = -1.0f;
    total += width;
    added_before = true;
  }
  return total;
}

}  // namespace

float preferred_width(const LayoutHost& host, NodeId id, float cb_width, const TextMeasurer& measurer,
                      LayoutMaps& maps) {
  const css::ComputedStyle& style = host.computed_style(id);
  BoxMetrics metrics = resolve_box_metrics(style, cb_width);
  if (apply_intrinsic_box(host, id, cb_width, style, metrics, &measurer)) {
    return metrics.width.value_or(
        std::fmax(cb_width - metrics.margin.horizontal() - metrics.horizontal_frame(), 0.0f));
  }
  if (const std::optional<float> width = specified_width(style, metrics)) return *width;
  if (const std::optional<std::string_view> text = host.node_text(id)) {
    const PreparedText prepared = prepare_text_widths(id, *text, style, measurer);
    return measurer.measure_text_for_layout(
        prepared.preserve_spaces ? prepared.transformed_text() : prepared.collapsed_text(), style);
  }
  if (style.display == css::Display::Grid || style.display == css::Display::InlineGrid) {
    return grid_content_width(host, id, GridContentWidth::MaxContent, measurer, &maps);
  }
  // A table is as wide as its columns want to be.
  if (style.display == css::Display::Table || style.display == css::Display::InlineTable) return table_content_widths(host, id, measurer, &maps).max;
  if (style.display == css::Display::Flex || style.display == css::Display::InlineFlex) {
    const bool row = style.flex_direction == css::FlexDirection::Row ||
                     style.flex_direction == css::FlexDirection::RowReverse;
    // The flex items: white space between them is none, and takes no gap.
    const std::vector<NodeId> items = collect_grid_items(host, id);
    float result = 0.0f;
    for (NodeId item : items) {
      const float width = outer_preferred_width(host, item, cb_width, measurer, maps);
      result = row ? result + width : max_length(result, width);
    }
    if (row && items.size() > 1) result += static_cast<float>(items.size() - 1) * style.column_gap;
    return result;
  }
  float widest = 0.0f;
  // Floats and the inline content between two blocks stand on one line when nothing narrows it: their widths
  // add up.
  float line = 0.0f;
  LayoutScratch<std::vector<FlowItem>> items;
  collect_flow_items(host, id, *items);
  for (const FlowItem& item : *items) {
    switch (item.kind) {
      case FlowItem::Kind::Block:
        line = 0.0f;
        widest = max_length(widest, outer_preferred_width(host, item.node_id, cb_width, measurer, maps));
        break;
      case FlowItem::Kind::Float:
        line += outer_preferred_width(host, item.node_id, cb_width, measurer, maps);
        break;
      case FlowItem::Kind::InlineRun: line += inline_run_width(host, item, cb_width, measurer, maps); break;
      case FlowItem::Kind::OutOfFlow: break;
    }
    widest = max_length(widest, line);
  }
  return widest;
}

float outer_preferred_width(const LayoutHost& host, NodeId id, float cb_width, const TextMeasurer& measurer,
                            LayoutMaps& maps) {
  const css::ComputedStyle& style = host.computed_style(id);
  BoxMetrics metrics = resolve_box_metrics(style, cb_width);
  const float edges = metrics.horizontal_frame() + metrics.margin.horizontal();
  if (apply_intrinsic_box(host, id, cb_width, style, metrics, &measurer)) {
    const float width = metrics.width.value_or(std::fmax(cb_width - edges, 0.0f));
    return width + edges;
  }
  float content = 0.0f;
  if (const std::optional<float> width = specified_width(style, metrics)) {
    content = *width;
  } else {
    content = clamp_by_length_bounds(style, metrics, preferred_width(host, id, cb_width, measurer, maps));
  }
  return content + edges;
}

}  // namespace morva::web
