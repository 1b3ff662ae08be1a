#include "morva-web/layout/out_of_flow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/grid/grid_alignment.h"
#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/content_distribution.h"
#include "morva-web/layout/preferred_width.h"
#include "morva-web/layout/resolved_length.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;

float max0(float value) { return max_length(value, 0.0f); }

bool is_intrinsic_keyword(const std::optional<css::LengthPercentageAuto>& value) {
  return value && (value->kind == Kind::MinContent || value->kind == Kind::MaxContent);
}

// "[abs-resolve] …" on standard error whenever MORVA_DEBUG_BUTTON_RELAYOUT exists, read at each use.
void debug_line(NodeId id, float x, float y, const Rect& cb) {
  if (std::getenv("MORVA_DEBUG_BUTTON_RELAYOUT") == nullptr) return;
  std::fprintf(stderr, "[abs-resolve] node=%u parent_content=(%.1f,%.1f) cb=(%.1f,%.1f %.1fx%.1f)\n", id,
               static_cast<double>(x), static_cast<double>(y), static_cast<double>(cb.x), static_cast<double>(cb.y),
               static_cast<double>(cb.width), static_cast<double>(cb.height));
}

class OutOfFlowWalk {
 public:
  OutOfFlowWalk(const LayoutHost& host, float viewport_width, float viewport_height, const TextMeasurer& measurer,
                LayoutMaps& maps)
      : host_(host), viewport_width_(viewport_width), viewport_height_(viewport_height), measurer_(measurer),
        maps_(maps) {}

  void walk(NodeId id, float x, float y, const Rect& cb) {
    // What an image, a canvas, a media element, a frame or an embed holds is not shown: nothing in it is laid out.
    if (host_.element_kind(id).hides_its_content()) return;
    // The positions the size pass gave flex and grid items, by node id.
    std::unordered_map<NodeId, ItemPlacement> reference;
    if (const auto grid = maps_.boxes.grid.find(id); grid != maps_.boxes.grid.end()) {
      for (const ItemPlacement& p : align_grid_items(grid->second, maps_.boxes)) reference.emplace(p.node_id, p);
    } else if (const auto flex = maps_.boxes.flex.find(id); flex != maps_.boxes.flex.end()) {
      for (const ItemPlacement& p : place_flex_lines(flex->second)) reference.emplace(p.node_id, p);
    }
    walk_children(id, id, x, y, cb, reference);
  }

 private:
  // `children_of` is `parent` itself or a display contents element below it, whose children count as its own.
  void walk_children(NodeId parent, NodeId children_of, float x, float y, const Rect& cb,
                     const std::unordered_map<NodeId, ItemPlacement>& reference) {
    for (NodeId child : host_.layout_children(children_of)) {
      const css::ComputedStyle& style = host_.computed_style(child);
      if (style.display == css::Display::None) continue;
      if (style.display == css::Display::Contents) {
        walk_children(parent, child, x, y, cb, reference);
        continue;
      }
      if (style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed) {
        resolve_positioned(parent, child, style, x, y, cb);
        continue;
      }
      const auto box = maps_.boxes.boxes.find(child);
      if (box == maps_.boxes.boxes.end()) {
        // An inline element holding nothing but positioned boxes has no box of its own; line flow kept their
        // static positions from the same origin as its own, so they resolve here. As a containing block it stands
        // where the first of them was met, empty.
        Rect child_cb = cb;
        if (establishes_containing_block(style)) {
          const auto found = maps_.static_positions.find(child);
          if (found == maps_.static_positions.end()) continue;
          child_cb = {x + found->second.x, y + found->second.y, 0.0f, 0.0f};
        }
        walk_children(child, child, x, y, child_cb, {});
        continue;
      }
      const LayoutBox& b = box->second;
      Rect placed{b.x, b.y, b.width, b.height};
      if (const auto p = reference.find(child); p != reference.end()) {
        placed = {p->second.x, p->second.y, p->second.width, p->second.height};
      }
      const float padding_x = x + placed.x + b.border.left;
      const float padding_y = y + placed.y + b.border.top;
      Rect child_cb = cb;
      if (establishes_containing_block(style)) {
        child_cb = {padding_x, padding_y, max0(placed.width - b.border.horizontal()),
                    max0(placed.height - b.border.vertical())};
      }
      walk(child, padding_x + b.padding.left, padding_y + b.padding.top, child_cb);
    }
  }

  // The width the insets and margins of a box of auto width leave it in a containing block `cb_width` wide; with
  // both insets auto the box starts at its static position `static_x`.
  static float shrink_to_fit_room(const css::ComputedStyle& style, float cb_width, float static_x) {
    const std::optional<float> left = definite_size(style.left, cb_width, style.font.size);
    const std::optional<float> right = definite_size(style.right, cb_width, style.font.size);
    const ResolvedSides margin = resolved_margin(style);
    float room = cb_width - margin[3].resolve(cb_width) - margin[1].resolve(cb_width);
    if (left) room -= *left;
    if (right) room -= *right;
    if (!left && !right) room -= static_x;
    return room;
  }

  // The width of a box's content with nothing to constrain it: the shrink-to-fit width floats take too.
  float preferred_content(NodeId id, float cb_width) const {
    return preferred_width(host_, id, cb_width, measurer_, maps_);
  }

  // The containing block a grid container gives an absolutely positioned child: the area its grid lines name,
  // an automatic line standing for the padding edge (CSS Grid, "Absolute Positioning"). `padding_box` is the
  // grid's, its content box starting at (x, y).
  [[nodiscard]] Rect grid_area(const GridLayout& grid, const css::ComputedStyle& grid_style,
                               const css::ComputedStyle& child, const Rect& padding_box, float x, float y) const {
    const GridTrackEdges edges = grid_track_edges(grid);
    const PositionedGridLines lines = positioned_grid_lines(grid_style, child, grid.width,
                                                            edges.column_sizes.size(), edges.row_sizes.size());
    // A line opening an area stands at the start of the track after it, a line closing one at the end of the
    // track before it: the gaps between tracks belong to neither.
    const auto line_at = [](const std::vector<float>& offsets, const std::vector<float>& sizes, std::uint64_t line,
                            bool opening) {
      if (offsets.empty()) return 0.0f;
      if (opening && line < offsets.size()) return offsets[line];
      if (line == 0) return offsets.front();
      const std::size_t before = std::min<std::size_t>(line, offsets.size()) - 1;
      return offsets[before] + sizes[before];
    };
    const auto axis = [&](std::optional<std::uint64_t> start, std::optional<std::uint64_t> end,
                          const std::vector<float>& offsets, const std::vector<float>& sizes, float origin,
                          float padding_start, float padding_end) {
      const float from = start ? origin + line_at(offsets, sizes, *start, true) : padding_start;
      const float to = end ? origin + line_at(offsets, sizes, *end, false) : padding_end;
      return std::pair{from, max_length(to, from)};
    };
    const auto [left, right] = axis(lines.column_start, lines.column_end, edges.column_offsets, edges.column_sizes, x,
                                    padding_box.x, padding_box.x + padding_box.width);
    const auto [top, bottom] = axis(lines.row_start, lines.row_end, edges.row_offsets, edges.row_sizes, y,
                                    padding_box.y, padding_box.y + padding_box.height);
    return {left, top, right - left, bottom - top};
  }

  void resolve_positioned(NodeId parent, NodeId id, const css::ComputedStyle& style, float x, float y,
                          const Rect& current_cb) {
    Rect cb = style.position == css::PositionKind::Fixed ? Rect{0.0f, 0.0f, viewport_width_, viewport_height_}
                                                         : current_cb;
    const css::ComputedStyle& parent_style = host_.computed_style(parent);
    if (style.position == css::PositionKind::Absolute && establishes_containing_block(parent_style)) {
      if (const auto grid = maps_.boxes.grid.find(parent); grid != maps_.boxes.grid.end()) {
        cb = grid_area(grid->second, parent_style, style, current_cb, x, y);
      }
    }
    debug_line(id, x, y, cb);

    const ResolvedSides padding = resolved_padding(style);
    const float h_frame = visible_border_width(style.border.left) + visible_border_width(style.border.right) +
                          padding[3].resolve(cb.width) + padding[1].resolve(cb.width);
    float w0 = 0.0f;
    float h0 = 0.0f;
    std::optional<IntrinsicSize> svg;
    if (host_.element_kind(id).is(TagKind::Svg)) svg = host_.intrinsic_size(id);
    if (svg) {
      w0 = svg->width.value_or(0.0f);
      h0 = svg->height.value_or(0.0f);
    }
    std::optional<float> intrinsic;
    if (is_intrinsic_keyword(style.width) || is_intrinsic_keyword(style.min_width) ||
        is_intrinsic_keyword(style.max_width)) {
      intrinsic = max0(preferred_content(id, cb.width) + h_frame);
    }

    // The static position: where block flow left the box, else the parent's content origin.
    float origin_x = x;
    float origin_y = y;
    bool right_to_left = false;
    if (const auto found = maps_.static_positions.find(id); found != maps_.static_positions.end()) {
      origin_x += found->second.x;
      origin_y += found->second.y;
      right_to_left = found->second.right_to_left;
    }
    const float static_x = origin_x - cb.x;
    const float static_y = origin_y - cb.y;
    // A box with neither inset across that stands in right-to-left text ends at its static position.
    const bool ends_at_static = right_to_left && !definite_size(style.left, cb.width, style.font.size) &&
                                !definite_size(style.right, cb.width, style.font.size);
    const ResolvedSides margin = resolved_margin(style);
    const float h_margins = margin[3].resolve(cb.width) + margin[1].resolve(cb.width);
    const auto place = [&](float sx, float sy, float height) {
      Rect placed = resolve_absolute_box(style, sx, sy, w0, height, cb, intrinsic);
      if (ends_at_static) placed.x -= placed.width + h_margins;
      return placed;
    };
    if (!svg && is_auto_size(style.width)) {
      // Shrink to fit: within the room the insets and margins leave in the containing block (a box with neither
      // inset starts at its static position, or ends there), but never below the widest piece that cannot be cut.
      const float room = shrink_to_fit_room(style, cb.width, ends_at_static ? cb.width - static_x : static_x) - h_frame;
      w0 = preferred_content(id, cb.width);
      if (w0 > room) w0 = max_length(room, min_content_width(host_, id, cb.width, measurer_, &maps_));
      w0 = max0(w0 + h_frame);
    }
    Rect box = place(static_x, static_y, h0);
    auto [sx, sy] = static_position_in_flex(host_, parent, id, origin_x, origin_y, cb, box.width, box.height, maps_);
    if (std::fabs(sx - static_x) > kLayoutEpsilon || std::fabs(sy - static_y) > kLayoutEpsilon) {
      box = place(sx, sy, h0);
    }

    const BoxMetrics m = resolve_box_metrics(style, max_length(box.width, cb.width));
    const float content_x = box.x + m.border.left + m.padding.left;
    const float content_y = box.y + m.border.top + m.padding.top;
    const float content_width = max0(box.width - m.horizontal_frame());
    const bool auto_height = !style.height || style.height->kind == Kind::Auto ||
                             style.height->kind == Kind::MinContent || style.height->kind == Kind::MaxContent ||
                             style.height->kind == Kind::FitContent;
    const bool both_insets = definite_size(style.top, cb.height, style.font.size) &&
                             definite_size(style.bottom, cb.height, style.font.size);
    if (auto_height && !both_insets) {
      const float content = lay_out_box_content(host_, id, content_x, content_y, content_width, viewport_width_,
                                                viewport_height_, measurer_, maps_, std::nullopt,
                                                ChildMargins::Contained);
      const float h1 = content + m.vertical_frame();
      std::tie(sx, sy) = static_position_in_flex(host_, parent, id, origin_x, origin_y, cb, box.width, h1, maps_);
      box = place(sx, sy, h1);
    } else {
      (void)lay_out_box_content(host_, id, content_x, content_y, content_width, viewport_width_, viewport_height_,
                                measurer_, maps_, max0(box.height - m.vertical_frame()), ChildMargins::Contained);
    }

    record_box(maps_, id, x, y, box, m, style);
    const float left = box.x - cb.x;
    const float top = box.y - cb.y;
    maps_.relative_offsets.insert_or_assign(
        id, RelativeOffsets{top, cb.width - left - box.width, cb.height - top - box.height, left});

    const Rect padding_box{box.x + m.border.left, box.y + m.border.top, max0(box.width - m.border.horizontal()),
                           max0(box.height - m.border.vertical())};
    walk(id, padding_box.x + m.padding.left, padding_box.y + m.padding.top, padding_box);
  }

  const LayoutHost& host_;
  float viewport_width_;
  float viewport_height_;
  const TextMeasurer& measurer_;
  LayoutMaps& maps_;
};

}  // namespace

std::pair<float, float> static_position_in_flex(const LayoutHost& host, NodeId parent, NodeId child, float x,
                                                float y, const Rect& containing_block, float width, float height,
                                                const LayoutMaps& maps) {
  float sx = x - containing_block.x;
  float sy = y - containing_block.y;
  const auto flex = maps.boxes.flex.find(parent);
  if (flex == maps.boxes.flex.end()) return {sx, sy};
  const css::ComputedStyle& style = host.computed_style(child);
  // align-self auto stands for the container's align-items.
  const css::AlignItems align = style.align_self.value_or(host.computed_style(parent).align_items);
  const ResolvedSides margin = resolved_margin(style);
  const float cb_width = containing_block.width;
  const bool column = static_cast<std::uint8_t>(flex->second.direction) > 1;
  const float start = column ? margin[3].resolve(cb_width) : margin[0].resolve(cb_width);
  const float end = column ? margin[1].resolve(cb_width) : margin[2].resolve(cb_width);
  const float size = column ? width : height;
  const float free_space = flex->second.cross_size - (size + start + end);
  float offset = start;
  if (align == css::AlignItems::FlexEnd) offset += free_space;
  if (align == css::AlignItems::Center) offset += free_space * 0.5f;
  (column ? sx : sy) += offset;
  return {sx, sy};
}

void resolve_out_of_flow_boxes(const LayoutHost& host, NodeId id, float x, float y, const Rect& containing_block,
                               float viewport_width, float viewport_height, const TextMeasurer& measurer,
                               LayoutMaps& maps) {
  OutOfFlowWalk(host, viewport_width, viewport_height, measurer, maps).walk(id, x, y, containing_block);
}

}  // namespace morva::web
