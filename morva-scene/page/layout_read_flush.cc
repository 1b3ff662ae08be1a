#include "morva-scene/page/layout_read_flush.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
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
  std::unordered_map<js::NodeId, js::ScrollOffset> remembered;
  remembered.reserve(state.rect_cache.size());
  for (const auto& [id, rect] : state.rect_cache) {
    remembered.emplace(id, js::ScrollOffset{rect.scroll_left, rect.scroll_top});
  }
  state.rect_cache.clear();
  state.computed_styles.clear();
  state.scroll_x = std::max(-tx, 0.0f);
  state.scroll_y = std::max(-ty, 0.0f);

  const web::GeometryTable& geometry = web::geometry_table(document);
  // Each node's record, its carried-over offset clamped to its new extents.
  for (const auto& [id, node] : document.nodes) {
    js::LayoutRect rect = js::document_layout_record(geometry[id]);
    if (const auto at = remembered.find(id); at != remembered.end()) {
      const auto [left, top] = js::clamp_scroll_position(rect, at->second.left, at->second.top);
      rect.scroll_left = left;
      rect.scroll_top = top;
    }
    state.rect_cache.emplace(id, rect);
  }
  // Then each is moved into the viewport: in tree order, so that a node's context is its parent's, once.
  const auto place = [&](js::NodeId id, const Context& context) {
    js::LayoutRect& rect = state.rect_cache.at(id);
    rect.x = (context.fixed ? 0.0f : tx) + rect.x - context.scrolled_x;
    rect.y = (context.fixed ? 0.0f : ty) + rect.y - context.scrolled_y;
  };
  std::unordered_set<js::NodeId> placed;
  placed.reserve(document.nodes.size());
  const auto walk = [&](js::NodeId root) {
    std::vector<std::pair<js::NodeId, Context>> work{{root, Context{}}};
    while (!work.empty()) {
      auto [id, context] = work.back();
      work.pop_back();
      const web::ViewNode* node = document.node(id);
      if (node == nullptr || placed.contains(id)) continue;
      context.fixed = context.fixed || node->computed_style->position == css::PositionKind::Fixed;
      place(id, context);
      placed.insert(id);
      Context inner = context;
      const web::NodeGeometry& own = geometry[id];
      if (js::scrolls_its_content(own)) {
        const js::LayoutRect& rect = state.rect_cache.at(id);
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
    if (!placed.contains(id)) walk(id);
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
