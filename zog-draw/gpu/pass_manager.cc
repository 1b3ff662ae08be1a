#include "zog-draw/gpu/pass_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "zog-draw/gpu/shader_source.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/text/system_text_provider.h"

namespace zog::draw {

namespace {

std::atomic<bool> g_offscreen_gamma{false};

constexpr WGPUBlendState kPremultipliedOver{
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
    {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha}};

constexpr WGPUBlendState kReplace{{WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero},
                                  {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero}};

GpuShaderModule create_shader(WGPUDevice device, std::string_view label, const std::string& source) {
  WGPUShaderSourceWGSL wgsl{};
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  wgsl.code = wgpu_string(source);
  WGPUShaderModuleDescriptor descriptor{};
  descriptor.nextInChain = &wgsl.chain;
  descriptor.label = wgpu_string(label);
  return GpuShaderModule(wgpuDeviceCreateShaderModule(device, &descriptor));
}

GpuBindGroupLayout create_layout(WGPUDevice device, std::string_view label,
                                 std::span<const WGPUBindGroupLayoutEntry> entries) {
  WGPUBindGroupLayoutDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return GpuBindGroupLayout(wgpuDeviceCreateBindGroupLayout(device, &descriptor));
}

WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, std::uint64_t size, WGPUShaderStage stages) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = stages;
  entry.buffer.type = WGPUBufferBindingType_Uniform;
  entry.buffer.minBindingSize = size;
  return entry;
}

WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = WGPUShaderStage_Fragment;
  entry.texture.sampleType = WGPUTextureSampleType_Float;
  entry.texture.viewDimension = WGPUTextureViewDimension_2D;
  return entry;
}

WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  WGPUBindGroupLayoutEntry entry{};
  entry.binding = binding;
  entry.visibility = WGPUShaderStage_Fragment;
  entry.sampler.type = WGPUSamplerBindingType_Filtering;
  return entry;
}

GpuBindGroupLayout uniform_layout(WGPUDevice device, std::string_view label, std::uint64_t size) {
  const WGPUBindGroupLayoutEntry entry = uniform_entry(0, size, WGPUShaderStage_Vertex);
  return create_layout(device, label, {&entry, 1});
}

GpuBindGroupLayout texture_layout(WGPUDevice device, std::string_view label) {
  const std::array entries{texture_entry(0), sampler_entry(1)};
  return create_layout(device, label, entries);
}

GpuPipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                         std::span<const WGPUBindGroupLayout> layouts) {
  WGPUPipelineLayoutDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.bindGroupLayoutCount = layouts.size();
  descriptor.bindGroupLayouts = layouts.data();
  return GpuPipelineLayout(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

GpuSampler create_sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter) {
  WGPUSamplerDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.addressModeU = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeV = WGPUAddressMode_ClampToEdge;
  descriptor.addressModeW = WGPUAddressMode_ClampToEdge;
  descriptor.magFilter = filter;
  descriptor.minFilter = filter;
  descriptor.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  descriptor.lodMinClamp = 0;
  descriptor.lodMaxClamp = 32;
  descriptor.maxAnisotropy = 1;
  return GpuSampler(wgpuDeviceCreateSampler(device, &descriptor));
}

WGPUDepthStencilState depth_state(bool write) {
  WGPUDepthStencilState depth{};
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  depth.depthCompare = WGPUCompareFunction_LessEqual;
  const WGPUStencilFaceState keep{WGPUCompareFunction_Always, WGPUStencilOperation_Keep, WGPUStencilOperation_Keep,
                                  WGPUStencilOperation_Keep};
  depth.stencilFront = keep;
  depth.stencilBack = keep;
  return depth;
}

// The fixed-function state every 2D pipeline shares, with the parts that differ.
struct PipelineRecipe {
  std::string_view label;
  WGPUShaderModule module = nullptr;
  WGPUPipelineLayout layout = nullptr;
  const WGPUVertexBufferLayout* vertex_buffer = nullptr;
  WGPUTextureFormat target = WGPUTextureFormat_Undefined;
  const WGPUBlendState* blend = &kPremultipliedOver;
  const WGPUDepthStencilState* depth = nullptr;
};

GpuRenderPipeline create_pipeline(WGPUDevice device, const PipelineRecipe& recipe) {
  WGPUColorTargetState target{};
  target.format = recipe.target;
  target.blend = recipe.blend;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = recipe.module;
  fragment.entryPoint = wgpu_string("fs_main");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = wgpu_string(recipe.label);
  descriptor.layout = recipe.layout;
  descriptor.vertex.module = recipe.module;
  descriptor.vertex.entryPoint = wgpu_string("vs_main");
  descriptor.vertex.bufferCount = recipe.vertex_buffer ? 1 : 0;
  descriptor.vertex.buffers = recipe.vertex_buffer;
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.depthStencil = recipe.depth;
  descriptor.multisample.count = 1;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.fragment = &fragment;
  return GpuRenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

WGPUVertexAttribute attribute(WGPUVertexFormat format, std::uint64_t offset, std::uint32_t location) {
  WGPUVertexAttribute out{};
  out.format = format;
  out.offset = offset;
  out.shaderLocation = location;
  return out;
}

SolidFamily build_solid_family(WGPUDevice device, WGPUTextureFormat format, bool gamma, bool depth_write) {
  SolidFamily family;
  family.viewport_layout = uniform_layout(device, "solid-vp-bgl", sizeof(ViewportUniform));
  family.z_layout = uniform_layout(device, "solid-z-bgl", 4);
  const GpuShaderModule module = create_shader(device, "solid-shader", shader_source(ShaderProgram::Solid, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "solid-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x4, 8, 1),
                              attribute(WGPUVertexFormat_Float32, 24, 2)};
  WGPUVertexBufferLayout vertices{};
  vertices.stepMode = WGPUVertexStepMode_Vertex;
  vertices.arrayStride = 28;
  vertices.attributeCount = attributes.size();
  vertices.attributes = attributes.data();
  const WGPUDepthStencilState depth = depth_state(depth_write);
  family.pipeline = create_pipeline(device, {"solid-pipeline", module.get(), layout.get(), &vertices, format,
                                             &kPremultipliedOver, &depth});
  return family;
}

SolidFamily build_shadow_family(WGPUDevice device, WGPUTextureFormat format, bool gamma) {
  SolidFamily family;
  family.viewport_layout = uniform_layout(device, "shadow-vp-bgl", sizeof(ViewportUniform));
  const GpuShaderModule module =
      create_shader(device, "shadow-instance-shader", shader_source(ShaderProgram::Shadow, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "shadow-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0), attribute(WGPUVertexFormat_Float32x2, 8, 1),
                              attribute(WGPUVertexFormat_Float32x4, 16, 2), attribute(WGPUVertexFormat_Float32x4, 32, 3),
                              attribute(WGPUVertexFormat_Float32x2, 48, 4), attribute(WGPUVertexFormat_Float32x2, 56, 5),
                              attribute(WGPUVertexFormat_Float32x4, 64, 6)};
  WGPUVertexBufferLayout instances{};
  instances.stepMode = WGPUVertexStepMode_Instance;
  instances.arrayStride = sizeof(ShadowInstance);
  instances.attributeCount = attributes.size();
  instances.attributes = attributes.data();
  const WGPUDepthStencilState depth = depth_state(false);
  family.pipeline = create_pipeline(device, {"shadow-pipeline", module.get(), layout.get(), &instances, format,
                                             &kPremultipliedOver, &depth});
  return family;
}

TexturedFamily build_text_family(WGPUDevice device, WGPUTextureFormat format, bool gamma) {
  TexturedFamily family;
  family.viewport_layout = uniform_layout(device, "text-vp-bgl", sizeof(ViewportUniform));
  family.z_layout = uniform_layout(device, "text-z-bgl", 4);
  family.texture_layout = texture_layout(device, "text-tex-bgl");
  family.sampler = create_sampler(device, "text-sampler", WGPUFilterMode_Nearest);
  const GpuShaderModule module = create_shader(device, "text-shader", shader_source(ShaderProgram::Text, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.z_layout.get(),
                                        family.texture_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "text-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x2, 8, 1),
                              attribute(WGPUVertexFormat_Float32x4, 16, 2)};
  WGPUVertexBufferLayout vertices{};
  vertices.stepMode = WGPUVertexStepMode_Vertex;
  vertices.arrayStride = 32;
  vertices.attributeCount = attributes.size();
  vertices.attributes = attributes.data();
  const WGPUDepthStencilState depth = depth_state(true);
  family.pipeline = create_pipeline(device, {"text-pipeline", module.get(), layout.get(), &vertices, format,
                                             &kPremultipliedOver, &depth});
  return family;
}

TexturedFamily build_image_family(WGPUDevice device, WGPUTextureFormat format, bool gamma) {
  TexturedFamily family;
  family.viewport_layout = uniform_layout(device, "image-vp-bgl", sizeof(ViewportUniform));
  family.z_layout = uniform_layout(device, "image-z-bgl", 4);
  family.texture_layout = texture_layout(device, "image-tex-bgl");
  const WGPUBindGroupLayoutEntry params = uniform_entry(0, 48, WGPUShaderStage_Fragment);
  family.params_layout = create_layout(device, "image-params-bgl", {&params, 1});
  family.sampler = create_sampler(device, "image-sampler", WGPUFilterMode_Linear);
  family.depth_tested = !image_depth_disabled();
  const GpuShaderModule module = create_shader(device, "image-shader", shader_source(ShaderProgram::Image, gamma));
  const WGPUBindGroupLayout layouts[] = {family.viewport_layout.get(), family.z_layout.get(),
                                        family.texture_layout.get(), family.params_layout.get()};
  const GpuPipelineLayout layout = create_pipeline_layout(device, "image-pipeline-layout", layouts);
  const std::array attributes{attribute(WGPUVertexFormat_Float32x2, 0, 0),
                              attribute(WGPUVertexFormat_Float32x2, 8, 1)};
  WGPUVertexBufferLayout vertices{};
  vertices.stepMode = WGPUVertexStepMode_Vertex;
  vertices.arrayStride = 16;
  vertices.attributeCount = attributes.size();
  vertices.attributes = attributes.data();
  const WGPUDepthStencilState depth = depth_state(true);
  family.pipeline = create_pipeline(device, {"image-pipeline", module.get(), layout.get(), &vertices, format,
                                             &kPremultipliedOver, family.depth_tested ? &depth : nullptr});
  return family;
}

GpuBindGroup uniform_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                           WGPUBuffer buffer) {
  WGPUBindGroupEntry entry{};
  entry.binding = 0;
  entry.buffer = buffer;
  entry.size = WGPU_WHOLE_SIZE;
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.layout = layout;
  descriptor.entryCount = 1;
  descriptor.entries = &entry;
  return GpuBindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

float positive_finite_or_one(float value) { return std::isfinite(value) && value > 0 ? value : 1.0f; }

bool apply_scissor(WGPURenderPassEncoder pass, const ClipEntry& clip, const FrameTarget& target) {
  if (!clip) return true;
  const auto scissor = scissor_from_rect(clip->x, clip->y, clip->width, clip->height, target.width, target.height);
  if (!scissor) return false;
  wgpuRenderPassEncoderSetScissorRect(pass, scissor->x, scissor->y, scissor->width, scissor->height);
  return true;
}

void reset_scissor(WGPURenderPassEncoder pass, const ClipEntry& clip, const FrameTarget& target) {
  if (clip) wgpuRenderPassEncoderSetScissorRect(pass, 0, 0, target.width, target.height);
}

void bind_batch(WGPURenderPassEncoder pass, const UploadedBatch& batch) {
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, batch.vertices.buffer.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderSetIndexBuffer(pass, batch.indices.buffer.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
}

}  // namespace

bool is_float_format(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA16Float || format == WGPUTextureFormat_RGBA32Float;
}

GammaFlags gamma_flags(WGPUTextureFormat surface, WGPUTextureFormat offscreen, bool high_dynamic_range) {
  if (high_dynamic_range) return {!is_srgb_format(surface), true};
  if (is_srgb_format(surface) || is_float_format(surface)) return {false, false};
  return {true, !is_float_format(offscreen)};
}

WGPUTextureFormat choose_offscreen_format(WGPUTextureFormat surface) {
  // The standard guarantees render-attachment for both candidates, so the surface format itself is never needed.
  return is_srgb_format(surface) ? WGPUTextureFormat_RGBA8UnormSrgb : WGPUTextureFormat_RGBA8Unorm;
}

std::string compositor_source(const GammaFlags& flags) {
  constexpr std::string_view kPlainReturn = "return c; // premultiplied color flows through";
  std::string body(shader_program_text(ShaderProgram::Compositor));
  const std::string replacement =
      flags.offscreen && !flags.surface
          ? "return decode_output(c);"
          : "if (GAMMA_BLEND) { return vec4(zog_linear_to_srgb(clamp(c.rgb, vec3(0.0), vec3(1.0))), c.a); } "
            "return c;";
  if (const auto at = body.find(kPlainReturn); at != std::string::npos) {
    body.replace(at, kPlainReturn.size(), replacement);
  }
  return compose_shader_source(body, compositor_gamma(flags));
}

bool compositor_gamma(const GammaFlags& flags) { return !flags.offscreen && flags.surface; }

bool publish_offscreen_gamma(bool flag) {
  const bool changed = g_offscreen_gamma.exchange(flag) != flag;
  if (changed) clear_text_run_cache();
  return changed;
}

bool offscreen_gamma() { return g_offscreen_gamma.load(); }

bool image_depth_disabled() {
  const auto value = morva::base::env_raw("ZOG_IMAGE_NO_DEPTH");
  return value && (*value == "1" || morva::base::equals_ignoring_ascii_case(*value, "true"));
}

std::optional<ScissorRect> scissor_from_rect(float x, float y, float w, float h, std::uint32_t target_width,
                                             std::uint32_t target_height) {
  if (target_width == 0 || target_height == 0) return std::nullopt;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  const double tw = target_width;
  const double th = target_height;
  const double x0 = std::min(std::floor(std::max<double>(x, 0)), tw);
  const double y0 = std::min(std::floor(std::max<double>(y, 0)), th);
  const double x1 = std::clamp(std::ceil(double{x} + w), 0.0, tw);
  const double y1 = std::clamp(std::ceil(double{y} + h), 0.0, th);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScissorRect{static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

std::unique_ptr<PassManager> PassManager::create(WGPUDevice device, WGPUTextureFormat surface_format,
                                                 WGPUTextureFormat offscreen_format, bool high_dynamic_range) {
  std::unique_ptr<PassManager> manager(new PassManager());
  manager->device_ = device;
  manager->surface_format_ = surface_format;
  manager->offscreen_format_ = offscreen_format;
  manager->flags_ = gamma_flags(surface_format, offscreen_format, high_dynamic_range);
  publish_offscreen_gamma(manager->flags_.offscreen);
  const GammaFlags& flags = manager->flags_;

  manager->solid_ = {build_solid_family(device, offscreen_format, flags.offscreen, true),
                     build_solid_family(device, surface_format, flags.surface, true),
                     build_solid_family(device, offscreen_format, flags.offscreen, false),
                     build_solid_family(device, surface_format, flags.surface, false)};

  manager->compositor_layout_ = texture_layout(device, "compositor-bgl");
  manager->compositor_sampler_ = create_sampler(device, "compositor-sampler", WGPUFilterMode_Linear);
  {
    const GpuShaderModule module = create_shader(device, "compositor-shader", compositor_source(flags));
    const WGPUBindGroupLayout layouts[] = {manager->compositor_layout_.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "compositor-pipeline-layout", layouts);
    manager->compositor_pipeline_ = create_pipeline(
        device, {"compositor-pipeline", module.get(), layout.get(), nullptr, surface_format, &kReplace, nullptr});
  }

  manager->blit_layout_ = texture_layout(device, "blit-bgl");
  manager->blit_sampler_ = create_sampler(device, "blit-sampler", WGPUFilterMode_Nearest);
  {
    const GpuShaderModule module = create_shader(device, "blit-shader", shader_source(ShaderProgram::Blit, false));
    const WGPUBindGroupLayout layouts[] = {manager->blit_layout_.get()};
    const GpuPipelineLayout layout = create_pipeline_layout(device, "blit-pipeline-layout", layouts);
    manager->blit_pipeline_ = create_pipeline(
        device, {"blit-pipeline", module.get(), layout.get(), nullptr, surface_format, &kReplace, nullptr});
  }
  manager->shadow_ = {build_shadow_family(device, offscreen_format, flags.offscreen),
                      build_shadow_family(device, surface_format, flags.surface)};
  manager->text_ = {build_text_family(device, surface_format, flags.surface),
                    build_text_family(device, offscreen_format, flags.offscreen)};
  manager->image_ = {build_image_family(device, surface_format, flags.surface),
                     build_image_family(device, offscreen_format, flags.offscreen)};

  const WGPUBufferUsage uniform_usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  manager->viewport_uniform_ = create_buffer(device, "viewport-uniform", sizeof(ViewportUniform), uniform_usage);
  manager->z_index_uniform_ = create_buffer(device, "z-index-uniform", 4, uniform_usage);
  return manager;
}

void PassManager::blit(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target) {
  const std::array<WGPUBindGroupEntry, 2> entries{
      WGPUBindGroupEntry{nullptr, 0, nullptr, 0, 0, nullptr, source},
      WGPUBindGroupEntry{nullptr, 1, nullptr, 0, 0, blit_sampler_.get(), nullptr}};
  WGPUBindGroupDescriptor group_descriptor{};
  group_descriptor.label = wgpu_string("blit-bg");
  group_descriptor.layout = blit_layout_.get();
  group_descriptor.entryCount = entries.size();
  group_descriptor.entries = entries.data();
  const GpuBindGroup group(wgpuDeviceCreateBindGroup(device_, &group_descriptor));
  WGPURenderPassColorAttachment color{};
  color.view = target;
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor pass_descriptor{};
  pass_descriptor.label = wgpu_string("blit-pass");
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(pass.get(), blit_pipeline_.get());
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

void PassManager::register_image_texture(std::uint64_t id, GpuTexture texture, std::weak_ptr<const void> source) {
  registered_images_[id] = default_view(texture.get());
  image_textures_[id] = std::move(texture);
  derived_images_[id] = std::move(source);
}

WGPUTextureView PassManager::image_view(std::uint64_t id) const {
  const auto found = registered_images_.find(id);
  return found == registered_images_.end() ? nullptr : found->second.get();
}

bool PassManager::knows_image(std::uint64_t id) const {
  return registered_images_.contains(id) || image_textures_.contains(id) || derived_images_.contains(id) ||
         pending_uploads_.contains(id);
}

void PassManager::remove_image(std::uint64_t id) {
  registered_images_.erase(id);
  image_textures_.erase(id);
  derived_images_.erase(id);
  pending_uploads_.erase(id);
}

void PassManager::purge_dropped_images() {
  std::vector<std::uint64_t> dropped;
  for (const auto& [id, source] : derived_images_) {
    if (source.expired()) dropped.push_back(id);
  }
  for (const std::uint64_t id : dropped) remove_image(id);
}

void PassManager::end_frame_upkeep() { purge_dropped_images(); }

void PassManager::ensure_depth_target(ResourcePool& pool, std::uint32_t width, std::uint32_t height) {
  if (depth_target_ && depth_target_->request.width == width && depth_target_->request.height == height) return;
  if (depth_target_) pool.release_target(std::move(*depth_target_));
  depth_target_ = pool.acquire_target(
      {WGPUTextureFormat_Depth32Float, width, height, WGPUTextureUsage_RenderAttachment});
}

PassManager::PreparedText PassManager::prepare_text(ResourcePool& pool, WGPUQueue queue,
                                                     std::span<const GpuTextRun> runs,
                                                     const UploadedGeometry& geometry, float scale, bool offscreen) {
  PreparedText prepared;
  if (runs.empty()) return prepared;
  const TexturedFamily& family = text_[offscreen ? 1 : 0];
  // Text at the z of a translucent solid gets greyscale masks.
  std::unordered_set<std::int32_t> translucent_z;
  for (const TranslucentDraw& draw : geometry.geometry.translucent_draws) translucent_z.insert(draw.z);

  struct Glyph {
    const GlyphMask* mask;
    const GpuGlyph* placement;
    std::size_t batch;
  };
  const std::vector<TextBatch> batches = group_text_batches(runs);
  std::vector<std::unique_ptr<GlyphMask>> grey_masks;
  std::vector<Glyph> glyphs;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const float z = batches[b].z;
    const bool grey = z == std::floor(z) && translucent_z.contains(static_cast<std::int32_t>(z));
    for (const GpuTextRun* run : batches[b].runs) {
      for (const GpuGlyph& glyph : run->glyphs) {
        if (!glyph.mask || glyph.mask->width == 0 || glyph.mask->height == 0) continue;
        const GlyphMask* mask = glyph.mask.get();
        if (grey) mask = grey_masks.emplace_back(std::make_unique<GlyphMask>(greyscale_mask(*mask))).get();
        glyphs.push_back({mask, &glyph, b});
        sizes.emplace_back(mask->width, mask->height);
      }
    }
  }
  const AtlasPacking packing = pack_glyph_atlas(sizes);

  // Fill and upload one page at a time; glyphs reach the pages in order.
  constexpr std::size_t kRowBytes = std::size_t{kGlyphAtlasSize} * 4;
  std::vector<std::uint8_t> staging;
  const auto upload_page = [&](std::uint32_t page) {
    PooledTarget atlas = pool.acquire_target({WGPUTextureFormat_RGBA8Unorm, kGlyphAtlasSize, kGlyphAtlasSize,
                                              WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
                                                  WGPUTextureUsage_RenderAttachment});
    const std::uint32_t rows = packing.rows_used[page];
    if (rows > 0) write_texture_rgba(queue, staging, atlas.texture.get(), kRowBytes, kGlyphAtlasSize, rows);
    const std::array<WGPUBindGroupEntry, 2> entries{
        WGPUBindGroupEntry{nullptr, 0, nullptr, 0, 0, nullptr, atlas.view.get()},
        WGPUBindGroupEntry{nullptr, 1, nullptr, 0, 0, family.sampler.get(), nullptr}};
    WGPUBindGroupDescriptor descriptor{};
    descriptor.label = wgpu_string("text-mask-bgl");
    descriptor.layout = family.texture_layout.get();
    descriptor.entryCount = entries.size();
    descriptor.entries = entries.data();
    prepared.page_groups.emplace_back(wgpuDeviceCreateBindGroup(device_, &descriptor));
    prepared.pages.push_back(std::move(atlas));
  };
  std::uint32_t filling = 0;
  staging.assign(packing.rows_used[0] * kRowBytes, 0);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasSlot& slot = packing.slots[i];
    if (!slot.placed) continue;
    while (slot.page != filling) {
      upload_page(filling);
      ++filling;
      staging.assign(packing.rows_used[filling] * kRowBytes, 0);
    }
    const GlyphMask& mask = *glyphs[i].mask;
    const std::size_t row_bytes = std::size_t{mask.width} * 4;
    for (std::uint32_t row = 0; row < mask.height && (row + 1) * row_bytes <= mask.rgba.size(); ++row) {
      std::copy_n(mask.rgba.data() + row * row_bytes, row_bytes,
                  staging.data() + (slot.y + row) * kRowBytes + std::size_t{slot.x} * 4);
    }
  }
  upload_page(filling);
  while (prepared.pages.size() < packing.rows_used.size()) {
    ++filling;
    staging.assign(packing.rows_used[filling] * kRowBytes, 0);
    upload_page(filling);
  }

  // Quads per batch and page, with 16-bit indices: at most 16,383 quads in one draw.
  struct TextVertex {
    float position[2];
    float atlas[2];
    float color[4];
  };
  static_assert(sizeof(TextVertex) == 32);
  constexpr std::size_t kMaxQuads = 65535 / 4;
  const float s = scale;
  std::vector<TextVertex> vertices;
  std::vector<std::uint16_t> indices;
  const auto flush = [&](std::size_t batch, std::uint32_t page) {
    if (indices.empty()) return;
    TextDraw draw;
    draw.z = batches[batch].z;
    draw.clip = batches[batch].clip;
    draw.page = page;
    const auto bytes = [](const auto& list) {
      return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(list.data()),
                                           list.size() * sizeof(list[0]));
    };
    const std::string_view suffix = offscreen ? "-off" : "";
    draw.vertices = create_buffer(device_, std::string("text-vertex-buffer-group").append(suffix),
                                  vertices.size() * sizeof(TextVertex),
                                  WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, draw.vertices.get(), 0, vertices.data(), bytes(vertices).size());
    draw.indices = create_buffer(device_, std::string("text-index-buffer-group").append(suffix),
                                 indices.size() * 2, WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, draw.indices.get(), 0, indices.data(), bytes(indices).size());
    draw.index_count = static_cast<std::uint32_t>(indices.size());
    draw.z_buffer = create_buffer(device_, "z-index-group-buffer", 4,
                                  WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, draw.z_buffer.get(), 0, &draw.z, 4);
    draw.z_group = uniform_group(device_, "z-index-bg-group", family.z_layout.get(), draw.z_buffer.get());
    prepared.draws.push_back(std::move(draw));
    vertices.clear();
    indices.clear();
  };
  std::size_t current_batch = 0;
  std::uint32_t current_page = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const AtlasSlot& slot = packing.slots[i];
    if (!slot.placed) continue;
    if (glyphs[i].batch != current_batch || slot.page != current_page || indices.size() / 6 >= kMaxQuads) {
      flush(current_batch, current_page);
      current_batch = glyphs[i].batch;
      current_page = slot.page;
    }
    const GlyphMask& mask = *glyphs[i].mask;
    const GpuGlyph& glyph = *glyphs[i].placement;
    const float w = static_cast<float>(mask.width);
    const float h = static_cast<float>(mask.height);
    const float u0 = static_cast<float>(slot.x) / kGlyphAtlasSize;
    const float v0 = static_cast<float>(slot.y) / kGlyphAtlasSize;
    const float u1 = (static_cast<float>(slot.x) + w) / kGlyphAtlasSize;
    const float v1 = (static_cast<float>(slot.y) + h) / kGlyphAtlasSize;
    const PaintColor& c = glyph.color;
    const auto q = static_cast<std::uint16_t>(vertices.size());
    vertices.push_back({{glyph.x, glyph.y}, {u0, v0}, {c.r, c.g, c.b, c.a}});
    vertices.push_back({{glyph.x + w / s, glyph.y}, {u1, v0}, {c.r, c.g, c.b, c.a}});
    vertices.push_back({{glyph.x + w / s, glyph.y + h / s}, {u1, v1}, {c.r, c.g, c.b, c.a}});
    vertices.push_back({{glyph.x, glyph.y + h / s}, {u0, v1}, {c.r, c.g, c.b, c.a}});
    indices.insert(indices.end(), {q, static_cast<std::uint16_t>(q + 1), static_cast<std::uint16_t>(q + 2), q,
                                   static_cast<std::uint16_t>(q + 2), static_cast<std::uint16_t>(q + 3)});
  }
  flush(current_batch, current_page);
  return prepared;
}

void PassManager::draw_frame(WGPURenderPassEncoder pass, const UploadedGeometry& geometry, const PreparedText& text,
                             bool offscreen, const FrameTarget& target, WGPUBuffer shadows) {
  const UnifiedGeometry& cpu = geometry.geometry;
  const char* const vp_label = offscreen ? "vp-bg-offscreen" : "vp-bg-direct-local";
  const GpuBindGroup opaque_vp =
      uniform_group(device_, vp_label, solid_[offscreen ? 0 : 1].viewport_layout.get(), viewport_uniform_.get());
  const GpuBindGroup translucent_vp =
      uniform_group(device_, vp_label, solid_[offscreen ? 2 : 3].viewport_layout.get(), viewport_uniform_.get());
  const TexturedFamily& text_family = text_[offscreen ? 1 : 0];
  const GpuBindGroup text_vp =
      uniform_group(device_, "text-vp-bg", text_family.viewport_layout.get(), viewport_uniform_.get());

  // Opaque solids first: the depth test orders them, so one draw per stretch under one clip.
  wgpuRenderPassEncoderSetPipeline(pass, solid_[offscreen ? 0 : 1].pipeline.get());
  wgpuRenderPassEncoderSetBindGroup(pass, 0, opaque_vp.get(), 0, nullptr);
  for (const OpaqueSegment& segment : cpu.opaque_segments) {
    if (segment.index_count == 0 || segment.batch >= geometry.opaque.size()) continue;
    if (!apply_scissor(pass, segment.clip, target)) continue;
    bind_batch(pass, geometry.opaque[segment.batch]);
    wgpuRenderPassEncoderDrawIndexed(pass, segment.index_count, 1, segment.first_index, 0, 0);
    reset_scissor(pass, segment.clip, target);
  }

  // Shadows over the opaque solids, testing depth without writing it.
  if (shadows != nullptr) {
    const SolidFamily& family = shadow_[offscreen ? 0 : 1];
    const GpuBindGroup shadow_vp = uniform_group(device_, offscreen ? "shadow-vp-bg-offscreen" : "shadow-vp-bg-direct",
                                                 family.viewport_layout.get(), viewport_uniform_.get());
    wgpuRenderPassEncoderSetPipeline(pass, family.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, shadow_vp.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, shadows, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass, 6, static_cast<std::uint32_t>(pending_shadows_.size()), 0, 0);
  }

  // Then translucent solids and text by z; equal z keeps solids before text.
  enum class Kind { Solid, Text };
  struct Entry {
    float z;
    Kind kind;
    std::size_t index;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < cpu.translucent_draws.size(); ++i) {
    entries.push_back({static_cast<float>(cpu.translucent_draws[i].z), Kind::Solid, i});
  }
  for (std::size_t i = 0; i < text.draws.size(); ++i) entries.push_back({text.draws[i].z, Kind::Text, i});
  std::ranges::stable_sort(entries, {}, &Entry::z);
  for (const Entry& entry : entries) {
    if (entry.kind == Kind::Solid) {
      const TranslucentDraw& draw = cpu.translucent_draws[entry.index];
      if (draw.index_count == 0 || draw.batch >= geometry.translucent.size()) continue;
      if (!apply_scissor(pass, draw.clip, target)) continue;
      wgpuRenderPassEncoderSetPipeline(pass, solid_[offscreen ? 2 : 3].pipeline.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, translucent_vp.get(), 0, nullptr);
      bind_batch(pass, geometry.translucent[draw.batch]);
      wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, draw.first_index, 0, 0);
      reset_scissor(pass, draw.clip, target);
    } else {
      const TextDraw& draw = text.draws[entry.index];
      if (!apply_scissor(pass, draw.clip, target)) continue;
      wgpuRenderPassEncoderSetPipeline(pass, text_family.pipeline.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, text_vp.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, draw.z_group.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 2, text.page_groups[draw.page].get(), 0, nullptr);
      wgpuRenderPassEncoderSetVertexBuffer(pass, 0, draw.vertices.get(), 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderSetIndexBuffer(pass, draw.indices.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
      wgpuRenderPassEncoderDrawIndexed(pass, draw.index_count, 1, 0, 0, 0);
      reset_scissor(pass, draw.clip, target);
    }
  }
}

void PassManager::render_unified(WGPUCommandEncoder encoder, ResourcePool& pool, const FrameTarget& target,
                                 const UploadedGeometry& geometry, const FrameOptions& options, WGPUQueue queue,
                                 std::span<const GpuTextRun> text) {
  const float scale = std::max(positive_finite_or_one(logical_scale_[0]) * positive_finite_or_one(logical_scale_[1]),
                               0.0001f);
  const float w = static_cast<float>(std::max<std::uint32_t>(target.width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(target.height, 1));
  const ViewportUniform viewport{{2 / w * scale, -2 / h * scale}, {-1, 1}, {scroll_offset_[0], scroll_offset_[1]},
                                 {0, 0}};
  wgpuQueueWriteBuffer(queue, viewport_uniform_.get(), 0, &viewport, sizeof viewport);
  const float zero = 0;
  wgpuQueueWriteBuffer(queue, z_index_uniform_.get(), 0, &zero, sizeof zero);
  ensure_depth_target(pool, target.width, target.height);
  PreparedText prepared = prepare_text(pool, queue, text, geometry, scale, !options.direct);
  // An offscreen target that blends linear values takes its shadows through an sRGB composite, which this
  // renderer does not draw yet; such frames leave their shadows out.
  GpuBuffer shadows;
  if (!pending_shadows_.empty() && (options.direct || flags_.offscreen)) {
    shadows = create_buffer(device_, "shadow-instances", pending_shadows_.size() * sizeof(ShadowInstance),
                            WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    wgpuQueueWriteBuffer(queue, shadows.get(), 0, pending_shadows_.data(),
                         pending_shadows_.size() * sizeof(ShadowInstance));
  }

  WGPURenderPassDepthStencilAttachment depth{};
  depth.view = depth_target_->view.get();
  depth.depthClearValue = 1.0f;
  depth.depthStoreOp = WGPUStoreOp_Store;
  WGPURenderPassColorAttachment color{};
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = options.clear;
  WGPURenderPassDescriptor pass_descriptor{};
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &color;
  pass_descriptor.depthStencilAttachment = &depth;

  const auto release_text = [&] {
    for (PooledTarget& page : prepared.pages) pool.release_target(std::move(page));
  };
  if (options.direct) {
    color.view = target.view;
    color.loadOp = options.load ? WGPULoadOp_Load : WGPULoadOp_Clear;
    depth.depthLoadOp = options.load ? WGPULoadOp_Load : WGPULoadOp_Clear;
    pass_descriptor.label = wgpu_string("unified-render-pass");
    const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    draw_frame(pass.get(), geometry, prepared, false, target, shadows.get());
    wgpuRenderPassEncoderEnd(pass.get());
    release_text();
    return;
  }

  // Offscreen: draw into a target of the offscreen format, then composite it into the final target.
  PooledTarget offscreen = pool.acquire_target(
      {offscreen_format_, target.width, target.height,
       WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
           WGPUTextureUsage_RenderAttachment});
  {
    color.view = offscreen.view.get();
    color.loadOp = WGPULoadOp_Clear;
    depth.depthLoadOp = WGPULoadOp_Clear;
    pass_descriptor.label = wgpu_string("unified-offscreen-pass");
    const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    draw_frame(pass.get(), geometry, prepared, true, target, shadows.get());
    wgpuRenderPassEncoderEnd(pass.get());
  }
  {
    const std::array<WGPUBindGroupEntry, 2> entries{
        WGPUBindGroupEntry{nullptr, 0, nullptr, 0, 0, nullptr, offscreen.view.get()},
        WGPUBindGroupEntry{nullptr, 1, nullptr, 0, 0, compositor_sampler_.get(), nullptr}};
    WGPUBindGroupDescriptor group_descriptor{};
    group_descriptor.label = wgpu_string("compositor-bg");
    group_descriptor.layout = compositor_layout_.get();
    group_descriptor.entryCount = entries.size();
    group_descriptor.entries = entries.data();
    const GpuBindGroup group(wgpuDeviceCreateBindGroup(device_, &group_descriptor));
    color.view = target.view;
    color.loadOp = WGPULoadOp_Clear;
    pass_descriptor.label = wgpu_string("composite-pass");
    pass_descriptor.depthStencilAttachment = nullptr;
    const GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &pass_descriptor));
    wgpuRenderPassEncoderSetPipeline(pass.get(), compositor_pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
  }
  pool.release_target(std::move(offscreen));
  release_text();
}

}  // namespace zog::draw
