// The hover and focus states of a page's elements as painting shows them: the hovered element and its ancestors,
// whose hover styles (and those their hover gives their descendants) are laid over the computed styles when the
// page is painted, and the focused element with its focus, focus-visible and focus-within styles. A change of
// either state starts the CSS transitions of the properties it changes.
#pragma once

#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::scene {

class Page;
class PageInput;
struct PaintedFocus;

// Replaces the page's hover set (the hovered element first, then its ancestors). True when painting must follow:
// an element that left or entered the set has interaction rules of its own, or a style painting lays over the
// document changed.
bool apply_hover_set(Page& page, std::vector<web::NodeId> hover_set);

// The focus of `input` as painting shows it.
[[nodiscard]] PaintedFocus focus_to_paint(const PageInput& input);

// Brings the focus the page paints to its input's focus. True when painting must follow: a style painting lays
// over the document changed.
bool apply_painted_focus(Page& page);

}  // namespace morva::scene
