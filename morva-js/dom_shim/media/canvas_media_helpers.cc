/*
 * Binds canvases to surfaces, checks ImageData settings and converts media values to and from
 * JSON. The binding keeps its state in the caller's registry: an entry per canvas key carries a
 * version, and a GPU record found under the entry's surface id follows that version and loses its
 * cached content when the two differ. The remaining functions keep no state and report bad input
 * through their return value.
 */
#include "morva-js/dom_shim/media/canvas_media_helpers.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"

namespace morva::js {

namespace {

// The counter is shared by the whole process, so two registries never hand out the same id. The
// first id is 1, which leaves the default 0 of CanvasSurfaceEntry to mean no surface yet.
std::uint64_t next_surface_id() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

std::optional<CanvasSurfaceEntry> bind_canvas_surface(CanvasSurfaceRegistry& registry, std::string_view canvas_key,
                                                      std::uint32_t width, std::uint32_t height, bool resize_request,
                                                      std::optional<std::uint64_t> content_generation) {
  if (registry.disabled) return std::nullopt;
  // The map's transparent comparator lets the string_view be looked up directly; a std::string is
  // built only when a new entry goes in.
  auto at = registry.entries.find(canvas_key);
  if (at == registry.entries.end()) {
    // A fresh entry has version 0 and already the requested size, so the first bind counts as same
    // size below: it stays at 0, or goes to 1 when a resize is asked for without a generation.
    CanvasSurfaceEntry fresh{.surface_id = next_surface_id(), .width = width, .height = height};
    at = registry.entries.emplace(std::string(canvas_key), fresh).first;
  }
  CanvasSurfaceEntry& entry = at->second;
  const bool same_size = entry.width == width && entry.height == height;
  // Needs a generation on both sides. With 5 stored at version 3, a call with 8 moves the version
  // to 6, so skipped generations are counted too.
  if (entry.content_generation && content_generation && *content_generation > *entry.content_generation) {
    entry.version += *content_generation - *entry.content_generation;
    entry.width = width;
    entry.height = height;
  } else if (same_size && (content_generation || !resize_request)) {
    // Nothing new to show.
  } else {
    // Reached on a size change without an advancing generation, or on a resize request to the same
    // size without a generation. Each such call counts as one change.
    entry.version += 1;
    entry.width = width;
    entry.height = height;
  }
  // Stored even when absent or lower than before. After a call without a generation, the next one
  // that has one finds nothing to compare with and is judged by size alone.
  entry.content_generation = content_generation;
  // A missing GPU record is not created here; the caller still gets the entry.
  if (const auto gpu = registry.gpu_surfaces.find(entry.surface_id);
      gpu != registry.gpu_surfaces.end() && gpu->second.version != entry.version) {
    gpu->second.version = entry.version;
    gpu->second.width = entry.width;
    gpu->second.height = entry.height;
    gpu->second.cached_content.reset();
  }
  return entry;
}

bool is_known_color_space(std::string_view text) {
  return text == "srgb" || text == "display-p3" || text == "srgb-linear" || text == "display-p3-linear";
}

// The colour space is checked first, so it decides the failure when both are wrong. Names are
// compared exactly: "sRGB" fails where "srgb" passes.
base::Result<ImageDataSettings> image_data_settings(std::optional<std::string_view> color_space,
                                                    std::optional<std::string_view> pixel_format) {
  ImageDataSettings settings;
  if (color_space) {
    if (!is_known_color_space(*color_space)) return base::fail("TypeError");
    settings.color_space = std::string(*color_space);
  }
  if (pixel_format) {
    if (*pixel_format == "rgba-unorm8") {
      settings.pixel_format = PixelFormat::RgbaUnorm8;
    } else if (*pixel_format == "rgba-float16") {
      settings.pixel_format = PixelFormat::RgbaFloat16;
    } else {
      return base::fail("TypeError");
    }
  }
  return settings;
}

base::json::Json media_envelope(const std::expected<base::json::Json, MediaError>& outcome) {
  base::json::Json envelope = base::json::Json::object();
  if (outcome) {
    envelope["ok"] = true;
    envelope["value"] = *outcome;
    return envelope;
  }
  envelope["ok"] = false;
  envelope["name"] = outcome.error().name;
  envelope["message"] = outcome.error().message;
  // Both conditions must hold, so a pending flag left on an error of another name is reported as
  // false.
  envelope["pendingPermission"] = outcome.error().name == "NotAllowedError" && outcome.error().permission_pending;
  return envelope;
}

base::json::Json media_state_json(const MediaElementState& state) {
  base::json::Json json = base::json::Json::object();
  json["elementId"] = state.element_id;
  json["readyState"] = state.ready_state;
  json["playbackState"] = state.playback_state;
  json["currentTime"] = state.current_time;
  // The key is written even without a duration, as null, so the object has the same members for
  // each state.
  json["duration"] = state.duration ? base::json::Json(*state.duration) : base::json::Json(nullptr);
  json["needsFrameInvalidation"] = state.needs_frame_invalidation;
  return json;
}

base::Result<MediaSource> parse_media_source(std::string_view text) {
  const auto parsed = base::json::parse_json_text(text);
  if (!parsed) return base::fail("invalid media source JSON: " + parsed.error().one_line());
  const base::json::Json& value = *parsed;
  // A non-object document, an absent member and a member that is not a string all read as absent.
  // So {"kind":"url","url":5} fails with the message about a missing url.
  const auto member = [&](const char* name) -> std::optional<std::string> {
    if (!value.is_object()) return std::nullopt;
    const auto at = value.find(name);
    if (at == value.end() || !at->is_string()) return std::nullopt;
    return at->get<std::string>();
  };
  const std::optional<std::string> kind = member("kind");
  if (kind == "stream") {
    auto stream_id = member("streamId");
    if (!stream_id) return base::fail("stream media source is missing streamId");
    return StreamMediaSource{std::move(*stream_id)};
  }
  if (kind == "url") {
    auto url = member("url");
    if (!url) return base::fail("URL media source is missing url");
    UrlMediaSource source{.url = std::move(*url)};
    // Optional hint: an absent or unknown type such as "image" leaves media_type empty and does
    // not fail the parse.
    const std::optional<std::string> media_type = member("mediaType");
    if (media_type == "audio") source.media_type = MediaKind::Audio;
    if (media_type == "video") source.media_type = MediaKind::Video;
    return source;
  }
  return base::fail("unsupported media source kind");
}

bool constraint_wants(const base::json::Json& constraints, std::string_view member) {
  if (!constraints.is_object()) return false;
  const auto at = constraints.find(std::string(member));
  if (at == constraints.end()) return false;
  // An empty object counts as a request too: {"audio":{}} wants audio, while {"audio":1} does not.
  if (at->is_object()) return true;
  return at->is_boolean() && at->get<bool>();
}

}  // namespace morva::js
