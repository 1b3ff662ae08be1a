// The viewport given to a laid-out document and the sticky translations that follow from it.
#pragma once

#include <utility>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// The sticky translation (tx, ty) of one live node under the viewport and inner scroll offsets given; (0, 0)
// for a node that is not sticky or whose scroll container is gone.
[[nodiscard]] std::pair<float, float> sticky_translation(const ViewDocument& document, const ViewNode& node,
                                                         const ViewportWindow& viewport,
                                                         const ScrollOffsets& inner_scroll);

// Stores the viewport in the document and recomputes the sticky translation of every live node;
// `inner_scroll` holds the scroll offsets (x, y) of inner scroll containers by node id. True when any node's
// translation changed.
bool set_viewport_window(ViewDocument& document, float scroll_x, float scroll_y, float width, float height,
                         const ScrollOffsets& inner_scroll);
bool set_viewport_window_unscrolled(ViewDocument& document, float scroll_x, float scroll_y, float width,
                                    float height);

}  // namespace morva::web
