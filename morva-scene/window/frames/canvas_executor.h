// The frame step that turns a page's 2D canvases into images the renderer draws. Run once per frame for the top
// page and for every inline frame with a runtime of its own, before the frame is painted: each canvas of the
// paint stream whose page is visible gets its surface's bitmap on the GPU (a texture kept per canvas, written
// only when the surface changed) registered under the canvas's image key; every canvas of the page that got no
// image this frame (hidden page, gone from the stream, no surface, too large) loses its old one, and images
// whose surface was reset or dropped are swept.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "morva-web/paint/paint_commands.h"

namespace zog::draw {
class Renderer;
}

namespace morva::scene {

class WebPageRuntime;

// The image key of a canvas: its canvas id with bit 62 set, so that canvas images never meet other image ids.
[[nodiscard]] constexpr std::uint64_t canvas_image_key(std::uint64_t canvas_id) {
  return canvas_id | (std::uint64_t{1} << 62);
}

// The images registered this frame, by canvas node id.
using CanvasImageKeys = std::map<web::NodeId, std::uint64_t>;

// The step for one page and its paint commands. Nothing fails: a canvas that cannot be shown is skipped (the
// too-large one with the warning "Canvas 2D allocation rejected").
CanvasImageKeys execute_canvas2d_streams(WebPageRuntime& runtime, const std::vector<web::WebPaintCommand>& commands,
                                         zog::draw::Renderer& renderer);

}  // namespace morva::scene
