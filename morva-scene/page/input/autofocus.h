// The `autofocus` element of a newly loaded document: after the page's first scripts have run, the interactive
// control carrying the attribute with the smallest node id (the one created first) is focused as the host
// focuses, with a visible focus ring. A disabled control is never a candidate.
#pragma once

#include <optional>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

[[nodiscard]] bool is_autofocus_candidate(const web::ViewDocument& document, const web::FormControlStates& states,
                                          web::NodeId node);
// The candidate with the smallest node id; none without one.
[[nodiscard]] std::optional<web::NodeId> autofocus_target(const web::ViewDocument& document,
                                                          const web::FormControlStates& states);
// Focuses the page's autofocus element, if it has one; answers it.
std::optional<web::NodeId> focus_autofocus_element(PageInput& page);

}  // namespace morva::scene
