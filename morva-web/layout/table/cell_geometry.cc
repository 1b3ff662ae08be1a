/*
 * Turns a width already decided for a cell or caption into a height by laying its content out
 * inside the frame, and later moves and records the results without another layout. Positions live
 * in the shared LayoutMaps: rects and fragments in layout coordinates, in-flow boxes relative to
 * their parent. Content is first laid out at the top of its box and moved once the row heights are
 * known; a part's own box is recorded last, at its final place. The moving functions therefore
 * leave the entry of the part itself in the box map to their caller.
 */
#include "morva-web/layout/table/cell_geometry.h"

#include <cmath>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"

namespace morva::web {
namespace {

// A specified height in px: a length, a percentage of `basis` or a calc sum; none for auto and without a basis.
std::optional<float> specified_height(const css::ComputedStyle& style, std::optional<float> basis) {
  if (!style.height) return std::nullopt;
  using Kind = css::LengthPercentageAuto::Kind;
  switch (style.height->kind) {
    case Kind::Length: return definite_size(style.height, 0.0f, style.font.size);
    case Kind::Percentage:
      // 25% of a basis of 200 gives 50. Without a basis the result is none, and a cell falls back
      // to its content's height.
      if (basis) return *basis * style.height->percentage / 100.0f;
      return std::nullopt;
    // A calc sum still gives a height without a basis: it is then resolved against 0.
    case Kind::Calc: return css::resolve_calc(basis.value_or(0.0f), *style.height);
    default: return std::nullopt;
  }
}

bool is_positioned_out_of_flow(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

void shift_rect(Rect& rect, float offset) { rect.y += offset; }

// Moves every descendant of `node` by `offset` in layout coordinates; with `relative_to_node`, the node's
// own children also move within its content box.
void shift_descendants(const LayoutHost& host, NodeId node, float offset, LayoutMaps& maps, bool relative_to_node) {
  // Returning before anything is forgotten keeps the stored layouts when nothing moves.
  if (offset == 0.0f) return;
  // A stored layout of a moved node no longer matches where its records are.
  maps.subtree_layouts.forget_latest(node);
  struct Entry {
    NodeId id;
    bool direct_child;
  };
  // An explicit stack keeps deep trees off the call stack. The order of visits does not matter,
  // since each entry moves by the same offset on its own.
  std::vector<Entry> stack;
  for (NodeId child : host.layout_children(node)) stack.push_back({child, true});
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    maps.subtree_layouts.forget_latest(entry.id);
    if (auto rect = maps.box_rects.find(entry.id); rect != maps.box_rects.end()) shift_rect(rect->second, offset);
    if (auto fragment = maps.fragments.find(entry.id); fragment != maps.fragments.end()) {
      move_fragment(fragment->second, 0.0f, offset);
    }
    if (auto box = maps.boxes.boxes.find(entry.id); box != maps.boxes.boxes.end()) {
      // Positioned boxes hold their corner in layout coordinates; in-flow boxes relative to their parent.
      if (is_positioned_out_of_flow(host.computed_style(entry.id)) || (entry.direct_child && relative_to_node)) {
        // When content moves by 10 inside a node that stays put, an in-flow child at y 5 goes to
        // 15, while that child's own in-flow child at y 3 stays at 3, because the parent it is
        // relative to has moved.
        box->second.y += offset;
      }
    }
    for (NodeId child : host.layout_children(entry.id)) stack.push_back({child, false});
  }
}

// The content height of a cell or caption whose content box starts at (x, y): its children laid out at the
// content width; without children, the lines its own text takes at that width; else 0.
float part_content_height(const TablePartContext& context, NodeId part, float x, float y, float content_width) {
  const LayoutHost& host = context.host;
  if (!host.layout_children(part).empty()) {
    return compute_node_size(host, part, x, y, content_width, context.viewport_width, context.viewport_height,
                             context.measurer, context.maps, std::nullopt, ChildMargins::Contained);
  }
  const std::optional<std::string_view> text = host.node_text(part);
  if (!text) return 0.0f;
  const css::ComputedStyle& style = host.computed_style(part);
  const LineMetrics metrics = context.measurer.line_metrics(style);
  const float line_height = metrics.ascent + metrics.descent + metrics.line_gap;
  const float text_width = context.measurer.measure_text_for_layout(*text, style);
  // Written as negated comparisons so that NaN ends here too. A zero width stays out of the
  // division below, and empty text still takes one line.
  if (!(content_width > 0.0f) || !(text_width > 0.0f)) return line_height;
  // The text is measured as a single line and divided by width alone, wherever its words end: 250
  // in a width of 100 gives ceil(2.5) = 3 lines.
  return line_height * std::fmax(std::ceil(text_width / content_width), 1.0f);
}

}  // namespace

float layout_table_cell(const TablePartContext& context, NodeId cell, float x, float y, float width,
                        std::optional<float> percent_basis) {
  const css::ComputedStyle& style = context.host.computed_style(cell);
  const BoxMetrics metrics = resolve_box_metrics(style, width);
  // A frame wider than the cell leaves a content width of 0, not a negative one.
  const float content_width = std::fmax(width - metrics.horizontal_frame(), 0.0f);
  const float content = part_content_height(context, cell, x + metrics.border.left + metrics.padding.left,
                                            y + metrics.border.top + metrics.padding.top, content_width);
  // A specified height counts as the content height whatever the box-sizing, even below the content's.
  const float used = specified_height(style, percent_basis).value_or(content);
  // Covers only the room a specified height adds: 100 over a content of 60 leaves 40, so bottom
  // moves the content by 40 and middle by 20. Room gained when the row turns out taller is added
  // later by TableLayout, on top of this shift.
  const float slack = std::fmax(used - content, 0.0f);
  switch (style.vertical_align.kind) {
    case css::VerticalAlign::Kind::Bottom: shift_subtree_y(context.host, cell, slack, context.maps); break;
    case css::VerticalAlign::Kind::Middle: shift_subtree_y(context.host, cell, slack * 0.5f, context.maps); break;
    default: break;
  }
  return used + metrics.vertical_frame();
}

CaptionBox layout_table_caption(const TablePartContext& context, NodeId caption, float origin_x, float origin_y,
                                float left, float table_width, float y) {
  const css::ComputedStyle& style = context.host.computed_style(caption);
  const BoxMetrics metrics = resolve_box_metrics(style, table_width);
  // In a table 300 wide, margins of 10 on each side leave a border box of 280, and a horizontal
  // frame of 12 leaves 268 for the content.
  const float border_width = std::fmax(table_width - metrics.margin.horizontal(), 0.0f);
  const float content_width = std::fmax(border_width - metrics.horizontal_frame(), 0.0f);
  const float top = y + metrics.margin.top;
  float content = part_content_height(context, caption,
                                      origin_x + left + metrics.margin.left + metrics.border.left +
                                          metrics.padding.left,
                                      origin_y + top + metrics.border.top + metrics.padding.top, content_width);
  if (const std::optional<float> specified = specified_height(style, 0.0f)) {
    // Unlike a cell, a caption follows its box-sizing: a height of 50 with a vertical frame of 12
    // ends as a border box of 50 under border-box, and of 62 otherwise.
    content = style.box_sizing == css::BoxSizing::BorderBox ? std::fmax(*specified - metrics.vertical_frame(), 0.0f)
                                                            : *specified;
  }
  const float border_height = content + metrics.vertical_frame();
  // The margins go into the outer height, which the caller adds up to place the next caption, so
  // the margins of neighbouring captions do not collapse.
  return {{left + metrics.margin.left, top, border_width, border_height}, border_height + metrics.margin.vertical()};
}

void shift_subtree_y(const LayoutHost& host, NodeId node, float offset, LayoutMaps& maps) {
  shift_descendants(host, node, offset, maps, true);
}

void move_subtree_y(const LayoutHost& host, NodeId node, float offset, LayoutMaps& maps) {
  shift_descendants(host, node, offset, maps, false);
}

// Moves the listed nodes' own rects and fragments too, but not their entries in the box map, which
// the caller rewrites from the moved rects. No node may lie inside another one of the list, or it
// would move twice.
void move_boxes_y(const LayoutHost& host, std::span<const NodeId> nodes, float offset, LayoutMaps& maps) {
  if (offset == 0.0f) return;
  for (NodeId id : nodes) {
    maps.subtree_layouts.forget_latest(id);
    if (auto rect = maps.box_rects.find(id); rect != maps.box_rects.end()) shift_rect(rect->second, offset);
    if (auto fragment = maps.fragments.find(id); fragment != maps.fragments.end()) {
      move_fragment(fragment->second, 0.0f, offset);
    }
    shift_descendants(host, id, offset, maps, false);
  }
}

void place_table_child(const TablePartContext& context, NodeId child, const Rect& border_box, float parent_origin_x,
                       float parent_origin_y) {
  const css::ComputedStyle& style = context.host.computed_style(child);
  BoxMetrics metrics = resolve_box_metrics(style, border_box.width);
  // The content width follows from the box the table assigned, not from the part's own width
  // property: 120 with a frame of 14 gives 106.
  metrics.width = std::fmax(border_box.width - metrics.horizontal_frame(), 0.0f);
  record_box(context.maps, child, parent_origin_x, parent_origin_y, border_box, metrics, style);
}

}  // namespace morva::web
