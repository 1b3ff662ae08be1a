// What the window runner and frame painting ask of the 3D canvas, declared where they can call it without
// depending on the 3D engine: the engine implements this interface and the shell installs it.
//
// The widget painter queues one Canvas3dRequest per painted 3D canvas element (its attributes as they stand, the
// three JSON texts unread), draws the image `canvas3d_image_id(key)` over the element, and the frame renderer
// hands the frame's requests to `render_requests` before the 2D frame is drawn. Between frames the runner applies
// the scene servers' messages, sends playback commands and passes camera drags and wheel turns on.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/siphash.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "platform/webgpu/webgpu.h"

namespace zog::draw {
class Renderer;
}

namespace morva::scene {

struct Canvas3dRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// One painted 3D canvas element: its attributes, each at its default when absent or of the wrong kind.
struct Canvas3dRequest {
  std::optional<std::string> objects_json;      // `objects_json`, read when the canvas is first set up
  std::optional<std::string> lights_json;       // `lights_json`
  std::optional<std::string> data_source_url;   // `data_source_url`
  bool data_source_reconnect = true;            // `data_source_reconnect`
  std::optional<std::string> environment_json;  // `environment_json`
  float auto_rotate = 0.0f;                     // `interaction_auto_rotate`, degrees a second
  bool orbit = true;                            // `interaction_orbit`
  bool pan = true;                              // `interaction_pan`
  bool zoom = true;                             // `interaction_zoom`
  std::array<float, 3> camera_position{0, 5, 10};
  std::array<float, 3> camera_target{0, 0, 0};
  float fov = 45.0f;          // `camera_fov`, degrees
  float near = 0.1f;          // `camera_near`
  float far = 1000.0f;        // `camera_far`
  bool orthographic = false;  // `camera_kind` "orthographic" in any ASCII case
  std::string key;            // the element's id
  Canvas3dRect rect;          // CSS pixels
};

// The playback commands the runner's keys send to every scene server.
enum class Canvas3dCommand : std::uint8_t { Pause, Play, Reset, Step, SetSpeed };

// The image a canvas is drawn as: SipHash-1-3 of "canvas3d_{key}" (its bytes and 0xFF) with the top four bits
// cleared, so the 2D renderer keeps it from frame to frame (it forgets the keys it hands out itself, which are
// 0x7000000000000000 and up).
[[nodiscard]] inline std::uint64_t canvas3d_image_id(std::string_view key) {
  std::string bytes = "canvas3d_";
  bytes += key;
  bytes.push_back(static_cast<char>(0xFF));
  return morva::base::siphash13(bytes) & 0x0FFF'FFFF'FFFF'FFFFull;
}

// `camera_position` and `camera_target`: the text split at commas, each piece trimmed and read as a number
// (pieces that are not skipped); the first three numbers, or (0, 0, 0) when there are fewer.
[[nodiscard]] inline std::array<float, 3> parse_vec3_attr(std::string_view text) {
  std::array<float, 3> out{0, 0, 0};
  std::size_t found = 0;
  for (std::string_view piece : morva::base::split_at(text, ',')) {
    piece = morva::base::trim_white_space(piece);
    if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') piece.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) continue;
    if (found < 3) out[found] = value;
    ++found;
  }
  if (found < 3) return {0, 0, 0};
  return out;
}

class Canvas3dService {
 public:
  virtual ~Canvas3dService() = default;

  // Renders the frame's requests, in order, through one command encoder "canvas3d-encoder" submitted before this
  // returns, and registers each canvas's picture with `renderer` under its image id. A canvas first seen is set up
  // from its request and its data source (if it names one) started; the targets take the sRGB form of
  // `surface_format`; `scale_factor` device pixels make a CSS pixel.
  virtual void render_requests(zog::draw::Renderer& renderer, WGPUTextureFormat surface_format, float scale_factor,
                               std::vector<Canvas3dRequest> requests) = 0;

  // Applies every message the scene servers sent since the last call; whether any came (the runner then redraws).
  virtual bool apply_pending_messages() = 0;

  // Sends the command to every scene server; `speed` goes with SetSpeed.
  virtual void send_command(Canvas3dCommand command, double speed = 0.0) = 0;

  [[nodiscard]] virtual bool has_viewport(std::string_view key) const = 0;
  // A drag of (dx, dy) window pixels, and a wheel turn, over the canvas `key`: whether the canvas took it.
  virtual bool orbit(std::string_view key, float dx, float dy) = 0;
  virtual bool zoom(std::string_view key, float wheel_amount) = 0;

  // Reload and shutdown: every data source stops and every canvas is forgotten.
  virtual void reset() = 0;
};

}  // namespace morva::scene
