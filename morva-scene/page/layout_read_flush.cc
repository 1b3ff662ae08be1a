#include "morva-scene/page/layout_read_flush.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/dom_helpers.h"
#include "morva-js/dom_shim/layout_rect_source.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

namespace {

// What a node's descendants inherit: whether they sit in a fixed subtree, and how far the scroll containers above
// them are scrolled.
struct Context {
  bool fixed = false;
  float scrolled_x = 0;
  float scrolled_y = 0;
};

}  // namespace

void refill_layout_read_caches(const web::ViewDocument& document, js::LayoutReadState& state, float tx, float ty) {
  // Only the records a script scrolled carry anything over; the others are overwritten in place, so that a flush
  // after each of many small writes neither rebuilds the cache's nodes nor looks every node up twice.
  std::vector<std::pair<js::NodeId, js::ScrollOffset>> remembered;
  for (const auto& [id, rect] : state.rect_cache) {
    if (rect.scroll_left != 0 || rect.scroll_top != 0) {
      remembered.emplace_back(id, js::ScrollOffset{rect.scroll_left, rect.scroll_top});
    }
  }
  std::erase_if(state.rect_cache, [&](const auto& entry) { return !document.contains(entry.first); });
  state.computed_styles.clear();
  state.scroll_x = std::max(-tx, 0.0f);
  state.scroll_y = std::max(-ty, 0.0f);

  const web::GeometryTable& geometry = web::geometry_table(document);
  state.rect_cache.reserve(document.nodes.size());
  for (const auto& [id, node] : document.nodes) {
    state.rect_cache.insert_or_assign(id, js::document_layout_record(geometry[id]));
  }
  // Each carried-over offset, clamped to its node's new extents.
  for (const auto& [id, offset] : remembered) {
    const auto at = state.rect_cache.find(id);
    if (at == state.rect_cache.end()) continue;
    const auto [left, top] = js::clamp_scroll_position(at->second, offset.left, offset.top);
    at->second.scroll_left = left;
    at->second.scroll_top = top;
  }
  // Then each is moved into the viewport: in tree order, so that a node's context is its parent's, once.
  const auto place = [&](js::LayoutRect& rect, const Context& context) {
    rect.x = (context.fixed ? 0.0f : tx) + rect.x - context.scrolled_x;
    rect.y = (context.fixed ? 0.0f : ty) + rect.y - context.scrolled_y;
  };
  std::vector<bool> placed(document.next_node_id, false);
  const auto is_placed = [&](js::NodeId id) { return id < placed.size() && placed[id]; };
  const auto mark_placed = [&](js::NodeId id) {
    if (id >= placed.size()) placed.resize(id + 1, false);
    placed[id] = true;
  };
  std::vector<std::pair<js::NodeId, Context>> work;
  const auto walk = [&](js::NodeId root) {
    work.assign(1, {root, Context{}});
    while (!work.empty()) {
      auto [id, context] = work.back();
      work.pop_back();
      const web::ViewNode* node = document.node(id);
      if (node == nullptr || is_placed(id)) continue;
      context.fixed = context.fixed || node->computed_style->position == css::PositionKind::Fixed;
      js::LayoutRect& rect = state.rect_cache.at(id);
      place(rect, context);
      mark_placed(id);
      Context inner = context;
      if (js::scrolls_its_content(geometry[id])) {
        inner.scrolled_x += rect.scroll_left;
        inner.scrolled_y += rect.scroll_top;
      }
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
        work.emplace_back(*child, inner);
      }
    }
  };
  if (document.contains(document.root)) walk(document.root);
  // Live nodes outside the tree have no ancestors to move them.
  for (const auto& [id, node] : document.nodes) {
    if (!is_placed(id)) walk(id);
  }
  state.flushed_epoch = state.layout_epoch;
  state.layout_dirty = false;
  state.force_flush = false;
  state.rect_cache_stale = false;
}

js::LayoutFlush document_layout_flush(SharedDocuments documents, web::ViewportSize viewport,
                                      std::shared_ptr<const web::TextMeasurer> measurer) {
  return [documents = std::move(documents), viewport, measurer = std::move(measurer)](js::LayoutReadState& state) {
    // The commit takes the batch even when it is empty, and the set stays in its committing state until cleared.
    (void)web::document_commit(documents.document, documents.paint, documents.dirty, viewport, *measurer);
    documents.dirty.borrow_mut()->clear();
    const auto document = documents.document.borrow();
    const std::optional<web::ViewportWindow>& window = document->viewport_window;
    refill_layout_read_caches(*document, state, window ? -window->scroll_x : 0.0f, window ? -window->scroll_y : 0.0f);
  };
}

}  // namespace morva::scene
