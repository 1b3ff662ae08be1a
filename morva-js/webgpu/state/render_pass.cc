/*
 * Opens a render pass on a command encoder, executes commands in it as they come, and ends it.
 * Opening reads the page's arguments into plain structs, then checks them against the logical
 * device's resources and begins the native pass. The encoder's recording holds the state shared by
 * later calls: the open pass's identity, draw count, debug depth and occlusion flag. A command or
 * an end must present the identity its pass was given, so a stale pass cannot touch a newer one.
 * Once the recording has been reached, a failure spends the encoder.
 */
#include "morva-js/webgpu/state/render_pass.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/overloaded.h"
#include "morva-gpu-service/texture_formats.h"
#include "morva-js/webgpu/state/render_commands.h"

namespace morva::js {

using base::json::Json;
namespace rc = gpu::render_command;

namespace {

constexpr std::uint64_t kCommandBytes = 256;
// Used when the request has no maxDrawCount that reads as an unsigned number.
constexpr std::uint64_t kDefaultMaxDrawCount = 50'000'000;

// One aspect of the depth-stencil attachment as the page gave it.
struct AspectArgs {
  // An empty optional means the page gave no operation, which check_aspect has to tell apart from
  // a given one.
  std::optional<WGPULoadOp> load;
  std::optional<WGPUStoreOp> store;
  bool read_only = false;
};
struct DepthStencilArgs {
  gpu::ResourceHandle view;
  AspectArgs depth;
  AspectArgs stencil;
  std::optional<float> depth_clear;
  std::uint32_t stencil_clear = 0;
};

// Keeps three outcomes apart: an absent key gives an empty optional, a valid name its operation,
// and anything else, null included, an error.
Checked<std::optional<WGPULoadOp>> optional_load(const Json& object, std::string_view key) {
  if (!object.contains(key)) return std::optional<WGPULoadOp>{};
  const Checked<WGPULoadOp> load = read_load_op(object.at(key));
  if (!load) return std::unexpected(load.error());
  return *load;
}

Checked<std::optional<WGPUStoreOp>> optional_store(const Json& object, std::string_view key) {
  if (!object.contains(key)) return std::optional<WGPUStoreOp>{};
  const Checked<WGPUStoreOp> store = read_store_op(object.at(key));
  if (!store) return std::unexpected(store.error());
  return *store;
}

// Reads and type-checks the attachment without judging which operations fit; that depends on the
// view's format, which begin_native_pass looks up.
Checked<std::optional<DepthStencilArgs>> read_depth_stencil(WebGpuHost& host, const Json& args, GpuToken device) {
  const Json& given = arg_member(args, "depthStencil");
  if (given.is_null()) return std::optional<DepthStencilArgs>{};
  if (!given.is_object()) return std::unexpected(std::string("invalid attachment token"));
  DepthStencilArgs read;
  const Checked<gpu::ResourceHandle> view = resolve_attachment_view(host, arg_member(given, "view"), device);
  if (!view) return std::unexpected(view.error());
  read.view = *view;
  read.depth.read_only = arg_member(given, "depthReadOnly") == true;
  read.stencil.read_only = arg_member(given, "stencilReadOnly") == true;
  if (given.contains("depthClearValue")) {
    // A depth clear of the wrong type is refused here; its 0 to 1 range is tested later, and only
    // if the depth is cleared.
    if (!given.at("depthClearValue").is_number()) return std::unexpected(std::string("invalid depthClearValue"));
    read.depth_clear = static_cast<float>(given.at("depthClearValue").get<double>());
  }
  // A stencil clear that is absent or not an unsigned number becomes 0 without an error.
  read.stencil_clear = json_unsigned(arg_member(given, "stencilClearValue"))
                           .transform([](std::uint64_t value) { return static_cast<std::uint32_t>(value); })
                           .value_or(0);
  const auto depth_load = optional_load(given, "depthLoadOp");
  if (!depth_load) return std::unexpected(depth_load.error());
  const auto depth_store = optional_store(given, "depthStoreOp");
  if (!depth_store) return std::unexpected(depth_store.error());
  const auto stencil_load = optional_load(given, "stencilLoadOp");
  if (!stencil_load) return std::unexpected(stencil_load.error());
  const auto stencil_store = optional_store(given, "stencilStoreOp");
  if (!stencil_store) return std::unexpected(stencil_store.error());
  read.depth.load = *depth_load;
  read.depth.store = *depth_store;
  read.stencil.load = *stencil_load;
  read.stencil.store = *stencil_store;
  return read;
}

// A writable aspect needs both operations (and a depth clear in 0..1); a read-only or absent one neither.
std::optional<std::string> check_aspect(const AspectArgs& aspect, bool present, bool depth,
                                        const std::optional<float>& depth_clear) {
  // For depth24plus, which has no stencil, a given stencilLoadOp is refused, and leaving out both
  // stencil operations passes.
  if (!present || aspect.read_only) {
    if (aspect.load || aspect.store) return "read-only or absent aspect must not specify load/store operations";
    return std::nullopt;
  }
  // The negated range test also refuses NaN, which fails both comparisons. A missing load
  // operation compares unequal to clear and falls to the next test.
  if (depth && aspect.load == WGPULoadOp_Clear && (!depth_clear || !(*depth_clear >= 0.0f && *depth_clear <= 1.0f))) {
    return "depth clear value must be provided and between 0 and 1";
  }
  if (!aspect.load) return "writable aspect requires loadOp";
  if (!aspect.store) return "writable aspect requires storeOp";
  return std::nullopt;
}

// An aspect without an operation reaches the native API as undefined, which is what it expects for
// read-only and absent aspects.
WGPULoadOp native_load(const AspectArgs& aspect) { return aspect.load.value_or(WGPULoadOp_Undefined); }
WGPUStoreOp native_store(const AspectArgs& aspect) { return aspect.store.value_or(WGPUStoreOp_Undefined); }

struct PassArgs {
  std::vector<std::optional<ColorAttachment>> colors;
  std::optional<DepthStencilArgs> depth_stencil;
  std::optional<gpu::TimestampWrites> timestamps;
  std::optional<gpu::ResourceHandle> occlusion;
  std::uint64_t max_draw_count = kDefaultMaxDrawCount;
};

// The first error ends the read, so the reading order sets which one the page sees: colours,
// depth-stencil, timestamps, then the occlusion set. The encoder's recording is not touched yet.
Checked<PassArgs> read_pass_args(WebGpuHost& host, const Json& args, GpuToken device) {
  PassArgs read;
  const Json& colors = arg_member(args, "colors");
  if (!colors.is_array()) return std::unexpected(std::string("colorAttachments are required"));
  // A null item is kept as an empty optional, so the attachments after it keep their slots.
  for (const Json& item : colors) {
    Checked<std::optional<ColorAttachment>> attachment = read_color_attachment(host, item, device);
    if (!attachment) return std::unexpected(attachment.error());
    read.colors.push_back(*std::move(attachment));
  }
  Checked<std::optional<DepthStencilArgs>> depth_stencil = read_depth_stencil(host, args, device);
  if (!depth_stencil) return std::unexpected(depth_stencil.error());
  read.depth_stencil = *std::move(depth_stencil);
  Checked<std::optional<gpu::TimestampWrites>> timestamps = read_timestamp_writes(host, device, args);
  if (!timestamps) return std::unexpected(timestamps.error());
  read.timestamps = *timestamps;
  read.max_draw_count = json_unsigned(arg_member(args, "maxDrawCount")).value_or(kDefaultMaxDrawCount);
  if (args.is_object() && args.contains("query")) {
    const Checked<std::uint64_t> query = read_u64_arg(args, "query");
    if (!query) return std::unexpected(query.error());
    // Accepts a query set of either type; begin_native_pass refuses a timestamp one.
    const Checked<gpu::ResourceHandle> set = resolve_render_object(host, *query, device, "query");
    if (!set) return std::unexpected(set.error());
    read.occlusion = *set;
  }
  return read;
}

// Returns null both for an unknown handle and for a view without a native object, so callers that
// must refuse the former look the handle up first.
WGPUTextureView native_view(gpu::LogicalDevice& logical, const gpu::ResourceHandle& handle) {
  const gpu::TextureView* view = logical.table().get<gpu::TextureView>(handle);
  return view ? gpu::raw(view->native) : nullptr;
}

// Steps on the recording encoder: the attachments resolved, checked and the native pass begun.
std::optional<std::string> begin_native_pass(gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                                             const PassArgs& pass, const std::string& label) {
  std::vector<WGPURenderPassColorAttachment> colors;
  for (const std::optional<ColorAttachment>& color : pass.colors) {
    WGPURenderPassColorAttachment native{};
    native.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // An empty slot keeps the initial values, a null view and an undefined depth slice, and is
    // still pushed so that the indices hold.
    if (color) {
      if (!logical.table().get<gpu::TextureView>(color->view)) return "invalid attachment view";
      if (color->resolve_target && !logical.table().get<gpu::TextureView>(*color->resolve_target)) {
        return "invalid attachment view";
      }
      native.view = native_view(logical, color->view);
      native.resolveTarget = color->resolve_target ? native_view(logical, *color->resolve_target) : nullptr;
      native.depthSlice = color->depth_slice.value_or(WGPU_DEPTH_SLICE_UNDEFINED);
      native.loadOp = color->load_op;
      native.storeOp = color->store_op;
      native.clearValue = color->clear_value;
    }
    colors.push_back(native);
  }
  WGPURenderPassDepthStencilAttachment depth_stencil{};
  if (pass.depth_stencil) {
    const DepthStencilArgs& given = *pass.depth_stencil;
    const gpu::TextureView* view = logical.table().get<gpu::TextureView>(given.view);
    if (!view) return "invalid attachment view";
    const gpu::TextureFormatInfo* format = gpu::texture_format_info(view->format);
    // An unknown format is treated as colour, so both aspects count as absent and a depth or
    // stencil operation is refused.
    const gpu::TextureAspects aspects = format ? format->aspects : gpu::TextureAspects::Color;
    const bool has_depth = aspects == gpu::TextureAspects::Depth || aspects == gpu::TextureAspects::DepthStencil;
    const bool has_stencil = aspects == gpu::TextureAspects::Stencil || aspects == gpu::TextureAspects::DepthStencil;
    if (auto failed = check_aspect(given.depth, has_depth, true, given.depth_clear)) return failed;
    if (auto failed = check_aspect(given.stencil, has_stencil, false, std::nullopt)) return failed;
    depth_stencil.view = gpu::raw(view->native);
    depth_stencil.depthLoadOp = native_load(given.depth);
    depth_stencil.depthStoreOp = native_store(given.depth);
    // NaN is how webgpu.h marks a depth clear value that was not given.
    depth_stencil.depthClearValue = given.depth_clear.value_or(std::numeric_limits<float>::quiet_NaN());
    depth_stencil.depthReadOnly = given.depth.read_only ? 1u : 0u;
    depth_stencil.stencilLoadOp = native_load(given.stencil);
    depth_stencil.stencilStoreOp = native_store(given.stencil);
    depth_stencil.stencilClearValue = given.stencil_clear;
    depth_stencil.stencilReadOnly = given.stencil.read_only ? 1u : 0u;
  }
  // Tested before the increment further down, because a wrap to 0 would read as no open pass.
  if (recording.pass_counter == std::numeric_limits<std::uint64_t>::max()) return "render pass identity exhausted";
  // Charged before the native pass exists, so a refused budget leaves no native pass to end. A
  // 10-byte label costs 256 + 10 = 266 bytes.
  if (auto charged =
          gpu::charge_command(logical, recording.leases, recording.shader_work, kCommandBytes + label.size(), 0);
      !charged) {
    return charged.error();
  }
  WGPUQuerySet occlusion = nullptr;
  if (pass.occlusion) {
    const gpu::QuerySet* set = logical.table().get<gpu::QuerySet>(*pass.occlusion);
    if (!set) return "invalid occlusion query set";
    if (set->timestamp) return "occlusion pass requires an occlusion query set";
    occlusion = gpu::raw(set->native);
  }
  std::optional<gpu::ResolvedTimestampWrites> timestamps;
  if (pass.timestamps) {
    auto resolved = gpu::resolve_timestamp_writes(logical, *pass.timestamps);
    if (!resolved) return resolved.error();
    timestamps = *std::move(resolved);
  }
  gpu::NativeRenderPass native;
  const std::optional<std::string> failed = in_validation_scope(logical, [&] {
    // Without a native encoder the lambda does nothing, and the pass can still be opened with a
    // null native handle.
    if (!recording.encoder) return;
    // Declared beside the descriptor, which keeps a pointer to it until the begin call returns.
    WGPUPassTimestampWrites writes{};
    WGPURenderPassDescriptor descriptor{};
    descriptor.label = gpu::string_view_of(label);
    descriptor.colorAttachmentCount = colors.size();
    descriptor.colorAttachments = colors.empty() ? nullptr : colors.data();
    descriptor.depthStencilAttachment = pass.depth_stencil ? &depth_stencil : nullptr;
    descriptor.occlusionQuerySet = occlusion;
    if (timestamps) {
      writes.querySet = gpu::raw(timestamps->query_set);
      writes.beginningOfPassWriteIndex = timestamps->beginning_index.value_or(WGPU_QUERY_SET_INDEX_UNDEFINED);
      writes.endOfPassWriteIndex = timestamps->end_index.value_or(WGPU_QUERY_SET_INDEX_UNDEFINED);
      descriptor.timestampWrites = &writes;
    }
    native = gpu::adopt_native<gpu::NativeRenderPass>(
        wgpuCommandEncoderBeginRenderPass(gpu::raw(recording.encoder), &descriptor));
  });
  // The native call may have returned a pass even though validation failed, so it is ended here,
  // with its own errors dropped, and not stored.
  if (failed) {
    gpu::end_pass_discarding_errors(logical.instance(), logical.device(), native, nullptr);
    return failed;
  }
  // The recording's pass state is changed only here, after the last check that can fail.
  recording.render_pass = std::move(native);
  // The counter is raised first, so the first pass has identity 1 and 0 stays free to mean no open
  // pass.
  recording.open_render_pass = ++recording.pass_counter;
  // The recording outlives its passes, so the counters left by an earlier pass must be reset.
  recording.render_draw_count = 0;
  recording.render_max_draw_count = pass.max_draw_count;
  recording.pass_debug_depth = 0;
  recording.occlusion_active = false;
  return std::nullopt;
}

// The draws a command adds to its pass.
Checked<std::uint64_t> draws_of(gpu::LogicalDevice& logical, const gpu::RenderCommand& command) {
  // A draw counts as 1 whatever its vertex or instance count, and so does an indirect draw.
  if (std::holds_alternative<rc::Draw>(command) || std::holds_alternative<rc::DrawIndirect>(command)) return 1;
  const auto* execute = std::get_if<rc::ExecuteBundles>(&command);
  if (!execute) return 0;
  auto bundles = gpu::resolve_finished_bundles(logical, execute->bundles);
  if (!bundles) return std::unexpected(bundles.error());
  std::uint64_t draws = 0;
  for (const auto& [bundle, count] : *bundles) draws += count;
  return draws;
}

// Carries out one command on the native pass. Handles and ranges are tested, and the recording's
// counters moved, outside the validation scope, so these rules hold even when there is no native
// pass.
std::optional<std::string> execute(gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                                   const gpu::RenderCommand& command) {
  WGPURenderPassEncoder pass = gpu::raw(recording.render_pass);
  // Runs a native call inside a validation scope and returns its error text, if any; with a null
  // pass the scope stays empty.
  const auto scoped = [&](auto&& record) -> std::optional<std::string> {
    return in_validation_scope(logical, [&] {
      if (pass) record();
    });
  };
  // The visitor has a handler for each command type and no catch-all, so a new type in the variant
  // needs a handler here before this compiles.
  return std::visit(
      base::Overloaded{
          [&](const rc::SetPipeline& c) -> std::optional<std::string> {
            const gpu::RenderPipeline* pipeline = logical.table().get<gpu::RenderPipeline>(c.pipeline);
            if (!pipeline) return "invalid render pipeline";
            return scoped([&] { wgpuRenderPassEncoderSetPipeline(pass, gpu::raw(pipeline->native)); });
          },
          [&](const rc::SetBindGroup& c) -> std::optional<std::string> {
            WGPUBindGroup group = nullptr;
            // An empty group is passed on as null, but a handle that no longer resolves is an
            // error, so a lost group is not mistaken for an unbind.
            if (c.group) {
              const gpu::BindGroup* found = logical.table().get<gpu::BindGroup>(*c.group);
              if (!found) return "invalid bind group";
              group = gpu::raw(found->native);
            }
            return scoped([&] {
              wgpuRenderPassEncoderSetBindGroup(pass, c.index, group, c.dynamic_offsets.size(), c.dynamic_offsets.data());
            });
          },
          [&](const rc::SetVertexBuffer& c) -> std::optional<std::string> {
            // An absent size counts as 0 here, so offset 0 without a size unbinds the slot, while
            // offset 4 is refused.
            if (!c.buffer) {
              if (c.offset != 0 || c.size.value_or(0) != 0) {
                return "unbinding a vertex buffer requires zero offset and size";
              }
              return scoped([&] { wgpuRenderPassEncoderSetVertexBuffer(pass, c.slot, nullptr, 0, 0); });
            }
            // The range comes back as a start and an end, but the native call takes a length:
            // offset 16 and end 80 give 64.
            auto range = gpu::resolve_render_buffer_range(logical, *c.buffer, c.offset, c.size);
            if (!range) return range.error();
            return scoped([&] {
              wgpuRenderPassEncoderSetVertexBuffer(pass, c.slot, gpu::raw(range->buffer), range->offset,
                                                   range->end - range->offset);
            });
          },
          [&](const rc::SetIndexBuffer& c) -> std::optional<std::string> {
            auto range = gpu::resolve_render_buffer_range(logical, c.buffer, c.offset, c.size);
            if (!range) return range.error();
            return scoped([&] {
              wgpuRenderPassEncoderSetIndexBuffer(pass, gpu::raw(range->buffer), c.format, range->offset,
                                                  range->end - range->offset);
            });
          },
          [&](const rc::Draw& c) -> std::optional<std::string> {
            // The sum serves the overflow test alone. A first of 4294967295 with count 1 would
            // wrap to 0 and is refused; 4294967294 with count 1 passes.
            std::uint32_t end = 0;
            if (__builtin_add_overflow(c.first, c.count, &end)) return "draw range overflow";
            if (__builtin_add_overflow(c.first_instance, c.instance_count, &end)) return "instance range overflow";
            return scoped([&] {
              if (c.indexed) {
                wgpuRenderPassEncoderDrawIndexed(pass, c.count, c.instance_count, c.first, c.base_vertex,
                                                 c.first_instance);
              } else {
                wgpuRenderPassEncoderDraw(pass, c.count, c.instance_count, c.first, c.first_instance);
              }
            });
          },
          [&](const rc::DrawIndirect& c) -> std::optional<std::string> {
            const gpu::Buffer* buffer = logical.table().get<gpu::Buffer>(c.buffer);
            if (!buffer) return "invalid indirect buffer";
            return scoped([&] {
              if (c.indexed) {
                wgpuRenderPassEncoderDrawIndexedIndirect(pass, gpu::raw(buffer->native), c.offset);
              } else {
                wgpuRenderPassEncoderDrawIndirect(pass, gpu::raw(buffer->native), c.offset);
              }
            });
          },
          [&](const rc::SetViewport& c) -> std::optional<std::string> {
            return scoped([&] {
              wgpuRenderPassEncoderSetViewport(pass, c.x, c.y, c.width, c.height, c.min_depth, c.max_depth);
            });
          },
          [&](const rc::SetScissorRect& c) -> std::optional<std::string> {
            return scoped([&] { wgpuRenderPassEncoderSetScissorRect(pass, c.x, c.y, c.width, c.height); });
          },
          [&](const rc::SetBlendConstant& c) -> std::optional<std::string> {
            return scoped([&] { wgpuRenderPassEncoderSetBlendConstant(pass, &c.color); });
          },
          [&](const rc::SetStencilReference& c) -> std::optional<std::string> {
            return scoped([&] { wgpuRenderPassEncoderSetStencilReference(pass, c.reference); });
          },
          [&](const rc::PushDebugGroup& c) -> std::optional<std::string> {
            // The depth is counted here, as the native pass does not report it, so that pop and
            // end can refuse an unbalanced group themselves.
            ++recording.pass_debug_depth;
            return scoped([&] { wgpuRenderPassEncoderPushDebugGroup(pass, gpu::string_view_of(c.label)); });
          },
          [&](const rc::PopDebugGroup&) -> std::optional<std::string> {
            if (recording.pass_debug_depth == 0) return "empty render debug stack";
            --recording.pass_debug_depth;
            return scoped([&] { wgpuRenderPassEncoderPopDebugGroup(pass); });
          },
          [&](const rc::InsertDebugMarker& c) -> std::optional<std::string> {
            return scoped([&] { wgpuRenderPassEncoderInsertDebugMarker(pass, gpu::string_view_of(c.label)); });
          },
          [&](const rc::ExecuteBundles& c) -> std::optional<std::string> {
            auto bundles = gpu::resolve_finished_bundles(logical, c.bundles);
            if (!bundles) return bundles.error();
            // The resolved bundles must stay alive through the native call, because this list
            // holds raw handles taken from them.
            std::vector<WGPURenderBundle> natives;
            for (const auto& [bundle, count] : *bundles) natives.push_back(gpu::raw(bundle));
            return scoped([&] { wgpuRenderPassEncoderExecuteBundles(pass, natives.size(), natives.data()); });
          },
          [&](const rc::BeginOcclusionQuery& c) -> std::optional<std::string> {
            if (recording.occlusion_active) return "occlusion query already active";
            // The flag is set before the native call; if that call fails, the caller spends the
            // encoder, so the flag need not be taken back.
            recording.occlusion_active = true;
            return scoped([&] { wgpuRenderPassEncoderBeginOcclusionQuery(pass, c.index); });
          },
          [&](const rc::EndOcclusionQuery&) -> std::optional<std::string> {
            if (!recording.occlusion_active) return "no active occlusion query";
            recording.occlusion_active = false;
            return scoped([&] { wgpuRenderPassEncoderEndOcclusionQuery(pass); });
          },
      },
      command);
}

// Charges the command, takes over the bundles' leases, then checks identity and draw limit before
// executing. When a later step fails, leases or draws may already have been added;
// render_pass_command spends the encoder then, so nothing is rolled back.
std::optional<std::string> record_command(gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                                          std::uint64_t identity, const gpu::RenderCommand& command) {
  auto cost = gpu::render_command_cost(logical, command);
  if (!cost) return cost.error();
  if (auto charged = gpu::charge_command(logical, recording.leases, recording.shader_work, cost->first, cost->second);
      !charged) {
    return charged.error();
  }
  // Executed bundles stay paid for as long as the command buffer that runs them.
  if (const auto* execute_bundles = std::get_if<rc::ExecuteBundles>(&command)) {
    for (const gpu::ResourceHandle& bundle : execute_bundles->bundles) {
      // Called once per listed bundle, so a bundle named twice has its cost taken twice.
      auto held = gpu::finished_bundle_cost(logical, bundle);
      if (!held) return held.error();
      for (gpu::GpuBudgetLease& lease : held->first) recording.leases.push_back(std::move(lease));
    }
  }
  // An ended or replaced pass carries another identity than the open one; after an end the open
  // value is 0, which no opened pass was given.
  if (recording.open_render_pass != identity) return "ended or stale render pass";
  const Checked<std::uint64_t> draws = draws_of(logical, command);
  if (!draws) return draws.error();
  std::uint64_t total = 0;
  // The limit itself may be reached: with maxDrawCount 2 the second draw brings the total to 2 and
  // passes, and the third is refused before execution. The overflow test keeps a huge count from
  // wrapping below the limit.
  if (__builtin_add_overflow(recording.render_draw_count, *draws, &total) || total > recording.render_max_draw_count) {
    return "render pass exceeds maxDrawCount";
  }
  recording.render_draw_count = total;
  return execute(logical, recording, command);
}

}  // namespace

// A pass record is registered whether or not the pass opens; on failure it is inactive, so later
// commands on its token are refused.
Json begin_render_pass(WebGpuHost& host, GpuToken token, const Json& args) {
  std::string label = label_member(args);
  RenderPassRecord pass;
  pass.encoder = token;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, token);
    if (!encoder) return encoder.error();
    // Stored as soon as it is known, so a pass that fails further on still names its device.
    pass.device = encoder->device;
    // Read before the recording is looked up, so a bad argument invalidates the page's encoder
    // without reaching the spend calls below.
    const Checked<PassArgs> read = read_pass_args(host, args, encoder->device);
    if (!read) return read.error();
    if (!host.logical_device) return "GPU unavailable";
    gpu::LogicalDevice& logical = *host.logical_device;
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "command encoder is finished or invalid");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    // An identity of 0 means no pass is open; an encoder runs a single pass at a time, render or
    // compute.
    if (recording->open_render_pass != 0 || recording->open_compute_pass != 0) {
      spend_encoder(logical, encoder->native);
      return "command encoder is locked by an active render pass";
    }
    const std::optional<std::string> failed = begin_native_pass(logical, *recording, *read, label);
    if (failed) {
      spend_encoder(logical, encoder->native);
    } else {
      pass.identity = recording->open_render_pass;
    }
    return failed;
  }();
  if (error) invalidate_command_encoder(host, token);
  pass.active = !error;
  const GpuToken made = register_object(host, label, std::move(pass));
  return object_answer(made, std::move(label), error);
}

Json render_pass_command(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  const RenderPassRecord* pass = resolve_record<RenderPassRecord>(host, token);
  if (!pass) return failure_record("invalid render pass");
  const PassRecord record = *pass;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    if (record.ended || !device_alive(host, record.device)) return "render pass is ended or device destroyed";
    if (!record.active) return "invalid render pass";
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, record.encoder);
    if (!encoder) return encoder.error();
    const Checked<gpu::RenderCommand> command = decode_render_command(host, record.device, name, args);
    if (!command) return command.error();
    if (!host.logical_device) return "GPU unavailable";
    gpu::LogicalDevice& logical = *host.logical_device;
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "invalid or finished render pass");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    const std::optional<std::string> failed = record_command(logical, *recording, record.identity, *command);
    // Earlier refusals left the recording alone, but a failure here may follow a partial change to
    // it, so the encoder is spent.
    if (failed) spend_encoder(logical, encoder->native);
    return failed;
  }();
  return encoder_step_answer(host, record.encoder, error);
}

Json end_render_pass(WebGpuHost& host, GpuToken token) {
  RenderPassRecord* pass = resolve_record<RenderPassRecord>(host, token);
  if (!pass) return failure_record("invalid render pass");
  // Marked ended before the other tests, so a failing end still ends the pass and a second call is
  // refused.
  const bool ended_before = std::exchange(pass->ended, true);
  const PassRecord record = *pass;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    if (ended_before) return "render pass is already ended";
    if (!device_alive(host, record.device)) return "device is destroyed";
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, record.encoder);
    if (!encoder) return encoder.error();
    if (!host.logical_device) return "GPU unavailable";
    if (!record.active) return "invalid render pass";
    gpu::LogicalDevice& logical = *host.logical_device;
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "render pass parent is invalid or finished");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    const std::optional<std::string> failed = [&]() -> std::optional<std::string> {
      // Tested before the handle is taken, since the pass held by the recording may be a different
      // one.
      if (recording->open_render_pass != record.identity) return "render pass is ended or stale";
      // The handle and the identity are cleared before the balance check, so the recording has no
      // open pass whichever way this ends.
      gpu::NativeRenderPass native = std::exchange(recording->render_pass, nullptr);
      recording->open_render_pass = 0;
      if (recording->pass_debug_depth > 0 || recording->occlusion_active) {
        // The native pass is still ended, with its errors dropped, so that the page gets the text
        // below as the reason.
        gpu::end_pass_discarding_errors(logical.instance(), logical.device(), native, nullptr);
        return "render pass ends with an open debug group or occlusion query";
      }
      return in_validation_scope(logical, [&] {
        if (native) wgpuRenderPassEncoderEnd(gpu::raw(native));
      });
    }();
    if (failed) spend_encoder(logical, encoder->native);
    return failed;
  }();
  return encoder_step_answer(host, record.encoder, error);
}

}  // namespace morva::js
