// The element natives of markup and cloning: `__morva_el_getInnerHTML`, `__morva_el_getOuterHTML`,
// `__morva_el_setInnerHTML` and `__morva_el_cloneNode`.
// - The getters serialise the node's children, or the node itself, live or detached; "" for an unknown node.
// - setInnerHTML replaces an element's children with the parsed markup (runtime/dom_api/markup_write.h): the old
//   children leave as removeChild takes them, so one a script holds keeps working and the others are freed; the
//   focus goes with them when it lay inside; one observer record lists the new and the old children; a style
//   element's new text also feeds the shim's style registry; a new layout epoch. Text and comment nodes are not
//   written.
// - cloneNode (deep) answers the id of a new detached copy, or null for an unknown node; nothing is recorded.
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

void install_markup_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
