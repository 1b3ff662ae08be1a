// A drag that comes from outside the window (files or data from another application), as the runner tracks it
// while it is over the window: the dragged items with the two lists kept beside them, the label shown with it,
// and the targets the drag entered. When it ends, by a drop or by leaving the window, the items and the label go;
// the entered targets go only when it left, since a drop's events still name them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morva::scene {

struct NativeDragState {
  std::vector<std::string> items;       // file paths or data texts, as dragged
  std::vector<std::string> item_types;  // the MIME type of each item
  std::vector<std::string> item_names;  // the file name of each item
  std::vector<std::string> entered;     // the page targets the drag is over, innermost last
  std::optional<std::string> label;
};

// Empties the items, their two lists and the label; a drag that left the window also forgets what it entered.
void end_native_drag(NativeDragState& state, bool dropped);

}  // namespace morva::scene
