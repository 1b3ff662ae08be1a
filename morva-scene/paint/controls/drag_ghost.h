// The lifted copy of a dragged element that follows the pointer above the content: for a web page the dragged
// node's own paint commands replayed at the drag position with a soft shadow; for a view a neutral card with a
// "+" badge.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-base/error.h"

#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/replay.h"
#include "morva-web/paint/paint_stream.h"
#include "zog-draw/gpu/readback.h"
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

// Replays a ghost's commands into the painter, moved by the bounds' offset; only the slice's own scopes clip it.
void replay_drag_ghost(zog::draw::Painter& painter, std::span<const web::WebPaintCommand> commands,
                       const DragGhostBounds& bounds, const zog::draw::TextProvider* text,
                       const ImageResolver& resolve_image, const MediaFrameSource& media_frame);

// The page's current frame of a media element by node id (decimal text): a frame, nothing, or an error.
using MediaFrameLookup = std::function<base::Result<std::optional<MediaFrame>>(std::string_view node_id)>;

// The media pictures of one drag's ghost: each node's last usable frame is kept, so that a source that stops
// answering (or fails) leaves the ghost showing its last good frame. Lives as long as the drag.
class DragGhostMediaFrames {
 public:
  DragGhostMediaFrames() = default;
  explicit DragGhostMediaFrames(MediaFrameLookup lookup);
  DragGhostMediaFrames(const DragGhostMediaFrames&) = delete;
  DragGhostMediaFrames& operator=(const DragGhostMediaFrames&) = delete;

  // What a replay asks for its media pictures; valid while this lives.
  [[nodiscard]] MediaFrameSource source();

 private:
  friend std::optional<MediaFrame> resolve_drag_ghost_media_frame(DragGhostMediaFrames& frames, web::NodeId node);
  MediaFrameLookup lookup_;
  std::map<std::string, MediaFrame, std::less<>> cache_;
};

// The node's frame: a usable one (non-zero size and pixels) is kept and given; a failure is logged as a warning
// and, like no frame or an unusable one, gives the kept frame, if any.
std::optional<MediaFrame> resolve_drag_ghost_media_frame(DragGhostMediaFrames& frames, web::NodeId node);

// The ghost of the record's node rendered offscreen at the record's width and height (device pixels at scale 1)
// and read back, tightly packed RGBA rows.
[[nodiscard]] base::Result<zog::draw::RgbaImage> capture_drag_ghost(
    std::span<const web::WebPaintCommand> page_commands, const DragGhostRecord& record,
    const std::shared_ptr<zog::draw::TextProvider>& text, const ImageResolver& resolve_image,
    const MediaFrameSource& media_frame);

}  // namespace morva::scene
