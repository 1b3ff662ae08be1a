// How the runner renders one frame into the window surface. The runner owns one FrameRenderer; today's renderer
// clears the frame to the page's background, and the 2D renderer with the web frame pass takes its place
// behind the same interface.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/ir_renderer/runner/frame_timing.h"
#include "platform/webgpu/webgpu.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

// The GPU objects of the window; each is released only after everything made from it.
struct WindowGpu {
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
  uint32_t physical_width = 0;
  uint32_t physical_height = 0;
  float scale_factor = 1.0f;
  zog::draw::PaintColor background{1, 1, 1, 1};
  // Keep this frame's pixels for `grab_last_frame_rgba` (snapshots and screenshots).
  bool capture = false;
};

struct FrameSummary {
  bool hit_index_rebuilt = false;
  bool paint_replay_reused = false;
  std::optional<PaintDurations> durations;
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
  // The last captured frame's pixels inside the rectangle (device pixels), clipped to the frame.
  [[nodiscard]] virtual std::expected<RgbaImage, std::string> grab_last_frame_rgba(uint32_t x, uint32_t y,
                                                                                    uint32_t width,
                                                                                    uint32_t height) = 0;
  // The adapter, for reports; none without a GPU.
  [[nodiscard]] virtual WGPUAdapter adapter() const = 0;
};

// Clears each frame to the request's background on the window's surface.
[[nodiscard]] std::unique_ptr<FrameRenderer> make_clear_frame_renderer(std::unique_ptr<WindowGpu> gpu);

// Crops a captured frame; the rectangle is clipped to the image.
[[nodiscard]] RgbaImage crop_rgba(const RgbaImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

}  // namespace morva::scene
