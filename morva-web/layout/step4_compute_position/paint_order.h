// Paint order: every node's rank in the order boxes are painted, back to front. Stacking contexts (a z-index,
// fixed or sticky positioning, isolation) paint as units; inside one, negative z-index contexts come first, then
// everything at z 0 and then positive z, each group in tree order, where at every level of the tree positioned
// boxes follow their non-positioned siblings. Generated pseudo nodes marked "data-morva-synthetic-pseudo" with
// a negative z-index paint right after their parent's box instead of behind the stacking context.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "morva-web/model/view_document/view_document.h"

namespace morva::web {

// A node marked "data-morva-synthetic-pseudo" (whatever its value) with a negative z-index.
[[nodiscard]] bool is_synthetic_pseudo(const ViewNode& node);

// The rank of every live node, 0-based, capped at 2147483647. The walks are iterative, so any nesting depth is
// safe; nodes the walk from `root` does not meet are ranked too.
[[nodiscard]] std::unordered_map<NodeId, std::int32_t> compute_paint_order(const NodeMap& nodes, NodeId root);

}  // namespace morva::web
