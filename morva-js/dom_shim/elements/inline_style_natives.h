// The natives behind an element's `style` object: `__morva_style_get` and `__morva_style_getCssText` (reads), and
// `__morva_style_set`, `__morva_style_remove` and `__morva_style_setCssText` (writes through the mutation layer,
// runtime/dom_api/inline_style_write.h). None throws or warns: a write without a mutation layer, for a text that
// is not an id, an unknown node or a value the property registry refuses is dropped and answers undefined.
// - Reads answer the style attribute of the live or detached element: get the value of the last declaration of
//   the name as given (the one that applies), getCssText the attribute as stored; "" for none. A page without a
//   live document answers from the page state's inline styles (getCssText: the names in byte order).
// - A write that changed the attribute records its one record, then marks layout by the property: a layout
//   property starts a new epoch, a transform or custom property makes the next read flush, a paint-only one
//   nothing; setCssText always starts a new epoch.
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

// Appends the five style natives to the element table.
void append_inline_style_natives(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
