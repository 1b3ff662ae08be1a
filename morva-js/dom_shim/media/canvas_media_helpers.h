// Media: media natives and script, images and image data, canvas pieces, elements without a host.
// Pieces the canvas and media natives share with the DOM bridge: the binding of a canvas to its GPU surface (with
// the version that tells the renderer its content changed), the settings of ImageData, and the JSON shapes the
// media natives answer in.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::js {

struct CanvasSurfaceEntry {
  std::uint32_t flags = 0;
  std::optional<std::uint64_t> content_generation;
  std::uint64_t surface_id = 0;
  std::uint64_t version = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Owned by the canvas natives; binding carries it unchanged.
  bool extra_flag = false;

  friend bool operator==(const CanvasSurfaceEntry&, const CanvasSurfaceEntry&) = default;
};

struct GpuSurfaceRecord {
  std::uint64_t version = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // What the renderer last drew for the surface; dropped when the version moves on.
  std::optional<std::string> cached_content;
};

// One per page.
struct CanvasSurfaceRegistry {
  bool disabled = false;
  std::map<std::string, CanvasSurfaceEntry, std::less<>> entries;  // by canvas key
  std::map<std::uint64_t, GpuSurfaceRecord> gpu_surfaces;          // by surface id
};

// The canvas's entry, made on first use with a new surface id; its version grows when the content generation
// advances, or when the size changes or a resize is asked for without a generation. A GPU surface record of
// another version takes the new one and drops its cached content. Nothing when the registry is disabled.
[[nodiscard]] std::optional<CanvasSurfaceEntry> bind_canvas_surface(CanvasSurfaceRegistry& registry,
                                                                    std::string_view canvas_key, std::uint32_t width,
                                                                    std::uint32_t height, bool resize_request,
                                                                    std::optional<std::uint64_t> content_generation);

enum class PixelFormat : std::uint8_t { RgbaUnorm8 = 0, RgbaFloat16 = 1 };
struct ImageDataSettings {
  std::string color_space = "srgb";
  PixelFormat pixel_format = PixelFormat::RgbaUnorm8;
  friend bool operator==(const ImageDataSettings&, const ImageDataSettings&) = default;
};
// From the settings' `colorSpace` and `pixelFormat` (absent: the defaults); the error is the name "TypeError".
[[nodiscard]] base::Result<ImageDataSettings> image_data_settings(std::optional<std::string_view> color_space,
                                                                  std::optional<std::string_view> pixel_format);
// "srgb", "display-p3", "srgb-linear" and "display-p3-linear".
[[nodiscard]] bool is_known_color_space(std::string_view text);

// A media native's failure: its kind's name ("NotAllowedError" ...) and message.
struct MediaError {
  std::string name;
  std::string message;
  // A permission prompt is still open (only a "NotAllowedError" says so).
  bool permission_pending = false;
};
// {"ok": true, "value": ...} or {"ok": false, "name", "message", "pendingPermission"}.
[[nodiscard]] base::json::Json media_envelope(const std::expected<base::json::Json, MediaError>& outcome);

struct MediaElementState {
  std::string element_id;
  double ready_state = 0;
  std::string playback_state;
  double current_time = 0;
  std::optional<double> duration;
  bool needs_frame_invalidation = false;
};
[[nodiscard]] base::json::Json media_state_json(const MediaElementState& state);

enum class MediaKind : std::uint8_t { Audio, Video };
struct StreamMediaSource {
  std::string stream_id;
  friend bool operator==(const StreamMediaSource&, const StreamMediaSource&) = default;
};
struct UrlMediaSource {
  std::string url;
  std::optional<MediaKind> media_type;
  friend bool operator==(const UrlMediaSource&, const UrlMediaSource&) = default;
};
using MediaSource = std::variant<StreamMediaSource, UrlMediaSource>;
// {"kind": "stream", "streamId"} or {"kind": "url", "url", "mediaType"}.
[[nodiscard]] base::Result<MediaSource> parse_media_source(std::string_view text);

// Whether a capture constraint asks for the member: an object or true does; absent, false or anything else not.
[[nodiscard]] bool constraint_wants(const base::json::Json& constraints, std::string_view member);

}  // namespace morva::js
