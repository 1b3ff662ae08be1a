// Builds the web paint commands from a freshly built paint stream. The stream has decided what each node draws;
// the builder decides the order and nesting in which the replay meets it: it walks the document tree from the
// root, children in paint order, wraps every node's drawing and descendants in the node's opacity, transform,
// clip, overflow-clip and scroll scopes, paints the fixed-position subtrees last, inside the root's scopes, and
// writes an `Unsupported` command wherever a node declares a property the stream carries no item for.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "morva-web/paint/paint_commands.h"

namespace morva::web {

// The command list of `items`, the stream just built from `document`; `fixed_roots`, when given, gets the fixed
// roots the list paints after the rest of the root, in paint order. The walk keeps its own stack, so any depth of
// tree is safe.
[[nodiscard]] std::vector<WebPaintCommand> build_web_paint_commands(const ViewDocument& document,
                                                                    const PaintTable& paint,
                                                                    std::span<const PaintStreamItem> items,
                                                                    std::vector<NodeId>* fixed_roots = nullptr);

// The commands the walk writes for one node: those that open it (its scopes and drawing) before its children,
// and those that close it after them. Both empty when `items` (the node's own items) hold no node item.
struct NodeCommands {
  std::vector<WebPaintCommand> open;
  std::vector<WebPaintCommand> close;
};
[[nodiscard]] NodeCommands build_node_commands(const ViewDocument& document, const PaintTable& paint,
                                               const ViewNode& node, std::span<const PaintStreamItem> items);

// The commands the walk writes for the subtree at `root`, in the list of the whole document built with
// `fixed_roots` (the document's fixed roots in paint order, which the subtree's walk passes over; `root` is walked
// as one of them when it is one). Empty when the subtree paints nothing; none when the subtree holds a fixed root
// that `fixed_roots` lacks. `items` must hold the items of the subtree's nodes.
[[nodiscard]] std::optional<std::vector<WebPaintCommand>> build_subtree_commands(
    const ViewDocument& document, const PaintTable& paint, std::span<const PaintStreamItem> items, NodeId root,
    std::vector<NodeId> fixed_roots);

// Whether the whole walk paints `node` among the fixed roots, after everything else of the root (below).
[[nodiscard]] bool is_painted_fixed_root(const ViewDocument& document, const PaintTable& paint, const ViewNode& node);

// The fixed-positioned elements painted after everything else of the root: fixed, not the root, and every
// ancestor up to the top found, displayed, visible, not fixed, not a head-only element or comment, and not a
// text control or select. In no particular order.
[[nodiscard]] std::vector<NodeId> painted_fixed_roots(const ViewDocument& document, const PaintTable& paint);

// A copy of `children` in paint order: ascending paint order, then id; an id the document lacks sorts last.
[[nodiscard]] std::vector<NodeId> children_in_paint_order(const ViewDocument& document,
                                                          std::span<const NodeId> children);

// A table cell whose nearest `table` ancestor collapses its borders.
[[nodiscard]] bool is_collapsed_table_cell(const ViewDocument& document, const PaintTable& paint, const ViewNode& node);

// The canvas paint of a `canvas` element with a non-empty replaced rectangle, with no image yet.
[[nodiscard]] std::optional<CanvasPaint> canvas_command_payload(const ViewDocument& document, const PaintTable& paint,
                                                                const ViewNode& node);

}  // namespace morva::web
