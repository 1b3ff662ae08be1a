// A page file to pixels without a window, in the stages the headless render tool and its benchmark time: the
// whole document pipeline over the page and the sheets it links from beside it, the recording of one frame
// through the paint-command replay, and the GPU render of that frame offscreen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-web/dom/build.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// The page's markup and the sheets it links by a relative href, read from beside it (a sheet that cannot be
// read is left out). Fails when the page itself cannot be read.
struct PageFiles {
  std::filesystem::path page;
  std::string html;
  web::FetchedTexts sheets;
  // Whether the page has anything a script runtime would run: a script element or an event handler attribute.
  bool scripted = false;
};
[[nodiscard]] base::Result<PageFiles> read_page_files(const std::filesystem::path& page);

// The key of an image source a page beside `folder` names: a relative path without a scheme that names a
// regular file inside the folder once links are resolved, or a data: URL, decoded into the image cache folder
// as the window decodes a page's (bounded as image files are); none for anything else (absolute paths, file: and
// other URLs, "..", links leaving the folder).
[[nodiscard]] std::optional<std::string> resolve_local_image(const std::filesystem::path& folder,
                                                             std::string_view source);

// Sets the natural size of every picture of a page beside `folder` that `resolve_local_image` reads (its file's
// header) and lays the document out again when any size changed.
void size_local_images(web::DocumentPipelineOutput& built, const std::filesystem::path& folder,
                       web::ViewportSize viewport, const web::TextMeasurer& measurer);
// The same over a document and its paint records held elsewhere (a live page's); true when it was laid out again.
bool size_local_images(web::ViewDocument& document, web::PaintTable& paint, const std::filesystem::path& folder,
                       web::ViewportSize viewport, const web::TextMeasurer& measurer);

// A built page: the laid-out document and its paint output.
struct BuiltPage {
  web::DocumentPipelineOutput pipeline;
  web::PaintOutput paint;
};
[[nodiscard]] BuiltPage build_page(const PageFiles& files, float width, float height,
                                   const zog::draw::TextProvider& provider, float scale);

// One frame of the page's paint output at scroll offset 0, recorded into a fresh painter of width × height CSS
// pixels at `scale`, its canvases showing the images `canvases` names and its pictures read from beside the page.
// The cache carries the recording to the next frame of the same page.
[[nodiscard]] zog::draw::Painter record_page_frame(const web::PaintOutput& page, const PageFiles& files,
                                                   std::shared_ptr<zog::draw::TextProvider> provider, float width,
                                                   float height, float scale, WebFrameCache& cache,
                                                   const CanvasImages* canvases = nullptr);

// How long the stages of one offscreen frame took, in milliseconds: preparing and recording its GPU work (text
// shaping, geometry and uploads, the passes), the device running it, and reading the target back.
struct FrameRenderTimes {
  double encode_ms = 0;
  double gpu_ms = 0;
  double readback_ms = 0;
};

// Draws a recorded frame offscreen and reads it back; `times`, when given, receives how long each stage took.
[[nodiscard]] base::Result<zog::draw::RgbaImage> render_recorded_frame(zog::draw::HeadlessRenderer& renderer,
                                                                      const zog::draw::Painter& painter,
                                                                      zog::draw::TextRunShaper& shaper,
                                                                      const zog::draw::TextProvider& provider,
                                                                      FrameRenderTimes* times = nullptr);

}  // namespace morva::scene
