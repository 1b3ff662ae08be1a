// Command recording for pages: the one native behind every encoder, pass, queue and render object method, its
// command scope, and the readers and lookups every action family decodes its arguments with. A page-side object
// is only a token here; each action is applied to the native object at once, inside one command scope, and a
// failed action leaves nothing behind: its tokens never resolve and the objects it made are rolled back.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-gpu-service/logical_device/commands.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

template <typename Value>
using Checked = std::expected<Value, std::string>;

// Custody records of command recording.
struct CommandEncoderRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
  // Cleared by finish and by any failed action.
  bool usable = false;
};
// Names the same logical-device record as the encoder it came from, finished.
struct CommandBufferRecord {
  std::optional<gpu::ResourceHandle> native;
  GpuToken device = kInvalidGpuToken;
  // Cleared when submitted (or listed in a failed submission).
  bool usable = false;
};
struct PassRecord {
  // The pass was begun on the native encoder.
  bool active = false;
  std::uint64_t identity = 0;
  GpuToken device = kInvalidGpuToken;
  GpuToken encoder = kInvalidGpuToken;
  bool ended = false;
};
struct RenderPassRecord : PassRecord {};
struct ComputePassRecord : PassRecord {};
// A query set ("query"), a render bundle still recording ("bundle-encoder") or a finished one ("bundle").
struct RenderObjectRecord {
  bool live = false;
  std::optional<gpu::ResourceHandle> native;
  std::string kind;
  GpuToken device = kInvalidGpuToken;
};

// ---------------------------------------------------------------------------------------------------------------
// Argument readers (a missing key reads as null)

// The member at `key`, null when absent (or when `args` is no object).
[[nodiscard]] const base::json::Json& arg_member(const base::json::Json& args, std::string_view key);
// A non-negative JSON integer below 2^32.
[[nodiscard]] std::optional<std::uint32_t> json_unsigned_32(const base::json::Json& value);
// A non-negative JSON integer, else "invalid " and the key.
[[nodiscard]] Checked<std::uint64_t> read_u64_arg(const base::json::Json& args, std::string_view key);
// None when absent; else `read_u64_arg`.
[[nodiscard]] Checked<std::optional<std::uint64_t>> read_optional_u64_arg(const base::json::Json& args,
                                                                          std::string_view key);
// None when absent; else below 2^32 ("invalid " and the key when not an integer, the key and " overflow" above).
[[nodiscard]] Checked<std::optional<std::uint32_t>> read_optional_u32_arg(const base::json::Json& args,
                                                                          std::string_view key);
// None when absent; else an integer below 2^32 ("invalid timestamp index").
[[nodiscard]] Checked<std::optional<std::uint32_t>> read_timestamp_index(const base::json::Json& args,
                                                                         std::string_view key);
// Items 0 to 2 of an array, each an integer below 2^32 ("invalid copy extent/origin").
[[nodiscard]] Checked<std::array<std::uint32_t, 3>> read_u32_triple(const base::json::Json& value);
// The dynamic offsets of a setBindGroup: `offsets` an array ("invalid offsets") of integers below 2^32 ("invalid
// offset").
[[nodiscard]] Checked<std::vector<std::uint32_t>> read_dynamic_offsets(const base::json::Json& args);
// The product in 64 bits, all ones when it overflows.
[[nodiscard]] std::uint64_t saturating_product(std::initializer_list<std::uint64_t> factors);

// ---------------------------------------------------------------------------------------------------------------
// Lookups: a token to the native handle of a live object of the kind and device, or the kind's message

struct EncoderRef {
  gpu::ResourceHandle native;
  GpuToken device = kInvalidGpuToken;
};
[[nodiscard]] Checked<EncoderRef> resolve_command_encoder(WebGpuHost& host, GpuToken token);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_buffer(WebGpuHost& host, GpuToken token, GpuToken device);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_buffer_arg(WebGpuHost& host, const base::json::Json& args,
                                                              std::string_view key, GpuToken device);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_texture(WebGpuHost& host, GpuToken token, GpuToken device);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_bind_group(WebGpuHost& host, GpuToken token, GpuToken device);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_render_pipeline(WebGpuHost& host, GpuToken token,
                                                                   GpuToken device);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_render_object(WebGpuHost& host, GpuToken token, GpuToken device,
                                                                 std::string_view kind);
[[nodiscard]] Checked<gpu::ResourceHandle> resolve_attachment_view(WebGpuHost& host, const base::json::Json& value,
                                                                   GpuToken device);
// The device of a render object of kind "bundle-encoder"; none for every other token.
[[nodiscard]] std::optional<GpuToken> bundle_encoder_device(WebGpuHost& host, GpuToken token);
// The device's enabled feature names; none when the token names no device.
[[nodiscard]] const std::vector<std::string>* device_features(WebGpuHost& host, GpuToken device);

// Copy locations and timestamp writes of the encoder's or pass's device.
[[nodiscard]] Checked<gpu::CopyBufferEndpoint> read_buffer_copy(WebGpuHost& host, const base::json::Json& copy,
                                                                GpuToken device);
[[nodiscard]] Checked<gpu::CopyTextureEndpoint> read_texture_copy(WebGpuHost& host, const base::json::Json& copy,
                                                                  GpuToken device);
// None when the descriptor has no `timestampWrites`.
[[nodiscard]] Checked<std::optional<gpu::TimestampWrites>> read_timestamp_writes(WebGpuHost& host, GpuToken device,
                                                                                 const base::json::Json& descriptor);

// ---------------------------------------------------------------------------------------------------------------
// Answers and bookkeeping

// {"ok", "token", "label", "error"}: the answer of an action that makes an object, made or not.
[[nodiscard]] base::json::Json object_answer(GpuToken token, std::string label, const std::optional<std::string>& error);
// Stores a render object (live only with a native object) under a new token and answers in the object shape.
[[nodiscard]] base::json::Json register_render_object(WebGpuHost& host, GpuToken device, std::string kind,
                                                      const Checked<gpu::ResourceHandle>& native, std::string label);
// A usable encoder stops being usable and its record leaves the logical device; an encoder already finished or
// invalid is left alone (so a finished encoder's command buffer survives).
void invalidate_command_encoder(WebGpuHost& host, GpuToken token);
// The answer of a step recorded on an encoder: a failed step invalidates the encoder and answers its error.
[[nodiscard]] base::json::Json encoder_step_answer(WebGpuHost& host, GpuToken encoder,
                                                   const std::optional<std::string>& error);
void invalidate_render_object(WebGpuHost& host, GpuToken token);

// The encoder record's recording state: "invalid command encoder" when the record is gone, `not_recording` (the
// action's own text) when it no longer records.
[[nodiscard]] Checked<gpu::EncoderRecording*> encoder_recording(gpu::LogicalDevice& logical,
                                                                const gpu::ResourceHandle& native,
                                                                std::string_view not_recording);
// The record stops recording for good: an open pass is ended, its errors discarded.
void spend_encoder(gpu::LogicalDevice& logical, const gpu::ResourceHandle& native);
// Runs `record` under a native validation scope of its own: the error it caught, if any.
template <typename Body>
std::optional<std::string> in_validation_scope(gpu::LogicalDevice& logical, Body&& record) {
  if (logical.device()) wgpuDevicePushErrorScope(logical.device(), WGPUErrorFilter_Validation);
  record();
  return gpu::pop_error_scope_now(logical.instance(), logical.device());
}

// ---------------------------------------------------------------------------------------------------------------
// The interpreter

// One action on a parsed argument object, without the command scope; every failure is an answer.
[[nodiscard]] base::json::Json run_gpu_command(WebGpuHost& host, GpuToken token, std::string_view action,
                                               const base::json::Json& args);
// The native: one action from its argument text (text that is not JSON reads as {}), inside the command scope
// ("queue:done" runs without one).
[[nodiscard]] base::json::Json gpu_command(WebGpuHost& host, GpuToken token, std::string_view action,
                                           std::string_view args_text);

}  // namespace morva::js
