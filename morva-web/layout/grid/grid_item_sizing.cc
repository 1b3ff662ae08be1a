/*
 * Gives grid items their final heights once the rows are known and files the results for the
 * position pass. The box records in `context.maps` are the shared state: the stretch step reads an
 * item's recorded width and edges, works out a height from the rows it spans, lays the content out
 * and records the box anew. Storing the plan then overwrites the x and y of those records.
 * Stretching has to come first, because each new record puts the item back at the container's
 * content origin.
 */
#include "morva-web/layout/grid/grid_item_sizing.h"

#include <cmath>
#include <utility>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/display_layout.h"
#include "morva-web/layout/grid/grid_alignment.h"
#include "morva-web/layout/grid/grid_row_sizing.h"
#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/layout/replaced/intrinsic_size.h"

namespace morva::web {
namespace {

// A height that follows the item's area: a percentage, or a calc with a percentage part.
bool height_follows_area(const css::ComputedStyle& style) {
  if (!style.height) return false;
  using Kind = css::LengthPercentageAuto::Kind;
  // A calc whose percentage is within `kLayoutEpsilon` of 0 counts as a plain length, so calc(0% +
  // 40px) does not make the item follow its area.
  return style.height->kind == Kind::Percentage ||
         (style.height->kind == Kind::Calc && std::fabs(style.height->percentage) > kLayoutEpsilon);
}

// Rebuilds the metrics from a recorded box, so the stretch pass works with the edges the item was
// recorded with instead of resolving them from the style a second time.
BoxMetrics metrics_of(const LayoutBox& box) {
  BoxMetrics metrics;
  metrics.width = box.used_width;
  metrics.aspect_height = box.aspect_height;
  metrics.margin = box.margin;
  metrics.border = box.border;
  metrics.padding = box.padding;
  return metrics;
}

}  // namespace

bool may_size_again(const css::ComputedStyle& style, css::AlignItems align_self) {
  return height_follows_area(style) || (align_self == css::AlignItems::Stretch && is_auto_size(style.height));
}

float lay_out_grid_item_content(const GridItemContext& context, NodeId item, const BoxMetrics& metrics,
                                float content_width, std::optional<float> definite_content_height,
                                GridItemPass pass) {
  const css::ComputedStyle& style = context.host.computed_style(item);
  // A text item has no layout of its own: its height comes from its lines, and neither `pass` nor
  // the definite height plays a part.
  if (const std::optional<std::string_view> text = context.host.node_text(item)) {
    const float height = text_lines_height(item, *text, style, content_width, context.measurer);
    // Replaces the fragments of an earlier layout of the same item, which may have been broken at
    // another width.
    context.maps.text_fragments.insert_or_assign(
        item, position_text_lines(item, *text, style, content_width, context.measurer));
    return height;
  }
  const ContainerFrame& frame = context.frame;
  const auto lay_out = pass == GridItemPass::Measure ? measure_by_display : layout_by_display;
  // The border box starts at the frame's origin, so the content starts inside the border and
  // padding: a border of 1 and a padding of 4 put it 5 further in.
  return lay_out(context.host, item, frame.x + metrics.border.left + metrics.padding.left,
                 frame.y + metrics.border.top + metrics.padding.top, content_width, frame.viewport_width,
                 frame.viewport_height, context.measurer, context.maps, definite_content_height)
      .height;
}

void record_grid_item_box(const GridItemContext& context, NodeId item, float width, float height,
                          const BoxMetrics& metrics) {
  record_box(context.maps, item, context.frame.x, context.frame.y, {context.frame.x, context.frame.y, width, height},
             metrics, context.host.computed_style(item));
}

void stretch_grid_items(const GridItemContext& context, const GridLayout& plan, const std::vector<float>& item_rows) {
  for (const GridItem& item : plan.items) {
    const css::ComputedStyle& style = context.host.computed_style(item.node_id);
    const bool follows_area = height_follows_area(style);
    if (!may_size_again(style, item.align_self)) continue;
    const auto box = context.maps.boxes.boxes.find(item.node_id);
    if (box == context.maps.boxes.boxes.end()) continue;
    BoxMetrics metrics = metrics_of(box->second);
    float width = box->second.width;
    const float height = box->second.height;
    const float frame = metrics.vertical_frame();
    // The rows the item spans with the gaps between them: rows of 40 and 60 with a gap of 10 make
    // an area of 110.
    const float area = spanned_size(item_rows, item.row_start, item.row_span, plan.row_gap);

    // A percentage or calc resolves against the area; a stretched item fills it less its margins,
    // and not below 0 when the margins are larger. An area of 110 with margins of 5 and 5 gives
    // 100.
    const float outer = follows_area ? resolve_used_height(style, metrics, height, area)
                                     : max_length(area - item.margin_top - item.margin_bottom, 0.0f);
    // The limits are applied to the content height, then the frame is added back, since records
    // hold border-box heights. An outer height of 100 with a frame of 12 is clamped as 88.
    const float new_height = clamp_height(style, area, frame, max_length(outer - frame, 0.0f)) + frame;
    const float content_height = max_length(new_height - frame, 0.0f);

    // A copy, because the intrinsic width is read back from it below while `metrics` itself goes
    // into the new record.
    BoxMetrics intrinsic = metrics;
    const bool replaced = apply_intrinsic_box(context.host, item.node_id, width, style, intrinsic, &context.measurer);
    const bool text_item = context.host.node_text(item.node_id).has_value();
    // A new height can bring a new width for a replaced item. Without an intrinsic width the
    // recorded content width is used again.
    if (follows_area && replaced && item.stretch_width && item.justify_self != css::AlignItems::Stretch) {
      width =
          intrinsic.width.value_or(max_length(width - metrics.horizontal_frame(), 0.0f)) + metrics.horizontal_frame();
    }
    const float content_width = max_length(width - metrics.horizontal_frame(), 0.0f);
    // Only stretched items leave here. One that follows its area goes on even at the same height,
    // because its content has to be laid out with that height as a definite one.
    if (!follows_area && std::fabs(new_height - height) <= 0.01f) {
      // Its height stands; the first pass only measured it, so its content is laid out for real unless that
      // measurement's layout is still the one in the records.
      if (!replaced && !text_item) {
        (void)lay_out_grid_item_content(context, item.node_id, metrics, content_width, std::nullopt,
                                        GridItemPass::Final);
      }
      continue;
    }
    if (!replaced && !text_item) {
      (void)lay_out_grid_item_content(context, item.node_id, metrics, content_width, content_height,
                                      GridItemPass::Final);
    }
    record_grid_item_box(context, item.node_id, width, new_height, metrics);
  }
}

void store_grid_plan(const GridItemContext& context, GridLayout plan) {
  // Alignment works from the box records, so these must already hold the final sizes.
  const std::vector<ItemPlacement> placements = align_grid_items(plan, context.maps.boxes);
  for (const ItemPlacement& p : placements) {
    const auto box = context.maps.boxes.boxes.find(p.node_id);
    if (box == context.maps.boxes.boxes.end()) continue;
    // The rects and fragments stay where the item was laid out; the position pass moves them from there.
    box->second.x = p.x;
    box->second.y = p.y;
  }
  // The plan is moved away last, after the placements have been taken from it; an earlier plan of
  // the same container is replaced.
  context.maps.boxes.grid.insert_or_assign(context.frame.id, std::move(plan));
}

}  // namespace morva::web
