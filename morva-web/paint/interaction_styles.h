// The styles of the interaction states active in a frame (hover, a hovered ancestor, focus, focus within,
// focus visible), laid over the computed styles of the nodes they affect. The live document is never copied for
// these states: a frame is painted from the live document with an overlay that holds the restyled records of the
// affected nodes only, put in place for the build of the frame's paint output and taken out again after it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/style/cascade/interaction_rules.h"

namespace morva::web {

class ViewDocument;

// Computed styles that replace those of a few live nodes for one frame.
class PaintStyleOverlay {
 public:
  // The style painting uses for `node`: the overlay's record, else the node's own.
  [[nodiscard]] const css::ComputedStyle& style_of(const ViewNode& node) const;
  // The overlay's record for `id`, or null.
  [[nodiscard]] const css::ComputedStyle* find(NodeId id) const;
  [[nodiscard]] bool empty() const { return styles_.empty(); }
  [[nodiscard]] std::size_t size() const { return styles_.size(); }

  // Lays `diff` over the style `node` paints with so far.
  void apply(const ViewNode& node, const StyleDiff& diff);
  // Paints node `id` with `style`, replacing what the overlay held for it.
  void set(NodeId id, css::ComputedStyle style) { styles_.insert_or_assign(id, HeldStyle(std::move(style))); }
  // The ids the overlay holds styles for, in no particular order.
  template <class Visit>
  void for_each_id(Visit&& visit) const {
    for (const auto& [id, style] : styles_) visit(id);
  }

 private:
  friend class StyleOverlayInPlace;
  // Held as the nodes hold their own, so that putting the overlay in place is a plain exchange.
  using HeldStyle = decltype(ViewNode::computed_style);
  std::unordered_map<NodeId, HeldStyle> styles_;
};

// Puts an overlay's styles in place of the nodes' own for as long as it lives, and the nodes' own back when it
// ends: the styles trade places, so nothing is copied, and painting code reads the nodes as they stand. Nothing
// else may touch the document meanwhile.
class StyleOverlayInPlace {
 public:
  StyleOverlayInPlace(ViewDocument& document, PaintStyleOverlay& overlay);
  ~StyleOverlayInPlace();
  StyleOverlayInPlace(const StyleOverlayInPlace&) = delete;
  StyleOverlayInPlace& operator=(const StyleOverlayInPlace&) = delete;

 private:
  void trade();

  ViewDocument& document_;
  PaintStyleOverlay& overlay_;
};

// A copy of `style` with every field present in `diff` replaced.
[[nodiscard]] css::ComputedStyle style_with_animation_overrides(const css::ComputedStyle& style,
                                                                const StyleDiff& diff);

// The styles the active states lay over the live document: the differences of hovered ancestors, then of
// hovered nodes, then the focus-within differences of the focused node and its ancestors, then the focused
// node's focus-visible difference when focus is visible on it, else its focus difference. When none applies the
// overlay is empty and the live document is painted as it stands.
// `hover` lists the nodes in the hover state (the hovered element and its ancestors: a handful of ids).
[[nodiscard]] PaintStyleOverlay refresh_paint_for_nodes(const ViewDocument& document, std::span<const NodeId> hover,
                                                    std::optional<NodeId> focused,
                                                    std::optional<NodeId> focus_visible);

// The (node, difference) pairs that hovered ancestors make active: for a node with ancestor-hover entries, the
// first entry whose level reaches the nearest hovered ancestor (the parent is level 1), when not empty.
[[nodiscard]] std::vector<std::pair<NodeId, StyleDiff>> collect_ancestor_hover_diffs(const ViewDocument& document,
                                                                                    std::span<const NodeId> hover);

// Whether the focused node or one of its ancestors has a difference that focus makes active.
[[nodiscard]] bool focus_needs_restyle(const ViewDocument& document, NodeId focused,
                                       std::optional<NodeId> focus_visible);

}  // namespace morva::web
