// The lifted copy of a dragged element that follows the pointer above the content: for a web page the dragged
// node's own paint commands replayed at the drag position with a soft shadow; for a view a neutral card with a
// "+" badge.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/replay.h"
#include "morva-web/paint/paint_stream.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// What the page answered for the drag image: the node that serves as it and the rectangle (CSS pixels in the
// content area) where the ghost is drawn. `x`, `y` and `extra` are the page's, handed on untouched.
struct DragGhostRecord {
  bool present = false;
  web::NodeId node = 0;
  float x = 0.0f;
  float y = 0.0f;
  float rx = 0.0f;
  float ry = 0.0f;
  float rw = 0.0f;
  float rh = 0.0f;
  std::uint64_t extra = 0;
};

// The node's first begin-node command through its matching end-node; empty when the node has none.
[[nodiscard]] std::span<const web::WebPaintCommand> find_drag_ghost_commands(
    std::span<const web::WebPaintCommand> commands, web::NodeId node);

// Where the ghost is drawn (the union of its commands' rectangles, placed at the record's position) and the
// offset that moves the commands there.
struct DragGhostBounds {
  zog::draw::PaintRect rect;
  zog::draw::Vec2 offset;
};
[[nodiscard]] std::optional<DragGhostBounds> drag_ghost_bounds(std::span<const web::WebPaintCommand> commands,
                                                               const DragGhostRecord& record);

// The content area's origin and size in the window.
struct ContentArea {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Paints the ghost of a drag in progress: from the page's paint output when one is given, else the view card.
// Nothing for a record that is not present.
void paint_drag_ghost(zog::draw::Painter& painter, const DragGhostRecord& record, const web::PaintStream* page,
                      const ContentArea& area, const zog::draw::TextProvider* text, const ImageResolver& resolve_image,
                      const MediaFrameSource& media_frame);

}  // namespace morva::scene
