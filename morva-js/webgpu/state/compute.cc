/*
 * Records compute passes and reads bind group layouts back from compute and render pipelines.
 * Beginning a pass registers a page token holding an identity, which is also stored in the
 * encoder's recording as the open compute pass. A later pass command is first read from its
 * arguments into a charge and a closure, then charged, then run only if that identity is still the
 * open one. Failures come back as answer text, and a failed begin or pass step also costs the
 * encoder. Layout requests stand apart from passes and go through one template shared by both
 * pipeline kinds.
 */
#include "morva-js/webgpu/state/compute.h"

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/bind.h"
#include "morva-js/webgpu/state/commands.h"

namespace morva::js {

using base::json::Json;

namespace {

// Base charge of a pass command and of beginning a pass; variable payload is added to it, so a
// bind group with 3 dynamic offsets is charged 256 + 12 = 268.
constexpr std::uint64_t kCommandBytes = 256;
// What an indirect dispatch is charged: its counts are not known when it is recorded.
constexpr std::uint64_t kIndirectDispatchWork = std::uint64_t{1} << 28;

// The factor that turns workgroup counts into shader work. It is the device's limit rather than
// the bound pipeline's real workgroup size, so the charge is an upper estimate. Falls back to 256
// when the device record or the limit is not found.
std::uint64_t invocations_per_workgroup(WebGpuHost& host, GpuToken device) {
  const DeviceRecord* record = resolve_record<DeviceRecord>(host, device);
  const std::optional<std::uint64_t> limit =
      record ? webgpu::webgpu_limit_value(record->limits, "maxComputeInvocationsPerWorkgroup") : std::nullopt;
  return limit.value_or(256) & std::numeric_limits<std::uint32_t>::max();
}

// Opens a compute pass on the encoder behind `token`. The outer lambda does the page-side lookups,
// the inner one everything that touches the recording, so that each can leave at its first error
// while the cleanup after it still runs.
Json begin_pass(WebGpuHost& host, GpuToken token, const Json& args) {
  std::string label = label_member(args);
  ComputePassRecord pass;
  pass.encoder = token;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, token);
    if (!encoder) return encoder.error();
    pass.device = encoder->device;
    if (!host.logical_device) return "GPU unavailable";
    const Checked<std::optional<gpu::TimestampWrites>> writes = read_timestamp_writes(host, encoder->device, args);
    if (!writes) return writes.error();
    gpu::LogicalDevice& logical = *host.logical_device;
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "encoder is invalid or finished");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    const std::optional<std::string> failed = [&]() -> std::optional<std::string> {
      // Identity 0 means no open pass. Render and compute passes exclude each other on one
      // encoder, so both are checked.
      if (recording->open_render_pass != 0 || recording->open_compute_pass != 0) return "encoder has an active pass";
      if (auto charged = gpu::charge_command(logical, recording->leases, recording->shader_work,
                                             kCommandBytes + label.size(), 0);
          !charged) {
        return charged.error();
      }
      std::optional<gpu::ResolvedTimestampWrites> resolved;
      if (*writes) {
        auto found = gpu::resolve_timestamp_writes(logical, **writes);
        if (!found) return found.error();
        resolved = *std::move(found);
      }
      // Refusing at the maximum keeps the increment below from wrapping to 0, which would read as
      // no open pass, and keeps identities unique within the recording.
      if (recording->pass_counter == std::numeric_limits<std::uint64_t>::max()) return "pass identity exhausted";
      gpu::NativeComputePass native;
      const std::optional<std::string> native_error = in_validation_scope(logical, [&] {
        // With no native encoder nothing is begun and `native` stays null, but the bookkeeping
        // below still opens the pass; the commands test their native pass for null for the same
        // reason.
        if (!recording->encoder) return;
        // Must outlive the begin call, because the descriptor holds a pointer to it; hence it is
        // declared beside the descriptor and not inside the `if`.
        WGPUPassTimestampWrites timestamps{};
        WGPUComputePassDescriptor descriptor{nullptr, gpu::string_view_of(label), nullptr};
        if (resolved) {
          timestamps.querySet = gpu::raw(resolved->query_set);
          // An index the page left out becomes the undefined index, which tells WebGPU to skip the
          // write at that end of the pass.
          timestamps.beginningOfPassWriteIndex = resolved->beginning_index.value_or(WGPU_QUERY_SET_INDEX_UNDEFINED);
          timestamps.endOfPassWriteIndex = resolved->end_index.value_or(WGPU_QUERY_SET_INDEX_UNDEFINED);
          descriptor.timestampWrites = &timestamps;
        }
        native = gpu::adopt_native<gpu::NativeComputePass>(
            wgpuCommandEncoderBeginComputePass(gpu::raw(recording->encoder), &descriptor));
      });
      // The native call can hand back a pass object even when validation failed. It is ended here
      // with its errors dropped, and the recording's pass fields are not touched.
      if (native_error) {
        gpu::end_pass_discarding_errors(logical.instance(), logical.device(), nullptr, native);
        return native_error;
      }
      // The recording changes only once nothing can fail any more. With a counter at 4, the pass
      // gets identity 5 in both the recording and the page's record, and its debug group depth
      // starts from zero.
      recording->compute_pass = std::move(native);
      recording->open_compute_pass = ++recording->pass_counter;
      recording->pass_debug_depth = 0;
      pass.identity = recording->open_compute_pass;
      return std::nullopt;
    }();
    // Stops the native recording for good. Failures found before the inner lambda skip this and
    // are handled by the invalidation below, which works on the page's encoder token.
    if (failed) spend_encoder(logical, encoder->native);
    return failed;
  }();
  if (error) invalidate_command_encoder(host, token);
  pass.active = !error;
  // A failed begin is registered too, as an inactive pass, so the page always gets a token;
  // commands on it are refused.
  const GpuToken made = register_object(host, label, std::move(pass));
  return object_answer(made, std::move(label), error);
}

// A pass command read from its arguments: its charge, and its checks and native operation.
struct PassCommand {
  // Bytes and shader work are settled while reading, so the charge can be made before `run`
  // touches the native pass.
  std::uint64_t bytes = kCommandBytes;
  std::uint64_t work = 0;
  // Owns what it needs by value: handles, numbers and strings, never the argument object. The
  // native pass is null when there is no native encoder.
  std::function<std::optional<std::string>(gpu::LogicalDevice&, gpu::EncoderRecording&, WGPUComputePassEncoder)> run;
};

// Turns one action's arguments into a `PassCommand` without recording anything. An error here
// means that nothing was charged for the command. "end" is not read here; the caller handles it.
Checked<PassCommand> read_pass_command(WebGpuHost& host, std::string_view name, const Json& args, GpuToken device) {
  PassCommand command;
  if (name == "setBindGroup") {
    const Checked<std::uint64_t> index = read_u64_arg(args, "index");
    if (!index) return std::unexpected(index.error());
    std::optional<gpu::ResourceHandle> group;
    // Without a token the group stays empty and the native call receives null, which clears the
    // slot instead of binding to it.
    if (const std::optional<std::uint64_t> token = json_unsigned(arg_member(args, "group"))) {
      Checked<gpu::ResourceHandle> resolved = resolve_bind_group(host, *token, device);
      if (!resolved) return std::unexpected(resolved.error());
      group = *resolved;
    }
    Checked<std::vector<std::uint32_t>> offsets = read_dynamic_offsets(args);
    if (!offsets) return std::unexpected(offsets.error());
    command.bytes = kCommandBytes + 4 * offsets->size();
    command.run = [index = static_cast<std::uint32_t>(*index), group, offsets = *std::move(offsets)](
                      gpu::LogicalDevice& logical, gpu::EncoderRecording&,
                      WGPUComputePassEncoder pass) -> std::optional<std::string> {
      WGPUBindGroup native = nullptr;
      if (group) {
        // The handle is looked up again when the command runs, so one that no longer names a
        // record becomes an error and not a dangling native object.
        const gpu::BindGroup* found = logical.table().get<gpu::BindGroup>(*group);
        if (!found) return "invalid bind group";
        native = gpu::raw(found->native);
      }
      return in_validation_scope(logical, [&] {
        if (pass) wgpuComputePassEncoderSetBindGroup(pass, index, native, offsets.size(), offsets.data());
      });
    };
    return command;
  }
  if (name == "setPipeline") {
    const Checked<std::uint64_t> token = read_u64_arg(args, "pipeline");
    if (!token) return std::unexpected(token.error());
    const ComputePipelineRecord* pipeline = resolve_record<ComputePipelineRecord>(host, *token);
    if (!pipeline) return std::unexpected(std::string("invalid compute pipeline"));
    // Checked before the backing, so a pipeline of another device gets its own message even when
    // it has no native object.
    if (pipeline->device != device) return std::unexpected(std::string("pipeline belongs to another device"));
    if (!pipeline->native) return std::unexpected(std::string("invalid compute pipeline"));
    command.run = [handle = *pipeline->native](gpu::LogicalDevice& logical, gpu::EncoderRecording&,
                                               WGPUComputePassEncoder pass) -> std::optional<std::string> {
      const gpu::ComputePipeline* found = logical.table().get<gpu::ComputePipeline>(handle);
      if (!found) return "invalid compute pipeline";
      return in_validation_scope(logical, [&] {
        if (pass) wgpuComputePassEncoderSetPipeline(pass, gpu::raw(found->native));
      });
    };
    return command;
  }
  if (name == "dispatchWorkgroups") {
    std::uint64_t counts[3] = {};
    const char* keys[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
      const Checked<std::uint64_t> count = read_u64_arg(args, keys[i]);
      if (!count) return std::unexpected(count.error());
      counts[i] = static_cast<std::uint32_t>(*count);
    }
    // 8 x 8 x 1 workgroups at a limit of 256 are charged 16384. Counts near 2^32 on all three axes
    // overflow 64 bits and saturate to all ones instead of wrapping to a small charge. The counts
    // charged are the same 32-bit values that are recorded.
    command.work = saturating_product({counts[0], counts[1], counts[2], invocations_per_workgroup(host, device)});
    command.run = [x = static_cast<std::uint32_t>(counts[0]), y = static_cast<std::uint32_t>(counts[1]),
                   z = static_cast<std::uint32_t>(counts[2])](gpu::LogicalDevice& logical, gpu::EncoderRecording&,
                                                             WGPUComputePassEncoder pass) {
      return in_validation_scope(logical, [&] {
        if (pass) wgpuComputePassEncoderDispatchWorkgroups(pass, x, y, z);
      });
    };
    return command;
  }
  if (name == "dispatchWorkgroupsIndirect") {
    const Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, args, "buffer", device);
    if (!buffer) return std::unexpected(buffer.error());
    const Checked<std::uint64_t> offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    // The fixed charge of 2^28 equals 1048576 workgroups at 256 invocations.
    command.work = kIndirectDispatchWork;
    command.run = [buffer = *buffer, offset = *offset](gpu::LogicalDevice& logical, gpu::EncoderRecording&,
                                                       WGPUComputePassEncoder pass) -> std::optional<std::string> {
      const gpu::Buffer* found = logical.table().get<gpu::Buffer>(buffer);
      if (!found) return "invalid indirect buffer";
      return in_validation_scope(logical, [&] {
        if (pass) wgpuComputePassEncoderDispatchWorkgroupsIndirect(pass, gpu::raw(found->native), offset);
      });
    };
    return command;
  }
  if (name == "pushDebugGroup" || name == "insertDebugMarker") {
    const bool push = name == "pushDebugGroup";
    std::string label = label_member(args);
    command.bytes = kCommandBytes + label.size();
    command.run = [push, label = std::move(label)](gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                                                   WGPUComputePassEncoder pass) -> std::optional<std::string> {
      // Counted before the native call and not taken back if that fails, since the failure spends
      // the encoder and the depth with it. A marker opens no group and leaves the depth alone.
      if (push) ++recording.pass_debug_depth;
      return in_validation_scope(logical, [&] {
        if (!pass) return;
        if (push) {
          wgpuComputePassEncoderPushDebugGroup(pass, gpu::string_view_of(label));
        } else {
          wgpuComputePassEncoderInsertDebugMarker(pass, gpu::string_view_of(label));
        }
      });
    };
    return command;
  }
  if (name == "popDebugGroup") {
    command.run = [](gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                     WGPUComputePassEncoder pass) -> std::optional<std::string> {
      // Answered from our own count, so an unmatched pop never reaches the native pass: after one
      // push and one pop the depth is 0 and a second pop stops here.
      if (recording.pass_debug_depth == 0) return "empty compute debug stack";
      --recording.pass_debug_depth;
      return in_validation_scope(logical, [&] {
        if (pass) wgpuComputePassEncoderPopDebugGroup(pass);
      });
    };
    return command;
  }
  return std::unexpected(std::string("unknown compute operation"));
}

// Closes the open pass if it is the one `identity` names. A stale token, say identity 5 while pass
// 6 is open, is refused before the open pass is changed.
std::optional<std::string> end_pass(gpu::LogicalDevice& logical, gpu::EncoderRecording& recording,
                                    std::uint64_t identity) {
  if (recording.open_compute_pass != identity) return "ended or stale compute pass";
  // Taken out of the recording before anything below can fail, so the encoder cleanup that follows
  // a failure finds no open pass to end a second time.
  gpu::NativeComputePass pass = std::exchange(recording.compute_pass, nullptr);
  recording.open_compute_pass = 0;
  if (recording.pass_debug_depth > 0) {
    // Groups left open make the end an error. The native pass still has to be ended, but its own
    // complaints are dropped in favour of the text below.
    gpu::end_pass_discarding_errors(logical.instance(), logical.device(), nullptr, pass);
    return "compute pass has open debug groups";
  }
  return in_validation_scope(logical, [&] {
    if (pass) wgpuComputePassEncoderEnd(gpu::raw(pass));
  });
}

// Runs one command, or the end, on an existing pass. Checks go from the page's records to the
// native recording, and a failure after the pass was found also invalidates its encoder, so one
// bad command makes the whole encoding unusable.
Json pass_command(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  ComputePassRecord* pass = resolve_record<ComputePassRecord>(host, token);
  if (!pass) return failure_record("invalid compute pass");
  // Read before the flag is set, so the first "end" gets through and a second one is refused. The
  // flag stays set even if that first end fails.
  const bool ended_before = pass->ended;
  if (name == "end") pass->ended = true;
  const PassRecord record = *pass;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    if (ended_before || !device_alive(host, record.device)) return "compute pass ended or device destroyed";
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, record.encoder);
    if (!encoder) return encoder.error();
    if (!record.active) return "invalid compute pass";
    if (!host.logical_device) return "GPU unavailable";
    gpu::LogicalDevice& logical = *host.logical_device;
    // Stays default-made for "end", whose branch below never looks at it; its `run` is empty and
    // must not be called.
    Checked<PassCommand> command;
    if (name != "end") {
      command = read_pass_command(host, name, args, record.device);
      if (!command) return command.error();
    }
    // Looked up after the arguments are read, so a bad argument is reported ahead of an encoder
    // that has stopped recording.
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "invalid compute pass");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    std::optional<std::string> failed;
    if (name == "end") {
      failed = end_pass(logical, *recording, record.identity);
    } else if (auto charged = gpu::charge_command(logical, recording->leases, recording->shader_work,
                                                  command->bytes, command->work);
               !charged) {
      failed = charged.error();
    } else if (recording->open_compute_pass != record.identity) {
      // An older pass of the same encoder resolves as a token but no longer matches the open
      // identity. Without this test its command would be recorded into whichever pass is open now.
      failed = "ended or stale compute pass";
    } else {
      failed = command->run(logical, *recording, gpu::raw(recording->compute_pass));
    }
    if (failed) spend_encoder(logical, encoder->native);
    return failed;
  }();
  return encoder_step_answer(host, record.encoder, error);
}

// Asks the native pipeline for its layout at `index` under a validation scope of its own, so a refused index is
// this action's error and not the command scope's.
template <typename Raw, typename GetLayout>
Checked<gpu::ResourceHandle> fetch_layout(gpu::LogicalDevice& logical, Raw pipeline, std::uint32_t index,
                                          GetLayout get_layout) {
  // Charged before the native call, so a refused charge creates nothing. If the native call then
  // fails, the charge is cancelled, as no layout goes into the table.
  if (auto charged = gpu::charge_object(logical, std::nullopt, 0); !charged) {
    return std::unexpected(charged.error().text());
  }
  gpu::NativeBindGroupLayout layout;
  const std::optional<std::string> failed = in_validation_scope(logical, [&] {
    if (pipeline) layout = gpu::adopt_native<gpu::NativeBindGroupLayout>(get_layout(pipeline, index));
  });
  if (failed) {
    logical.table().cancel_charge(0);
    return std::unexpected(*failed);
  }
  return gpu::insert_bind_group_layout(logical, std::move(layout));
}

// Registers a layout record whether or not one was made. A failed one has no native handle, and
// its answer carries the error.
Json layout_answer(WebGpuHost& host, const Checked<gpu::ResourceHandle>& made) {
  BindGroupLayoutRecord record;
  if (made) record.native = *made;
  Json answer = register_bind_group_layout(host, "", std::move(record));
  if (!made) answer["error"] = made.error();
  return answer;
}

// The texts a layout action answers, by pipeline kind.
struct LayoutTexts {
  // The token resolves to no pipeline record of this kind.
  const char* not_a_pipeline;
  const char* device_gone;
  // The page's record exists but never got a native handle.
  const char* unusable;
  const char* bad_index;
  // The handle is there, but the logical device's table no longer has a pipeline under it.
  const char* no_record;
};

// `Record` is the page-side pipeline record and `Native` the logical device's entry that its
// handle names; both must resolve before the layout can be fetched. The refusals follow a fixed
// order, so a destroyed device is reported ahead of a bad index.
template <typename Record, typename Native, typename GetLayout>
Json pipeline_layout(WebGpuHost& host, GpuToken token, const Json& args, const LayoutTexts& texts,
                     GetLayout get_layout) {
  const auto refused = [](const char* text) { return std::unexpected(std::string(text)); };
  const Checked<gpu::ResourceHandle> made = [&]() -> Checked<gpu::ResourceHandle> {
    const Record* pipeline = resolve_record<Record>(host, token);
    if (!pipeline) return refused(texts.not_a_pipeline);
    if (!device_alive(host, pipeline->device)) return refused(texts.device_gone);
    if (!pipeline->native) return refused(texts.unusable);
    if (!host.logical_device) return refused("GPU unavailable");
    const std::optional<std::uint64_t> index = json_unsigned(arg_member(args, "index"));
    if (!index) return refused(texts.bad_index);
    gpu::LogicalDevice& logical = *host.logical_device;
    const Native* native = logical.table().get<Native>(*pipeline->native);
    if (!native) return refused(texts.no_record);
    return fetch_layout(logical, gpu::raw(native->native), static_cast<std::uint32_t>(*index), get_layout);
  }();
  return layout_answer(host, made);
}

}  // namespace

// Lives beside the compute actions because it shares their layout path; only the record types, the
// texts and the native getter differ.
Json render_pipeline_layout(WebGpuHost& host, GpuToken token, const Json& args) {
  static constexpr LayoutTexts kTexts{"invalid pipeline",
                                      "render pipeline belongs to another device or its device is destroyed",
                                      "render pipeline has no backing", "invalid layout index", "invalid pipeline"};
  return pipeline_layout<RenderPipelineRecord, gpu::RenderPipeline>(host, token, args, kTexts,
                                                                    wgpuRenderPipelineGetBindGroupLayout);
}

// Entry point of the compute family. What `token` names depends on the action: an encoder for
// "begin", a pipeline for "layout", a pass for the rest. Unknown names also go to the pass path,
// where they fail as an unknown operation once the pass itself has been accepted.
Json compute_action(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  static constexpr LayoutTexts kComputeTexts{"invalid compute pipeline", "device destroyed", "invalid compute pipeline",
                                             "invalid index", "invalid compute pipeline"};
  if (name == "begin") return begin_pass(host, token, args);
  if (name == "layout") {
    return pipeline_layout<ComputePipelineRecord, gpu::ComputePipeline>(host, token, args, kComputeTexts,
                                                                        wgpuComputePipelineGetBindGroupLayout);
  }
  return pass_command(host, token, name, args);
}

}  // namespace morva::js
