// The element natives that change the shape of the document: `__morva_el_appendChild`,
// `__morva_el_insertBefore`, `__morva_el_removeChild` and `__morva_el_remove`; and the two through which the
// element objects of removed nodes are let go: `__morva_el_notConnectedAmong` (ids joined by ","; answers those
// not in the document, each as "<id>" or, under a removed tree's root, "<id>:<root>") and `__morva_el_releaseNode` (id; frees a removed tree no script holds, answers how many
// nodes went).
//
// Each changes the live document at once through the mutation layer, which records the change for the next
// commit, then queues the mutation observers' child-list records (a move queues a removal on the old parent,
// then an insertion, as the DOM does, also when both parents are one) and starts a new layout epoch.
// - appendChild (parent, child) and insertBefore (parent, child, reference; "" or "null" appends) answer the
//   child text as given. A move the document refuses, a missing mutation layer or a text that is not an id
//   throws "HierarchyRequestError: <operation> failed for parent=<p> child=<c>"; nothing changes.
// - removeChild (parent, child) answers the child text; a child the parent does not list throws the same
//   text. remove (node) answers undefined and never throws: a node without a parent stays where it is.
// - A removal that takes the focused element (or the control being edited) with it clears the focus record
//   and ends the editing; no blur event is queued.
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

// Gives the six entries of the element table their bodies.
void install_tree_mutation_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
