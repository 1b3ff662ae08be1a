// Stage window/frames: frame painting, one window frame recorded by the web frame pass and drawn on the GPU.
// How the runner renders one frame into the window surface. The runner owns one FrameRenderer: the 2D renderer
// drawing the web frame pass's recording, or a stand-in in tests.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/frames/web_frame.h"
#include "platform/webgpu/webgpu.h"
#include "zog-draw/gpu/renderer_settings.h"
#include "zog-draw/paint_color.h"

namespace zog::draw {
class Renderer;
}
namespace morva::gpu {
class PipelineCache;
}

namespace morva::scene {

// The GPU objects of the window; each is released only after everything made from it.
struct WindowGpu {
  // The device's compiled pipelines kept between runs; it outlives the device that calls into it (members go
  // after the destructor has released the device). None: the device keeps nothing.
  std::shared_ptr<gpu::PipelineCache> pipeline_cache;
  WGPUInstance instance = nullptr;
  WGPUSurface surface = nullptr;
  WGPUAdapter adapter = nullptr;
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  WGPUSurfaceConfiguration surface_config{};
  WGPUTextureUsage supported_usages = 0;

  WindowGpu() = default;
  WindowGpu(const WindowGpu&) = delete;
  WindowGpu& operator=(const WindowGpu&) = delete;
  ~WindowGpu();
};

struct FrameRequest {
  // What the frame shows; the surface size and scale factor are the window's.
  WebFrameInputs web;
  // The runner's state kept across frames and its page scroll position; a frame records nothing without them.
  WebFrameState* state = nullptr;
  ScrollPosition* scroll = nullptr;
  // Keep this frame's pixels for `grab_last_frame_rgba` (snapshots and screenshots).
  bool capture = false;
  // Renders the frame's 3D canvases before the 2D frame is drawn; none: they stay empty.
  Canvas3dService* canvas3d = nullptr;
  // Brings the pages' 2D canvases onto the renderer before the frame is recorded, answering their images; none:
  // canvases draw nothing.
  std::function<CanvasImages(zog::draw::Renderer&)> canvas2d;
};

struct FrameSummary {
  bool hit_index_rebuilt = false;
  bool paint_replay_reused = false;
  // The device pixels the frame's own passes drew again, and whether that was all of the frame (the swap chain's
  // texture is written whole either way: it gives no partial present).
  std::uint64_t damaged_pixels = 0;
  bool drawn_whole = true;
  // The retained layers (scroll tiles, groups) drawn again in part over their kept textures, and their pixels.
  std::uint64_t layers_drawn_in_part = 0;
  std::uint64_t layer_damaged_pixels = 0;
  std::optional<PaintDurations> durations;
  // What input hit-tests until the next frame.
  std::optional<zog::draw::HitIndex> hit_index;
};

// A part of the last frame to read back: a rectangle in logical pixels and the device pixels per logical pixel.
struct CropRequest {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
};

enum class SurfaceError { Timeout, Occluded, Outdated, Lost, Other };

struct FrameError {
  std::optional<SurfaceError> surface;  // nothing: a failure after the surface was acquired
  std::string message;
};

// 8-bit RGBA rows, top to bottom.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  // Acquires the surface texture, draws the frame, submits and presents.
  [[nodiscard]] virtual std::expected<FrameSummary, FrameError> render_frame(const FrameRequest& request) = 0;
  // Matches the surface to a new physical size (both sides above 0).
  virtual void configure_surface(uint32_t width, uint32_t height) = 0;
  // The last captured frame's pixels inside the crop (see `crop_frame`).
  [[nodiscard]] virtual std::expected<RgbaImage, std::string> grab_last_frame_rgba(const CropRequest& crop) = 0;
  // The adapter, for reports; none without a GPU.
  [[nodiscard]] virtual WGPUAdapter adapter() const = 0;
  // Whether a frame can be drawn now; false while the GPU is still being brought up.
  [[nodiscard]] virtual bool ready() { return true; }
  // Submits a small offscreen frame with the states first frames draw with, so that the GPU's first-use work for
  // them runs before the first real frame needs it; nothing to do for a renderer without a GPU.
  [[nodiscard]] virtual base::Result<void> warm_up() { return {}; }
  // Forgets what was kept from earlier frames (retained layers, tiles, compiled recordings): the next frame is
  // drawn whole.
  virtual void drop_retained() {}
};

// Records each frame with the web frame pass and draws it with the 2D renderer on the window's surface. Made on
// a worker, it is given the renderer settings the main thread read from the environment.
[[nodiscard]] std::unique_ptr<FrameRenderer> make_web_frame_renderer(
    std::unique_ptr<WindowGpu> gpu,
    zog::draw::RendererSettings settings = zog::draw::RendererSettings::from_environment());
// The same over a 2D renderer made beforehand (on the same device, for the configured surface's format), so that
// its pipelines can be compiled while the window is still being made.
[[nodiscard]] std::unique_ptr<FrameRenderer> make_web_frame_renderer(std::unique_ptr<WindowGpu> gpu,
                                                                     std::unique_ptr<zog::draw::Renderer> renderer);

// A renderer made on a worker thread by `make` (the GPU's instance, adapter, device and pipelines take a large part
// of a window's start-up), so that the first page loads and runs its scripts meanwhile; once made, the worker runs
// its `warm_up` too (a failed warm-up is reported on standard error and changes nothing else). Until both are done,
// `ready` is false, nothing is drawn or captured, and a surface size is kept for it; `adapter` waits for it.
// `on_made` runs on the worker after that (to wake the event loop). A failure to make it ends the process as a
// failed start-up does: "Error: " and the error on standard error, exit status 1.
using FrameRendererMaker = std::function<base::Result<std::unique_ptr<FrameRenderer>>()>;
[[nodiscard]] std::unique_ptr<FrameRenderer> make_deferred_frame_renderer(FrameRendererMaker make,
                                                                          std::function<void()> on_made);

// The crop of a captured frame: the request scaled to device pixels and rounded (halves away from zero), started at
// 0 at the least, at least one pixel wide and high and cut to the frame; an error when it starts at or beyond the
// frame's right or bottom edge.
[[nodiscard]] std::expected<RgbaImage, std::string> crop_frame(const RgbaImage& frame, const CropRequest& crop);

}  // namespace morva::scene
