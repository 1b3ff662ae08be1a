// How painting reaches the pictures of a page's media: the resolvers that turn a node into the picture of its
// media element, with the last good picture of each node kept for when the host has none (a video hands each
// picture out once, and a host error must not blank the element), and the page's media activity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-js/media/media_host_factory.h"
#include "morva-scene/paint/replay.h"

namespace morva::scene {

// The last usable picture of each media node of one page, by node id in decimal.
struct MediaFrameCache {
  // The host the pictures came from; the entries go with it.
  std::optional<js::SharedMediaHost> owner;
  std::unordered_map<std::string, MediaFrame> frames;
};

// Forgets the pictures of a host that is no longer `host` (the page was replaced, or its host shut down).
void prune_media_frame_cache(MediaFrameCache& cache, const std::optional<js::SharedMediaHost>& host);

struct MediaFrameResolverState {
  std::shared_ptr<MediaFrameCache> cache = std::make_shared<MediaFrameCache>();
  std::optional<js::SharedMediaHost> host;
};

// The node's current picture: the host's newest one (kept as the node's last), else the last kept, else none.
[[nodiscard]] std::optional<MediaFrame> resolve_web_media_frame(const MediaFrameResolverState& state,
                                                                web::NodeId node);
[[nodiscard]] std::optional<MediaFrame> resolve_drag_ghost_media_frame(const MediaFrameResolverState& state,
                                                                       web::NodeId node);

// A host's picture as the painters draw it: tightly packed RGBA rows (a picture that has them already gives its
// bytes up). Formats other than RGBA8 and BGRA8, and pictures whose rows do not fit their bytes, give none.
[[nodiscard]] std::optional<MediaFrame> painter_frame(js::VideoFrame frame);

// The page shows moving video, so its frames must keep coming.
[[nodiscard]] bool page_media_active(const std::optional<js::SharedMediaHost>& host);

// The node ids among the texts, in order; texts that are not unsigned 32-bit decimals are skipped.
[[nodiscard]] std::vector<std::uint32_t> parse_node_id_texts(const std::vector<std::string>& texts);

}  // namespace morva::scene
