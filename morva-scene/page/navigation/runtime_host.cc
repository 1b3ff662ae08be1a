/*
 * Answers a handler's questions about the live page by moving between two coordinate spaces: a
 * window point loses the host's origin and gains the scroll to become a document point, and boxes
 * go back by the inverse. An edit is checked in full before either document is written, so a
 * refused one leaves both as they were.
 */
#include "morva-scene/page/navigation/runtime_host.h"

namespace morva::scene {

std::optional<RuntimeHost::Documents> RuntimeHost::documents() const {
  if (parts_.live_view == nullptr || parts_.live_data == nullptr) return std::nullopt;
  return Documents{parts_.live_view->borrow(), parts_.live_data->borrow()};
}

base::Result<void> RuntimeHost::apply_document_edit(std::string_view document_key, ir::IrViewDocument view,
                                                    ir::DataDocument data) {
  // A host without a key refuses the edit just as one showing another document does.
  if (!parts_.document_key || *parts_.document_key != document_key) {
    return base::fail("The active document changed before the edit was applied");
  }
  if (parts_.live_view == nullptr) return base::fail("This host has no live web document");
  if (parts_.live_data == nullptr) return base::fail("This host has no live web data");
  *parts_.live_view->borrow_mut() = std::move(view);
  *parts_.live_data->borrow_mut() = std::move(data);
  // Reached only once both cells hold their new contents; changed() is unaffected, as it follows
  // scene_context_mut alone.
  documents_replaced_ = true;
  return {};
}

namespace {

// A box in the hit test's document coordinates, moved to the window.
HostRect to_window(const HostViewport& viewport, HostRect box) {
  // With the host at y 40 and scrolled by 100, a box at document y 130 lands at window y 70.
  box.x += viewport.rect.x - viewport.scroll_x;
  box.y += viewport.rect.y - viewport.scroll_y;
  return box;
}

}  // namespace

std::optional<PageHit> RuntimeHost::web_hit_test(float x, float y) const {
  const HostViewport& v = parts_.viewport;
  const HostRect& host = v.rect;
  // The right and bottom edges are outside, so areas that touch never both claim a point.
  if (x < host.x || y < host.y || x >= host.x + host.width || y >= host.y + host.height) return std::nullopt;
  const float dx = x - host.x + v.scroll_x;
  const float dy = y - host.y + v.scroll_y;
  const auto to_window_hit = [&](PageHit hit) {
    hit.rect = to_window(v, hit.rect);
    return hit;
  };
  if (parts_.page_hit_test) {
    if (auto hit = parts_.page_hit_test(dx, dy)) return to_window_hit(std::move(*hit));
  }
  // Also reached when the page has a hit test of its own that found nothing at this point.
  if (parts_.element_rects == nullptr) return std::nullopt;
  const std::pair<const std::string, ElementRect>* best = nullptr;
  for (const auto& entry : *parts_.element_rects) {
    const ElementRect& r = entry.second;
    if (dx < r.x || dy < r.y || dx >= r.x + r.width || dy >= r.y + r.height) continue;
    // Equal stacking orders: the smaller key wins, so the answer does not depend on the table's order.
    if (best == nullptr || r.order > best->second.order || (r.order == best->second.order && entry.first < best->first)) {
      best = &entry;
    }
  }
  if (best == nullptr) return std::nullopt;
  const ElementRect& r = best->second;
  // Table entries carry no numeric id, so the key serves as both id and node.
  return to_window_hit(PageHit{best->first, best->first, HostRect{r.x, r.y, r.width, r.height}});
}

std::optional<HostRect> RuntimeHost::web_node_box(std::string_view id) const {
  if (!parts_.page_node_box) return std::nullopt;
  const std::optional<HostRect> box = parts_.page_node_box(id);
  if (!box) return std::nullopt;
  return to_window(parts_.viewport, *box);
}

}  // namespace morva::scene
