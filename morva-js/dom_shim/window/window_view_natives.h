// The bodies of the window's scroll, computed-style, matchMedia and form-submission globals.
//
// - `__morva_window_scrollTo` (x, y) stores the window's scroll offset (a value that is not finite or not above
//   0 stores 0) and queues a window-scroll request for the runner, which clamps it to the document; no flush.
//   `__morva_window_scrollX` and `__morva_window_scrollY` answer the stored offset.
// - `__morva_getComputedStyle_nodeId` (id) makes the computed-style cache fresh for that one node: a node
//   already cached costs nothing (a trace line with MORVA_LAYOUT_READ_TRACE); otherwise layout is flushed for
//   reading and the layout-read state's fill writes that node's values (never every node's).
//   `__morva_refreshComputedStyle_nodeId` always flushes; `__morva_hasComputedStyle_nodeId` answers whether the
//   node is cached; `__morva_getComputedStyleProp` (id, name) answers the cached value or "" (a list item's
//   marker values are named "::marker <property>"). The values are read under the page's focus: when focus has
//   moved since the cache was filled, these three first drop the entries of the old and the new focused node and
//   their ancestors, whose focus rules the move may change.
//   `__morva_pseudoElementNode` (id, "before" | "after") answers the id text of the node that carries the
//   pseudo-element's style, or "".
// - `__morva_matchMedia_register` (query) registers the query with the page's media-query registry and
//   answers "<id>:1" or "<id>:0".
// - `__morva_form_submit` (form id) queues a script-requested submission for the page runtime (an empty id
//   queues nothing).
#pragma once

#include "morva-js/dom_shim/window/window_natives.h"

namespace morva::js {

// Gives the scroll, computed-style, matchMedia and form-submission entries of the window table their bodies.
void install_window_view_bodies(BridgeTable<WindowHandles>& table);

}  // namespace morva::js
