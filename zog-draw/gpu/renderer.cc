#include "zog-draw/gpu/renderer.h"

#include <algorithm>
#include <cmath>

#include "zog-draw/gpu/frame_upload.h"

namespace zog::draw {

Renderer::Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format)
    : device_(device),
      queue_(queue),
      surface_format_(surface_format),
      pass_manager_(PassManager::create(device, surface_format, choose_offscreen_format(surface_format),
                                        /*high_dynamic_range=*/false)),
      pool_(device) {}

void Renderer::set_scale_factor(float scale) { scale_factor_ = std::isfinite(scale) && scale > 0 ? scale : 1.0f; }

morva::base::Result<void> Renderer::render_frame(WGPUTexture target, const DisplayList& list,
                                                 std::optional<PaintColor> clear_color,
                                                 std::span<const GpuTextRun> text) {
  const std::uint32_t width = std::max<std::uint32_t>(list.width, 1);
  const std::uint32_t height = std::max<std::uint32_t>(list.height, 1);
  // Commands are in logical pixels; the viewport scales them to the device pixels of the target.
  pass_manager_->set_logical_scale(scale_factor_, 1.0f);
  const float geometry_scale = std::max(scale_factor_, 1e-4f);
  MORVA_TRY_ASSIGN(UploadedGeometry geometry, upload_unified_geometry(pool_, queue_, list.commands, geometry_scale));
  pass_manager_->set_shadow_instances(geometry.geometry.shadows);

  if (!intermediate_ || intermediate_->request.width != width || intermediate_->request.height != height) {
    if (intermediate_) pool_.release_target(std::move(*intermediate_));
    intermediate_ = pool_.acquire_target({surface_format_, width, height,
                                          WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst |
                                              WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment});
  }
  const PaintColor clear = clear_color.value_or(PaintColor{});
  GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device_, nullptr));
  const GpuTextureView target_view = default_view(target);
  FrameOptions options;
  options.clear = {clear.r, clear.g, clear.b, clear.a};
  pass_manager_->render_unified(encoder.get(), pool_, {intermediate_->view.get(), width, height}, geometry, options,
                                queue_, text);
  pass_manager_->blit(encoder.get(), intermediate_->view.get(), target_view.get());
  GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = commands.get();
  wgpuQueueSubmit(queue_, 1, &handle);
  geometry.release(pool_);
  pass_manager_->end_frame_upkeep();
  return {};
}

}  // namespace zog::draw
