// Elements: element objects with their natives, inline style, reflected attributes, inserted scripts.
// The element natives of attributes, class, text and identity: `__morva_el_getAttribute`, `__morva_el_hasAttribute`,
// `__morva_el_getAttributeNames`, `__morva_el_getClassName`, `__morva_el_getTextContent`, their writes
// (`__morva_el_setAttribute`, `__morva_el_removeAttribute`, `__morva_el_setClassName`, `__morva_el_setTextContent`)
// and `__morva_el_getSnapshot`.
// - Names are used as given. getAttributeNames answers the names in attribute order, joined by ",".
// - A write that changed the node leaves its record through the mutation layer and an attribute record for the
//   observers; a new layout epoch only for the names that can change layout (any case; not the data- and aria-
//   names other than the drag-and-drop markers) and for every text write.
// - setTextContent's old children leave as removeChild takes them (one a script holds keeps working), taking the
//   focus with them when it lay inside; a style element's new text also feeds the shim's style registry.
// - getSnapshot answers "tag|nodeType|namespace|id" (the id last and unescaped, so it may hold "|"): "#text|3||"
//   for a text node, the SVG namespace for svg elements and what lies in them (a foreignObject's content is
//   XHTML again). The node's id counts as handed to script from then on. A node the document does not hold is
//   answered from the page's node registry, else "".
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

void install_attribute_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
