// Script access across inline frames: `__morva_iframe_access` (node id, request JSON) answers a frame's metadata,
// carries `postMessage` into it and forwards same-origin object access to the child page's side of the iframe
// access script. The frames are those of the runner's list of frame runtimes, which owns them; the page reads
// that list in place (there is no second record of a page's frames). Cross-origin frames get messages only,
// never objects. The native never throws: a failure is an answer of kind "error" with a DOMException name and
// message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"

namespace morva::js {
class EngineRealm;
}

namespace morva::scene {

struct FrameRuntime;

// What a page's natives read of its frames.
struct FrameAccessSource {
  // The runner's frame runtimes (the page's iframes with pages of their own); none while no runner lends its
  // list to the page. Retired records are passed over.
  std::vector<FrameRuntime>* frames = nullptr;
  // The page's own origin as its frames see the sender of its messages ("null" for an opaque one).
  std::string embedder_origin = "null";
};
using FrameAccessRegistry = base::SharedCell<FrameAccessSource>;

// The answer of `__morva_iframe_access` for a request about the frame `node_id` (a JSON text).
[[nodiscard]] std::string answer_iframe_access(const FrameAccessRegistry& registry, const std::string& node_id,
                                               std::string_view request);

// Registers `__morva_iframe_access` over the registry, then evaluates the iframe access script (the child side's
// `__morvaDispatchIframeRemote` and the parent side's `contentWindow` and `contentDocument`).
[[nodiscard]] base::Result<void> install_iframe_access(js::EngineRealm& realm, const FrameAccessRegistry& registry);

}  // namespace morva::scene
