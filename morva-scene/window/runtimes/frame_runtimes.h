// Stage window/runtimes: pages installed and navigated to, and the script runtimes of the page and its frames.
// The inline frames of the shown page that run pages of their own: which iframes get a runtime, with which
// source and security context; their ticks after the page's, their viewports and window scroll; their
// retirement when the iframe goes away or navigates. Their pointer input is in frame_pointer.cc.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "morva-base/error.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/page/sources/frame_sources.h"

namespace morva::web {
class ParsedHtml;
}

namespace morva::scene {

// What a frame runtime is made from.
struct FrameRuntimeRequest {
  std::uint32_t frame_id = 0;
  FrameSource source;
  // The parse of the source's markup the frame's documents were built from, for the runtime to read in place of
  // `source.html` (which the window's requests leave empty: the markup moved into the parse).
  std::shared_ptr<const web::ParsedHtml> parsed_html;
  js::PageSecurityOrigin security;
  // The frame's own documents and input, built from the source at the frame viewport.
  std::optional<SharedDocuments> documents;
  std::shared_ptr<PageInput> input;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float scale_factor = 1.0f;
};

// Makes the frame's runtime with its initial scripts staged (none unless the context allows scripts).
using FrameRuntimeFactory =
    std::function<base::Result<std::unique_ptr<PageRuntimeDriver>>(const FrameRuntimeRequest& request)>;

// The window's own factory: the page runtime's construction over the frame's documents.
[[nodiscard]] base::Result<std::unique_ptr<PageRuntimeDriver>> construct_frame_runtime(
    const FrameRuntimeRequest& request);

// The key a frame's web-font batches come back under: its document's URL with a fragment naming its runtime.
[[nodiscard]] std::string frame_font_key(const FrameRuntime& frame);

// A frame page's window scroll clamped to its document: x to [0, content − viewport] (at least 0), likewise y;
// a NaN coordinate becomes 0.
[[nodiscard]] std::pair<float, float> clamp_frame_scroll(float content_width, float content_height,
                                                         float viewport_width, float viewport_height, float x,
                                                         float y);

}  // namespace morva::scene
