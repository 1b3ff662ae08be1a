// Command resource resolution: whenever a recorded command names a GPU object, its handle is resolved to the
// native object at that moment, so an object removed or belonging to another page device is refused with a fixed
// message instead of reaching the native encoder. Also the recording state of a command encoder and its release,
// and the small submission operations.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::gpu {

struct CopyBufferEndpoint {
  ResourceHandle buffer;
  uint64_t offset = 0;
  std::optional<uint32_t> bytes_per_row;
  std::optional<uint32_t> rows_per_image;
};
struct ResolvedCopyBuffer {
  NativeBuffer buffer;
  uint64_t offset = 0;
  std::optional<uint32_t> bytes_per_row;
  std::optional<uint32_t> rows_per_image;
};
struct CopyTextureEndpoint {
  ResourceHandle texture;
  uint32_t mip_level = 0;
  WGPUOrigin3D origin{};
  WGPUTextureAspect aspect = WGPUTextureAspect_All;
};
struct ResolvedCopyTexture {
  NativeTexture texture;
  uint32_t mip_level = 0;
  WGPUOrigin3D origin{};
  WGPUTextureAspect aspect = WGPUTextureAspect_All;
};
struct TimestampWrites {
  ResourceHandle query_set;
  std::optional<uint32_t> beginning_index;
  std::optional<uint32_t> end_index;
};
struct ResolvedTimestampWrites {
  NativeQuerySet query_set;
  std::optional<uint32_t> beginning_index;
  std::optional<uint32_t> end_index;
};

[[nodiscard]] std::expected<ResolvedCopyBuffer, std::string> resolve_copy_buffer(LogicalDevice& device,
                                                                                 const CopyBufferEndpoint& endpoint);
[[nodiscard]] std::expected<ResolvedCopyTexture, std::string> resolve_copy_texture(
    LogicalDevice& device, const CopyTextureEndpoint& endpoint);
[[nodiscard]] std::expected<NativeTextureView, std::string> resolve_attachment_view(LogicalDevice& device,
                                                                                    const ResourceHandle& view);
[[nodiscard]] std::expected<ResolvedTimestampWrites, std::string> resolve_timestamp_writes(
    LogicalDevice& device, const TimestampWrites& writes);

// An encoder that records: its native encoder, at most one open render pass and one open compute pass, and the
// lease of every recorded command.
struct EncoderRecording {
  NativeDevice device;
  NativeInstance instance;
  NativeCommandEncoder encoder;
  NativeRenderPass render_pass;    // open, when set
  NativeComputePass compute_pass;  // open, when set
  std::vector<GpuBudgetLease> leases;
  uint64_t shader_work = 0;
  // Passes begun so far; an open pass is known by the count at its beginning (0: none open), so a stale pass is
  // told apart. A device that only counts has no native passes, only these.
  uint64_t pass_counter = 0;
  uint64_t open_render_pass = 0;
  uint64_t open_compute_pass = 0;
  // Open debug groups of the encoder, and of its open pass.
  uint64_t debug_depth = 0;
  uint64_t pass_debug_depth = 0;
  // The open render pass's draws so far, its most, and whether an occlusion query is running in it.
  uint64_t render_draw_count = 0;
  uint64_t render_max_draw_count = 0;
  bool occlusion_active = false;
};
struct EncoderFinished {
  NativeCommandBuffer commands;
  std::vector<GpuBudgetLease> leases;
};
struct EncoderSpent {};

// The recording state of a CommandEncoder. Dropping it releases it: open passes are ended natively inside a
// validation scope whose error is discarded, then the native objects and the command leases go.
struct EncoderState {
  std::variant<EncoderRecording, EncoderFinished, EncoderSpent> stage;

  EncoderState() = default;
  explicit EncoderState(EncoderRecording recording) : stage(std::move(recording)) {}
  EncoderState(const EncoderState&) = delete;
  EncoderState& operator=(const EncoderState&) = delete;
  ~EncoderState() { release_encoder_state(*this); }

  friend void release_encoder_state(EncoderState& state);
};
void release_encoder_state(EncoderState& state);

// Ends a pass that is still open without reporting its native errors.
void end_pass_discarding_errors(WGPUInstance instance, WGPUDevice device, const NativeRenderPass& render_pass,
                                const NativeComputePass& compute_pass);

// Charges a command encoder (a command object), makes the native encoder and inserts it recording.
[[nodiscard]] std::expected<ResourceHandle, GpuBudgetError> insert_command_encoder(LogicalDevice& device,
                                                                                   std::string_view label);

// Submits an empty list, so that queued buffer and texture writes are sent to the GPU.
void flush_queue_writes(WGPUQueue queue);
// Submits in the given order.
void submit(WGPUQueue queue, const std::vector<NativeCommandBuffer>& command_buffers);

}  // namespace morva::gpu
