// HTML drag and drop from the pointer, as far as the page starts it: a primary press on a draggable element (or
// inside one) makes it the drag candidate, a move of at least 5 px with the button held starts the session with
// "dragstart", and every further move sends "drag" to the source and "dragenter", "dragleave" and "dragover" to
// the element under the pointer. Links and images start with the default data a browser gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

// A "draggable" attribute decides (empty or "true" after trimming, in any case, is draggable; anything else is
// not); without one, an img is draggable and so is an a with an href.
[[nodiscard]] bool is_draggable_element(std::string_view tag, const web::AttributeMap& attributes);
// The same for a node of the live tree, else of the detached arena; false for unknown ids.
[[nodiscard]] bool is_draggable_node(const web::ViewDocument& document, web::NodeId node);

// A primary press on `target`: an earlier session's data transfer is cleared and the session dropped, then the
// target or its nearest draggable ancestor becomes the candidate, with the press's viewport point and its place
// within the candidate's box.
void note_drag_press(PageInput& page, std::string_view target, float client_x, float client_y, float page_x,
                     float page_y);

// The per-move step, while the primary button is held: starts the drag once the pointer is 5 px from the press,
// then queues drag, dragleave, dragenter and dragover.
void update_drag_on_pointer_move(PageInput& page, const std::string& hit_target, float x, float y,
                                 js::Modifiers modifiers);

// The attribute value trimmed and resolved against the page's URL (an absolute URL normalised); none when empty
// or when it does not resolve.
[[nodiscard]] std::optional<std::string> resolve_drag_url(const PageInput& page, std::string_view value);
// & < > " ' escaped for an attribute value.
[[nodiscard]] std::string escape_html_attribute(std::string_view text);
// ("text/uri-list", url), ("text/plain", url), ("text/html", markup).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> default_drag_payload(const std::string& url,
                                                                                   const std::string& markup);
// The default drag data of a link or an image with a resolvable address; none for any other node.
[[nodiscard]] std::optional<std::vector<std::pair<std::string, std::string>>> default_drag_data(
    const PageInput& page, const web::ViewDocument& document, web::NodeId node);

}  // namespace morva::scene
