// Render bundles and the cost of render commands. A bundle keeps the page's commands in its own recording state,
// each charged to the page's budget; only its finish makes a native bundle encoder and replays them, with every
// handle resolved afresh, so an object removed meanwhile is refused with a fixed message.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::gpu {

// One recorded render command, in a pass or a bundle, with its objects already resolved to table handles.
namespace render_command {
struct SetPipeline {
  ResourceHandle pipeline;
};
struct SetBindGroup {
  uint32_t index = 0;
  std::optional<ResourceHandle> group;  // none: the index is unbound
  std::vector<uint32_t> dynamic_offsets;
};
struct SetVertexBuffer {
  uint32_t slot = 0;
  std::optional<ResourceHandle> buffer;  // none: the slot is unbound
  uint64_t offset = 0;
  std::optional<uint64_t> size;
};
struct SetIndexBuffer {
  ResourceHandle buffer;
  WGPUIndexFormat format = WGPUIndexFormat_Uint16;
  uint64_t offset = 0;
  std::optional<uint64_t> size;
};
struct Draw {
  bool indexed = false;
  uint32_t count = 0;
  uint32_t instance_count = 1;
  uint32_t first = 0;  // first vertex, or first index when indexed
  int32_t base_vertex = 0;
  uint32_t first_instance = 0;
};
struct DrawIndirect {
  bool indexed = false;
  ResourceHandle buffer;
  uint64_t offset = 0;
};
struct PushDebugGroup {
  std::string label;
};
struct PopDebugGroup {};
struct InsertDebugMarker {
  std::string label;
};
struct ExecuteBundles {
  std::vector<ResourceHandle> bundles;
};
struct SetViewport {
  float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct SetScissorRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
struct SetBlendConstant {
  WGPUColor color{};
};
struct SetStencilReference {
  uint32_t reference = 0;
};
struct BeginOcclusionQuery {
  uint32_t index = 0;
};
struct EndOcclusionQuery {};
}  // namespace render_command

using RenderCommand =
    std::variant<render_command::SetPipeline, render_command::SetBindGroup, render_command::SetVertexBuffer,
                 render_command::SetIndexBuffer, render_command::Draw, render_command::DrawIndirect,
                 render_command::PushDebugGroup, render_command::PopDebugGroup, render_command::InsertDebugMarker,
                 render_command::ExecuteBundles, render_command::SetViewport, render_command::SetScissorRect,
                 render_command::SetBlendConstant, render_command::SetStencilReference,
                 render_command::BeginOcclusionQuery, render_command::EndOcclusionQuery>;

struct BundleDescriptor {
  std::string label;
  std::vector<WGPUTextureFormat> color_formats;
  WGPUTextureFormat depth_stencil_format = WGPUTextureFormat_Undefined;
  bool depth_read_only = false;
  bool stencil_read_only = false;
  uint32_t sample_count = 1;
};

struct BundleRecording {
  BundleDescriptor descriptor;
  std::vector<RenderCommand> commands;
  uint32_t debug_depth = 0;
  std::vector<GpuBudgetLease> leases;
  uint64_t shader_work = 0;
};
struct BundleFinished {
  std::vector<GpuBudgetLease> leases;
  uint64_t shader_work = 0;
  NativeRenderBundle native;
  uint32_t draw_count = 0;
};
// Left by any finish until Finished is stored; a failed finish leaves it for good.
struct BundleInvalid {};

struct BundleState {
  std::variant<BundleRecording, BundleFinished, BundleInvalid> stage;
};

// Charges a bundle encoder (a command object) and inserts it in Recording.
[[nodiscard]] std::expected<ResourceHandle, GpuBudgetError> insert_render_bundle(LogicalDevice& device,
                                                                                 BundleDescriptor descriptor);
// Charges the command into the bundle's leases and work and appends it (only while Recording).
[[nodiscard]] std::expected<void, std::string> record_bundle_command(LogicalDevice& device,
                                                                     const ResourceHandle& bundle,
                                                                     RenderCommand command);

// (GPU memory bytes, shader work) charged for one recorded render command.
[[nodiscard]] std::expected<std::pair<uint64_t, uint64_t>, std::string> render_command_cost(
    LogicalDevice& device, const RenderCommand& command);

struct RenderBufferRange {
  NativeBuffer buffer;
  uint64_t offset = 0;
  uint64_t end = 0;
};
[[nodiscard]] std::expected<RenderBufferRange, std::string> resolve_render_buffer_range(
    LogicalDevice& device, const ResourceHandle& buffer, uint64_t offset, std::optional<uint64_t> size);

[[nodiscard]] std::expected<void, std::string> finish_render_bundle(LogicalDevice& device,
                                                                    const ResourceHandle& bundle,
                                                                    std::string_view label);
// New holders of a finished bundle's command leases and its shader-work total, for the encoder that executes it.
[[nodiscard]] std::expected<std::pair<std::vector<GpuBudgetLease>, uint64_t>, std::string> finished_bundle_cost(
    LogicalDevice& device, const ResourceHandle& bundle);
// (native bundle, draw count) of each, in order; the first failure ends it.
[[nodiscard]] std::expected<std::vector<std::pair<NativeRenderBundle, uint32_t>>, std::string>
resolve_finished_bundles(LogicalDevice& device, const std::vector<ResourceHandle>& bundles);

}  // namespace morva::gpu
