// The tick's materialisation step: the insertions of registry nodes that scripts made on a page whose view the
// logic side shows (a precompiled view package) become view-document operations, and the logic mutations that
// scripts queued during the tick are taken.
//
// For each pending insertion (node id, parent id), in order: an id that is not numeric is dropped with a trace
// line; an inline svg gets its markup rebuilt from its subtree (its children stay nodes, so later writes to them
// still reach the markup, which the mutation layer refreshes on every write); the node's live subtree becomes one
// AddNodes operation per node and a children operation per element after its descendants, then a children
// operation for the parent when the registry knows it; the nodes and their registry parents are marked dirty for
// the view bridge, observers get one child-list record per registry node added, and the operations become one
// IrDiff mutation, with a new layout epoch. List items get no marker node: layout paints markers itself.
//
// The natives queue no pending insertion for a page with a live document, so there the step only takes the
// queued mutations. Without a document and a mutation layer the insertions stay pending.
#pragma once

#include <vector>

#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-js/dom_shim/install/dom_bridge.h"

namespace morva::scene {

// Runs the insertions, then takes the page state's logic mutation list (the IrDiff mutations made here last).
[[nodiscard]] std::vector<ir::IrMutation> take_mutations(const js::DomBridgeRecords& records);

}  // namespace morva::scene
