// The element natives that read the tree: `__morva_el_parentOf`, `__morva_el_ancestorsOf` (every ancestor,
// nearest first), `__morva_el_childrenOf`, the first, last and sibling reads with their element variants,
// `__morva_el_contains`, `__morva_el_hasChildNodes`, `__morva_el_isConnected`,
// `__morva_el_compareDocumentPosition`, `__morva_el_matches`, `__morva_el_querySelector` and
// `__morva_el_querySelectorAll`.
//
// Each takes one shared borrow of the document and walks only what it answers; live and detached nodes are read
// alike. Without a document, or for a text that is not an id, the reads that answer ids warn and answer null or
// "" (the others answer false, or 33 for compareDocumentPosition). The parent, child and sibling reads answer
// their id as a number. A selector is parsed once per call; one that does not parse fails the call with a
// "SyntaxError". The queries search the node's descendants, never the node, with the node as :scope and the
// page's focus for :focus and :focus-within.
//
// compareDocumentPosition answers the DOM's bits: 0 for the node itself, 20 for a descendant, 10 for an ancestor,
// 2 or 4 for a node before or after it in one tree, and for nodes of different trees (the live tree, a detached
// one) DISCONNECTED | IMPLEMENTATION_SPECIFIC with PRECEDING (35) or FOLLOWING (37) by id order, so the answer
// reversed is the other one; 33 when an id names no node.
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

void install_tree_read_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
