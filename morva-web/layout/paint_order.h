// Paint order: every node's rank in the order boxes are painted, back to front. Stacking contexts (a z-index,
// fixed or sticky positioning, isolation) paint as units; inside one, negative z-index contexts come first, then
// everything at z 0 and then positive z, each group in tree order, where at every level of the tree positioned
// boxes follow their non-positioned siblings. Generated pseudo nodes marked "data-morva-synthetic-pseudo" with
// a negative z-index paint right after their parent's box instead of behind the stacking context.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// A node marked "data-morva-synthetic-pseudo" (whatever its value) with a negative z-index.
[[nodiscard]] bool is_synthetic_pseudo(const ViewNode& node);

// Whether the node paints its descendants as one unit: a z-index, fixed or sticky positioning, or isolation,
// unless it is a generated pseudo node as above.
[[nodiscard]] bool forms_stacking_context(const ViewNode& node);

// The rank of every live node, 0-based, capped at 2147483647. The walks are iterative, so any nesting depth is
// safe; nodes the walk from `root` does not meet are ranked too.
[[nodiscard]] std::unordered_map<NodeId, std::int32_t> compute_paint_order(const NodeMap& nodes, NodeId root);

// Ranks the whole document: stores every live node's key in its `paint_order` and keeps the ranking in the
// document's `paint_order_index`. Keys are ordered with room between them (see PaintOrderIndex): they are
// only ever compared, never counted. A node keeps the key it had wherever that still fits the new order, so
// the nodes whose key changed, appended to `moved` when it is given, are those that moved relative to the
// others.
void assign_paint_order(ViewDocument& document, std::vector<NodeId>* moved = nullptr);

// Ranks again only the nodes of one subtree after a change inside it: `members` is the subtree, its root
// first and every node once. The subtree's nodes take keys in the room its unit holds, so the rest of the page
// keeps its keys; when that room runs out, the nearest enclosing unit spreads its keys out again. The keys
// written compare as the ranks `assign_paint_order` would give, and the nodes whose key changed are appended
// to `moved`. False,
// with nothing written, when the subtree cannot be ranked alone: the index does not describe the document as
// the last ranking left it (nodes added or removed elsewhere, the root moved or its own paint keys changed),
// or the subtree's nodes do not paint as one run (a z-index below its root takes part in an outer stacking
// context, or its parent links disagree with its children lists), or no enclosing unit has room for it.
[[nodiscard]] bool assign_subtree_paint_order(ViewDocument& document, NodeId root, std::span<const NodeId> members,
                                              std::vector<NodeId>& moved);

}  // namespace morva::web
