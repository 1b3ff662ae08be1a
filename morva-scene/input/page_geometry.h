// What input asks of the page's geometry between layouts: the hit geometry of the last build, the scroll
// containers' current offsets, and every node's layout rectangle in the viewport (the layout-read records input
// keeps for itself, so that reading them never waits on the page's script side). Both are built once per layout
// or paint change; scrolling then only moves what the build recorded.
#pragma once

#include <cstdint>

#include "morva-js/dom_shim/layout_read_state.h"
#include "morva-scene/input/web_hit_geometry.h"
#include "morva-scene/page/document_geometry.h"

namespace morva::scene {

class PageGeometry {
 public:
  PageGeometry();

  // Builds both again from the laid-out document; the containers' offsets are kept.
  void rebuild(const web::ViewDocument& document, const web::PaintTable& paint, zog::draw::Vec2 viewport_scroll);
  // One more after every rebuild.
  [[nodiscard]] std::uint64_t epoch() const { return epoch_; }

  [[nodiscard]] const WebHitGeometry& hit() const { return hit_; }
  [[nodiscard]] const WebScrollContext& scroll() const { return scroll_; }
  [[nodiscard]] const WebDocumentGeometry& document_geometry() const { return document_; }

  // A scroll container's offset, or the page viewport's scroll, changed.
  void set_container_offset(web::NodeId id, zog::draw::Vec2 offset);
  void set_viewport_scroll(zog::draw::Vec2 scroll);
  [[nodiscard]] zog::draw::Vec2 viewport_scroll() const { return viewport_; }

  // Every node's rectangle in viewport coordinates for the current scroll, each scroll container's record with
  // its current offset.
  [[nodiscard]] const js::DenseNodeCache<js::LayoutRect>& rects();
  [[nodiscard]] js::LayoutReadState& layout_read() { return layout_; }

 private:
  void place_rects();

  WebHitGeometry hit_;
  WebDocumentGeometry document_;
  js::LayoutReadState layout_;
  WebScrollContext scroll_;
  zog::draw::Vec2 viewport_;
  std::uint64_t epoch_ = 0;
  bool rects_stale_ = false;
};

}  // namespace morva::scene
