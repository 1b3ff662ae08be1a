// The frame step that turns a page's canvases and script-made image blobs into images the renderer draws. Run
// once per frame for the top page and for every inline frame with a runtime of its own, before the frame is
// painted, in three stages:
//   1. blob images: an image element showing a blob: URL of a pixel blob gets a PNG file of it (written once per
//      blob, in a private folder of the user's, removed when the page is hidden or shut down);
//   2. canvases: every canvas of the paint stream whose page is visible gets its picture on the GPU registered
//      under the canvas's image key: a 2D canvas its surface's (canvas2d_gpu.h), a WebGPU canvas the frame its
//      context last composed (shown while the renderer holds it, so it is never drawn over);
//   3. retirement: every canvas of the page that got no image this frame (hidden page, gone from the stream, no
//      surface, too large, refused) loses its old one.
// Images whose surface was reset or dropped are swept once per frame by the caller (`sweep_orphan_images`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/window/frames/canvas2d_gpu.h"
#include "morva-web/paint/paint_commands.h"

namespace zog::draw {
class Renderer;
}

namespace morva::js {
struct RetainedImage;
}

namespace morva::scene {

class WebPageRuntime;

// The images registered this frame, by canvas node id.
using CanvasImageKeys = std::map<web::NodeId, std::uint64_t>;

// What one page's step made for its paint commands: canvas images by canvas node, PNG files by image node.
struct PageCanvasImages {
  CanvasImageKeys canvases;
  std::map<web::NodeId, std::string> blob_files;
};

// The step for one page and its paint commands. Nothing fails: a canvas that cannot be shown is skipped (the
// too-large one with the warning "Canvas 2D allocation rejected"), a blob that cannot be written keeps its
// blob: source.
PageCanvasImages execute_canvas2d_streams(WebPageRuntime& runtime, const std::vector<web::WebPaintCommand>& commands,
                                          zog::draw::Renderer& renderer);

// The folder blob PNGs are written to: "canvas-blobs" in the image cache folder, made private (0700) to the
// user; none when there is no cache folder or it cannot be made private.
[[nodiscard]] std::optional<std::filesystem::path> blob_image_folder();

// A PNG file of the blob's pixels in `folder`: "morva-image-" + six random characters + ".png", created anew
// (never through a link or over a file) with mode 0600, its colour un-premultiplied when the blob is
// premultiplied. None for a blob that is not "srgb", whose bytes are not width × height × 4, or whose file cannot
// be written.
[[nodiscard]] std::optional<std::filesystem::path> write_blob_png(const std::filesystem::path& folder,
                                                                  const js::RetainedImage& blob);

}  // namespace morva::scene
