/*
 * Copies texture pixels into memory, and draws a source texture into a half-float canvas texture.
 * The read path checks the request, takes its budget charges, copies through a staging buffer and
 * polls until both the validation scope and the buffer map have answered through callbacks. The
 * conversion path finds or makes its target in the resource table, takes a pipeline from the
 * device's cache and submits one render pass without waiting for it. Both need a native device,
 * and both charge a submission before handing commands to the queue.
 */
#include "morva-gpu-service/logical_device/readback.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-gpu-service/logical_device/commands.h"
#include "morva-gpu-service/texture_formats.h"

namespace morva::gpu {

// The pipeline code relies on this source having entry points named vertex and fragment, one
// texture at group 0 binding 0, and the placeholders OPAQUE_VALUE and P3_VALUE.
extern const std::string_view kCanvasColorConversionWgsl;

namespace {

// With the 1 ms pause between polls, a full wait makes at most about 5000 polls.
constexpr auto kReadbackWait = std::chrono::seconds(5);
constexpr auto kReadbackPoll = std::chrono::milliseconds(1);
// Four 16-bit channels make 8 bytes per texel; the estimate in convert_canvas_colors uses that
// number, so the two must change together.
constexpr WGPUTextureFormat kCanvasFormat = WGPUTextureFormat_RGBA16Float;

struct TextureShape {
  NativeTexture native;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
};

// A Texture's size and format are asked of the native object; a canvas's come from its record,
// with a depth of 1. The shape holds its own native reference, so it does not point into the
// table.
std::optional<TextureShape> texture_shape(LogicalDevice& device, const ResourceHandle& handle) {
  if (Texture* texture = device.table().get<Texture>(handle)) {
    if (!texture->native) return std::nullopt;
    const WGPUTexture raw_texture = texture->native->get();
    return TextureShape{texture->native, wgpuTextureGetWidth(raw_texture), wgpuTextureGetHeight(raw_texture),
                        wgpuTextureGetDepthOrArrayLayers(raw_texture), wgpuTextureGetFormat(raw_texture)};
  }
  if (CanvasTexture* canvas = device.table().get<CanvasTexture>(handle)) {
    if (!canvas->native) return std::nullopt;
    return TextureShape{canvas->native, canvas->width, canvas->height, 1, canvas->format};
  }
  return std::nullopt;
}

// A validation scope popped with a callback the library runs in device polls.
struct ScopeOutcome {
  bool done = false;
  bool failed = false;
};

// Starts the pop and returns at once; the outcome stays not done until a poll runs the callback. A
// pop takes the innermost scope, so each call must pair with one push.
std::shared_ptr<ScopeOutcome> pop_validation_scope(WGPUDevice device) {
  auto outcome = std::make_shared<ScopeOutcome>();
  WGPUPopErrorScopeCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  // A pop that did not succeed counts as failed too, so an unreadable scope is treated like one
  // that caught an error.
  info.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* userdata, void*) {
    std::unique_ptr<std::shared_ptr<ScopeOutcome>> held(static_cast<std::shared_ptr<ScopeOutcome>*>(userdata));
    (*held)->done = true;
    (*held)->failed = status != WGPUPopErrorScopeStatus_Success || type != WGPUErrorType_NoError;
  };
  // The callback owns this extra reference and frees it, so the outcome stays valid even when the
  // callback runs after the waiting function has returned.
  info.userdata1 = new std::shared_ptr<ScopeOutcome>(outcome);
  (void)wgpuDevicePopErrorScope(device, info);
  return outcome;
}

struct MapOutcome {
  bool done = false;
  bool mapped = false;
};

std::string wgsl_with(bool opaque, bool display_p3) {
  std::string source(kCanvasColorConversionWgsl);
  const auto substitute = [&](std::string_view placeholder, bool value) {
    // The search resumes at the replaced spot and ends because neither "true" nor "false" contains
    // a placeholder.
    for (std::size_t at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder, at)) {
      source.replace(at, placeholder.size(), value ? "true" : "false");
    }
  };
  substitute("OPAQUE_VALUE", opaque);
  substitute("P3_VALUE", display_p3);
  return source;
}

// The two flags are written into the shader text as constants, so each of the four combinations
// needs its own pipeline. It is built on first use and then served from the device's cache.
NativeRenderPipeline conversion_pipeline(LogicalDevice& device, bool opaque, bool display_p3) {
  auto& cache = device.conversion_pipelines();
  if (const auto found = cache.find({opaque, display_p3}); found != cache.end()) return found->second;
  const std::string code = wgsl_with(opaque, display_p3);
  WGPUShaderSourceWGSL wgsl{};
  wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
  wgsl.code = string_view_of(code);
  WGPUShaderModuleDescriptor module_descriptor{};
  module_descriptor.nextInChain = &wgsl.chain;
  module_descriptor.label = string_view_of("canvas color conversion");
  const NativeShaderModule module =
      adopt_native<NativeShaderModule>(wgpuDeviceCreateShaderModule(device.device(), &module_descriptor));
  WGPUColorTargetState target{};
  target.format = kCanvasFormat;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = raw(module);
  fragment.entryPoint = string_view_of("fragment");
  fragment.targetCount = 1;
  fragment.targets = &target;
  // The layout field stays null, so the library derives the bind group layout from the shader, and
  // convert_canvas_colors has to fetch it from the pipeline.
  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = string_view_of("canvas composition");
  descriptor.vertex.module = raw(module);
  descriptor.vertex.entryPoint = string_view_of("vertex");
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.multisample.count = 1;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.fragment = &fragment;
  NativeRenderPipeline pipeline =
      adopt_native<NativeRenderPipeline>(wgpuDeviceCreateRenderPipeline(device.device(), &descriptor));
  // A null pipeline is not cached, so the next call with the same flags tries again.
  if (pipeline) cache.emplace(std::pair{opaque, display_p3}, pipeline);
  return pipeline;
}

}  // namespace

std::optional<std::vector<uint8_t>> read_texture(LogicalDevice& device, const ResourceHandle& handle,
                                                 WGPUExtent3D extent, uint32_t bytes_per_row) {
  if (!device.device()) return std::nullopt;
  const std::optional<TextureShape> shape = texture_shape(device, handle);
  if (!shape) return std::nullopt;
  if (extent.width == 0 || extent.height == 0 || extent.depthOrArrayLayers == 0) return std::nullopt;
  if (extent.width > shape->width || extent.height > shape->height || extent.depthOrArrayLayers > shape->depth) {
    return std::nullopt;
  }
  // Buffer copies need rows aligned to 256 bytes, and a row must also hold its texels. For 100
  // texels of 4 bytes, row_bytes is 400: 256 is too small, 400 is not aligned and 512 passes.
  if (bytes_per_row % 256 != 0) return std::nullopt;
  const TextureFormatInfo* format = texture_format_info(shape->format);
  if (!format || !format->block_copy_size()) return std::nullopt;
  const uint64_t row_bytes = uint64_t{extent.width} * *format->block_copy_size();
  if (row_bytes > UINT32_MAX || row_bytes > bytes_per_row) return std::nullopt;
  // Row padding counts too: 100 by 50 texels in 512-byte rows take 25,600 bytes a layer, of which
  // 20,000 are texels.
  const uint64_t total = uint64_t{bytes_per_row} * extent.height * extent.depthOrArrayLayers;
  if (total > kMaxReadbackBytes) return std::nullopt;

  // Both charges come before the error scope is pushed, so a refusal can return without a pop.
  // Their leases are locals and last through the wait.
  auto transfer = charge_transfer(device, total);
  if (!transfer) return std::nullopt;
  auto mapped_memory = charge_mapped_memory(device, total);
  if (!mapped_memory) return std::nullopt;

  // Every error of the copy is looked at: a refused copy leaves the staging buffer zeroed, which must not be
  // answered as the picture.
  wgpuDevicePushErrorScope(device.device(), WGPUErrorFilter_Validation);
  WGPUBufferDescriptor staging_descriptor{};
  staging_descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  staging_descriptor.size = total;
  const NativeBuffer staging = adopt_native<NativeBuffer>(wgpuDeviceCreateBuffer(device.device(), &staging_descriptor));
  const NativeCommandEncoder encoder =
      adopt_native<NativeCommandEncoder>(wgpuDeviceCreateCommandEncoder(device.device(), nullptr));
  // The mip level and origin stay zero, so the copy starts at the first texel of level 0.
  WGPUTexelCopyTextureInfo source{};
  source.texture = shape->native->get();
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  destination.buffer = raw(staging);
  // Rows per image equals the copied height, so layers follow each other without a gap: row y of
  // layer z starts at (z × height + y) × bytes_per_row.
  destination.layout = WGPUTexelCopyBufferLayout{0, bytes_per_row, extent.height};
  wgpuCommandEncoderCopyTextureToBuffer(raw(encoder), &source, &destination, &extent);
  NativeCommandBuffer commands = adopt_native<NativeCommandBuffer>(wgpuCommandEncoderFinish(raw(encoder), nullptr));
  auto submission = charge_submission(device);
  // The scope must be popped on this path too, or it would stay on the device's stack and catch
  // later errors.
  if (!submission) {
    commands.reset();
    (void)pop_validation_scope(device.device());
    return std::nullopt;
  }
  submit(device.queue(), {commands});
  on_submitted_work_done(device, {*std::move(submission)});
  // Popped before mapping starts: the scope spans the staging buffer, the encoding and the
  // submission, while a failed map is reported by its own status.
  const std::shared_ptr<ScopeOutcome> scope = pop_validation_scope(device.device());

  auto map = std::make_shared<MapOutcome>();
  WGPUBufferMapCallbackInfo map_info{};
  map_info.mode = WGPUCallbackMode_AllowProcessEvents;
  map_info.callback = [](WGPUMapAsyncStatus status, WGPUStringView, void* userdata, void*) {
    std::unique_ptr<std::shared_ptr<MapOutcome>> held(static_cast<std::shared_ptr<MapOutcome>*>(userdata));
    (*held)->done = true;
    (*held)->mapped = status == WGPUMapAsyncStatus_Success;
  };
  map_info.userdata1 = new std::shared_ptr<MapOutcome>(map);
  (void)wgpuBufferMapAsync(raw(staging), WGPUMapMode_Read, 0, total, map_info);

  const auto deadline = std::chrono::steady_clock::now() + kReadbackWait;
  // The two callbacks may run in either order, and both answers are needed.
  while (!(map->done && scope->done) && std::chrono::steady_clock::now() < deadline) {
    (void)poll_device(device.instance());
    // Read again after the poll, so the thread does not sleep once both callbacks have run.
    if (!(map->done && scope->done)) std::this_thread::sleep_for(kReadbackPoll);
  }
  // The loop also ends on a timeout, which leaves at least one done flag false.
  if (!map->done || !scope->done || scope->failed || !map->mapped) return std::nullopt;
  const void* bytes = wgpuBufferGetConstMappedRange(raw(staging), 0, total);
  if (!bytes) return std::nullopt;
  // Copied before the unmap, after which the mapped pointer is no longer valid.
  std::vector<uint8_t> result(total);
  std::memcpy(result.data(), bytes, total);
  wgpuBufferUnmap(raw(staging));
  return result;
}

// A returned handle means the draw was submitted, not that it has finished. Failures after the
// insertion remove a target made here, while a target passed in stays in the table.
std::optional<ResourceHandle> convert_canvas_colors(LogicalDevice& device, const ResourceHandle& source,
                                                    std::optional<ResourceHandle> target, bool opaque,
                                                    bool display_p3) {
  if (!device.device()) return std::nullopt;
  Texture* source_texture = device.table().get<Texture>(source);
  if (!source_texture || !source_texture->native) return std::nullopt;
  // An own reference, so the steps after the table insertion do not go through the record pointer.
  const NativeTexture source_native = source_texture->native;
  const uint32_t width = wgpuTextureGetWidth(source_native->get());
  const uint32_t height = wgpuTextureGetHeight(source_native->get());
  const bool made_target = !target;
  if (made_target) {
    uint64_t estimate = 0;
    // The product of two 32-bit sizes fits 64 bits, but the factor 8 can overflow, and the
    // estimate then becomes the largest value. 1920 × 1080 gives 16,588,800 bytes.
    if (__builtin_mul_overflow(uint64_t{width} * uint64_t{height}, uint64_t{8}, &estimate)) estimate = UINT64_MAX;
    if (!charge_object(device, BudgetCounter::Textures, estimate)) return std::nullopt;
    WGPUTextureDescriptor descriptor{};
    descriptor.usage = WGPUTextureUsage_CopySrc | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = {width, height, 1};
    descriptor.format = kCanvasFormat;
    descriptor.mipLevelCount = 1;
    descriptor.sampleCount = 1;
    NativeTexture made = adopt_native<NativeTexture>(wgpuDeviceCreateTexture(device.device(), &descriptor));
    // Follows the charge directly, because the charge's lease waits in the table for this
    // insertion. A null native texture is caught by the snapshot test below.
    target = device.table().insert(CanvasTexture{std::move(made), kCanvasFormat, width, height}, estimate);
  }
  const auto forget_target = [&]() -> std::optional<ResourceHandle> {
    if (made_target) device.table().remove(*target);
    return std::nullopt;
  };
  // This also turns away a passed handle that does not name a CanvasTexture.
  const std::optional<CanvasTextureSnapshot> snapshot = canvas_texture_snapshot(device, *target);
  if (!snapshot || !snapshot->texture) return forget_target();
  const NativeRenderPipeline pipeline = conversion_pipeline(device, opaque, display_p3);
  if (!pipeline) return forget_target();

  const NativeTextureView source_view =
      adopt_native<NativeTextureView>(wgpuTextureCreateView(source_native->get(), nullptr));
  const NativeBindGroupLayout layout =
      adopt_native<NativeBindGroupLayout>(wgpuRenderPipelineGetBindGroupLayout(pipeline->get(), 0));
  WGPUBindGroupEntry entry{};
  entry.binding = 0;
  entry.textureView = raw(source_view);
  WGPUBindGroupDescriptor group_descriptor{};
  group_descriptor.layout = raw(layout);
  group_descriptor.entryCount = 1;
  group_descriptor.entries = &entry;
  const NativeBindGroup group = adopt_native<NativeBindGroup>(wgpuDeviceCreateBindGroup(device.device(), &group_descriptor));
  const NativeTextureView target_view =
      adopt_native<NativeTextureView>(wgpuTextureCreateView(snapshot->texture->get(), nullptr));

  const NativeCommandEncoder encoder =
      adopt_native<NativeCommandEncoder>(wgpuDeviceCreateCommandEncoder(device.device(), nullptr));
  // The clear value stays zero, so the target starts as transparent black.
  WGPURenderPassColorAttachment attachment{};
  attachment.view = raw(target_view);
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.loadOp = WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor pass_descriptor{};
  pass_descriptor.label = string_view_of("canvas normalize");
  pass_descriptor.colorAttachmentCount = 1;
  pass_descriptor.colorAttachments = &attachment;
  const NativeRenderPass pass =
      adopt_native<NativeRenderPass>(wgpuCommandEncoderBeginRenderPass(raw(encoder), &pass_descriptor));
  wgpuRenderPassEncoderSetPipeline(raw(pass), pipeline->get());
  wgpuRenderPassEncoderSetBindGroup(raw(pass), 0, raw(group), 0, nullptr);
  // One triangle with no vertex buffer bound: the shader has to make the positions itself.
  wgpuRenderPassEncoderDraw(raw(pass), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(raw(pass));
  NativeCommandBuffer commands = adopt_native<NativeCommandBuffer>(wgpuCommandEncoderFinish(raw(encoder), nullptr));

  auto submission = charge_submission(device);
  if (!submission) {
    commands.reset();
    return forget_target();
  }
  submit(device.queue(), {commands});
  on_submitted_work_done(device, {*std::move(submission)});
  return target;
}

// A record without a native texture still gives a snapshot, so callers must test its texture as
// well as the optional.
std::optional<CanvasTextureSnapshot> canvas_texture_snapshot(LogicalDevice& device, const ResourceHandle& texture) {
  CanvasTexture* canvas = device.table().get<CanvasTexture>(texture);
  if (!canvas) return std::nullopt;
  return CanvasTextureSnapshot{canvas->native, canvas->format, canvas->width, canvas->height,
                               device.table().lease(texture.index, texture.generation)};
}

}  // namespace morva::gpu
