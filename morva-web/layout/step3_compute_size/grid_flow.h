// Grid and flex item collection: the in-flow children of a container that become its items.
#pragma once

#include <vector>

#include "morva-web/elements/layout_host.h"

namespace morva::web {

// The container's items in document order: its children without display none, without absolutely or fixed
// positioned ones and without text made only of collapsible white space; a display contents child is replaced
// by its own items.
[[nodiscard]] std::vector<NodeId> collect_grid_items(const LayoutHost& host, NodeId container);

}  // namespace morva::web
