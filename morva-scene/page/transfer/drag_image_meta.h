// The picture a page drag shows under the pointer: the element the page chose with `setDragImage` (with the point
// of it that stays under the pointer), else the dragged element as it lay at the drag's start, following the
// pointer by the distance it moved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/geometry.h"
#include "morva-scene/page/input/drag_state.h"
#include "morva-web/dom/node_id.h"

namespace morva::scene {

struct DragImageMeta {
  web::NodeId node = 0;  // the page's drag-image element, else the drag source
  float x = 0;           // the image rectangle
  float y = 0;
  float width = 0;
  float height = 0;
  float hotspot_x = 0;  // the drag-start point minus the offset pair
  float hotspot_y = 0;
  float offset_x = 0;  // the page's drag-image offsets, else the pointer's current position
  float offset_y = 0;
  bool page_image = false;  // the page set a drag image
};

// Evaluates a script in the page and gives its text, none when it throws or there is no page runtime.
using PageEval = std::function<std::optional<std::string>(const std::string& script)>;
// A node's laid-out rectangle by its id text, none when it has none.
using NodeRectLookup = std::function<std::optional<base::Rect>(std::string_view node_id)>;

// The script that asks the page's drag store for its drag image: "" without one, else node id, x, y and the
// rectangle's x, y, width and height joined by "|" (a number that is not finite as "").
[[nodiscard]] std::string drag_image_meta_script(std::string_view store_id);

// The drag image of the drag in progress; none without a drag, for a drag from outside the window, or when no
// rectangle is known. `start` is where the drag began (client px).
[[nodiscard]] std::optional<DragImageMeta> query_drag_image_meta(const DragSession* session,
                                                                 std::optional<std::pair<float, float>> start,
                                                                 const PageEval& eval, const NodeRectLookup& rect);

// Where the ghost is drawn (client px): the image's point under the pointer for a page image, else the source's
// laid-out rectangle (document px, moved by the page's scroll) moved as far as the pointer moved since the start.
[[nodiscard]] base::Rect drag_ghost_placement(const DragImageMeta& meta, const DragSession& session, float scroll_x,
                                              float scroll_y);

}  // namespace morva::scene
