#include "morva-scene/input/page_geometry.h"

#include <algorithm>

namespace morva::scene {

PageGeometry::PageGeometry()
    : layout_(base::SharedCell<js::PageLocation>(js::PageLocation{}), base::SharedCell<js::PageHistory>(js::PageHistory(js::HistoryEntry{}))) {}

void PageGeometry::rebuild(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 scroll) {
  hit_ = build_web_hit_geometry(document, paint);
  viewport_ = scroll;
  // The containers' offsets go into the records first, so that the build carries them over (clamped).
  for (web::NodeId id = 0; id < scroll_.scroll_offsets.size(); ++id) {
    const zog::draw::Vec2 offset = scroll_.scroll_offsets[id];
    if (offset.x == 0 && offset.y == 0) continue;
    js::LayoutRect& rect = layout_.rect_cache[id];
    rect.scroll_left = offset.x;
    rect.scroll_top = offset.y;
  }
  document_ = build_web_document_geometry(document, layout_, -scroll.x, -scroll.y, epoch_);
  ++epoch_;
  rects_stale_ = false;
}

void PageGeometry::set_container_offset(web::NodeId id, zog::draw::Vec2 offset) {
  const zog::draw::Vec2 before = scroll_.offset(id);
  if (before == offset) return;
  scroll_.set_offset(id, offset);
  if (js::LayoutRect* rect = layout_.rect_cache.get(id)) {
    rect->scroll_left = offset.x;
    rect->scroll_top = offset.y;
  }
  rects_stale_ = true;
}

void PageGeometry::set_viewport_scroll(zog::draw::Vec2 scroll) {
  if (scroll == viewport_) return;
  viewport_ = scroll;
  rects_stale_ = true;
}

const js::DenseNodeCache<js::LayoutRect>& PageGeometry::rects() {
  if (rects_stale_) place_rects();
  return layout_.rect_cache;
}

void PageGeometry::place_rects() {
  rects_stale_ = false;
  layout_.scroll_x = std::max(viewport_.x, 0.0f);
  layout_.scroll_y = std::max(viewport_.y, 0.0f);
  for (const WebNodeGeometry& node : document_.nodes) {
    js::LayoutRect* rect = layout_.rect_cache.get(node.node_id);
    if (rect == nullptr) continue;
    float ax = 0;
    float ay = 0;
    for (const web::NodeId ancestor : *node.scroll_ancestors) {
      const zog::draw::Vec2 offset = scroll_.offset(ancestor);
      ax += offset.x;
      ay += offset.y;
    }
    rect->x = (node.fixed ? 0.0f : -viewport_.x) + node.doc_x - ax;
    rect->y = (node.fixed ? 0.0f : -viewport_.y) + node.doc_y - ay;
  }
}

}  // namespace morva::scene
