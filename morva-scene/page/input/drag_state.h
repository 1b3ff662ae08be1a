// The page's side of an HTML drag started with the pointer: the candidate a primary press chose, where the press
// was, and the session the first move far enough away starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/geometry.h"

namespace morva::scene {

// The drop operation the page's listeners chose for the current target.
enum class DragOperation : std::uint8_t { Undecided, None, Copy, Link, Move };

struct DragSession {
  std::string source;   // the dragged element's node id
  std::string drag_id;  // "morva-drag-" and the drag counter
  std::optional<std::string> current_target;
  std::optional<base::Rect> source_rect;
  float pointer_x = 0;
  float pointer_y = 0;
  float image_offset_x = 12.0f;
  float image_offset_y = 12.0f;
  bool drop_accepted = false;
  bool external = false;
  DragOperation operation = DragOperation::Undecided;
};

struct PageDragState {
  // The pressed element if draggable, else its nearest draggable ancestor; none after any other press.
  std::optional<std::string> candidate;
  std::optional<std::pair<float, float>> press_point;
  // The press point within the candidate's box, clamped to it; none when its box is not known.
  std::optional<std::pair<float, float>> image_offset;
  // One more for every drag started (drags from outside the window count too).
  std::uint64_t counter = 0;
  std::optional<DragSession> session;
  // Drags whose "dragstart" was canceled in the current batch: their later records are not delivered.
  std::vector<std::string> canceled;
};

}  // namespace morva::scene
