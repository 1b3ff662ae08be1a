// The element native of rendered text: `__morva_el_getInnerText`, which answers an element's text as a reader
// sees it on screen (the innerText getter), in one call that walks the subtree with the computed styles.
//
// The read flushes layout once, then walks: display:none subtrees give nothing, hidden text (visibility other
// than visible) gives nothing while its visible descendants still count, text-transform is applied (to ASCII
// letters), collapsible white space is collapsed
// and dropped at the start and end of each line, preserved white space is kept, <br> gives "\n", a table cell
// not last in its row is followed by "\t" and a row not last in its table by "\n", block-level boxes ask for
// one line break around them and <p> for two; runs of asked-for breaks become their largest count, and those at
// the start and end are dropped. Generated content is no DOM node and gives nothing.
// An element that is not being rendered (not in the document, or display:none on it or an ancestor) answers
// undefined: its reader falls back to its text content. A node out of the document is answered without a flush.
#pragma once

#include <optional>
#include <string>

#include "morva-js/dom_shim/elements/element_natives.h"
#include "morva-web/dom/view_document.h"

namespace morva::js {

void install_text_read_bodies(BridgeTable<ElementHandles>& table);

// The rendered text of `element` in `document` as its styles stand; none when it is not being rendered.
[[nodiscard]] std::optional<std::string> rendered_text(const web::ViewDocument& document, web::NodeId element);

}  // namespace morva::js
