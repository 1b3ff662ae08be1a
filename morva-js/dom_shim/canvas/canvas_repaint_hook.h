// The change hook the page runtime attaches to its canvas realm: a canvas whose pixels changed is noted for a
// repaint in the page's dirty set, and the event loop is woken so that a frame comes.
#pragma once

#include <functional>
#include <string_view>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/dirty_set.h"

namespace morva::js {

// A canvas is noted once per commit: a script turn of 70,000 rectangles on one canvas makes one note and one
// wake-up, not 70,000 (a wake-up is an event on the window's queue, which would overflow and lose input). The
// first change after the commit took the batch notes the canvas again. A node id that does not parse notes
// nothing but still wakes the loop.
[[nodiscard]] std::function<void(std::string_view node)> canvas_repaint_hook(base::SharedCell<web::DirtySet> dirty,
                                                                             std::function<void()> wake);

}  // namespace morva::js
