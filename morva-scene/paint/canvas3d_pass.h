// 3D canvases in a frame. The widget painter of a view queues one Canvas3dRequest per painted 3D canvas element
// (its attributes as they stand, the three JSON texts unread) and draws the image `canvas3d_image_id(key)` over
// the element; after the 2D walk the frame hands the frame's requests to the 3D canvas pass, which renders each
// canvas offscreen and registers its picture under that id before the 2D frame is drawn, so the slot shows it in
// the same frame.
//
// The 3D engine is a later library than the scene: the scene declares what it asks of it here
// (`Canvas3dService`), the engine implements it, and the programs install it in the runner and the render tool.
// Between frames the runner applies the scene servers' messages, sends playback commands and passes camera drags
// and wheel turns on through the same interface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/geometry.h"
#include "platform/webgpu/webgpu.h"

namespace zog::draw {
class PassManager;
}

namespace morva::scene {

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
  base::Rect rect;            // CSS pixels
};

// The playback commands the runner's keys send to every scene server.
enum class Canvas3dCommand : std::uint8_t { Pause, Play, Reset, Step, SetSpeed };

// The image a canvas is drawn as: SipHash-1-3 of "canvas3d_{key}" (its bytes and 0xFF) with the top four bits
// cleared, so the 2D renderer keeps it from frame to frame (it forgets the keys it hands out itself, which are
// 0x7000000000000000 and up).
[[nodiscard]] std::uint64_t canvas3d_image_id(std::string_view key);

// Where a frame's canvases are drawn: the 2D renderer's device and queue, its table of textures by image id, the
// window surface's format (canvases take its sRGB form) and the device pixels of a CSS pixel.
struct Canvas3dFrame {
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  zog::draw::PassManager* textures = nullptr;
  WGPUTextureFormat surface_format = WGPUTextureFormat_BGRA8Unorm;
  float scale_factor = 1.0f;
};

class Canvas3dService {
 public:
  virtual ~Canvas3dService() = default;

  // Renders the frame's requests, in order, through one command encoder "canvas3d-encoder" submitted before this
  // returns, and registers each canvas's picture in `frame.textures` under its image id. A canvas first seen is
  // set up from its request and its data source (if it names one) started.
  virtual void render_requests(const Canvas3dFrame& frame, std::vector<Canvas3dRequest> requests) = 0;

  // Applies every message the scene servers sent since the last call; whether any came (the runner then redraws).
  virtual bool apply_pending_messages() = 0;

  // Sends the command to every scene server; `speed` goes with SetSpeed.
  virtual void send_command(Canvas3dCommand command, double speed = 0.0) = 0;

  // Whether any canvas has been drawn since the last reset, and whether the canvas `key` has.
  [[nodiscard]] virtual bool has_canvases() const = 0;
  [[nodiscard]] virtual bool has_viewport(std::string_view key) const = 0;
  // Whether a canvas turns by itself (auto-rotation), so the next frame differs from the last.
  [[nodiscard]] virtual bool animating() const = 0;
  // Whether a canvas is fed by a data source: a live scene may change with every frame, so frames keep coming.
  [[nodiscard]] virtual bool has_data_sources() const { return false; }

  // A drag of (dx, dy) window pixels, and a wheel turn, over the canvas `key`: whether the canvas took it.
  virtual bool orbit(std::string_view key, float dx, float dy) = 0;
  virtual bool zoom(std::string_view key, float wheel_amount) = 0;

  // Reload and shutdown: every data source stops and every canvas is forgotten.
  virtual void reset() = 0;
};

// Makes the engine's service; `wake` wakes the window's event loop from any thread (its data-source workers call
// it after queuing a message).
using Canvas3dServiceFactory = std::function<std::unique_ptr<Canvas3dService>(std::function<void()> wake)>;

// The 3D canvas pass of one frame: the requests, consumed, rendered through `service` before the 2D frame. A scale
// factor that is not a positive finite number counts as 1. Without a service (no 3D engine installed) the
// canvases stay empty.
void run_canvas3d_pass(Canvas3dService* service, const Canvas3dFrame& frame, std::vector<Canvas3dRequest> requests);

}  // namespace morva::scene
