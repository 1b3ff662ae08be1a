/*
 * Renders draw lists into a texture the renderer owns and hands back its pixels on request.
 * Creation builds one device, then the pass manager, pool and caches that every later draw shares.
 * A draw uploads the geometry, gathers images and effects, records one command buffer and submits
 * it without reading anything back. Reading is a separate step that works on whichever target the
 * last draw left.
 */
#include "zog-draw/gpu/render_offscreen.h"

#include <string>

#include "zog-draw/gpu/image_draws.h"

namespace zog::draw {

using morva::base::fail;
using morva::base::Result;

Result<std::unique_ptr<HeadlessRenderer>> HeadlessRenderer::create(RendererSettings settings,
                                                                  const DeviceChoice& choice) {
  MORVA_TRY_ASSIGN(GpuContext context, GpuContext::create(nullptr, choice));
  std::unique_ptr<HeadlessRenderer> renderer(new HeadlessRenderer(std::move(context)));
  // The local context has been moved from, so the device is taken from the renderer's own copy.
  const WGPUDevice device = renderer->context_.device();
  renderer->pass_manager_ =
      PassManager::create(device, kTargetFormat, choose_offscreen_format(kTargetFormat), /*high_dynamic_range=*/false,
                          settings.image_depth_tested);
  renderer->pool_ = std::make_unique<ResourcePool>(device);
  renderer->image_cache_ = std::make_unique<ImageCache>(device);
  renderer->svg_icons_ = std::make_unique<SvgIconCache>(device);
  return renderer;
}

Result<void> HeadlessRenderer::draw(const DrawList& commands, std::uint32_t width, std::uint32_t height, float scale,
                                    const FrameOptions& options, std::span<const GpuTextRun> text,
                                    std::span<const TexturedDraw> extra) {
  if (width == 0 || height == 0) {
    return fail("offscreen render size must be non-zero, got " + std::to_string(width) + "x" +
                std::to_string(height));
  }
  // The target is kept while the size stays the same and replaced when either side changes; the
  // view is remade with it, as it belongs to one texture.
  if (!target_ || wgpuTextureGetWidth(target_.get()) != width || wgpuTextureGetHeight(target_.get()) != height) {
    target_ = create_texture(context_.device(), "offscreen-render-target",
                             {kTargetFormat, width, height,
                              WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
    target_view_ = default_view(target_.get());
  }
  // A failed upload returns here, before anything is recorded or submitted.
  MORVA_TRY_ASSIGN(UploadedGeometry geometry, upload_unified_geometry(*pool_, context_.queue(), commands, scale));
  pass_manager_->set_shadow_instances(geometry.geometry.shadows);
  pass_manager_->set_logical_scale(scale, 1.0f);
  std::vector<ImageView> frame_images;
  FrameImages sources{*image_cache_, *svg_icons_, context_.queue(), frame_images};
  std::vector<TexturedDraw> textured = collect_textured_draws(commands, scale, sources, *pass_manager_);
  // The caller's draws go after those collected from the list.
  textured.insert(textured.end(), extra.begin(), extra.end());
  const std::vector<EffectGroup> effects = collect_backdrop_groups(commands);
  GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context_.device(), nullptr));
  pass_manager_->render_unified(encoder.get(), *pool_, {target_view_.get(), width, height}, geometry, options,
                                context_.queue(), text, textured, effects);
  GpuCommandBuffer commands_buffer(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = commands_buffer.get();
  wgpuQueueSubmit(context_.queue(), 1, &handle);
  // The geometry goes back to the pool only once the commands that use it are submitted; earlier,
  // the pool could hand it out again while this frame was still being recorded.
  geometry.release(*pool_);
  pass_manager_->end_frame_upkeep();
  return {};
}

Result<RgbaImage> HeadlessRenderer::read_back() const {
  // A draw refused for a zero size leaves the target alone, so an earlier image can still be read
  // after it.
  if (!target_) return fail("nothing has been rendered offscreen yet");
  return read_texture_rgba(context_, target_.get());
}

Result<RgbaImage> render_offscreen(const DrawList& commands, std::uint32_t width, std::uint32_t height, float scale) {
  static std::unique_ptr<HeadlessRenderer> renderer;
  // A failed creation leaves the pointer null, so the next call tries again.
  if (!renderer) {
    MORVA_TRY_ASSIGN(renderer, HeadlessRenderer::create());
  }
  MORVA_TRY(renderer->draw(commands, width, height, scale));
  return renderer->read_back();
}

}  // namespace zog::draw
