/*
 * Turns the nodes of a laid-out document into a flat list of paint items, and that list into the
 * commands a painter runs. A whole build ranks the nodes, emits each one's items, adds the hit
 * regions and last derives the commands, which read the finished list. Rebuilding one node or one
 * subtree goes through the same per-node step but stops at the items, so its result agrees with a
 * whole build. The free functions below it resolve lengths, radii, transforms and paint order, and
 * measure how far content reaches through nested clips.
 */
#include "morva-web/paint/paint_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "morva-base/error.h"
#include "morva-web/paint/command_builder.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/intersect_clip.h"
#include "morva-web/paint/paint_stream_memo.h"

namespace morva::web {
namespace {

constexpr std::string_view kUnresolvedId = "paint stream node id should resolve";

[[nodiscard]] Rect shifted(const Rect& rect, StickyShift shift) {
  return {rect.x + shift.x, rect.y + shift.y, rect.width, rect.height};
}

// A NaN width or height fails the comparison, so such a rectangle counts as having no area.
[[nodiscard]] bool has_area(const Rect& rect) { return rect.width > 0.0f && rect.height > 0.0f; }

// A quarter turn and 90 degrees both come out at about 1.5708. The return after the switch covers
// a kind outside the enumerators.
[[nodiscard]] float radians(const css::AngleUnit& angle) {
  switch (angle.kind) {
    case css::AngleUnit::Kind::Deg: return angle.value * 0.017453292f;
    case css::AngleUnit::Kind::Rad: return angle.value;
    case css::AngleUnit::Kind::Turn: return angle.value * 6.2831855f;
  }
  return 0.0f;
}

[[nodiscard]] bool is_visible(const css::ComputedStyle& style) {
  return style.display != css::Display::None && style.visibility == css::Visibility::Visible;
}

// Whoever walks the tree must not go below a node skipped here: content inside a fixed box, for
// one, does not widen the scrollable content of the boxes around it.
[[nodiscard]] bool is_skipped_for_extent(const ViewNode& node) {
  if (node.kind.is_comment() || is_head_only_tag(node.tag)) return true;
  const css::ComputedStyle& style = node.computed_style;
  return !is_visible(style) || style.position == css::PositionKind::Fixed;
}

// A builder serves one call: each public method moves its result out of `stream_`. The memos and
// table data live as long as the builder, so what is worked out for one node is at hand for the
// next.
class StreamBuilder {
 public:
  // For a whole build the memos are sized by the document's id bound, since nearly every node asks
  // about its ancestors and neighbours share most of them.
  StreamBuilder(const ViewDocument& document, const PaintTable& paint, const FrameDocuments& frame_documents)
      : StreamBuilder(document, paint, frame_documents, node_id_bound(document.nodes)) {}
  // `bound` sizes the per-node memos: 0 for a builder of one node's items, whose ancestors are walked unkept.
  StreamBuilder(const ViewDocument& document, const PaintTable& paint, const FrameDocuments& frame_documents,
                std::size_t bound)
      : document_(document),
        geometry_(geometry_table(document)),
        paint_(paint),
        frame_documents_(frame_documents),
        sticky_(bound, document.nodes.size()),
        fixed_chain_(bound, document.nodes.size()) {}

  // The items of one node, as the whole build gives them.
  std::vector<PaintStreamItem> node_items(const ViewNode& node) && {
    emit_node(node);
    return std::move(stream_.items);
  }

  // The items of every displayed node of the subtree at `root`, each node's together; the subtrees of nodes that
  // are not displayed give nothing.
  std::vector<PaintStreamItem> subtree_items(const ViewNode& root) && {
    // The stack pops the last child first: a root with children 2 and 3 gives the root, then 3 and
    // its subtree, then 2. The order between nodes is therefore not paint order; only the order
    // within one node's items can be relied on.
    std::vector<const ViewNode*> pending{&root};
    while (!pending.empty()) {
      const ViewNode& node = *pending.back();
      pending.pop_back();
      // The test is needed here although `emit_node` makes it too: that one only keeps the node
      // itself out, while this one keeps its children off the stack.
      if (node.computed_style->display == css::Display::None) continue;
      emit_node(node);
      for (const NodeId child : node.children) {
        if (const ViewNode* next = document_.node(child)) pending.push_back(next);
      }
    }
    return std::move(stream_.items);
  }

  // The steps depend on their order: the commands are built from `stream_.items`, so they come
  // last, and that call also fills in `fixed_roots`.
  PaintStream build() {
    // Nodes by paint order, then id, as `paint_order_key` ranks them; the keys are read once, not per comparison.
    struct Entry {
      std::int32_t paint_order;
      NodeId id;
      const ViewNode* node;
    };
    std::vector<Entry> order;
    order.reserve(document_.nodes.size());
    // Most nodes give a node item, a drawing item or two and a hit region.
    stream_.items.reserve(document_.nodes.size() * 3);
    for (const auto& [id, node] : document_.nodes) order.push_back({geometry_[id].paint_order, id, &node});
    // The id breaks ties, so the order is total and an unstable sort still gives the same list
    // each time. Entries (order 2, id 9), (0, 5) and (2, 4) come out as ids 5, 4, 9.
    std::ranges::sort(order, [](const Entry& a, const Entry& b) {
      return a.paint_order != b.paint_order ? a.paint_order < b.paint_order : a.id < b.id;
    });
    for (const Entry& entry : order) emit_node(*entry.node);
    append_hit_regions();
    // Made writable, so that its only holder may patch the commands of a few nodes in place later.
    stream_.commands = std::make_shared<std::vector<WebPaintCommand>>(
        build_web_paint_commands(document_, paint_, stream_.items, &stream_.fixed_roots));
    return std::move(stream_);
  }

 private:
  // The next node up through `parent`, while the ids resolve.
  std::optional<NodeId> resolved_parent(NodeId id) const {
    // An unknown node, a node without a parent and a parent id that does not resolve all end the
    // climb, so the memo callbacks get only ids that the document holds.
    const ViewNode* node = document_.node(id);
    if (node == nullptr || !node->parent || !document_.contains(*node->parent)) return std::nullopt;
    return node->parent;
  }

  // Adds up the node's own shift and those of its ancestors: a node shifted by 12 down inside one
  // shifted by 30 is drawn 42 lower. `above` is null at the top of the chain.
  StickyShift sticky_translation(NodeId id) {
    return sticky_.get(
        id, [this](NodeId n) { return resolved_parent(n); },
        [this](NodeId n, const StickyShift* above) {
          const NodeGeometry& own = geometry_[n];
          StickyShift shift{own.sticky_translate_x, own.sticky_translate_y};
          if (above != nullptr) {
            shift.x += above->x;
            shift.y += above->y;
          }
          return shift;
        });
  }

  // Fixed-positioned with no fixed ancestor.
  bool is_fixed_root(const ViewNode& node) {
    const css::ComputedStyle& style = node.computed_style;
    if (style.position != css::PositionKind::Fixed) return false;
    // The climb starts at the parent, because the node itself is fixed and would answer yes for
    // its own chain.
    const std::optional<NodeId> up = resolved_parent(node.node_id);
    return !up || !fixed_chain_.get(
                      *up, [this](NodeId n) { return resolved_parent(n); },
                      [this](NodeId n, const bool* above) {
                        const css::ComputedStyle& s = document_.node(n)->computed_style;
                        // The answer is handed down from above, so one fixed node marks everything
                        // below it and only the outermost fixed node counts as a root.
                        return s.position == css::PositionKind::Fixed || (above != nullptr && *above);
                      });
  }

  // The rank is read from the geometry here, so an item cannot carry an order that differs from
  // its node's.
  void push(const ViewNode& node, PaintStreamItemKind kind) {
    stream_.items.push_back({std::move(kind), node.node_id, geometry_[node.node_id].paint_order});
  }

  // A node that is not visible keeps the scopes it opens for its descendants, which CSS may still paint, but
  // draws nothing of its own.
  void emit_node(const ViewNode& node) {
    const css::ComputedStyle& style = node.computed_style;
    if (style.display == css::Display::None) return;
    const bool visible = style.visibility == css::Visibility::Visible;
    const StickyShift shift = sticky_translation(node.node_id);
    // The scopes and the backdrop below all use this shifted box, so they move together with a
    // sticky ancestor.
    const Rect box = shifted(node_box(geometry_[node.node_id]), shift);

    // Pushed for every displayed node, even one that draws nothing, and ahead of its other items.
    push(node, NodeItem{geometry_[node.node_id].paint_order, is_fixed_root(node)});
    // Written as a negation so that a NaN opacity opens a scope too. Opacity 1 gives no item, 0.5
    // gives one and goes on, and 0 gives one and then stops at the test below.
    if (!(style.opacity >= 1.0f)) push(node, OpacityItem{style.opacity});
    if (std::optional<TransformItem> transform = build_transform_ops(node, box)) push(node, std::move(*transform));
    if (std::optional<ClipPathInsetItem> clip = clip_path_inset(style, box)) push(node, *clip);
    if (visible && !style.backdrop_filter.empty() && has_area(box)) {
      push(node, BackdropFilterItem{style.backdrop_filter, box});
    }
    // Nothing of a fully transparent node's own drawing or overflow is emitted, but the items
    // pushed so far stay, so its opacity scope is still in the list for its descendants.
    if (!(style.opacity > 0.0f)) return;
    if (visible) {
      append_drawing_items(document_, paint_, {node, geometry_[node.node_id], shift}, frame_documents_, table_edges_,
                           table_columns_, stream_.items);
    }
    // Comes after the node's own drawing in the list, and runs for hidden nodes too, whose visible
    // descendants still have to be clipped and scrolled.
    append_overflow_scopes(node, shift);
  }

  // Percentages of top and bottom refer to the height, those of left and right to the width. A 200
  // by 100 box at (10, 20) with 10% on each side gives the rectangle (30, 30) of 160 by 80.
  static std::optional<ClipPathInsetItem> clip_path_inset(const css::ComputedStyle& style, const Rect& box) {
    if (!style.clip_path || style.clip_path->kind != css::ClipPath::Kind::Inset) return std::nullopt;
    if (!has_area(box)) return std::nullopt;
    const css::Sides<css::LengthPercentage>& inset = style.clip_path->inset;
    // Negative insets are raised to zero, so the clip never reaches outside the box.
    const float top = std::max(resolve_paint_length(inset.top, box.height), 0.0f);
    const float bottom = std::max(resolve_paint_length(inset.bottom, box.height), 0.0f);
    const float right = std::max(resolve_paint_length(inset.right, box.width), 0.0f);
    const float left = std::max(resolve_paint_length(inset.left, box.width), 0.0f);
    // Insets that meet or cross leave a side of zero length, and the item is still returned: an
    // empty clip hides everything, whereas no item would mean no clip at all.
    const Rect rect{box.x + left, box.y + top, std::max(0.0f, box.width - left - right),
                    std::max(0.0f, box.height - top - bottom)};
    return ClipPathInsetItem{rect, resolve_corner_radii(style.border_radius, rect.width, rect.height)};
  }

  // Gives a clip to a node that clips its overflow, and a scroll container as well when at least
  // one axis can scroll. The clip comes first in the list.
  void append_overflow_scopes(const ViewNode& node, StickyShift shift) {
    const NodeGeometry& placed = geometry_[node.node_id];
    if (!clips_overflow(placed)) return;
    const css::ComputedStyle& style = node.computed_style;
    // A node may have no layout fragment; its plain rectangle then stands for both the padding box
    // and the border box.
    const Fragment* fragment = placed.layout_fragment ? &*placed.layout_fragment : nullptr;
    const Rect node_rect = shifted({placed.x, placed.y, placed.width, placed.height}, shift);
    const Rect padding = fragment ? shifted(fragment->padding_rect, shift) : node_rect;
    if (has_area(padding)) {
      push(node, OverflowClipItem{padding, resolve_corner_radii(style.border_radius, padding.width, padding.height),
                                  placed.overflow_x, placed.overflow_y});
    }
    const auto scrolls = [](css::OverflowKind kind) {
      return kind == css::OverflowKind::Scroll || kind == css::OverflowKind::Auto;
    };
    // Clipping without scrolling on both axes ends here with just the clip item.
    if (!scrolls(placed.overflow_x) && !scrolls(placed.overflow_y)) return;
    ScrollContainerItem scroll;
    if (fragment) {
      scroll.rect = shifted(fragment->border_rect, shift);
      scroll.viewport_rect = padding;
      // The content is never reported smaller than the viewport: a 250 wide overflow in a 300 wide
      // padding box counts as 300, so the scroll range cannot go negative.
      scroll.content_width = std::max(fragment->scrollable_overflow.width, padding.width);
      scroll.content_height = std::max(fragment->scrollable_overflow.height, padding.height);
    } else {
      scroll.rect = scroll.viewport_rect = node_rect;
      // Without a fragment the extent is measured from the children, relative to this node's
      // corner. No clip is passed in, because content cut off by this very node is what scrolling
      // has to reach.
      std::pair<float, float> extent{0.0f, 0.0f};
      for (NodeId child : node.children) {
        accumulate_content_extent(document_, child, std::nullopt, node_rect.x, node_rect.y, extent);
      }
      scroll.content_width = std::max(node_rect.width, extent.first);
      scroll.content_height = std::max(node_rect.height, extent.second);
    }
    if (!has_area(scroll.rect) || !has_area(scroll.viewport_rect)) return;
    scroll.radii = resolve_corner_radii(style.border_radius, scroll.viewport_rect.width, scroll.viewport_rect.height);
    scroll.viewport_width = scroll.viewport_rect.width;
    scroll.viewport_height = scroll.viewport_rect.height;
    scroll.overflow_x = placed.overflow_x;
    scroll.overflow_y = placed.overflow_y;
    // A node with this attribute reports no native scrollbar whatever its style says, as Radix
    // scroll areas draw their own.
    scroll.scrollbar_width = node.attributes.contains("data-radix-scroll-area-viewport") ? css::ScrollbarWidth::None
                                                                                         : style.scrollbar_width;
    push(node, std::move(scroll));
  }

  // The hit-test rectangles of the nodes that are displayed and visible, topmost first.
  void append_hit_regions() {
    for (HitTestRect& rect : build_hit_test_rects(document_, paint_)) {
      const ViewNode* node = document_.node(rect.node_id);
      // Only display and visibility are tested, so a node with zero opacity, which draws nothing,
      // is not dropped here and can still be hit.
      if (node == nullptr || !is_visible(node->computed_style)) continue;
      push(*node, HitTestRegionItem{std::move(rect.clip_rects), rect.rect, rect.depth, rect.z_index,
                                    rect.hit_testable, rect.scroll_container, rect.is_popup});
    }
  }

  // The document, its geometry and the tables are held by reference, so they must outlive the
  // builder and stay unchanged while it runs.
  const ViewDocument& document_;
  const GeometryTable& geometry_;
  const PaintTable& paint_;
  const FrameDocuments& frame_documents_;
  AncestorMemo<StickyShift> sticky_;
  AncestorMemo<bool> fixed_chain_;  // the node or an ancestor is fixed
  CollapsedTableEdges table_edges_;
  TableColumnParts table_columns_;
  PaintStream stream_;
};

}  // namespace

// `reference` is the length that 100% stands for. With a reference of 200, a calc of 50% plus 10px
// gives 110. A plain length in a unit other than px counts as zero.
float resolve_paint_length(const css::LengthPercentage& value, float reference) {
  switch (value.kind) {
    case css::LengthPercentage::Kind::Length:
      return value.length.unit == css::LengthUnit::Px ? value.length.value : 0.0f;
    case css::LengthPercentage::Kind::Percentage: return value.percentage * reference / 100.0f;
    case css::LengthPercentage::Kind::Calc: return value.percentage * reference / 100.0f + value.length_px;
  }
  return 0.0f;
}

bool is_head_only_tag(const ElementTag& tag) {
  switch (tag.kind()) {
    case TagKind::Head:
    case TagKind::Title:
    case TagKind::Meta:
    case TagKind::Link:
    case TagKind::Style:
    case TagKind::Script:
    case TagKind::Noscript: return true;
    default: return false;
  }
}

PaintStream build_paint_stream(const ViewDocument& document, const PaintTable& paint,
                               const FrameDocuments& frame_documents) {
  return StreamBuilder(document, paint, frame_documents).build();
}

// The bound of 0 avoids setting up memos the size of the document for a single node; its ancestors
// are climbed directly instead. No hit regions or commands are built.
std::vector<PaintStreamItem> build_node_paint_items(const ViewDocument& document, const PaintTable& paint,
                                                   const FrameDocuments& frame_documents, const ViewNode& node) {
  return StreamBuilder(document, paint, frame_documents, 0).node_items(node);
}

// Also runs without memos, so each node in the subtree climbs its own ancestors, and setting up
// does not cost work for the whole page.
std::vector<PaintStreamItem> build_subtree_paint_items(const ViewDocument& document, const PaintTable& paint,
                                                      const FrameDocuments& frame_documents, const ViewNode& root) {
  return StreamBuilder(document, paint, frame_documents, 0).subtree_items(root);
}

// Records each sticky node's own shift without those of its ancestors, unlike the sums used for
// drawing. A sticky node that has not moved still gets an entry, with zeros.
NodeOffsetMap collect_node_offsets(const ViewDocument& document) {
  const GeometryTable& geometry = geometry_table(document);
  NodeOffsetMap offsets;
  for (const auto& [id, node] : document.nodes) {
    const NodeGeometry& placed = geometry[id];
    if (placed.sticky) {
      offsets.emplace(id, std::pair{placed.sticky_translate_x, placed.sticky_translate_y});
    }
  }
  return offsets;
}

// Both ids must be in the document; an unknown one is a broken invariant, not a case to sort.
// Equal orders fall back to the id, so two different nodes never compare as equal.
bool paint_order_key(const ViewDocument& document, NodeId a, NodeId b) {
  const ViewNode* na = document.node(a);
  const ViewNode* nb = document.node(b);
  if (na == nullptr || nb == nullptr) base::invariant_failed(kUnresolvedId);
  const std::int32_t oa = geometry(document, a).paint_order;
  const std::int32_t ob = geometry(document, b).paint_order;
  if (oa != ob) return oa < ob;
  return a < b;
}

// The tolerant counterpart of `paint_order_key`: ids that the document does not hold take the
// largest order and so sort towards the end, by id among themselves.
bool node_order_key(const ViewDocument& document, NodeId a, NodeId b) {
  if (document.nodes.empty()) return a < b;
  const GeometryTable& geometry = geometry_table(document);
  const auto order = [&](NodeId id) {
    return document.contains(id) ? geometry[id].paint_order : std::numeric_limits<std::int32_t>::max();
  };
  const std::int32_t oa = order(a);
  const std::int32_t ob = order(b);
  if (oa != ob) return oa < ob;
  return a < b;
}

// Follows `redirect` from id to id and returns the highest paint order met on the way. With 5
// leading to 8 and 8 to 2, and orders 3, 7 and 1, the key is 7. The chain must not loop, as only
// an id without an entry ends it. If none of the ids is in the document, the result is the
// smallest integer.
std::int32_t redirected_order_key(NodeId id, const ViewDocument& document,
                                  const std::unordered_map<NodeId, NodeId>& redirect) {
  const GeometryTable& geometry = geometry_table(document);
  std::int32_t key = std::numeric_limits<std::int32_t>::min();
  std::optional<NodeId> current = id;
  while (current) {
    if (document.contains(*current)) key = std::max(key, geometry[*current].paint_order);
    if (redirect.empty()) break;
    const auto next = redirect.find(*current);
    current = next == redirect.end() ? std::nullopt : std::optional<NodeId>(next->second);
  }
  return key;
}

CornerRadii resolve_corner_radii(const css::Corners<css::LengthPercentage>& corners, float width, float height) {
  // Percentages refer to the shorter side on both axes, so a corner has a single radius and stays
  // circular.
  const float reference = std::min(width, height);
  const auto corner = [reference](const css::LengthPercentage& value) {
    const float r = resolve_paint_length(value, reference);
    // An infinite radius becomes the largest float instead of zero, so the shrinking below can
    // still bring it down to the largest curve that fits.
    if (!std::isfinite(r)) return r < 0.0f ? 0.0f : std::numeric_limits<float>::max();
    return std::max(r, 0.0f);
  };
  CornerRadii radii{corner(corners.top_left), corner(corners.top_right), corner(corners.bottom_right),
                    corner(corners.bottom_left)};
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0.0f) || !(height > 0.0f)) return {};
  // Overlapping curves shrink uniformly (CSS Backgrounds and Borders 3, "Corner overlap").
  double f = 1.0;
  const auto limit = [&f](double length, double a, double b) {
    const double sum = a + b;
    if (sum > 0.0 && sum > length) f = std::min(f, length / sum);
  };
  // The indices run clockwise from the top left, so these calls cover the top, bottom, left and
  // right edges. The smallest factor wins and applies to every corner. On a 200 by 100 box with
  // radii of 80, the sides need 160, the factor is 0.625 and each radius becomes 50.
  limit(width, radii[0], radii[1]);
  limit(width, radii[2], radii[3]);
  limit(height, radii[0], radii[3]);
  limit(height, radii[1], radii[2]);
  if (f < 1.0) {
    for (float& r : radii) {
      r = static_cast<float>(std::clamp(r * f, 0.0, static_cast<double>(std::numeric_limits<float>::max())));
    }
  }
  return radii;
}

// The order of the operations matters: the separate translate, rotate and scale properties come
// first, then the functions of `transform` in their listed order, as CSS Transforms combines them.
std::optional<TransformItem> build_transform_ops(const ViewNode& node, const Rect& reference_box) {
  const css::ComputedStyle& style = node.computed_style;
  TransformItem item;
  // The array has six slots for every kind; a shorter list leaves the remaining ones at zero.
  const auto add = [&item](TransformOpKind kind, std::array<float, 6> values) {
    item.operations.push_back({kind, values});
  };
  if (style.translate) {
    add(TransformOpKind::Translate,
        {resolve_paint_length((*style.translate)[0], reference_box.width), resolve_paint_length((*style.translate)[1], reference_box.height)});
  }
  if (style.rotate) add(TransformOpKind::Rotate, {radians(*style.rotate)});
  if (style.scale) add(TransformOpKind::Scale, {(*style.scale)[0], (*style.scale)[1]});
  for (const css::TransformFunction& function : style.transform) {
    using Kind = css::TransformFunction::Kind;
    switch (function.kind) {
      case Kind::Translate:
        add(TransformOpKind::Translate, {resolve_paint_length(function.translate_x, reference_box.width),
                                         resolve_paint_length(function.translate_y, reference_box.height)});
        break;
      case Kind::Scale: add(TransformOpKind::Scale, {function.scale_x, function.scale_y}); break;
      case Kind::Rotate: add(TransformOpKind::Rotate, {radians(function.angle)}); break;
      // The matrix is in CSS order (a, b, c, d, e, f). SkewX sets c, so x grows with y, and SkewY
      // sets b, so y grows with x. At 45 degrees the tangent is 1.
      case Kind::SkewX: add(TransformOpKind::Matrix, {1.0f, 0.0f, std::tan(radians(function.angle)), 1.0f, 0.0f, 0.0f}); break;
      case Kind::SkewY: add(TransformOpKind::Matrix, {1.0f, std::tan(radians(function.angle)), 0.0f, 1.0f, 0.0f, 0.0f}); break;
      case Kind::Matrix: add(TransformOpKind::Matrix, function.matrix); break;
    }
  }
  // No operations means no item and so no scope. A function that changes nothing, such as a scale
  // of 1, still counts as one.
  if (item.operations.empty()) return std::nullopt;
  item.reference_box = reference_box;
  // The origin is absolute, not relative to the box: a box at x 40 and 200 wide with an origin of
  // 50% gives 140.
  item.origin_x = reference_box.x + resolve_paint_length(style.transform_origin.x, reference_box.width);
  item.origin_y = reference_box.y + resolve_paint_length(style.transform_origin.y, reference_box.height);
  return item;
}

// Measures one node: how far its visible box reaches right and down from the origin, and the clip
// its children get. An absent `clip` means unbounded. On false, for an unknown or skipped node,
// `out` is not written and must not be read.
bool content_reach_of(const ViewDocument& document, NodeId id, const std::optional<Rect>& clip, float origin_x,
                      float origin_y, ContentReachOf& out) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || is_skipped_for_extent(*node)) return false;
  const NodeGeometry& placed = geometry(document, id);
  const StickyShift own{placed.sticky_translate_x, placed.sticky_translate_y};
  out.right = 0.0f;
  out.bottom = 0.0f;
  // A box wholly clipped away leaves the zeros set above. One from 150 to 250, cut by a clip that
  // ends at 200 and measured from origin 100, reaches 100.
  if (const std::optional<Rect> box = intersect_clip(shifted(node_box(placed), own), clip); box && has_area(*box)) {
    out.right = std::max(0.0f, box->x + box->width - origin_x);
    out.bottom = std::max(0.0f, box->y + box->height - origin_y);
  }
  // `clips` tells two meanings of an absent `inner` apart: when it is false there is no clip at
  // all, when it is true nothing inside can show. Callers have to test both.
  out.clips = clips_overflow(placed);
  out.inner = clip;
  if (out.clips) {
    const Rect padding = placed.layout_fragment ? placed.layout_fragment->padding_rect
                                                : Rect{placed.x, placed.y, placed.width, placed.height};
    out.inner = intersect_clip(shifted(padding, own), clip);
  }
  return true;
}

namespace {

// Visits the subtree in document order with a stack of its own, so deep trees do not use up the
// call stack. Each entry carries the clip left by the ancestors above it.
template <class Reach, class Clips>
void walk_content_extent(const ViewDocument& document, NodeId id, std::optional<Rect> clip, float origin_x,
                         float origin_y, Reach&& reach, Clips&& clips) {
  struct Entry {
    NodeId id;
    std::optional<Rect> clip;
  };
  std::vector<Entry> work{{id, clip}};
  ContentReachOf box;
  while (!work.empty()) {
    Entry entry = std::move(work.back());
    work.pop_back();
    if (!content_reach_of(document, entry.id, entry.clip, origin_x, origin_y, box)) continue;
    reach(entry.id, box.right, box.bottom);
    if (box.clips) {
      // Called before the test below, so the caller also learns of nodes whose clip leaves
      // nothing.
      clips(entry.id, box.inner);
      // Passing the absent clip on to the children would make them unbounded instead of hidden.
      if (!box.inner) continue;  // nothing of the subtree shows
    }
    const ViewNode& node = *document.node(entry.id);
    // Pushed in reverse so that the first child is popped first.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) work.push_back({*it, box.inner});
  }
}

}  // namespace

// `extent` only grows, so a caller can gather several subtrees into one pair, as the scroll
// container does for its children.
void accumulate_content_extent(const ViewDocument& document, NodeId id, std::optional<Rect> clip, float origin_x,
                               float origin_y, std::pair<float, float>& extent) {
  walk_content_extent(
      document, id, clip, origin_x, origin_y,
      [&](NodeId, float right, float bottom) {
        extent.first = std::max(extent.first, right);
        extent.second = std::max(extent.second, bottom);
      },
      [](NodeId, const std::optional<Rect>&) {});
}

// `clips` may be empty and is tested before each call; `reach` is not tested and has to be
// callable.
void visit_content_extent(const ViewDocument& document, NodeId id, std::optional<Rect> clip, float origin_x,
                          float origin_y, const ContentReach& reach, const ContentClip& clips) {
  walk_content_extent(document, id, clip, origin_x, origin_y, reach, [&](NodeId at, const std::optional<Rect>& inner) {
    if (clips) clips(at, inner);
  });
}

// Gives `clip` the value a walk from the document root would have on arriving at `id`, without
// applying the clip of `id` itself. For the root that is no clip. After a false result, `clip` may
// hold a partial value and must not be used.
bool content_extent_clip_into(const ViewDocument& document, NodeId id, std::optional<Rect>& clip) {
  std::vector<NodeId> above;
  std::optional<NodeId> at = document.parent(id);
  // The step limit ends the climb even if the parent links form a loop; the test below then sees
  // whether it ended at the root.
  for (std::size_t steps = 0; at && steps <= document.nodes.size(); at = document.parent(*at), ++steps) {
    above.push_back(*at);
  }
  if (!document.contains(id) || (id != document.root && (above.empty() || above.back() != document.root))) {
    return false;
  }
  clip.reset();
  ContentReachOf box;
  // Goes from the root downwards, because each ancestor's clip is cut by the one above it. Only
  // the clips matter here, so the origin of zero has no effect.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    if (!content_reach_of(document, *it, clip, 0.0f, 0.0f, box) || (box.clips && !box.inner)) return false;
    clip = box.inner;
  }
  return true;
}

}  // namespace morva::web
