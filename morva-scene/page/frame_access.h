// Script access across inline frames: each page keeps a registry of its frames' browsing contexts (entries added
// and retired by the frames' runtimes), and `__morva_iframe_access` (node id, request JSON) answers a frame's
// metadata, carries `postMessage` into it and forwards same-origin object access to the child page's side of the
// iframe access script. Cross-origin frames get messages only, never objects. The native never throws: a failure
// is an answer of kind "error" with a DOMException name and message.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"

namespace morva::js {
class EngineRealm;
}

namespace morva::scene {

class WebPageRuntime;

// A child frame's runtime, borrowed while the embedder's request runs in it.
using FrameRuntimeCell = base::SharedCell<std::unique_ptr<WebPageRuntime>>;

struct FrameAccessEntry {
  // The origin the child sees as the sender of messages; none while the frame has no browsing context.
  std::optional<std::string> embedder_origin;
  // The child document's origin; "null" for an opaque one.
  std::string frame_origin = "null";
  // None once the frame's runtime was retired.
  std::optional<FrameRuntimeCell> runtime;
  // Changes whenever the frame's browsing context is replaced (a navigation).
  std::uint64_t generation = 0;
  bool same_origin = false;
};

// By the iframe element's node id text.
using FrameAccessMap = std::map<std::string, FrameAccessEntry>;
using FrameAccessRegistry = base::SharedCell<FrameAccessMap>;

// A generation no other browsing context of the process had.
[[nodiscard]] std::uint64_t next_frame_generation();

// A frame's browsing context was created (or replaced, with a new generation).
void add_frame_access_entry(const FrameAccessRegistry& registry, const std::string& node_id, FrameAccessEntry entry);
// The frame's runtime was retired: its entry goes, unless a newer browsing context took the frame's place.
void retire_frame_access_entry(const FrameAccessRegistry& registry, const std::string& node_id,
                               std::uint64_t generation);

// The answer of `__morva_iframe_access` for a request about the frame `node_id` (a JSON text).
[[nodiscard]] std::string answer_iframe_access(const FrameAccessRegistry& registry, const std::string& node_id,
                                               std::string_view request);

// Registers `__morva_iframe_access` over the registry, then evaluates the iframe access script (the child side's
// `__morvaDispatchIframeRemote` and the parent side's `contentWindow` and `contentDocument`).
[[nodiscard]] base::Result<void> install_iframe_access(js::EngineRealm& realm, const FrameAccessRegistry& registry);

}  // namespace morva::scene
