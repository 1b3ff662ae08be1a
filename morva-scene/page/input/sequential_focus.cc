/*
 * Works out the Tab order from the live document and moves focus one step along it. The order is
 * built afresh for each move, so changes to the tree, tabindex values or control states since the
 * last Tab count at once.
 */
#include "morva-scene/page/input/sequential_focus.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/page_input.h"

namespace morva::scene {

bool focus_order_before(const FocusOrderKey& a, const FocusOrderKey& b) {
  // Tab indexes 0, 2, 1, 2 at positions 1 to 4 sort as 1, 2, 2, 0, the two 2s by position.
  const bool a_positive = a.tab_index >= 1;
  const bool b_positive = b.tab_index >= 1;
  if (a_positive != b_positive) return a_positive;
  const std::int32_t a_index = std::max(a.tab_index, 0);
  const std::int32_t b_index = std::max(b.tab_index, 0);
  if (a_index != b_index) return a_index < b_index;
  return a.position < b.position;
}

std::vector<web::NodeId> sequential_focus_order(const web::ViewDocument& document,
                                                const web::FormControlStates& states) {
  std::vector<std::pair<FocusOrderKey, web::NodeId>> candidates;
  std::uint64_t position = 0;
  document.visit_live_subtree(document.root, true, [&](web::NodeId id, const web::ViewNode& node) {
    // Counted before the filters, text nodes included: positions may have gaps, but only their
    // order matters.
    ++position;
    if (!node.kind.is_element()) return;
    const std::optional<std::int32_t> tab_index = tabindex_value(node);
    if (tab_index && *tab_index < 0) return;
    if (!is_focusable(document, states, id)) return;
    candidates.push_back({{tab_index.value_or(0), position}, id});
  });
  std::ranges::stable_sort(candidates, focus_order_before, &std::pair<FocusOrderKey, web::NodeId>::first);
  std::vector<web::NodeId> order;
  order.reserve(candidates.size());
  for (const auto& candidate : candidates) order.push_back(candidate.second);
  return order;
}

void navigate_sequential_focus(PageInput& page, bool backward) {
  if (!page.documents) return;
  std::vector<web::NodeId> order;
  {
    // Both borrows end with this block, so neither is held when focus moves below.
    const auto document = page.documents->document.borrow();
    order = sequential_focus_order(*document, *page.documents->form_controls.borrow());
  }
  if (order.empty()) return;
  const std::optional<web::NodeId> focused = page.focus.borrow()->focused;
  // A focused node outside the order, such as one with tabindex -1, counts as no starting point.
  const auto at = focused ? std::ranges::find(order, *focused) : order.end();
  web::NodeId chosen = backward ? order.back() : order.front();
  if (at != order.end()) {
    const std::size_t index = static_cast<std::size_t>(at - order.begin());
    // Adding the size first keeps the unsigned index from wrapping: with 3 candidates, back from 0
    // is (0 + 3 - 1) % 3 = 2.
    chosen = backward ? order[(index + order.size() - 1) % order.size()] : order[(index + 1) % order.size()];
  }
  // A sole candidate that already has focus is not focused again.
  if (chosen == focused) return;
  page.focus_node_from_host(std::to_string(chosen));
}

}  // namespace morva::scene
