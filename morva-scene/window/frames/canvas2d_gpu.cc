#include "morva-scene/window/frames/canvas2d_gpu.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "zog-draw/canvas2d/upload.h"
#include "zog-draw/gpu/gpu_builders.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/shader_source.h"

namespace morva::scene {
namespace {

using zog::draw::CanvasRectOp;
using zog::draw::GpuBindGroup;
using zog::draw::GpuBuffer;
using zog::draw::wgpu_string;

spdlog::logger& step_log() {
  static spdlog::logger& logger = base::logger("morva_scene::canvas_executor");
  return logger;
}

void warn(std::string_view message, std::string_view error) {
  step_log().warn("{} error={}", message, error);
}

constexpr WGPUBlendComponent blend(WGPUBlendFactor source, WGPUBlendFactor destination) {
  return {WGPUBlendOperation_Add, source, destination};
}
constexpr WGPUBlendState kSourceOver{blend(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha),
                                     blend(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha)};
constexpr WGPUBlendState kClear{blend(WGPUBlendFactor_Zero, WGPUBlendFactor_OneMinusSrcAlpha),
                                blend(WGPUBlendFactor_Zero, WGPUBlendFactor_OneMinusSrcAlpha)};
constexpr WGPUBlendState kOpaqueClear{blend(WGPUBlendFactor_Zero, WGPUBlendFactor_OneMinusSrcAlpha),
                                      blend(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha)};

// The 80 bytes of an op as the program reads them (its clear byte stays behind).
constexpr std::size_t kOpBytes = 80;

std::vector<std::uint8_t> op_bytes(std::span<const CanvasRectOp> ops) {
  std::vector<std::uint8_t> bytes(std::max<std::size_t>(ops.size(), 1) * kOpBytes, 0);
  std::uint8_t* out = bytes.data();
  for (const CanvasRectOp& op : ops) {
    for (const auto* row : {&op.rect, &op.inverse_x, &op.inverse_y, &op.color, &op.options}) {
      std::memcpy(out, row->data(), 16);
      out += 16;
    }
  }
  return bytes;
}

GpuBindGroup ops_group(WGPUDevice device, WGPURenderPipeline pipeline, WGPUBuffer ops, WGPUBuffer size) {
  const zog::draw::GpuBindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(pipeline, 0));
  std::array<WGPUBindGroupEntry, 2> entries{};
  entries[0].binding = 0;
  entries[0].buffer = ops;
  entries[0].size = WGPU_WHOLE_SIZE;
  entries[1].binding = 1;
  entries[1].buffer = size;
  entries[1].size = WGPU_WHOLE_SIZE;
  WGPUBindGroupDescriptor descriptor{};
  descriptor.label = wgpu_string("canvas2d commands");
  descriptor.layout = layout.get();
  descriptor.entryCount = entries.size();
  descriptor.entries = entries.data();
  return GpuBindGroup(wgpuDeviceCreateBindGroup(device, &descriptor));
}

// Which of the three rectangle pipelines an op draws with: 0 source over, 1 clear, 2 opaque clear.
std::size_t pipeline_of(const CanvasRectOp& op, bool alpha) {
  if (op.clip == 0) return 0;
  return alpha ? 1 : 2;
}

void submit(WGPUQueue queue, WGPUCommandEncoder encoder) {
  const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder, nullptr));
  const WGPUCommandBuffer buffer = commands.get();
  wgpuQueueSubmit(queue, 1, &buffer);
}

// Keeps a target's textures alive for the renderer while it shows them (also after the target is dropped).
std::shared_ptr<const void> texture_holder(const CanvasGpuTarget& target) {
  struct Textures {
    zog::draw::GpuTexture bitmap;
    zog::draw::GpuTexture linear;
  };
  return std::make_shared<const Textures>(
      Textures{zog::draw::share_texture(target.bitmap.get()),
               target.linear ? zog::draw::share_texture(target.linear.get()) : zog::draw::GpuTexture()});
}

// The bitmap texture alone: the linear one is made the first time a renderer that blends linear values shows the
// canvas, which one of an 8-bit surface never does.
CanvasGpuTarget make_target(WGPUDevice device, std::uint32_t width, std::uint32_t height, bool alpha) {
  CanvasGpuTarget target;
  target.bitmap = zog::draw::create_persistent_bitmap_texture(device, WGPUTextureFormat_RGBA8Unorm, width, height);
  target.width = width;
  target.height = height;
  target.alpha = alpha;
  target.holder = texture_holder(target);
  return target;
}

// An admission through the page's budget, when it has one: its lease (null when unmetered), or none (with the
// warning) when refused.
std::optional<CanvasGpuLease> admitted(const Canvas2dGpuState& gpu, const CanvasGpuWork& work,
                                       std::string_view warning) {
  if (!gpu.admit) return CanvasGpuLease();
  std::expected<CanvasGpuLease, std::string> lease = gpu.admit(work);
  if (!lease) {
    warn(warning, lease.error());
    return std::nullopt;
  }
  return *std::move(lease);
}

// The lease goes once the GPU has done the work submitted to the queue so far.
void release_after_work(WGPUQueue queue, CanvasGpuLease lease) {
  if (!lease) return;
  WGPUQueueWorkDoneCallbackInfo info{};
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = [](WGPUQueueWorkDoneStatus, WGPUStringView, void* held, void*) {
    delete static_cast<CanvasGpuLease*>(held);
  };
  info.userdata1 = new CanvasGpuLease(std::move(lease));
  (void)wgpuQueueOnSubmittedWorkDone(queue, info);
}

// The canvas's target of the surface's size, made when it has none of that size: null when refused.
CanvasGpuTarget* target_for(Canvas2dFrame& frame, std::uint64_t canvas_id, std::uint32_t width,
                            std::uint32_t height, bool alpha, bool& fresh) {
  const auto at = frame.gpu.targets.find(canvas_id);
  if (at != frame.gpu.targets.end() && at->second.width == width && at->second.height == height) {
    fresh = false;
    return &at->second;
  }
  const std::uint64_t pixels = std::uint64_t{width} * height;
  std::optional<CanvasGpuLease> lease = admitted(frame.gpu, {.objects = 1, .textures = 1, .gpu_memory = pixels * 4},
                                                 "Canvas 2D target admission denied");
  if (!lease) return nullptr;
  if (width > frame.max_texture_side || height > frame.max_texture_side) {
    warn("Canvas 2D allocation rejected", "Canvas 2D bitmap dimensions exceed native limits");
    frame.gpu.targets.erase(canvas_id);
    return nullptr;
  }
  CanvasGpuTarget made = make_target(frame.renderer.device(), width, height, alpha);
  if (!made.bitmap) return nullptr;
  made.lease = *std::move(lease);
  fresh = true;
  return &(frame.gpu.targets[canvas_id] = std::move(made));
}

// The target's linear texture, made (and admitted) when it has none: false when refused.
bool ensure_linear(Canvas2dFrame& frame, CanvasGpuTarget& target) {
  if (target.linear) return true;
  const std::uint64_t pixels = std::uint64_t{target.width} * target.height;
  std::optional<CanvasGpuLease> lease = admitted(frame.gpu, {.objects = 1, .textures = 1, .gpu_memory = pixels * 8},
                                                 "Canvas 2D target admission denied");
  if (!lease) return false;
  target.linear = zog::draw::create_persistent_bitmap_texture(frame.renderer.device(), WGPUTextureFormat_RGBA16Float,
                                                              target.width, target.height);
  if (!target.linear) return false;
  target.linear_lease = *std::move(lease);
  target.holder = texture_holder(target);
  // A new texture holds nothing yet: it is converted whole.
  target.linear_behind = true;
  return true;
}

// A bitmap-backed surface's picture written into the target: only the changed rows once the texture holds the
// bitmap, every row for a new target, a pending clear or a texture that held a replay. A surface without a
// usable bitmap is its blank picture, cleared on the GPU. The rows that changed (none when nothing was recorded).
zog::draw::CanvasRowBand encode_bitmap_upload(Canvas2dFrame& frame, js::CanvasSurface& surface,
                                              CanvasGpuTarget& target, bool fresh, WGPUCommandEncoder encoder) {
  const zog::draw::CanvasRowBand every_row{0, target.height};
  if (!fresh && !surface.upload_pending && !surface.clear_pending && target.holds_bitmap) return {};
  const bool usable = surface.bitmap && surface.bitmap->width == target.width &&
                      surface.bitmap->height == target.height &&
                      surface.bitmap->pixels.size() == std::size_t{target.width} * target.height * 4;
  if (usable) {
    const bool whole = fresh || surface.clear_pending || !target.holds_bitmap;
    zog::draw::CanvasRowBand band = whole ? every_row : surface.changed_rows;
    const std::uint32_t rows = zog::draw::write_bitmap_rows(frame.renderer.queue(), *surface.bitmap,
                                                            target.bitmap.get(), band);
    surface.upload_pending = false;
    surface.changed_rows = {};
    // A draw that changed no row of the canvas (drawn wholly outside it) leaves the picture as it is.
    if (rows == 0) return {};
    ++frame.gpu.uploads;
    frame.gpu.uploaded_rows += rows;
    target.holds_bitmap = true;
    band.bottom = band.top + rows;
    return band;
  }
  encode_rect_replay(frame.renderer.device(), frame.renderer.queue(), encoder, *frame.gpu.programs, target, {},
                     true);
  target.holds_bitmap = false;
  surface.upload_pending = false;
  surface.changed_rows = {};
  return every_row;
}

// A surface's queued rectangles replayed into the target. Whether anything was recorded.
bool encode_queued_rects(Canvas2dFrame& frame, js::CanvasSurface& surface, CanvasGpuTarget& target,
                         WGPUCommandEncoder encoder) {
  const std::vector<CanvasRectOp> ops = zog::draw::canvas_rect_ops(surface.commands);
  if (!surface.clear_pending && target.initialised && !target.holds_bitmap && ops.empty()) return false;
  encode_rect_replay(frame.renderer.device(), frame.renderer.queue(), encoder, *frame.gpu.programs, target, ops,
                     surface.clear_pending || !target.initialised || target.holds_bitmap);
  frame.gpu.replayed_ops += ops.size();
  target.holds_bitmap = false;
  // The queue holds every change since the last frame; a later switch to the bitmap uploads it whole.
  surface.upload_pending = false;
  surface.changed_rows = {};
  return true;
}

}  // namespace

Canvas2dPrograms make_canvas2d_programs(WGPUDevice device) {
  using zog::draw::ShaderProgram;
  Canvas2dPrograms programs;
  programs.rectangles = zog::draw::create_shader(
      device, "canvas2d rectangles", std::string(zog::draw::shader_program_text(ShaderProgram::Canvas2dRectangles)));
  programs.normalization =
      zog::draw::create_shader(device, "canvas2d normalization",
                               std::string(zog::draw::shader_program_text(ShaderProgram::Canvas2dNormalization)));
  const auto rectangles = [&](std::string_view label, const WGPUBlendState& state) {
    return zog::draw::create_canvas_pipeline(device, label, programs.rectangles.get(), WGPUTextureFormat_RGBA8Unorm,
                                             &state);
  };
  programs.source_over = rectangles("canvas2d source over", kSourceOver);
  programs.clear = rectangles("canvas2d clear", kClear);
  programs.opaque_clear = rectangles("canvas2d opaque clear", kOpaqueClear);
  programs.linear_output = zog::draw::create_canvas_pipeline(device, "canvas2d linear output",
                                                             programs.normalization.get(),
                                                             WGPUTextureFormat_RGBA16Float, nullptr);
  return programs;
}

void encode_rect_replay(WGPUDevice device, WGPUQueue queue, WGPUCommandEncoder encoder,
                        const Canvas2dPrograms& programs, const CanvasGpuTarget& target,
                        std::span<const CanvasRectOp> ops, bool clear_first) {
  const std::vector<std::uint8_t> bytes = op_bytes(ops);
  auto buffer = zog::draw::create_buffer_with_contents(device, queue, "canvas2d commands", bytes,
                                                       WGPUBufferUsage_Storage);
  const std::array<float, 4> size{static_cast<float>(target.width), static_cast<float>(target.height), 0, 0};
  auto size_buffer = zog::draw::create_buffer_with_contents(
      device, queue, "canvas2d target", {reinterpret_cast<const std::uint8_t*>(size.data()), sizeof size},
      WGPUBufferUsage_Uniform);
  if (!buffer || !size_buffer) return;  // both are whole multiples of 4 bytes: this does not happen
  const std::array<WGPURenderPipeline, 3> pipelines{programs.source_over.get(), programs.clear.get(),
                                                    programs.opaque_clear.get()};
  std::array<GpuBindGroup, 3> groups;
  for (std::size_t i = 0; i < pipelines.size(); ++i) {
    groups[i] = ops_group(device, pipelines[i], buffer->get(), size_buffer->get());
  }

  const zog::draw::GpuTextureView view = zog::draw::default_view(target.bitmap.get());
  WGPURenderPassColorAttachment color{};
  color.view = view.get();
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color.loadOp = clear_first ? WGPULoadOp_Clear : WGPULoadOp_Load;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = {0, 0, 0, target.alpha ? 0.0 : 1.0};
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = wgpu_string("canvas2d ordered bitmap writes");
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &color;
  const zog::draw::GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  // Consecutive ops of one pipeline are one draw, six vertices each: blending keeps primitive order within it,
  // so the page's rectangles land in exactly the order they were issued.
  for (std::size_t first = 0; first < ops.size();) {
    const std::size_t kind = pipeline_of(ops[first], target.alpha);
    std::size_t end = first + 1;
    while (end < ops.size() && pipeline_of(ops[end], target.alpha) == kind) ++end;
    wgpuRenderPassEncoderSetPipeline(pass.get(), pipelines[kind]);
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, groups[kind].get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass.get(), static_cast<std::uint32_t>(6 * (end - first)), 1,
                              static_cast<std::uint32_t>(6 * first), 0);
    first = end;
  }
  wgpuRenderPassEncoderEnd(pass.get());
}

void encode_linear_composition(WGPUDevice device, WGPUCommandEncoder encoder, const Canvas2dPrograms& programs,
                               const CanvasGpuTarget& target, zog::draw::CanvasRowBand band) {
  band.bottom = std::min(band.bottom, target.height);
  if (band.empty()) return;
  // A texture that never held its picture is written whole.
  const bool whole = !target.initialised || (band.top == 0 && band.bottom == target.height);
  const zog::draw::GpuTextureView bitmap = zog::draw::default_view(target.bitmap.get());
  const zog::draw::GpuBindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(programs.linear_output.get(), 0));
  WGPUBindGroupEntry entry{};
  entry.binding = 0;
  entry.textureView = bitmap.get();
  WGPUBindGroupDescriptor group_descriptor{};
  group_descriptor.label = wgpu_string("canvas2d bitmap sample");
  group_descriptor.layout = layout.get();
  group_descriptor.entryCount = 1;
  group_descriptor.entries = &entry;
  const GpuBindGroup group(wgpuDeviceCreateBindGroup(device, &group_descriptor));

  const zog::draw::GpuTextureView linear = zog::draw::default_view(target.linear.get());
  WGPURenderPassColorAttachment color{};
  color.view = linear.get();
  color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  // Each pixel is converted from its own texel alone, so the rows outside the band keep what they hold.
  color.loadOp = whole ? WGPULoadOp_Clear : WGPULoadOp_Load;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = {0, 0, 0, 0};
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = wgpu_string("canvas2d linear composition");
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &color;
  const zog::draw::GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
  if (!whole) wgpuRenderPassEncoderSetScissorRect(pass.get(), 0, band.top, target.width, band.bottom - band.top);
  wgpuRenderPassEncoderSetPipeline(pass.get(), programs.linear_output.get());
  wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
}

bool run_canvas2d_step(Canvas2dFrame& frame, const js::CanvasEntry& entry) {
  const auto surface_at = frame.realm.surfaces.find(entry.canvas_id);
  if (surface_at == frame.realm.surfaces.end()) return false;
  js::CanvasSurface& surface = surface_at->second;
  const std::uint32_t width = entry.width;
  const std::uint32_t height = entry.height;
  if (width == 0 || height == 0 || js::retained_surface_bytes(frame.realm) > js::kRetainedSurfaceBudget) {
    frame.gpu.targets.erase(entry.canvas_id);
    return false;
  }
  if (!frame.gpu.programs) {
    std::optional<CanvasGpuLease> lease =
        admitted(frame.gpu, {.objects = 6, .pipelines = 4, .shaders = 2}, "Canvas 2D renderer admission denied");
    if (!lease) return false;
    frame.gpu.programs = make_canvas2d_programs(frame.renderer.device());
    frame.gpu.programs_lease = *std::move(lease);
  }
  bool fresh = false;
  CanvasGpuTarget* target = target_for(frame, entry.canvas_id, width, height, surface.alpha, fresh);
  if (target == nullptr) return false;

  const std::uint64_t n = surface.commands.size();
  const std::uint64_t pixels = std::uint64_t{width} * height;
  const CanvasGpuWork submission{.objects = 6,
                                 .buffers = 1,
                                 .commands = n,
                                 .submissions = 1,
                                 .shader_work = pixels * (n + 1),
                                 .gpu_memory = surface.bitmap_backed ? pixels * 4 : std::max<std::uint64_t>(n, 1) * 80};
  std::optional<CanvasGpuLease> submission_lease =
      admitted(frame.gpu, submission, "Canvas 2D submission admission denied");
  if (!submission_lease) return false;

  // The renderer composites canvases in 16-bit float offscreen targets: asked for once, by the first canvas image
  // (a page without canvases keeps 8-bit targets).
  frame.renderer.set_hdr_offscreen(true);
  frame.renderer.note_linear_images();
  // Targets that blend sRGB-encoded values take the bitmap's bytes as they are: making them linear only for the
  // renderer to encode them again would be a round trip through two conversions per pixel per frame.
  const bool shown_as_drawn = frame.renderer.blends_encoded_values();
  if (!shown_as_drawn && !ensure_linear(frame, *target)) return false;

  WGPUDevice device = frame.renderer.device();
  WGPUCommandEncoderDescriptor encoder_descriptor{};
  encoder_descriptor.label = wgpu_string("canvas2d frame");
  const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device, &encoder_descriptor));
  const zog::draw::CanvasRowBand changed =
      surface.bitmap_backed ? encode_bitmap_upload(frame, surface, *target, fresh, encoder.get())
      : encode_queued_rects(frame, surface, *target, encoder.get()) ? zog::draw::CanvasRowBand{0, height}
                                                                     : zog::draw::CanvasRowBand{};
  const bool linear_due = !shown_as_drawn && target->linear_behind;
  if (!changed.empty() || linear_due) {
    if (shown_as_drawn) {
      target->linear_behind = true;
    } else {
      // A linear texture left behind while the bitmap was shown as drawn is brought up to date whole.
      encode_linear_composition(device, encoder.get(), *frame.gpu.programs, *target,
                                linear_due ? zog::draw::CanvasRowBand{0, height} : changed);
      target->linear_behind = false;
    }
    submit(frame.renderer.queue(), encoder.get());
    release_after_work(frame.renderer.queue(), *std::move(submission_lease));
    ++frame.gpu.submissions;
    target->initialised = true;
  }
  js::drain_queued_rects(frame.realm, surface);
  surface.clear_pending = false;

  const std::uint64_t key = canvas_image_key(entry.canvas_id);
  WGPUTexture shown = shown_as_drawn ? target->bitmap.get() : target->linear.get();
  if (!frame.renderer.shows_canvas_texture(key, shown, surface.identity)) {
    frame.renderer.set_canvas_texture(key, zog::draw::share_texture(shown), target->holder, surface.identity);
  }
  return true;
}

}  // namespace morva::scene
