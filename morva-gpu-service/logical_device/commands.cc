/*
 * Turns the handles named by commands into native objects through the device's table, and creates,
 * releases and submits recorded work. Each resolver looks its handle up at the call and copies the
 * native reference out, so no pointer into the table is kept. A new encoder is charged before it
 * is made and starts in the recording stage; releasing it ends its open passes and leaves it
 * spent.
 */
#include "morva-gpu-service/logical_device/commands.h"

#include <memory>

#include "morva-gpu-service/features.h"

namespace morva::gpu {

namespace {

std::unexpected<std::string> refuse(const char* message) { return std::unexpected(std::string(message)); }

}  // namespace

std::expected<ResolvedCopyBuffer, std::string> resolve_copy_buffer(LogicalDevice& device,
                                                                   const CopyBufferEndpoint& endpoint) {
  Buffer* buffer = device.table().get<Buffer>(endpoint.buffer);
  if (!buffer) return refuse("invalid copy buffer");
  return ResolvedCopyBuffer{buffer->native, endpoint.offset, endpoint.bytes_per_row, endpoint.rows_per_image};
}

std::expected<ResolvedCopyTexture, std::string> resolve_copy_texture(LogicalDevice& device,
                                                                     const CopyTextureEndpoint& endpoint) {
  Texture* texture = device.table().get<Texture>(endpoint.texture);
  if (!texture) return refuse("invalid copy texture");
  return ResolvedCopyTexture{texture->native, endpoint.mip_level, endpoint.origin, endpoint.aspect};
}

std::expected<NativeTextureView, std::string> resolve_attachment_view(LogicalDevice& device,
                                                                      const ResourceHandle& view) {
  TextureView* found = device.table().get<TextureView>(view);
  if (!found) return refuse("invalid attachment view");
  return found->native;
}

std::expected<ResolvedTimestampWrites, std::string> resolve_timestamp_writes(LogicalDevice& device,
                                                                             const TimestampWrites& writes) {
  // The period must be exactly 1.0: a device with another period is refused even when it has the
  // feature.
  if (device.timestamp_period() != 1.0 || !device.features().contains(GpuFeature::TimestampQuery)) {
    return refuse("timestamp-query was not enabled on the native device");
  }
  QuerySet* set = device.table().get<QuerySet>(writes.query_set);
  if (!set) return refuse("invalid timestamp query set");
  if (!set->timestamp || (!writes.beginning_index && !writes.end_index)) {
    return refuse("timestamp writes require a timestamp query and at least one index");
  }
  // A set without a native object is refused here, whereas resolve_copy_texture passes a null
  // native on, which is what create_texture stores when there is no device.
  if (!set->native) return refuse("timestamp writes require a nonempty query set");
  return ResolvedTimestampWrites{set->native, writes.beginning_index, writes.end_index};
}

void end_pass_discarding_errors(WGPUInstance instance, WGPUDevice device, const NativeRenderPass& render_pass,
                                const NativeComputePass& compute_pass) {
  // With nothing to end, no scope is pushed. Past this point the push and the pop both depend on
  // the device being set, so the scope stack stays balanced.
  if (!render_pass && !compute_pass) return;
  if (device) wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
  if (render_pass) wgpuRenderPassEncoderEnd(render_pass->get());
  if (compute_pass) wgpuComputePassEncoderEnd(compute_pass->get());
  (void)pop_error_scope_now(instance, device);
}

void release_encoder_state(EncoderState& state) {
  if (auto* recording = std::get_if<EncoderRecording>(&state.stage)) {
    end_pass_discarding_errors(raw(recording->instance), raw(recording->device), recording->render_pass,
                               recording->compute_pass);
  }
  // Assigning the spent stage destroys the recording with its native objects and leases, after its
  // passes were ended. A second call, such as the destructor's after an explicit release, finds
  // nothing to end.
  state.stage = EncoderSpent{};
}

std::expected<ResourceHandle, GpuBudgetError> insert_command_encoder(LogicalDevice& device, std::string_view label) {
  if (auto charged = charge_object(device, BudgetCounter::CommandObjects, 0); !charged) {
    return std::unexpected(charged.error());
  }
  EncoderRecording recording;
  // The recording keeps the device and the instance itself, because release_encoder_state needs
  // both to end an open pass and has no LogicalDevice to ask.
  recording.device = device.shared_device();
  recording.instance = device.shared_instance();
  if (device.device()) {
    const WGPUCommandEncoderDescriptor descriptor{nullptr, WGPUStringView{label.data(), label.size()}};
    recording.encoder = adopt_native<NativeCommandEncoder>(wgpuDeviceCreateCommandEncoder(device.device(), &descriptor));
  }
  return device.table().insert(CommandEncoder{std::make_shared<EncoderState>(std::move(recording))}, 0);
}

void flush_queue_writes(WGPUQueue queue) { wgpuQueueSubmit(queue, 0, nullptr); }

void submit(WGPUQueue queue, const std::vector<NativeCommandBuffer>& command_buffers) {
  std::vector<WGPUCommandBuffer> raw_buffers;
  raw_buffers.reserve(command_buffers.size());
  // These are borrowed pointers: command_buffers has to keep the buffers alive until the submit
  // call returns.
  for (const NativeCommandBuffer& buffer : command_buffers) raw_buffers.push_back(raw(buffer));
  wgpuQueueSubmit(queue, raw_buffers.size(), raw_buffers.data());
}

}  // namespace morva::gpu
