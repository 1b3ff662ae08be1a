// The element natives of layout reads and scrolling: `__morva_el_getBoundingClientRect`,
// `__morva_el_getLayoutMetrics`, `__morva_el_setScroll` and `__morva_el_scrollIntoView`.
//
// Reads answer from the node's layout record (layout_rect_source.h) after the layout-read flush, which commits
// and lays out only when a write came since the last flush. While writes are pending, the html and body elements
// (and the id "0") answer their record as it stands, and a node without a record answers its metrics without a
// flush, so that a page being built does not force a layout per read; a canvas's metrics always flush.
// - getBoundingClientRect: "x,y,width,height"; "0,0,0,0" without a record.
// - getLayoutMetrics: x, y, width, height, scroll top and left, scroll width and height, client width and height,
//   client left and top; twelve zeros without a record. The client size falls back to the box, the scroll size
//   is at least the client size; a canvas's client size is its own and its client origin its content box's.
// Numbers are the shortest decimal text that reads back as the same 32-bit float, never with an exponent.
// - setScroll (left, top) clamps to the record's scrollable range and stores it in the record (without a record:
//   negative and NaN become 0), then queues the scroll for the frame; no flush, no new layout epoch.
// - scrollIntoView (block) queues "center", "end" or "nearest" (exactly), anything else as start.
// With MORVA_LAYOUT_READ_TRACE present (any value, asked at each call) each read writes its "[layout-read]" read
// and provisional lines; the flush and cached lines follow the trace switch.
#pragma once

#include <string>

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

void install_layout_read_bodies(BridgeTable<ElementHandles>& table);

// Appends a float as the shortest fixed-point text that reads back to it ("12.5", "0", "-3"); -0 is "0".
void append_layout_number(std::string& out, float value);

}  // namespace morva::js
