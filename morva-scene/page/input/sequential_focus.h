// Sequential focus navigation (Tab and Shift+Tab): the page's candidates in the standard's order, positive
// tabindex values first in ascending order, then everything with tabindex 0 or none, each group in document order.
#pragma once

#include <cstdint>
#include <vector>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

// A candidate of the focus order: its tab index and its position in document order.
struct FocusOrderKey {
  std::int32_t tab_index = 0;
  std::uint64_t position = 0;
};
// The strict order: one with a positive tab index before one without; otherwise the smaller tab index (negative
// ones counted as 0), then the earlier position.
[[nodiscard]] bool focus_order_before(const FocusOrderKey& a, const FocusOrderKey& b);

// The focusable elements whose tabindex is absent or not negative, in focus order.
[[nodiscard]] std::vector<web::NodeId> sequential_focus_order(const web::ViewDocument& document,
                                                              const web::FormControlStates& states);

// Moves focus to the next candidate after the focused node (the previous one backwards), wrapping at the ends;
// without a focused candidate, to the first (the last backwards). Focuses as the host does.
void navigate_sequential_focus(PageInput& page, bool backward);

}  // namespace morva::scene
