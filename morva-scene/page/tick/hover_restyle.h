// The hover state of a page's elements as painting shows it: the hovered element and its ancestors, whose hover
// styles (and those their hover gives their descendants) are laid over the computed styles when the page is
// painted. A change of the hovered set starts the CSS transitions of the properties it changes.
#pragma once

#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::scene {

class Page;

// Replaces the page's hover set (the hovered element first, then its ancestors). True when painting must follow:
// an element that left or entered the set has interaction rules of its own, or a style painting lays over the
// document changed.
bool apply_hover_set(Page& page, std::vector<web::NodeId> hover_set);

}  // namespace morva::scene
