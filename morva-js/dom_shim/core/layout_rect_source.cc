/*
 * Turns layout's geometry into the records scripts read, and caches each at its first use. A
 * lookup tries the rect cache, then the flush's source, then the document's geometry table. For
 * the last, the record is built at its document position and then shifted into the viewport by the
 * scroll offsets in force at that moment.
 */
#include "morva-js/dom_shim/core/layout_rect_source.h"

#include <algorithm>
#include <cmath>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::js {

namespace {

// Hidden counts because scripts can still scroll such a box, though the user gets no scrollbar.
bool scrolls(css::OverflowKind overflow) {
  return overflow == css::OverflowKind::Hidden || overflow == css::OverflowKind::Scroll ||
         overflow == css::OverflowKind::Auto;
}

// How far a box scrolls on one axis: its padding size, or its overflow when that reaches past the border box.
float scroll_extent(float border, float padding, float overflow) {
  // Written as a negated comparison so that a NaN border or overflow also gives the padding size.
  // The 0.01 absorbs rounding: with border 100 and padding 90, an overflow of 100.005 gives 90,
  // while 150 gives 150.
  if (!(overflow > border + 0.01f)) return padding;
  return std::isnan(padding) ? overflow : std::max(overflow, padding);
}

// The node must be live, since its document entry is used unchecked; layout_record tests that
// first. With y at 800, a window scroll of 300 and one scrolled container at 120, the record's y
// is 380.
LayoutRect record_from_geometry(const web::ViewDocument& document, NodeId node, const LayoutReadState& state) {
  LayoutRect rect = document_layout_record(web::geometry(document, node));

  // Into the viewport: the window's scroll moves everything outside a fixed subtree, and each scroll container
  // above the node moves it by its own offset.
  bool fixed = document.node(node)->computed_style->position == css::PositionKind::Fixed;
  float scrolled_x = 0;
  float scrolled_y = 0;
  for (const NodeId ancestor : document.ancestors(node)) {
    const web::ViewNode* up = document.node(ancestor);
    fixed = fixed || up->computed_style->position == css::PositionKind::Fixed;
    if (!scrolls_its_content(web::geometry(document, ancestor))) continue;
    // Offsets come from the container's cached record, so a container without one adds nothing to
    // the shift.
    if (const auto cached = state.rect_cache.find(ancestor); cached != state.rect_cache.end()) {
      scrolled_x += cached->second.scroll_left;
      scrolled_y += cached->second.scroll_top;
    }
  }
  const std::optional<web::ViewportWindow>& window = document.viewport_window;
  const float window_x = fixed || !window ? 0.0f : window->scroll_x;
  const float window_y = fixed || !window ? 0.0f : window->scroll_y;
  rect.x -= window_x + scrolled_x;
  rect.y -= window_y + scrolled_y;
  return rect;
}

}  // namespace

LayoutRect document_layout_record(const web::NodeGeometry& geometry) {
  const float x = geometry.x + geometry.sticky_translate_x;
  const float y = geometry.y + geometry.sticky_translate_y;
  LayoutRect rect{.x = x, .y = y, .width = geometry.width, .height = geometry.height};
  // Without a fragment the overflow equals the border box, so the scroll extents come out as the
  // box's own size.
  const web::Fragment* fragment = geometry.layout_fragment ? &*geometry.layout_fragment : nullptr;
  const base::Rect box{x, y, geometry.width, geometry.height};
  const base::Rect padding = fragment ? fragment->padding_rect : box;
  const base::Rect overflow = fragment ? fragment->scrollable_overflow : box;
  rect.client_width = padding.width;
  rect.client_height = padding.height;
  rect.scroll_width = scroll_extent(geometry.width, padding.width, overflow.width);
  rect.scroll_height = scroll_extent(geometry.height, padding.height, overflow.height);
  return rect;
}

bool scrolls_its_content(const web::NodeGeometry& geometry) {
  return scrolls(geometry.overflow_x) || scrolls(geometry.overflow_y);
}

bool has_layout_record(const LayoutReadState& state, const web::ViewDocument* document, NodeId node) {
  return state.rect_cache.contains(node) || (document != nullptr && document->contains(node));
}

LayoutRect* layout_record(LayoutReadState& state, const web::ViewDocument* document, NodeId node) {
  if (const auto cached = state.rect_cache.find(node); cached != state.rect_cache.end()) return &cached->second;
  // Once a source is set its answer is final: when it gives nothing, the document is not tried.
  if (state.rect_source) {
    const std::optional<LayoutRect> worked_out = state.rect_source(node);
    return worked_out ? &state.rect_cache.emplace(node, *worked_out).first->second : nullptr;
  }
  if (document == nullptr || !document->contains(node)) return nullptr;
  const LayoutRect rect = record_from_geometry(*document, node, state);
  // The pointer leads into the cache's slot vector, which can move when a record with a higher id
  // is stored.
  return &state.rect_cache.emplace(node, rect).first->second;
}

}  // namespace morva::js
