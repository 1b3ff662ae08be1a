/*
 * Runs the GPU commands a script sends as an action name, a token and JSON arguments. gpu_command
 * parses the arguments and opens a scope, and run_gpu_command picks the handler by the action's
 * prefix. Encoder commands are read into a closure, charged, and then run against the native
 * recording. The records in the host and the entries in the logical device's table describe the
 * same objects, so a failure has to retire both. Creation handlers here register an object even
 * when they fail, so the script gets a token together with the error.
 */
#include "morva-js/webgpu/state/commands.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/compute.h"
#include "morva-js/webgpu/state/render_objects.h"
#include "morva-js/webgpu/state/render_pass.h"
#include "morva-js/webgpu/state/submission.h"
#include "morva-webgpu/name_tables.h"

namespace morva::js {

using base::json::Json;

namespace {

// The flat byte charge of one encoder command. Debug groups and markers add the length of their
// label.
constexpr std::uint64_t kCommandBytes = 256;
// The usage bit a buffer must carry before query results may be resolved into it.
constexpr std::uint32_t kQueryResolveUsage = 0x200;

std::unexpected<std::string> refuse(std::string message) { return std::unexpected(std::move(message)); }

// A key that holds null still counts as present, so the optional readers go on to read it instead
// of treating it as left out.
bool has_member(const Json& args, std::string_view key) { return args.is_object() && args.contains(key); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Argument readers

const Json& arg_member(const Json& args, std::string_view key) {
  // The static null gives the function something to return a reference to when the key is missing.
  // A found member is a reference into args, so the result must not be used after args is gone.
  static const Json null_value;
  if (!args.is_object()) return null_value;
  const auto found = args.find(key);
  return found == args.end() ? null_value : *found;
}

std::optional<std::uint32_t> json_unsigned_32(const Json& value) {
  const std::optional<std::uint64_t> number = json_unsigned(value);
  // Values above 4294967295 are rejected, not cut down to their low 32 bits.
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

Checked<std::uint64_t> read_u64_arg(const Json& args, std::string_view key) {
  const std::optional<std::uint64_t> value = json_unsigned(arg_member(args, key));
  if (!value) return refuse("invalid " + std::string(key));
  return *value;
}

// There are three outcomes: an absent key succeeds with an empty optional, a readable number
// succeeds with its value, and anything else is an error. Callers test the outer result first and
// the inner one afterwards.
Checked<std::optional<std::uint64_t>> read_optional_u64_arg(const Json& args, std::string_view key) {
  if (!has_member(args, key)) return std::optional<std::uint64_t>{};
  const Checked<std::uint64_t> value = read_u64_arg(args, key);
  if (!value) return std::unexpected(value.error());
  return *value;
}

Checked<std::optional<std::uint32_t>> read_optional_u32_arg(const Json& args, std::string_view key) {
  if (!has_member(args, key)) return std::optional<std::uint32_t>{};
  const Checked<std::uint64_t> value = read_u64_arg(args, key);
  if (!value) return std::unexpected(value.error());
  // The value is read as 64 bits first so that a number too large gets its own text: 4294967296
  // for bytesPerRow reports "bytesPerRow overflow", not "invalid bytesPerRow".
  if (*value > std::numeric_limits<std::uint32_t>::max()) return refuse(std::string(key) + " overflow");
  return static_cast<std::uint32_t>(*value);
}

Checked<std::optional<std::uint32_t>> read_timestamp_index(const Json& args, std::string_view key) {
  if (!has_member(args, key)) return std::optional<std::uint32_t>{};
  const std::optional<std::uint32_t> value = json_unsigned_32(arg_member(args, key));
  if (!value) return refuse("invalid timestamp index");
  return *value;
}

Checked<std::array<std::uint32_t, 3>> read_u32_triple(const Json& value) {
  // Three elements are required and later ones are ignored: [64, 32, 1, 9] reads as 64, 32, 1.
  if (!value.is_array() || value.size() < 3) return refuse("invalid copy extent/origin");
  std::array<std::uint32_t, 3> triple{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::uint32_t> item = json_unsigned_32(value[i]);
    if (!item) return refuse("invalid copy extent/origin");
    triple[i] = *item;
  }
  return triple;
}

Checked<std::vector<std::uint32_t>> read_dynamic_offsets(const Json& args) {
  const Json& offsets = arg_member(args, "offsets");
  if (!offsets.is_array()) return refuse("invalid offsets");
  std::vector<std::uint32_t> read;
  read.reserve(offsets.size());
  // One bad entry refuses the whole list, so a caller does not get a partial set of offsets. An
  // empty array is accepted and gives an empty list.
  for (const Json& offset : offsets) {
    const std::optional<std::uint32_t> value = json_unsigned_32(offset);
    if (!value) return refuse("invalid offset");
    read.push_back(*value);
  }
  return read;
}

std::uint64_t saturating_product(std::initializer_list<std::uint64_t> factors) {
  std::uint64_t product = 1;
  for (const std::uint64_t factor : factors) {
    // The builtin stores the wrapped result in product even when it reports overflow, so the
    // function must return at once. The factors 16, 4294967295, 4294967295 and 1 overflow at the
    // third and give the 64-bit maximum, which keeps a huge copy from being charged as a small
    // one.
    if (__builtin_mul_overflow(product, factor, &product)) return std::numeric_limits<std::uint64_t>::max();
  }
  return product;
}

// ---------------------------------------------------------------------------------------------------------------
// Lookups

Checked<EncoderRef> resolve_command_encoder(WebGpuHost& host, GpuToken token) {
  const CommandEncoderRecord* record = resolve_record<CommandEncoderRecord>(host, token);
  if (!record) return refuse("invalid command encoder");
  // The device is tested before the encoder's own state, so after a device is destroyed its
  // encoders report that reason, not that they are finished.
  if (!device_alive(host, record->device)) return refuse("device is destroyed");
  if (!record->usable || !record->native) return refuse("command encoder is finished or invalid");
  return EncoderRef{*record->native, record->device};
}

namespace {

// Buffers and textures pass the same three tests, each kind with its own texts.
template <typename Record>
Checked<gpu::ResourceHandle> resolve_backed(WebGpuHost& host, GpuToken token, GpuToken device, const char* missing,
                                            const char* unusable, const char* unbacked) {
  // The order of the tests picks the message: an unknown token first, then a record that is
  // foreign, invalid or destroyed, and last one without a native object. The record is read only
  // after the first test has passed.
  const Record* record = resolve_record<Record>(host, token);
  if (!record) return refuse(missing);
  if (record->device != device || !record->valid || record->destroyed) return refuse(unusable);
  if (!record->native) return refuse(unbacked);
  return *record->native;
}

}  // namespace

Checked<gpu::ResourceHandle> resolve_buffer(WebGpuHost& host, GpuToken token, GpuToken device) {
  return resolve_backed<BufferRecord>(host, token, device, "invalid buffer",
                                      "buffer is invalid, destroyed, or belongs to another device",
                                      "buffer has no GPU backing");
}

Checked<gpu::ResourceHandle> resolve_buffer_arg(WebGpuHost& host, const Json& args, std::string_view key,
                                                GpuToken device) {
  const Checked<std::uint64_t> token = read_u64_arg(args, key);
  if (!token) return std::unexpected(token.error());
  return resolve_buffer(host, *token, device);
}

Checked<gpu::ResourceHandle> resolve_texture(WebGpuHost& host, GpuToken token, GpuToken device) {
  return resolve_backed<TextureRecord>(host, token, device, "invalid texture",
                                       "texture is invalid, destroyed, or belongs to another device",
                                       "texture has no GPU backing");
}

Checked<gpu::ResourceHandle> resolve_bind_group(WebGpuHost& host, GpuToken token, GpuToken device) {
  const BindGroupRecord* group = resolve_record<BindGroupRecord>(host, token);
  if (!group) return refuse("invalid bind group");
  // Unlike the buffer and texture lookup above, this one also asks whether the device is alive,
  // since the test here looks at no validity flag of the group itself.
  if (group->device != device || !device_alive(host, device)) {
    return refuse("bind group belongs to another device or its device is destroyed");
  }
  if (!group->native) return refuse("bind group has no backing");
  return *group->native;
}

Checked<gpu::ResourceHandle> resolve_render_pipeline(WebGpuHost& host, GpuToken token, GpuToken device) {
  const RenderPipelineRecord* pipeline = resolve_record<RenderPipelineRecord>(host, token);
  if (!pipeline) return refuse("invalid render pipeline");
  if (pipeline->device != device || !device_alive(host, device)) {
    return refuse("render pipeline belongs to another device or its device is destroyed");
  }
  if (!pipeline->native) return refuse("render pipeline has no backing");
  return *pipeline->native;
}

Checked<gpu::ResourceHandle> resolve_render_object(WebGpuHost& host, GpuToken token, GpuToken device,
                                                   std::string_view kind) {
  const RenderObjectRecord* object = resolve_record<RenderObjectRecord>(host, token);
  if (!object) return refuse("invalid render object");
  // Several object kinds share this record type, so the kind must match as well: a bundle
  // encoder's token passed where a query set is expected is refused here, even on the right
  // device.
  if (object->device != device || object->kind != kind || !device_alive(host, device)) {
    return refuse("render object has wrong device or type");
  }
  if (!object->live || !object->native) return refuse("render object is finished, destroyed, or invalid");
  return *object->native;
}

Checked<gpu::ResourceHandle> resolve_attachment_view(WebGpuHost& host, const Json& value, GpuToken device) {
  const std::optional<std::uint64_t> token = json_unsigned(value);
  if (!token) return refuse("invalid attachment token");
  const TextureViewRecord* view = resolve_record<TextureViewRecord>(host, *token);
  if (!view) return refuse("invalid attachment view");
  // The texture handle is looked up only for its checks. A view is refused once the texture behind
  // it is destroyed, invalid or on another device, and the texture's own message is passed on.
  if (Checked<gpu::ResourceHandle> texture = resolve_texture(host, view->texture, device); !texture) return texture;
  if (!view->native) return refuse("attachment view has no GPU backing");
  return *view->native;
}

std::optional<GpuToken> bundle_encoder_device(WebGpuHost& host, GpuToken token) {
  const RenderObjectRecord* object = resolve_record<RenderObjectRecord>(host, token);
  // run_gpu_command uses the empty result to tell render passes from bundles. Whether the object
  // is still live is not asked, so a draw on a finished bundle encoder still goes to the bundle
  // handler.
  if (!object || object->kind != "bundle-encoder") return std::nullopt;
  return object->device;
}

const std::vector<std::string>* device_features(WebGpuHost& host, GpuToken device) {
  const DeviceRecord* record = resolve_record<DeviceRecord>(host, device);
  // The pointer leads into the device's record, so use it at once and do not keep it. It is null
  // when the token names no device.
  return record ? &record->features : nullptr;
}

// The offset is required, while both strides may be absent. An absent stride stays an empty
// optional here and becomes the undefined stride in buffer_info when the copy runs.
Checked<gpu::CopyBufferEndpoint> read_buffer_copy(WebGpuHost& host, const Json& copy, GpuToken device) {
  const Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, copy, "buffer", device);
  if (!buffer) return std::unexpected(buffer.error());
  const Checked<std::uint64_t> offset = read_u64_arg(copy, "offset");
  if (!offset) return std::unexpected(offset.error());
  const Checked<std::optional<std::uint32_t>> bytes_per_row = read_optional_u32_arg(copy, "bytesPerRow");
  if (!bytes_per_row) return std::unexpected(bytes_per_row.error());
  const Checked<std::optional<std::uint32_t>> rows_per_image = read_optional_u32_arg(copy, "rowsPerImage");
  if (!rows_per_image) return std::unexpected(rows_per_image.error());
  return gpu::CopyBufferEndpoint{*buffer, *offset, *bytes_per_row, *rows_per_image};
}

Checked<gpu::CopyTextureEndpoint> read_texture_copy(WebGpuHost& host, const Json& copy, GpuToken device) {
  const Json& aspect_text = arg_member(copy, "aspect");
  // A missing aspect, or one that is not a string, reads as "all". A string is parsed, and an
  // unknown one is refused with the parser's message.
  const auto aspect = webgpu::parse_texture_aspect(aspect_text.is_string() ? aspect_text.get<std::string>() : "all");
  if (!aspect) return refuse(aspect.error().message());
  const Checked<std::uint64_t> token = read_u64_arg(copy, "texture");
  if (!token) return std::unexpected(token.error());
  const Checked<gpu::ResourceHandle> texture = resolve_texture(host, *token, device);
  if (!texture) return std::unexpected(texture.error());
  const Checked<std::uint64_t> mip_level = read_u64_arg(copy, "mipLevel");
  if (!mip_level) return std::unexpected(mip_level.error());
  if (*mip_level > std::numeric_limits<std::uint32_t>::max()) return refuse("mipLevel overflow");
  const Checked<std::array<std::uint32_t, 3>> origin = read_u32_triple(arg_member(copy, "origin"));
  if (!origin) return std::unexpected(origin.error());
  return gpu::CopyTextureEndpoint{*texture, static_cast<std::uint32_t>(*mip_level),
                                  WGPUOrigin3D{(*origin)[0], (*origin)[1], (*origin)[2]}, *aspect};
}

Checked<std::optional<gpu::TimestampWrites>> read_timestamp_writes(WebGpuHost& host, GpuToken device,
                                                                   const Json& descriptor) {
  // No timestamp request is a success with an empty optional. The feature test applies just to
  // passes that ask for timestamps.
  if (!has_member(descriptor, "timestampWrites")) return std::optional<gpu::TimestampWrites>{};
  const std::vector<std::string>* features = device_features(host, device);
  // A token that names no device has no feature list and gets the same refusal as a device without
  // the feature.
  if (!features || std::find(features->begin(), features->end(), "timestamp-query") == features->end()) {
    return refuse("timestamp-query was not enabled");
  }
  const Json& writes = arg_member(descriptor, "timestampWrites");
  const Checked<std::uint64_t> query = read_u64_arg(writes, "query");
  if (!query) return std::unexpected(query.error());
  const Checked<gpu::ResourceHandle> set = resolve_render_object(host, *query, device, "query");
  if (!set) return std::unexpected(set.error());
  const Checked<std::optional<std::uint32_t>> beginning = read_timestamp_index(writes, "beginningOfPassWriteIndex");
  if (!beginning) return std::unexpected(beginning.error());
  const Checked<std::optional<std::uint32_t>> end = read_timestamp_index(writes, "endOfPassWriteIndex");
  if (!end) return std::unexpected(end.error());
  return gpu::TimestampWrites{*set, *beginning, *end};
}

// ---------------------------------------------------------------------------------------------------------------
// Answers and bookkeeping

Json object_answer(GpuToken token, std::string label, const std::optional<std::string>& error) {
  Json answer = Json::object();
  answer["ok"] = !error.has_value();
  answer["token"] = token;
  answer["label"] = std::move(label);
  answer["error"] = error ? Json(*error) : Json(nullptr);
  return answer;
}

// Also registers failed creations, with live unset. The script can go on using the token, and
// resolve_render_object then refuses each use of it as finished, destroyed or invalid. The label
// is needed twice, so it is moved only into the answer, after registration.
Json register_render_object(WebGpuHost& host, GpuToken device, std::string kind,
                            const Checked<gpu::ResourceHandle>& native, std::string label) {
  RenderObjectRecord record;
  record.live = native.has_value();
  if (native) record.native = *native;
  record.kind = std::move(kind);
  record.device = device;
  const GpuToken token = register_object(host, label, std::move(record));
  return object_answer(token, std::move(label),
                       native ? std::nullopt : std::optional<std::string>(native.error()));
}

void invalidate_command_encoder(WebGpuHost& host, GpuToken token) {
  CommandEncoderRecord* record = resolve_record<CommandEncoderRecord>(host, token);
  // A finished encoder is no longer usable but shares its native handle with the command buffer
  // made from it. Returning here keeps a late command on that encoder from removing the handle
  // under the command buffer. It also makes a second call harmless to the table.
  if (!record || !record->usable) return;
  record->usable = false;
  if (host.logical_device && record->native) host.logical_device->table().remove(*record->native);
}

// Any failed step ends the encoder, including one that failed while its arguments were read. Later
// commands on the same token are then refused by resolve_command_encoder.
Json encoder_step_answer(WebGpuHost& host, GpuToken encoder, const std::optional<std::string>& error) {
  if (!error) return Json{{"ok", true}};
  invalidate_command_encoder(host, encoder);
  return failure_record(*error);
}

void invalidate_render_object(WebGpuHost& host, GpuToken token) {
  RenderObjectRecord* record = resolve_record<RenderObjectRecord>(host, token);
  // The live flag lets the removal run once per object; objects that failed at creation also stop
  // here.
  if (!record || !record->live) return;
  record->live = false;
  if (host.logical_device && record->native) host.logical_device->table().remove(*record->native);
}

// The returned pointer leads into the encoder's stage variant. It is valid only until the stage is
// replaced, as finish_recording does, so it must be fetched anew for each command. The caller
// supplies the text for an encoder that exists but is past recording.
Checked<gpu::EncoderRecording*> encoder_recording(gpu::LogicalDevice& logical, const gpu::ResourceHandle& native,
                                                  std::string_view not_recording) {
  gpu::CommandEncoder* encoder = logical.table().get<gpu::CommandEncoder>(native);
  if (!encoder || !encoder->state) return refuse("invalid command encoder");
  gpu::EncoderRecording* recording = std::get_if<gpu::EncoderRecording>(&encoder->state->stage);
  if (!recording) return refuse(std::string(not_recording));
  return recording;
}

// Works on the native state alone and leaves the table entry in place. The host record is retired
// separately by invalidate_command_encoder, which also removes the entry. A handle with no encoder
// behind it is ignored.
void spend_encoder(gpu::LogicalDevice& logical, const gpu::ResourceHandle& native) {
  gpu::CommandEncoder* encoder = logical.table().get<gpu::CommandEncoder>(native);
  if (encoder && encoder->state) gpu::release_encoder_state(*encoder->state);
}

// ---------------------------------------------------------------------------------------------------------------
// Command encoders

namespace {

Json create_encoder(WebGpuHost& host, GpuToken device, const Json& args) {
  std::string label = label_member(args);
  CommandEncoderRecord record;
  record.device = device;
  std::optional<std::string> error;
  // The tests run in order and the first failure sets the message. The native handle and the
  // usable flag are set together, so an encoder marked usable here has a native object.
  if (!device_alive(host, device)) {
    error = "device is invalid or destroyed";
  } else if (!host.logical_device) {
    error = "GPU command recording requires a live device";
  } else if (auto made = gpu::insert_command_encoder(*host.logical_device, label)) {
    record.native = *made;
    record.usable = true;
  } else {
    error = made.error().text();
  }
  const GpuToken token = register_object(host, label, std::move(record));
  return object_answer(token, std::move(label), error);
}

std::optional<std::string> finish_recording(gpu::LogicalDevice& logical, const gpu::ResourceHandle& native,
                                            const std::string& label) {
  gpu::CommandEncoder* encoder = logical.table().get<gpu::CommandEncoder>(native);
  if (!encoder || !encoder->state) return "invalid command encoder";
  auto* recording = std::get_if<gpu::EncoderRecording>(&encoder->state->stage);
  if (!recording) return "command encoder is finished or invalid";
  // A nonzero value marks an open pass. Finishing with either kind open, or with debug groups
  // still pushed, also releases the encoder's state, so the script cannot close the pass and try
  // again.
  if (recording->open_render_pass != 0 || recording->open_compute_pass != 0) {
    gpu::release_encoder_state(*encoder->state);
    return "finish cannot run while a render pass is active";
  }
  if (recording->debug_depth > 0) {
    gpu::release_encoder_state(*encoder->state);
    return "finish requires an empty debug group stack";
  }
  // The recording is taken out and the stage marked spent before the native finish. If that fails,
  // the encoder is already unusable and the leases in the local are dropped on return.
  gpu::EncoderRecording taken = std::move(*recording);
  encoder->state->stage = gpu::EncoderSpent{};
  gpu::NativeCommandBuffer commands;
  const std::optional<std::string> failed = in_validation_scope(logical, [&] {
    // With no native encoder the call is skipped, and the outcome then rests on what the
    // validation scope reports.
    if (!taken.encoder) return;
    const WGPUCommandBufferDescriptor descriptor{nullptr, gpu::string_view_of(label)};
    commands = gpu::adopt_native<gpu::NativeCommandBuffer>(wgpuCommandEncoderFinish(gpu::raw(taken.encoder), &descriptor));
  });
  if (failed) return failed;
  // The leases move on with the commands, so what was charged while recording stays held by the
  // finished encoder.
  encoder->state->stage = gpu::EncoderFinished{std::move(commands), std::move(taken.leases)};
  return std::nullopt;
}

Json finish_encoder(WebGpuHost& host, GpuToken token, const Json& args) {
  std::string label = label_member(args);
  // The device is read before finishing, so the command buffer registered after a failure still
  // carries it. An unknown encoder leaves the invalid token there.
  const CommandEncoderRecord* entry = resolve_record<CommandEncoderRecord>(host, token);
  CommandBufferRecord buffer;
  buffer.device = entry ? entry->device : kInvalidGpuToken;
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, token);
    if (!encoder) return encoder.error();
    if (!host.logical_device) return "GPU device unavailable";
    // The command buffer takes over the encoder's handle; no second table entry is made.
    buffer.native = encoder->native;
    return finish_recording(*host.logical_device, encoder->native, label);
  }();
  if (error) {
    invalidate_command_encoder(host, token);
  } else if (CommandEncoderRecord* finished = resolve_record<CommandEncoderRecord>(host, token)) {
    // On success only the flag is cleared. Calling invalidate_command_encoder here would remove
    // the handle the new command buffer depends on.
    finished->usable = false;
  }
  buffer.usable = !error;
  const GpuToken made = register_object(host, label, std::move(buffer));
  return object_answer(made, std::move(label), error);
}

// A command read from its arguments: what it is charged, and its checks and native operation.
struct EncoderCommand {
  std::uint64_t bytes = kCommandBytes;
  std::uint64_t work = 0;
  // Called after the function that built it has returned, so the closures assigned here capture
  // their handles and numbers by value. The recording is passed in at the call because it is
  // looked up after the arguments are read.
  std::function<std::optional<std::string>(gpu::LogicalDevice&, gpu::EncoderRecording&)> run;
};

Checked<gpu::ResourceHandle> buffer_of(WebGpuHost& host, const Json& args, std::string_view key, GpuToken device,
                                       std::uint64_t* size = nullptr, std::uint32_t* usage = nullptr) {
  Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, args, key, device);
  if (buffer && (size || usage)) {
    // The record needs no null test: resolve_buffer_arg has just resolved the same token, read
    // from the same key. When the buffer is refused, size and usage keep the values the caller
    // gave them.
    const BufferRecord* record = resolve_record<BufferRecord>(host, arg_member(args, key).get<GpuToken>());
    if (size) *size = record->size;
    if (usage) *usage = record->usage;
  }
  return buffer;
}

WGPUBuffer native_buffer(gpu::LogicalDevice& logical, const gpu::ResourceHandle& handle) {
  const gpu::Buffer* buffer = logical.table().get<gpu::Buffer>(handle);
  // Null can mean a missing table entry or an entry without a native buffer. Callers that must
  // report a missing buffer therefore look in the table themselves.
  return buffer ? gpu::raw(buffer->native) : nullptr;
}

WGPUTexelCopyBufferInfo buffer_info(const gpu::ResolvedCopyBuffer& copy) {
  WGPUTexelCopyBufferInfo info{};
  info.buffer = gpu::raw(copy.buffer);
  info.layout.offset = copy.offset;
  // An absent stride must be passed as the undefined marker, because 0 would be taken as a real
  // stride.
  info.layout.bytesPerRow = copy.bytes_per_row.value_or(WGPU_COPY_STRIDE_UNDEFINED);
  info.layout.rowsPerImage = copy.rows_per_image.value_or(WGPU_COPY_STRIDE_UNDEFINED);
  return info;
}

WGPUTexelCopyTextureInfo texture_info(const gpu::ResolvedCopyTexture& copy) {
  return WGPUTexelCopyTextureInfo{gpu::raw(copy.texture), copy.mip_level, copy.origin, copy.aspect};
}

// The three texture copies: their endpoints, resolved when they run, and a work of 16 per texel.
Checked<EncoderCommand> texture_copy(WebGpuHost& host, std::string_view name, const Json& args, GpuToken device) {
  // With neither flag set the copy is texture to texture. Each end is then read as exactly one
  // kind, so two of the four optionals below are filled.
  const bool buffer_source = name == "copyBufferToTexture";
  const bool buffer_destination = name == "copyTextureToBuffer";
  std::optional<gpu::CopyBufferEndpoint> source_buffer;
  std::optional<gpu::CopyTextureEndpoint> source_texture;
  std::optional<gpu::CopyBufferEndpoint> destination_buffer;
  std::optional<gpu::CopyTextureEndpoint> destination_texture;
  if (buffer_source) {
    auto read = read_buffer_copy(host, arg_member(args, "source"), device);
    if (!read) return std::unexpected(read.error());
    source_buffer = *read;
  } else {
    auto read = read_texture_copy(host, arg_member(args, "source"), device);
    if (!read) return std::unexpected(read.error());
    source_texture = *read;
  }
  if (buffer_destination) {
    auto read = read_buffer_copy(host, arg_member(args, "destination"), device);
    if (!read) return std::unexpected(read.error());
    destination_buffer = *read;
  } else {
    auto read = read_texture_copy(host, arg_member(args, "destination"), device);
    if (!read) return std::unexpected(read.error());
    destination_texture = *read;
  }
  const Checked<std::array<std::uint32_t, 3>> size = read_u32_triple(arg_member(args, "size"));
  if (!size) return std::unexpected(size.error());
  EncoderCommand command;
  // A copy of 256 by 256 by 1 is charged 16 * 256 * 256 * 1 = 1048576. Saturation matters because
  // the extents come straight from the script and have not been compared with the textures.
  command.work = saturating_product({16, (*size)[0], (*size)[1], (*size)[2]});
  command.run = [=](gpu::LogicalDevice& logical, gpu::EncoderRecording& recording) -> std::optional<std::string> {
    const WGPUExtent3D extent{(*size)[0], (*size)[1], (*size)[2]};
    std::optional<WGPUTexelCopyBufferInfo> buffer_end;
    std::optional<WGPUTexelCopyTextureInfo> texture_source;
    std::optional<WGPUTexelCopyTextureInfo> texture_destination;
    // The resolved endpoints hold their native objects until the copy is recorded.
    std::optional<gpu::ResolvedCopyBuffer> held_buffer;
    std::optional<gpu::ResolvedCopyTexture> held_source;
    std::optional<gpu::ResolvedCopyTexture> held_destination;
    if (source_buffer || destination_buffer) {
      // No copy here has buffers at both ends, so one slot serves whichever end is a buffer.
      auto resolved = gpu::resolve_copy_buffer(logical, source_buffer ? *source_buffer : *destination_buffer);
      if (!resolved) return resolved.error();
      held_buffer = *std::move(resolved);
      buffer_end = buffer_info(*held_buffer);
    }
    if (source_texture) {
      auto resolved = gpu::resolve_copy_texture(logical, *source_texture);
      if (!resolved) return resolved.error();
      held_source = *std::move(resolved);
      texture_source = texture_info(*held_source);
    }
    if (destination_texture) {
      auto resolved = gpu::resolve_copy_texture(logical, *destination_texture);
      if (!resolved) return resolved.error();
      held_destination = *std::move(resolved);
      texture_destination = texture_info(*held_destination);
    }
    WGPUCommandEncoder encoder = gpu::raw(recording.encoder);
    // The branches dereference only the ends filled above: the flags that choose the native call
    // also chose which endpoints were read.
    return in_validation_scope(logical, [&] {
      if (!encoder) return;
      if (buffer_source) {
        wgpuCommandEncoderCopyBufferToTexture(encoder, &*buffer_end, &*texture_destination, &extent);
      } else if (buffer_destination) {
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &*texture_source, &*buffer_end, &extent);
      } else {
        wgpuCommandEncoderCopyTextureToTexture(encoder, &*texture_source, &*texture_destination, &extent);
      }
    });
  };
  return command;
}

Checked<EncoderCommand> read_encoder_command(WebGpuHost& host, std::string_view name, const Json& args,
                                             GpuToken device) {
  EncoderCommand command;
  if (name == "copyBufferToBuffer") {
    std::uint64_t source_size = 0;
    const auto source = buffer_of(host, args, "source", device, &source_size);
    if (!source) return std::unexpected(source.error());
    const auto source_offset = read_u64_arg(args, "sourceOffset");
    if (!source_offset) return std::unexpected(source_offset.error());
    const auto destination = buffer_of(host, args, "destination", device);
    if (!destination) return std::unexpected(destination.error());
    const auto destination_offset = read_u64_arg(args, "destinationOffset");
    if (!destination_offset) return std::unexpected(destination_offset.error());
    const auto given_size = read_optional_u64_arg(args, "size");
    if (!given_size) return std::unexpected(given_size.error());
    const std::optional<std::uint64_t> size = *given_size;
    // The charge without a size is the whole source buffer, not the part after the offset. With a
    // source of 1024 bytes and an offset of 256, the work is 1024 and the copy 768. An offset
    // beyond the end gives a copy of 0 bytes, where a plain subtraction would wrap around.
    command.work = size.value_or(source_size);
    // Without a size the copy takes the rest of the source after its offset.
    const std::uint64_t copied = size.value_or(source_size >= *source_offset ? source_size - *source_offset : 0);
    command.run = [=, source = *source, destination = *destination](gpu::LogicalDevice& logical,
                                                                     gpu::EncoderRecording& recording)
        -> std::optional<std::string> {
      WGPUBuffer from = native_buffer(logical, source);
      // Looks in the table again, as the null from native_buffer would not tell a missing buffer
      // from one without a native object.
      if (!logical.table().get<gpu::Buffer>(source)) return "invalid source buffer";
      WGPUBuffer to = native_buffer(logical, destination);
      if (!logical.table().get<gpu::Buffer>(destination)) return "invalid destination buffer";
      return in_validation_scope(logical, [&] {
        if (recording.encoder) {
          wgpuCommandEncoderCopyBufferToBuffer(gpu::raw(recording.encoder), from, *source_offset, to,
                                               *destination_offset, copied);
        }
      });
    };
    return command;
  }
  if (name == "clearBuffer") {
    std::uint64_t buffer_size = 0;
    const auto buffer = buffer_of(host, args, "buffer", device, &buffer_size);
    if (!buffer) return std::unexpected(buffer.error());
    const auto offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    const auto given_size = read_optional_u64_arg(args, "size");
    if (!given_size) return std::unexpected(given_size.error());
    const std::optional<std::uint64_t> size = *given_size;
    command.work = size.value_or(buffer_size);
    command.run = [=, buffer = *buffer](gpu::LogicalDevice& logical,
                                        gpu::EncoderRecording& recording) -> std::optional<std::string> {
      if (!logical.table().get<gpu::Buffer>(buffer)) return "invalid buffer";
      WGPUBuffer native = native_buffer(logical, buffer);
      return in_validation_scope(logical, [&] {
        if (recording.encoder) {
          // Without a size the clear runs from the offset to the end of the buffer. The work
          // charged above is then the full buffer size, whatever the offset.
          wgpuCommandEncoderClearBuffer(gpu::raw(recording.encoder), native, *offset, size.value_or(WGPU_WHOLE_SIZE));
        }
      });
    };
    return command;
  }
  if (name == "copyBufferToTexture" || name == "copyTextureToBuffer" || name == "copyTextureToTexture") {
    return texture_copy(host, name, args, device);
  }
  if (name == "resolveQuerySet") {
    const auto query = read_u64_arg(args, "query");
    if (!query) return std::unexpected(query.error());
    const auto set = resolve_render_object(host, *query, device, "query");
    if (!set) return std::unexpected(set.error());
    const auto first = read_u64_arg(args, "first");
    if (!first) return std::unexpected(first.error());
    const auto count = read_u64_arg(args, "count");
    if (!count) return std::unexpected(count.error());
    std::uint64_t buffer_size = 0;
    std::uint32_t usage = 0;
    // Size and usage are copied out now because the closure checks the range later without going
    // back to the record.
    const auto buffer = buffer_of(host, args, "buffer", device, &buffer_size, &usage);
    if (!buffer) return std::unexpected(buffer.error());
    const auto offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    const auto first_query = static_cast<std::uint32_t>(*first);
    const auto query_count = static_cast<std::uint32_t>(*count);
    command.run = [=, set = *set, buffer = *buffer](gpu::LogicalDevice& logical,
                                                    gpu::EncoderRecording& recording) -> std::optional<std::string> {
      const gpu::QuerySet* queries = logical.table().get<gpu::QuerySet>(set);
      if (!queries) return "invalid query set";
      if (!logical.table().get<gpu::Buffer>(buffer)) return "invalid query resolve buffer";
      std::uint32_t end = 0;
      // The end of the query range must fit in 32 bits before it is compared with the set's count;
      // a wrapped sum could look like a small, valid end.
      if (__builtin_add_overflow(first_query, query_count, &end)) return "query range overflow";
      std::uint64_t resolved_end = 0;
      // Each result takes 8 bytes: 4 queries at offset 256 end at 288, so the buffer must hold at
      // least 288 bytes. The addition is checked as well, since an offset near the 64-bit limit
      // would otherwise wrap to a small end.
      const bool range_fits = !__builtin_add_overflow(*offset, std::uint64_t{8} * query_count, &resolved_end) &&
                              resolved_end <= buffer_size;
      if (*offset % 256 != 0 || end > queries->count || (usage & kQueryResolveUsage) == 0 || !range_fits) {
        return "invalid query resolve range, buffer usage or offset";
      }
      // An empty range still has to pass the checks above, but then succeeds without a native
      // call, even on a set that has no native object.
      if (query_count == 0) return std::nullopt;
      if (!queries->native) return "empty query set";
      WGPUBuffer native = native_buffer(logical, buffer);
      return in_validation_scope(logical, [&] {
        if (recording.encoder) {
          wgpuCommandEncoderResolveQuerySet(gpu::raw(recording.encoder), gpu::raw(queries->native), first_query, query_count,
                                            native, *offset);
        }
      });
    };
    return command;
  }
  if (name == "pushDebugGroup" || name == "insertDebugMarker") {
    const std::string label = label_member(args);
    const bool push = name == "pushDebugGroup";
    // The label is kept in the recording, so its length is charged too: "scene" costs 256 + 5 =
    // 261 bytes.
    command.bytes = kCommandBytes + label.size();
    command.run = [=](gpu::LogicalDevice& logical, gpu::EncoderRecording& recording) -> std::optional<std::string> {
      const std::optional<std::string> failed = in_validation_scope(logical, [&] {
        if (!recording.encoder) return;
        if (push) {
          wgpuCommandEncoderPushDebugGroup(gpu::raw(recording.encoder), gpu::string_view_of(label));
        } else {
          wgpuCommandEncoderInsertDebugMarker(gpu::raw(recording.encoder), gpu::string_view_of(label));
        }
      });
      // The depth changes only after the native call has passed its scope, and a marker leaves it
      // alone. finish_recording relies on this count to refuse groups left open.
      if (!failed && push) ++recording.debug_depth;
      return failed;
    };
    return command;
  }
  if (name == "popDebugGroup") {
    command.run = [](gpu::LogicalDevice& logical, gpu::EncoderRecording& recording) -> std::optional<std::string> {
      // Tested before the native call and the decrement, so the count cannot drop below zero.
      if (recording.debug_depth == 0) return "debug group stack is empty";
      const std::optional<std::string> failed = in_validation_scope(logical, [&] {
        if (recording.encoder) wgpuCommandEncoderPopDebugGroup(gpu::raw(recording.encoder));
      });
      if (!failed) --recording.debug_depth;
      return failed;
    };
    return command;
  }
  return refuse("unknown command encoder operation");
}

Json encoder_command(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  const std::optional<std::string> error = [&]() -> std::optional<std::string> {
    const Checked<EncoderRef> encoder = resolve_command_encoder(host, token);
    if (!encoder) return encoder.error();
    // Arguments are read before the native recording is looked up, so a malformed argument is
    // reported ahead of an open pass.
    Checked<EncoderCommand> command = read_encoder_command(host, name, args, encoder->device);
    if (!command) return command.error();
    if (!host.logical_device) return "GPU device unavailable";
    gpu::LogicalDevice& logical = *host.logical_device;
    const Checked<gpu::EncoderRecording*> found =
        encoder_recording(logical, encoder->native, "command encoder is finished or invalid");
    if (!found) return found.error();
    gpu::EncoderRecording* recording = *found;
    std::optional<std::string> failed;
    // The charge comes before the pass check and the run, and its leases are kept with the
    // recording. A command refused after this point has therefore already been charged.
    if (auto charged = gpu::charge_command(logical, recording->leases, recording->shader_work, command->bytes,
                                           command->work);
        !charged) {
      failed = charged.error();
    } else if (recording->open_render_pass != 0 || recording->open_compute_pass != 0) {
      failed = "command encoder is locked by an active render pass";
    } else {
      failed = command->run(logical, *recording);
    }
    // Spends the native state first; encoder_step_answer then retires the host record. Errors
    // returned earlier in this lambda skip this line but still reach that second step.
    if (failed) spend_encoder(logical, encoder->native);
    return failed;
  }();
  return encoder_step_answer(host, token, error);
}

// What no family takes: answered in the object shape, with an object that never works.
Json unknown_render_object_action(WebGpuHost& host, GpuToken token, std::string_view action, const Json& args) {
  // Creations on a dead device arrive here too, with the device's token, and get "invalid device".
  // Every action other than query creation is registered as a bundle encoder, just to have a kind.
  const std::string kind = action == "query:create" ? "query" : "bundle-encoder";
  const std::string message = device_alive(host, token) ? "unknown render object action" : "invalid device";
  return register_render_object(host, token, kind, std::unexpected(message), label_member(args));
}

bool creating_action(std::string_view action) {
  // Compares full action names, prefix included, because gpu_command asks before run_gpu_command
  // strips the prefix.
  return action == "create" || action == "query:create" || action == "bundle:create" || action == "pipeline:layout" ||
         action == "compute:layout";
}

}  // namespace

// The meaning of the token depends on the action: for "create" it names a device, for "finish" an
// encoder. Handlers behind a prefix get the rest of the name, so "compute:layout" arrives as
// "layout".
Json run_gpu_command(WebGpuHost& host, GpuToken token, std::string_view action, const Json& args) {
  if (action.starts_with("compute:")) return compute_action(host, token, action.substr(8), args);
  if (action.starts_with("queue:")) return queue_action(host, token, action.substr(6), args);
  if (action.starts_with("draw:")) {
    // Render passes and bundles share the draw actions, and the kind of object behind the token
    // decides which handler runs.
    if (bundle_encoder_device(host, token)) return bundle_command(host, token, action.substr(5), args);
    return render_pass_command(host, token, action.substr(5), args);
  }
  if (action.find(':') == std::string_view::npos) {
    if (action == "beginRenderPass") return begin_render_pass(host, token, args);
    if (action == "endRenderPass") return end_render_pass(host, token);
    if (action == "create") return create_encoder(host, token, args);
    if (action == "finish") return finish_encoder(host, token, args);
    // Any other name without a colon is taken as an encoder command. An unknown one is refused
    // there, which also ends the encoder.
    return encoder_command(host, token, action, args);
  }
  if (action == "pipeline:layout") return render_pipeline_layout(host, token, args);
  if (action == "query:destroy") return destroy_query_set(host, token);
  if (action == "bundle:finish") return finish_bundle(host, token, args);
  // With a dead device these two conditions fail and control falls to the last line, which still
  // answers with a token.
  if (action == "query:create" && device_alive(host, token)) return create_query_set(host, token, args);
  if (action == "bundle:create" && device_alive(host, token)) return create_bundle_encoder(host, token, args);
  return unknown_render_object_action(host, token, action, args);
}

Json gpu_command(WebGpuHost& host, GpuToken token, std::string_view action, std::string_view args_text) {
  const Json args = descriptor_object(args_text);
  // This action is answered directly, without a creation scope around it.
  if (action == "queue:done") return run_gpu_command(host, token, action, args);
  // The scope must exist before the command runs, and the answer passes through its finish on the
  // way out.
  CreationScope scope(host, token, creating_action(action) ? ScopeForm::Creating : ScopeForm::Writing);
  return scope.finish(run_gpu_command(host, token, action, args));
}

}  // namespace morva::js
