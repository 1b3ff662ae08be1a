// Hit-test rectangles: the boxes input uses to find the node under a point. Every element contributes the box
// it occupies on screen (a link inside a paragraph one box per line it touches), open select lists and date
// pickers their popup, and the paths of an inline svg thin boxes along their outline. Each rectangle carries the
// clip rectangles of the ancestors that cut it; the list is sorted topmost first.
//
// Coordinates are CSS px in document coordinates before any scrolling: the consumer applies scroll offsets,
// knowing the scroll containers from the `scroll_container` flags and the order of the clip rectangles.
#pragma once

#include <cstdint>
#include <memory>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_stream_memo.h"
#include "morva-web/paint/stream_items.h"

namespace morva::web {

// An affine map: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Transform2D {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;

  // This map followed by `local` applied first: (this × local).
  [[nodiscard]] Transform2D then(const Transform2D& local) const;
  // The bounds of the rectangle's four mapped corners; width and height never negative.
  [[nodiscard]] Rect map_rect(const Rect& rect) const;

  friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

struct HitTestRect {
  std::vector<Rect> clip_rects;  // one per clipping ancestor, outermost first; empty for popups and paths
  Rect rect;                     // the bounds after the node's accumulated transform
  std::uint64_t depth = 0;       // ancestors of the node; popups add 1000
  NodeId node_id = 0;
  std::int32_t z_index = 0;  // popups add 1000; path segments 0
  bool hit_testable = false;
  bool scroll_container = false;
  bool is_popup = false;
  // The greatest paint order over the node and its ancestors: the first key of the list's order.
  std::int32_t order_key = std::numeric_limits<std::int32_t>::min();

  friend bool operator==(const HitTestRect&, const HitTestRect&) = default;
};

// Whether `a` comes before `b` in a hit-test list (topmost first): popups first, then by the greatest paint order
// over the node and its ancestors, z-index, depth and node id, all descending. Rectangles of one node tie.
[[nodiscard]] bool hit_rect_above(const HitTestRect& a, const HitTestRect& b);

// Child id to parent id, from every node's children list (the `parent` field is not consulted).
using ParentMap = std::unordered_map<NodeId, NodeId>;
[[nodiscard]] ParentMap collect_parent_map(const NodeMap& nodes);
// Keeps a parent map current after the child lists of `touched` nodes changed (nodes that gained or lost
// children, and nodes added or taken out): the children of the live ones point at them again, and a touched
// node that is no longer live, or no longer listed by its recorded parent, loses its entry. Entries of nodes that
// left the document with a removed subtree stay until `prune_parent_map`.
void update_parent_map(ParentMap& parents, const NodeMap& nodes, std::span<const NodeId> touched);
// Drops the entries of nodes that are no longer live.
void prune_parent_map(ParentMap& parents, const NodeMap& nodes);

// The box a node is hit by: its layout fragment, else for an element of positive size a fragment whose every
// rectangle is its stored box; nothing for text, comments and empty elements without a fragment.
[[nodiscard]] std::optional<Fragment> hit_fragment(const ViewNode& node, const NodeGeometry& placed);

// An element's box as a page's getBoundingClientRect reads it at scroll 0: its hit fragment's border box moved by
// the sticky shifts of its chain and mapped through its accumulated transform, as `hits` (a `HitGeometry`, or any
// type with its `sticky_translation` and `transform`) gives them; nothing where `hit_fragment` gives nothing.
template <class Hits>
[[nodiscard]] std::optional<Rect> transformed_hit_box(Hits& hits, const ViewNode& node, const NodeGeometry& placed,
                                                      NodeId id) {
  const std::optional<Fragment> hit = hit_fragment(node, placed);
  if (!hit) return std::nullopt;
  const StickyShift shift = hits.sticky_translation(id);
  const Rect border{hit->border_rect.x + shift.x, hit->border_rect.y + shift.y, hit->border_rect.width,
                    hit->border_rect.height};
  return hits.transform(id).map_rect(border);
}

// The node's own transform about its origin (its box moved by `shift`), or identity: one step of
// `HitGeometry::transform`.
[[nodiscard]] Transform2D node_local_transform(const ViewNode& node, const NodeGeometry& placed, StickyShift shift);

// The per-node geometry of one hit-test build, each value computed once per node from its parent's (parents
// through the parent map). Input's own document-geometry builder reads the same values.
class HitGeometry {
 public:
  // `whole_document` prepares tables for every node at once; without it each value is worked out when first
  // asked for, along the node's ancestor chain only.
  HitGeometry(const ViewDocument& document, const ParentMap& parents, bool whole_document = true);

  [[nodiscard]] std::optional<NodeId> parent(NodeId id) const;
  // The node's own sticky translation plus its ancestors'; a node missing from the map adds nothing.
  [[nodiscard]] StickyShift sticky_translation(NodeId id);
  // The parent's transform followed by the node's own `translate`, `rotate`, `scale` and `transform`.
  [[nodiscard]] const Transform2D& transform(NodeId id);
  // The number of ancestors.
  [[nodiscard]] std::uint64_t depth(NodeId id);
  // The padding boxes of the overflow-clipping ancestors, each in transformed document coordinates, outermost
  // first; a fixed element with no fixed ancestor escapes them all.
  [[nodiscard]] const std::vector<Rect>& clip_rects(NodeId id);
  // Whether the node's padding box clips its descendants: it adds one rectangle to their clip lists.
  [[nodiscard]] bool clips_descendants(NodeId id) { return overflow_clip(id) != nullptr; }
  // The greatest paint order over the node and its ancestors; the smallest i32 when none is in the map.
  [[nodiscard]] std::int32_t order_key(NodeId id);
  // Whether a proper ancestor is a select element (ancestors missing from the map are passed over).
  [[nodiscard]] bool inside_select(NodeId id);
  // The node of `id` in the map; null when there is none.
  [[nodiscard]] const ViewNode* node(NodeId id) const {
    if (!dense_) return document_->node(id);
    return id < nodes_.size() ? nodes_[id] : nullptr;
  }
  // What layout left for `id`.
  [[nodiscard]] const NodeGeometry& placed(NodeId id) const { return (*geometry_)[id]; }

 private:
  [[nodiscard]] bool has_fixed_ancestor(NodeId id);
  // The sticky-shifted padding box of a node that clips its descendants; null for any other.
  [[nodiscard]] const Rect* overflow_clip(NodeId id);

  const ViewDocument* document_;
  const ParentMap* parents_;
  const GeometryTable* geometry_;
  bool dense_;
  std::vector<const ViewNode*> nodes_;  // by id, found once rather than hashed on every query (dense only)
  std::vector<NodeId> parent_;  // kNoParent where the map has no entry (dense only)
  AncestorMemo<StickyShift> sticky_;
  AncestorMemo<Transform2D> transform_;
  AncestorMemo<std::uint64_t> depth_;
  AncestorMemo<std::shared_ptr<const std::vector<Rect>>> clips_;
  AncestorMemo<std::int32_t> order_;
  AncestorMemo<bool> fixed_chain_;   // the node or an ancestor is fixed
  AncestorMemo<bool> select_chain_;  // the node or an ancestor is a select
  std::vector<std::optional<Rect>> overflow_clip_;  // the sticky-shifted padding box of clipping nodes (dense)
  std::unordered_map<NodeId, std::optional<Rect>> overflow_clip_of_;  // worked out when asked (sparse)
};

// The hit-test rectangles of a laid-out document, topmost first: open popups, then by the greatest paint order
// over the node and its ancestors, z-index, depth and node id, all descending. The document and its paint
// records are only read.
[[nodiscard]] std::vector<HitTestRect> build_hit_test_rects(const ViewDocument& document, const PaintTable& paint);
// The same with a parent map the caller keeps.
[[nodiscard]] std::vector<HitTestRect> build_hit_test_rects(const ViewDocument& document, const PaintTable& paint,
                                                            const ParentMap& parents);
// The rectangles of the live nodes among `nodes` alone, in list order: merged by `hit_rect_above` into a list
// that holds every other node's rectangles as they stand, they give the list a whole build gives. Only the
// nodes' ancestor chains are read.
[[nodiscard]] std::vector<HitTestRect> build_hit_test_rects_of(const ViewDocument& document, const PaintTable& paint,
                                                               const ParentMap& parents, std::span<const NodeId> nodes);

}  // namespace morva::web
