/*
 * Fetches a media element's picture from the page's host, converts it to packed RGBA and remembers
 * it per node. Both public resolvers share one path and differ only in the warning they log. The
 * cache is tied to one host and is pruned before each lookup, so a node id reused under another
 * host cannot bring up an old picture.
 */
#include "morva-scene/paint/media_frames.h"

#include <spdlog/logger.h>

#include <charconv>
#include <string_view>
#include <utility>

#include "morva-base/log.h"

namespace morva::scene {

namespace {

std::optional<MediaFrame> resolve(const MediaFrameResolverState& state, web::NodeId node, std::string_view warning) {
  if (!state.host) return std::nullopt;
  MediaFrameCache& cache = *state.cache;
  prune_media_frame_cache(cache, state.host);
  const std::string key = std::to_string(node);
  // Fetching needs exclusive access to the host. When it is already borrowed, the call logs and
  // falls through to the kept picture instead of borrowing again.
  if (state.host->is_borrowed()) {
    base::logger("morva_scene::paint::media").warn("{} node={} error=the media host is busy", warning, node);
  } else {
    js::MediaResult<std::optional<js::VideoFrame>> frame = (*state.host->borrow_mut())->media_frame(key);
    if (!frame) {
      base::logger("morva_scene::paint::media").warn("{} node={} error={}", warning, node, frame.error().display());
    } else if (*frame) {
      // Only a converted picture replaces the kept one; an unusable one leaves the earlier entry
      // in place for the lookup below.
      if (std::optional<MediaFrame> drawn = painter_frame(std::move(**frame))) {
        cache.frames.insert_or_assign(key, *drawn);
        return drawn;
      }
    }
  }
  if (auto kept = cache.frames.find(key); kept != cache.frames.end()) return kept->second;
  return std::nullopt;
}

}  // namespace

void prune_media_frame_cache(MediaFrameCache& cache, const std::optional<js::SharedMediaHost>& host) {
  // Identity is the shared cell, not its contents. With no host on either side this is false, and
  // the cache is simply cleared again.
  const bool same = cache.owner && host && cache.owner->same_cell(*host);
  if (same) return;
  cache.frames.clear();
  cache.owner = host;
}

std::optional<MediaFrame> painter_frame(js::VideoFrame frame) {
  if (!frame.usable()) return std::nullopt;
  if (frame.format != js::PixelFormat::RGBA8 && frame.format != js::PixelFormat::BGRA8) return std::nullopt;
  const std::size_t row = std::size_t{frame.width} * 4;
  const std::size_t stride = frame.stride == 0 ? row : frame.stride;
  // The last row needs no padding: width 2, height 3 and stride 12 require 12 * 2 + 8 = 32 bytes,
  // not 36.
  if (stride < row || frame.data.size() < stride * (frame.height - 1) + row) return std::nullopt;
  MediaFrame out{.width = frame.width, .height = frame.height};
  if (stride == row && frame.format == js::PixelFormat::RGBA8) {
    out.pixels = std::move(frame.data);
    // Drops any bytes after the last row, so the size is exactly width * 4 * height.
    out.pixels.resize(row * frame.height);
    return out;
  }
  out.pixels.resize(row * frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* from = frame.data.data() + stride * y;
    std::uint8_t* to = out.pixels.data() + row * y;
    for (std::size_t x = 0; x < row; x += 4) {
      // BGRA differs from RGBA only in bytes 0 and 2, so green and alpha are copied straight
      // across.
      const bool swap = frame.format == js::PixelFormat::BGRA8;
      to[x] = from[x + (swap ? 2 : 0)];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x + (swap ? 0 : 2)];
      to[x + 3] = from[x + 3];
    }
  }
  return out;
}

std::optional<MediaFrame> resolve_web_media_frame(const MediaFrameResolverState& state, web::NodeId node) {
  return resolve(state, node, "failed to resolve web media frame");
}

std::optional<MediaFrame> resolve_drag_ghost_media_frame(const MediaFrameResolverState& state, web::NodeId node) {
  return resolve(state, node, "failed to resolve drag ghost media frame");
}

bool page_media_active(const std::optional<js::SharedMediaHost>& host) {
  // A host that is mutably borrowed cannot be asked, so it counts as inactive for this call.
  if (!host || host->is_mutably_borrowed()) return false;
  return (*host->borrow())->has_live_video();
}

std::vector<std::uint32_t> parse_node_id_texts(const std::vector<std::string>& texts) {
  std::vector<std::uint32_t> ids;
  for (const std::string& text : texts) {
    std::uint32_t id = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, id);
    // Requiring the parse to reach the end rejects "12px", and the error code rejects
    // "4294967296", which is one past the range.
    if (error == std::errc() && at == end && !text.empty()) ids.push_back(id);
  }
  return ids;
}

}  // namespace morva::scene
