// What crosses the page's edge (page/transfer): pointer moves and hits, drags in and out, files, the clipboard.
//
// What a pointer move over a page queues, and which cursor it shows: the hover transition records between the
// element hovered before and the one hovered now (out and leave on the chain left, over and enter on the chain
// entered, outermost first), the pointermove and mousemove of the point (a queued move of the same kind, target,
// buttons and modifiers taking the new one's place with its movement added), the drag step behind them, and the
// cursor shape of the element under the pointer or of a drag in progress. Nothing here hit-tests or restyles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/input/drag_state.h"
#include "morva-scene/page/transfer/cursor_icon.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
class PaintStyleOverlay;
}

namespace morva::scene {

class PageInput;

// The target text followed by the ids of its ancestors, nearest first; the text alone without a live document or
// for a text that names no live node.
[[nodiscard]] std::vector<std::string> hover_chain(PageInput& page, std::string_view target);

// Queues pointerout, pointerleave, mouseout and mouseleave on the chain left (old target first, outwards), then
// pointerover, pointerenter, mouseover and mouseenter on the chain entered (the enter records outermost first).
// Nothing when both targets are the same (or both absent). (x, y) is the viewport point.
void dispatch_hover_transitions(PageInput& page, const std::optional<std::string>& old_target,
                                const std::optional<std::string>& new_target, float x, float y);

// Queues the pointermove and mousemove of one move over `target` (coalescing with queued moves), with the
// page's pressed buttons, then runs the drag step (`update_drag_on_pointer_move`).
// (movement_x, movement_y) is how far the pointer went since the move before.
void dispatch_pointer_move(PageInput& page, const std::string& target, float x, float y, float offset_x,
                           float offset_y, js::Modifiers modifiers, float movement_x = 0, float movement_y = 0);

// The link target of the node or its nearest ancestor that is a link: an a element's href, else any element's
// "href" attribute.
[[nodiscard]] std::optional<std::string> nearest_link_href(const web::ViewDocument& document, web::NodeId node);

// The cursor over a node: its computed cursor when that has a shape other than the arrow (with the running
// animations' values laid over it when `animated` holds a style for the node), else the hand inside a link, else
// the arrow. A cursor of default inside a link therefore shows the hand.
[[nodiscard]] CursorIcon cursor_for_web_node(const web::ViewDocument& document, web::NodeId node,
                                             const web::PaintStyleOverlay* animated = nullptr);

// The cursor while a drag started in the page is under way.
[[nodiscard]] CursorIcon drag_cursor_icon(DragOperation operation);

}  // namespace morva::scene
