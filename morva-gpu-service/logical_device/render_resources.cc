/*
 * Records render commands into a bundle, pricing and charging each one, and turns the recording
 * into a native bundle at finish. Commands are just stored while recording; the native encoder
 * lives only for the replay in finish_render_bundle. A bundle's state sits behind a lock and moves
 * from recording to invalid and, if the replay raises no error, on to finished. A finished bundle
 * keeps its leases, work total, native handle and draw count, which the last two functions read
 * back. Without a native device the handle and range checks still run, and the encoding calls are
 * left out.
 */
#include "morva-gpu-service/logical_device/render_resources.h"

#include <memory>

#include "morva-base/overloaded.h"

namespace morva::gpu {

namespace {

namespace rc = render_command;

// Flat charge for a command, before the extra bytes for offsets, labels or bundle handles.
constexpr uint64_t kCommandBytes = 256;
// An indirect draw takes its counts from a GPU buffer, so its work is not known while recording.
// It is priced like a direct draw of 268,435,456 vertices.
constexpr uint64_t kIndirectDrawWork = uint64_t{1} << 28;

// A native error scope around the replay, read without blocking once popped.
struct ValidationScope {
  WGPUInstance instance = nullptr;
  WGPUDevice device = nullptr;

  // No destructor pops the scope: each exit after push has to call pop once, or the leftover scope
  // would catch later errors of the device.
  static ValidationScope push(LogicalDevice& logical) {
    if (logical.device()) wgpuDevicePushErrorScope(logical.device(), WGPUErrorFilter_Validation);
    return {logical.instance(), logical.device()};
  }
  [[nodiscard]] std::optional<std::string> pop() const { return pop_error_scope_now(instance, device); }
};

// The replay of one recorded command into the native bundle encoder; the first failure ends the finish.
class BundleReplay {
 public:
  // The encoder is borrowed and may be null; lookups and range checks then still run and report
  // the same errors.
  BundleReplay(LogicalDevice& device, WGPURenderBundleEncoder encoder) : device_(device), encoder_(encoder) {}

  std::expected<void, std::string> operator()(const rc::SetPipeline& command) {
    RenderPipeline* pipeline = device_.table().get<RenderPipeline>(command.pipeline);
    if (!pipeline) return fail("invalid render pipeline");
    if (encoder_) wgpuRenderBundleEncoderSetPipeline(encoder_, raw(pipeline->native));
    return {};
  }
  std::expected<void, std::string> operator()(const rc::SetBindGroup& command) {
    // A command without a group passes null on, which unbinds the index. A group that has left the
    // table since it was recorded is an error.
    WGPUBindGroup group = nullptr;
    if (command.group) {
      BindGroup* found = device_.table().get<BindGroup>(*command.group);
      if (!found) return fail("invalid bind group");
      group = raw(found->native);
    }
    if (encoder_) {
      wgpuRenderBundleEncoderSetBindGroup(encoder_, command.index, group, command.dynamic_offsets.size(),
                                          command.dynamic_offsets.data());
    }
    return {};
  }
  std::expected<void, std::string> operator()(const rc::SetVertexBuffer& command) {
    if (!command.buffer) {
      // An absent size counts as zero here.
      if (command.offset != 0 || command.size.value_or(0) != 0) {
        return fail("unbinding a vertex buffer requires zero offset and size");
      }
      if (encoder_) wgpuRenderBundleEncoderSetVertexBuffer(encoder_, command.slot, nullptr, 0, 0);
      return {};
    }
    auto range = resolve_render_buffer_range(device_, *command.buffer, command.offset, command.size);
    if (!range) return std::unexpected(range.error());
    if (encoder_) {
      // The native call wants a size, so the end is turned back into one: offset 256 and end 1024
      // give 768.
      wgpuRenderBundleEncoderSetVertexBuffer(encoder_, command.slot, raw(range->buffer), range->offset,
                                             range->end - range->offset);
    }
    return {};
  }
  std::expected<void, std::string> operator()(const rc::SetIndexBuffer& command) {
    auto range = resolve_render_buffer_range(device_, command.buffer, command.offset, command.size);
    if (!range) return std::unexpected(range.error());
    if (encoder_) {
      wgpuRenderBundleEncoderSetIndexBuffer(encoder_, raw(range->buffer), command.format, range->offset,
                                            range->end - range->offset);
    }
    return {};
  }
  std::expected<void, std::string> operator()(const rc::Draw& command) {
    // The sum itself is not used, it just has to fit 32 bits. A first of 4294967290 with a count
    // of 5 passes, with a count of 6 it fails.
    uint32_t end = 0;
    if (__builtin_add_overflow(command.first, command.count, &end)) return fail("draw range overflow");
    if (__builtin_add_overflow(command.first_instance, command.instance_count, &end)) {
      return fail("instance range overflow");
    }
    if (encoder_ && command.indexed) {
      wgpuRenderBundleEncoderDrawIndexed(encoder_, command.count, command.instance_count, command.first,
                                         command.base_vertex, command.first_instance);
    } else if (encoder_) {
      wgpuRenderBundleEncoderDraw(encoder_, command.count, command.instance_count, command.first,
                                  command.first_instance);
    }
    return {};
  }
  std::expected<void, std::string> operator()(const rc::DrawIndirect& command) {
    // Only the handle is resolved here; the offset is left to the library's validation, whose
    // errors the scope in finish_render_bundle reads.
    Buffer* buffer = device_.table().get<Buffer>(command.buffer);
    if (!buffer) return fail("invalid indirect buffer");
    if (encoder_ && command.indexed) {
      wgpuRenderBundleEncoderDrawIndexedIndirect(encoder_, raw(buffer->native), command.offset);
    } else if (encoder_) {
      wgpuRenderBundleEncoderDrawIndirect(encoder_, raw(buffer->native), command.offset);
    }
    return {};
  }
  // Debug groups, markers and pass-only state count for cost and the debug stack but are not replayed.
  template <typename Other>
  std::expected<void, std::string> operator()(const Other&) {
    return {};
  }

 private:
  static std::unexpected<std::string> fail(const char* message) { return std::unexpected(std::string(message)); }
  LogicalDevice& device_;
  WGPURenderBundleEncoder encoder_;
};

// Releases the encoder on each way out of finish_render_bundle, errors included. It must stay the
// single owner of its handle.
struct NativeBundleEncoder {
  WGPURenderBundleEncoder handle = nullptr;
  ~NativeBundleEncoder() {
    if (handle) wgpuRenderBundleEncoderRelease(handle);
  }
};

bool is_draw(const RenderCommand& command) {
  return std::holds_alternative<rc::Draw>(command) || std::holds_alternative<rc::DrawIndirect>(command);
}

}  // namespace

std::expected<ResourceHandle, GpuBudgetError> insert_render_bundle(LogicalDevice& device,
                                                                   BundleDescriptor descriptor) {
  // Must come right before the insertion, which takes up the pending lease. The bundle object is
  // charged no bytes itself; they come with its commands.
  if (auto charged = charge_object(device, BudgetCounter::CommandObjects, 0); !charged) {
    return std::unexpected(charged.error());
  }
  auto state = std::make_shared<base::Locked<BundleState>>(BundleState{BundleRecording{std::move(descriptor)}});
  return device.table().insert(RenderBundle{std::move(state)}, 0);
}

// A refused command is not stored and leaves the bundle in its recording stage, so further
// commands can follow.
std::expected<void, std::string> record_bundle_command(LogicalDevice& device, const ResourceHandle& bundle,
                                                       RenderCommand command) {
  RenderBundle* record = device.table().get<RenderBundle>(bundle);
  if (!record) return std::unexpected(std::string("invalid bundle encoder"));
  // Priced before this bundle's lock is taken, because pricing an ExecuteBundles command locks the
  // state of the bundles it names.
  auto cost = render_command_cost(device, command);
  if (!cost) return std::unexpected(cost.error());
  return record->state->with([&](BundleState& state) -> std::expected<void, std::string> {
    auto* recording = std::get_if<BundleRecording>(&state.stage);
    if (!recording) return std::unexpected(std::string("bundle encoder is finished or invalid"));
    if (auto charged = charge_command(device, recording->leases, recording->shader_work, cost->first, cost->second);
        !charged) {
      return charged;
    }
    // The depth must be back at zero by finish: two pushes and one pop leave 1, and the finish
    // fails. The kind is tested before the command is moved into the list.
    if (std::holds_alternative<rc::PushDebugGroup>(command)) ++recording->debug_depth;
    if (std::holds_alternative<rc::PopDebugGroup>(command) && recording->debug_depth > 0) --recording->debug_depth;
    recording->commands.push_back(std::move(command));
    return {};
  });
}

// Gives the bytes and the shader work of one command; the generic last case takes the kinds
// without a case of their own. Three dynamic offsets make 256 + 4 × 3 = 268 bytes and no work.
std::expected<std::pair<uint64_t, uint64_t>, std::string> render_command_cost(LogicalDevice& device,
                                                                              const RenderCommand& command) {
  using Cost = std::expected<std::pair<uint64_t, uint64_t>, std::string>;
  return std::visit(
      base::Overloaded{
          [](const rc::SetBindGroup& c) -> Cost { return std::pair{kCommandBytes + 4 * c.dynamic_offsets.size(), 0}; },
          [](const rc::Draw& c) -> Cost {
            // Both factors are widened first, so the product fits 64 bits: 36 vertices × 1000
            // instances give 36,000.
            return std::pair{kCommandBytes, uint64_t{c.count} * uint64_t{c.instance_count}};
          },
          [](const rc::DrawIndirect&) -> Cost { return std::pair{kCommandBytes, kIndirectDrawWork}; },
          [](const rc::PushDebugGroup& c) -> Cost { return std::pair{kCommandBytes + c.label.size(), 0}; },
          [](const rc::InsertDebugMarker& c) -> Cost { return std::pair{kCommandBytes + c.label.size(), 0}; },
          [&](const rc::ExecuteBundles& c) -> Cost {
            // A bundle named twice counts twice, and one that is not finished fails the command.
            // Two bundles with work 36,000 and 500 give 36,500 and 256 + 16 × 2 = 288 bytes.
            uint64_t work = 0;
            for (const ResourceHandle& bundle : c.bundles) {
              auto cost = finished_bundle_cost(device, bundle);
              if (!cost) return std::unexpected(cost.error());
              if (__builtin_add_overflow(work, cost->second, &work)) {
                return std::unexpected(std::string("shader work overflow"));
              }
            }
            return std::pair{kCommandBytes + 16 * c.bundles.size(), work};
          },
          [](const auto&) -> Cost { return std::pair{kCommandBytes, uint64_t{0}}; },
      },
      command);
}

// The range is half-open and carries its own native reference. In a buffer of 1024 bytes, offset
// 256 without a size gives 256 to 1024, while offset 1000 with size 100 ends at 1100 and is
// refused.
std::expected<RenderBufferRange, std::string> resolve_render_buffer_range(LogicalDevice& device,
                                                                          const ResourceHandle& buffer,
                                                                          uint64_t offset,
                                                                          std::optional<uint64_t> size) {
  Buffer* found = device.table().get<Buffer>(buffer);
  if (!found) return std::unexpected(std::string("invalid render buffer"));
  uint64_t end = found->size;
  if (size && __builtin_add_overflow(offset, *size, &end)) return std::unexpected(std::string("buffer range overflow"));
  // The first test catches an offset past the end when no size is given. An offset equal to the
  // buffer size passes as an empty range.
  if (end < offset || end > found->size) return std::unexpected(std::string("render buffer range is out of bounds"));
  return RenderBufferRange{found->native, offset, end};
}

std::expected<void, std::string> finish_render_bundle(LogicalDevice& device, const ResourceHandle& bundle,
                                                      std::string_view label) {
  RenderBundle* record = device.table().get<RenderBundle>(bundle);
  if (!record) return std::unexpected(std::string("invalid bundle encoder"));
  // Declared before the lock, so this reference keeps the state alive until the lock is released.
  // The lock is held through the replay, which touches no bundle state.
  std::shared_ptr<base::Locked<BundleState>> shared = record->state;
  auto state = shared->lock();
  auto* recording = std::get_if<BundleRecording>(&state->stage);
  if (!recording) return std::unexpected(std::string("bundle encoder is finished or invalid"));
  // Taken out: whatever follows, the bundle is Invalid until Finished is stored, and a failure drops the
  // recording (its command leases go back).
  BundleRecording taken = std::move(*recording);
  state->stage = BundleInvalid{};
  if (taken.debug_depth != 0) return std::unexpected(std::string("bundle finish requires an empty debug stack"));

  // Pushed before the encoder is made, so errors of its creation, the replay and the native finish
  // land in one scope. The debug stack test above returns earlier and needs no pop.
  const ValidationScope scope = ValidationScope::push(device);
  NativeBundleEncoder encoder;
  if (device.device()) {
    WGPURenderBundleEncoderDescriptor descriptor{};
    // The descriptor points into the taken recording, which outlives the encoder's creation.
    descriptor.label = string_view_of(taken.descriptor.label);
    descriptor.colorFormatCount = taken.descriptor.color_formats.size();
    descriptor.colorFormats = taken.descriptor.color_formats.data();
    descriptor.depthStencilFormat = taken.descriptor.depth_stencil_format;
    descriptor.sampleCount = taken.descriptor.sample_count;
    descriptor.depthReadOnly = taken.descriptor.depth_read_only ? WGPU_TRUE : WGPU_FALSE;
    descriptor.stencilReadOnly = taken.descriptor.stencil_read_only ? WGPU_TRUE : WGPU_FALSE;
    encoder.handle = wgpuDeviceCreateRenderBundleEncoder(device.device(), &descriptor);
  }
  BundleReplay replay(device, encoder.handle);
  // Counts draw commands, not instances: one draw of 1000 instances adds 1.
  uint32_t draws = 0;
  for (const RenderCommand& command : taken.commands) {
    // The replay's own error is the one returned; the scope is popped just to balance the push.
    if (auto replayed = std::visit(replay, command); !replayed) {
      (void)scope.pop();
      return replayed;
    }
    draws += is_draw(command) ? 1 : 0;
  }
  // Stays empty without a device, and the bundle still becomes finished with its costs and draw
  // count.
  NativeRenderBundle native;
  if (encoder.handle) {
    const WGPURenderBundleDescriptor bundle_descriptor{nullptr, string_view_of(label)};
    native = adopt_native<NativeRenderBundle>(wgpuRenderBundleEncoderFinish(encoder.handle, &bundle_descriptor));
  }
  // Returning here leaves the bundle invalid, so it cannot be finished a second time.
  if (auto error = scope.pop()) return std::unexpected(*std::move(error));
  // The leases move along, so the finished bundle goes on holding the budget of its commands after
  // the command list is dropped.
  state->stage = BundleFinished{std::move(taken.leases), taken.shader_work, std::move(native), draws};
  return {};
}

std::expected<std::pair<std::vector<GpuBudgetLease>, uint64_t>, std::string> finished_bundle_cost(
    LogicalDevice& device, const ResourceHandle& bundle) {
  RenderBundle* record = device.table().get<RenderBundle>(bundle);
  if (!record) return std::unexpected(std::string("invalid render bundle"));
  return record->state->with(
      [](const BundleState& state) -> std::expected<std::pair<std::vector<GpuBudgetLease>, uint64_t>, std::string> {
        const auto* finished = std::get_if<BundleFinished>(&state.stage);
        if (!finished) return std::unexpected(std::string("bundle is not finished or invalid"));
        // The leases are copied, so the bundle keeps its own and can be priced or executed again.
        return std::pair{finished->leases, finished->shader_work};
      });
}

// The result keeps the order and the duplicates of the input. One bad handle fails the whole call,
// and each bundle is locked just while its entry is read.
std::expected<std::vector<std::pair<NativeRenderBundle, uint32_t>>, std::string> resolve_finished_bundles(
    LogicalDevice& device, const std::vector<ResourceHandle>& bundles) {
  std::vector<std::pair<NativeRenderBundle, uint32_t>> resolved;
  for (const ResourceHandle& bundle : bundles) {
    RenderBundle* record = device.table().get<RenderBundle>(bundle);
    if (!record) return std::unexpected(std::string("invalid render bundle"));
    // The optional tells an unfinished bundle apart from a finished one whose native handle is
    // empty.
    auto entry = record->state->with([](const BundleState& state) -> std::optional<std::pair<NativeRenderBundle, uint32_t>> {
      const auto* finished = std::get_if<BundleFinished>(&state.stage);
      if (!finished) return std::nullopt;
      return std::pair{finished->native, finished->draw_count};
    });
    if (!entry) return std::unexpected(std::string("bundle is not finished or invalid"));
    resolved.push_back(*std::move(entry));
  }
  return resolved;
}

}  // namespace morva::gpu
