// Drawing a draw list without a window: into a texture of its own, read back as an RGBA image. Used by tests,
// snapshots and the headless render tool.
#pragma once

#include <cstdint>
#include <memory>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/gpu_context.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/renderer_settings.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/image/image_cache.h"
#include "zog-draw/image/svg_icons.h"

namespace zog::draw {

// A renderer over its own device, drawing into Rgba8Unorm targets the way a window with a Bgra8Unorm surface draws
// (blending in sRGB space, as CSS blending does).
class HeadlessRenderer {
 public:
  // The format of the target it draws into.
  static constexpr WGPUTextureFormat kTargetFormat = WGPUTextureFormat_RGBA8Unorm;

  // Every pass manager it makes follows `settings`, read by the caller (by default on the thread that calls).
  [[nodiscard]] static morva::base::Result<std::unique_ptr<HeadlessRenderer>> create(
      RendererSettings settings = RendererSettings::from_environment(), const DeviceChoice& choice = {});

  // Records the list at `scale` device pixels per logical pixel into a width x height target and submits it;
  // the target stays readable until the next call. Images the list names are decoded as they are first drawn;
  // `textured` adds draws prepared by the caller.
  [[nodiscard]] morva::base::Result<void> draw(const DrawList& commands, std::uint32_t width, std::uint32_t height,
                                               float scale, const FrameOptions& options = {},
                                               std::span<const GpuTextRun> text = {},
                                               std::span<const TexturedDraw> textured = {});
  // The last drawn target, read back.
  [[nodiscard]] morva::base::Result<RgbaImage> read_back() const;

  [[nodiscard]] const GpuContext& context() const { return context_; }
  [[nodiscard]] PassManager& pass_manager() { return *pass_manager_; }
  [[nodiscard]] ResourcePool& pool() { return *pool_; }
  [[nodiscard]] ImageCache& image_cache() { return *image_cache_; }
  [[nodiscard]] SvgIconCache& svg_icons() { return *svg_icons_; }

 private:
  explicit HeadlessRenderer(GpuContext context) : context_(std::move(context)) {}

  GpuContext context_;
  std::unique_ptr<PassManager> pass_manager_;
  std::unique_ptr<ResourcePool> pool_;
  std::unique_ptr<ImageCache> image_cache_;
  std::unique_ptr<SvgIconCache> svg_icons_;
  GpuTexture target_;
  GpuTextureView target_view_;
};

// Renders the list offscreen at width x height device pixels and returns its pixels. The device is created on first
// use and kept for the process, with the renderer settings read then; call from one thread.
[[nodiscard]] morva::base::Result<RgbaImage> render_offscreen(const DrawList& commands, std::uint32_t width,
                                                              std::uint32_t height, float scale);

}  // namespace zog::draw
