/*
 * Lays out the content of grid items, adjusts their heights to the final rows and moves them to
 * their places, with results kept in the shared `context.maps`. Each item is laid out and recorded
 * with its border box at the container's content origin, `context.frame.x` and `context.frame.y`.
 * `stretch_grid_items` works at that same origin, so it has to run before `store_grid_plan`, which
 * shifts each item by the distance to its placement and then stores the plan.
 */
#include "morva-web/layout/step3_compute_size/grid_item_sizing.h"

#include <cmath>
#include <utility>

#include "morva-web/elements/grid_placement.h"
#include "morva-web/elements/intrinsic_size.h"
#include "morva-web/layout/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/step3_compute_size/grid_row_sizing.h"
#include "morva-web/layout/step3_compute_size/text_lines.h"

namespace morva::web {
namespace {

// A height that follows the item's area: a percentage, or a calc with a percentage part.
bool height_follows_area(const css::ComputedStyle& style) {
  if (!style.height) return false;
  using Kind = css::LengthPercentageAuto::Kind;
  // A percentage counts even at 0%, while a calc whose percentage part is within kLayoutEpsilon of
  // zero is treated as a plain length.
  return style.height->kind == Kind::Percentage ||
         (style.height->kind == Kind::Calc && std::fabs(style.height->percentage) > kLayoutEpsilon);
}

// Rebuilds the metrics from a recorded box, so that a second layout uses the same margins, border
// and padding as the first. The width comes from `used_width`, not from the border box width in
// `box.width`.
BoxMetrics metrics_of(const LayoutBox& box) {
  BoxMetrics metrics;
  metrics.width = box.used_width;
  metrics.aspect_height = box.aspect_height;
  metrics.margin = box.margin;
  metrics.border = box.border;
  metrics.padding = box.padding;
  return metrics;
}

void move_rect(Rect& rect, float dx, float dy) {
  rect.x += dx;
  rect.y += dy;
}

// Moves the recorded rects and fragments of a node and its subtree, no deeper than the layout depth cap.
void move_subtree(const GridItemContext& context, NodeId root, float dx, float dy) {
  if (std::fabs(dx) <= kLayoutEpsilon && std::fabs(dy) <= kLayoutEpsilon) return;
  // An explicit stack replaces recursion; each entry carries its depth below the moved root, which
  // is at 0.
  std::vector<std::pair<NodeId, std::uint32_t>> pending{{root, 0}};
  while (!pending.empty()) {
    const auto [id, depth] = pending.back();
    pending.pop_back();
    // The two maps are looked up separately, so a node recorded in just one of them still moves,
    // and a node in neither still passes the move on to its children.
    if (const auto rect = context.maps.box_rects.find(id); rect != context.maps.box_rects.end()) {
      move_rect(rect->second, dx, dy);
    }
    if (const auto f = context.maps.fragments.find(id); f != context.maps.fragments.end()) {
      move_rect(f->second.border_rect, dx, dy);
      move_rect(f->second.padding_rect, dx, dy);
      move_rect(f->second.content_rect, dx, dy);
      move_rect(f->second.margin_rect, dx, dy);
      move_rect(f->second.scrollable_overflow, dx, dy);
    }
    if (depth >= kMaxLayoutDepth) continue;
    for (NodeId child : context.host.layout_children(id)) pending.emplace_back(child, depth + 1);
  }
}

}  // namespace

// Returns the content height. A text item gets the sum of its line heights and uses neither
// `metrics` nor the definite height; any other item goes through block layout.
float lay_out_grid_item_content(const GridItemContext& context, NodeId item, const BoxMetrics& metrics,
                                float content_width, std::optional<float> definite_content_height) {
  const css::ComputedStyle& style = context.host.computed_style(item);
  if (const std::optional<std::string_view> text = context.host.node_text(item)) {
    float height = 0.0f;
    for (const TextLine& line : build_text_lines(item, *text, style, content_width, context.measurer)) {
      height += line.height;
    }
    // Replaces the fragments of an earlier layout of the same text, so measuring at one width and
    // then another leaves the last one.
    context.maps.text_fragments.insert_or_assign(
        item, position_text_lines(item, *text, style, content_width, context.measurer));
    return height;
  }
  // The content origin is the frame origin plus border and padding: with frame.x 10, a left border
  // of 1 and left padding of 4, content starts at 15. Margins play no part here.
  const ContainerFrame& frame = context.frame;
  return lay_out_box_content(context.host, item, frame.x + metrics.border.left + metrics.padding.left,
                             frame.y + metrics.border.top + metrics.padding.top, content_width, frame.viewport_width,
                             frame.viewport_height, context.measurer, context.maps, definite_content_height);
}

void record_grid_item_box(const GridItemContext& context, NodeId item, float width, float height,
                          const BoxMetrics& metrics) {
  record_box(context.maps, item, context.frame.x, context.frame.y, {context.frame.x, context.frame.y, width, height},
             metrics, context.host.computed_style(item));
}

// Handles items whose height depends on the row sizes, which are known only once `item_rows` is
// final. Others keep their first layout.
void stretch_grid_items(const GridItemContext& context, const GridLayout& plan, const std::vector<float>& item_rows) {
  for (const GridItem& item : plan.items) {
    const css::ComputedStyle& style = context.host.computed_style(item.node_id);
    const bool follows_area = height_follows_area(style);
    const bool stretched = item.align_self == css::AlignItems::Stretch && is_auto_size(style.height);
    if (!follows_area && !stretched) continue;
    const auto box = context.maps.boxes.boxes.find(item.node_id);
    if (box == context.maps.boxes.boxes.end()) continue;
    BoxMetrics metrics = metrics_of(box->second);
    float width = box->second.width;
    const float height = box->second.height;
    const float frame = metrics.vertical_frame();
    const float area = spanned_size(item_rows, item.row_start, item.row_span, plan.row_gap);

    // A stretched item fills its area less its vertical margins: an area of 100 with margins of 5
    // and 5 gives 90, and margins larger than the area give 0.
    const float outer = follows_area ? resolve_used_height(style, metrics, height, area)
                                     : max_length(area - item.margin_top - item.margin_bottom, 0.0f);
    // Clamping works on the content height, so the frame is taken off first and added back. An
    // outer height of 90 with a frame of 12 clamps 78; an outer height below the frame clamps 0.
    const float new_height = clamp_height(style, area, frame, max_length(outer - frame, 0.0f)) + frame;
    const float content_height = max_length(new_height - frame, 0.0f);

    // A copy, so that the intrinsic sizes do not reach the metrics recorded below.
    BoxMetrics intrinsic = metrics;
    const bool replaced = apply_intrinsic_box(context.host, item.node_id, width, style, intrinsic, &context.measurer);
    const bool text_item = context.host.node_text(item.node_id).has_value();
    if (follows_area && replaced && item.stretch_width && item.justify_self != css::AlignItems::Stretch) {
      width =
          intrinsic.width.value_or(max_length(width - metrics.horizontal_frame(), 0.0f)) + metrics.horizontal_frame();
    }
    // Skips the second layout when stretching changes nothing noticeable. An item with a
    // percentage height goes on regardless, because its content is now laid out against a definite
    // height.
    if (stretched && !follows_area && std::fabs(new_height - height) <= 0.01f) continue;
    // Replaced and text items only get a new box. For the rest the returned height is dropped,
    // since `new_height` is already settled.
    if (!replaced && !text_item) {
      const float content_width = max_length(width - metrics.horizontal_frame(), 0.0f);
      (void)lay_out_grid_item_content(context, item.node_id, metrics, content_width, content_height);
    }
    record_grid_item_box(context, item.node_id, width, new_height, metrics);
  }
}

void store_grid_plan(const GridItemContext& context, GridLayout plan) {
  // Placements are computed while `plan` is still whole; it is moved into the map at the end.
  const std::vector<ItemPlacement> placements = place_grid_items(plan, context.maps.boxes);
  for (const ItemPlacement& p : placements) {
    const auto box = context.maps.boxes.boxes.find(p.node_id);
    if (box == context.maps.boxes.boxes.end()) continue;
    // Items were laid out with their border box at the content origin; the placement is relative to it.
    const float dx = p.x - box->second.x;
    const float dy = p.y - box->second.y;
    // The deltas above need the old position, so the box is overwritten only after they are taken.
    box->second.x = p.x;
    box->second.y = p.y;
    move_subtree(context, p.node_id, dx, dy);
  }
  context.maps.boxes.grid.insert_or_assign(context.frame.id, std::move(plan));
}

}  // namespace morva::web
