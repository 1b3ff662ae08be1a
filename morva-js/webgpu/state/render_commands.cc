/*
 * Translates a page's JSON arguments into typed values that a render pass or bundle encoder can
 * record. Command decoding is a chain of name tests; the matching branch reads its arguments in a
 * fixed order and returns at the first one refused, so that order decides which error the page
 * sees. Tokens are resolved against the recording device, and the results hold resource handles,
 * not native objects. Nothing is recorded or drawn here, and state rules such as draw limits or
 * debug group balance are left to the code that receives the command.
 */
#include "morva-js/webgpu/state/render_commands.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-webgpu/name_tables.h"

namespace morva::js {

using base::json::Json;
namespace rc = gpu::render_command;

namespace {

// The result converts to a Checked of whatever type the caller returns, so one helper serves
// decoders with different results.
std::unexpected<std::string> refuse(std::string message) { return std::unexpected(std::move(message)); }

// Elements 0 to N−1 of `values` as numbers ("invalid floating argument"); later elements are ignored.
template <std::size_t N>
Checked<std::array<double, N>> numbers(const Json& args) {
  const Json& values = arg_member(args, "values");
  std::array<double, N> read{};
  for (std::size_t i = 0; i < N; ++i) {
    // The bounds test comes before the element is read, since indexing a const array past its end
    // is undefined. With N = 4, a three-element array is refused at i = 3.
    if (!values.is_array() || i >= values.size() || !values[i].is_number()) {
      return refuse("invalid floating argument");
    }
    read[i] = values[i].get<double>();
  }
  return read;
}

// A missing or non-text value goes on to the parser as an empty text, where a direct get would
// throw.
std::string text_or_empty(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

}  // namespace

Checked<gpu::RenderCommand> decode_render_command(WebGpuHost& host, GpuToken device, std::string_view name,
                                                  const Json& args) {
  // Every command reads a given size, although only the buffer bindings use one.
  const Checked<std::optional<std::uint64_t>> given_size = read_optional_u64_arg(args, "size");
  // A malformed size is refused before the name is looked at, so this error wins even for an
  // unknown command.
  if (!given_size) return std::unexpected(given_size.error());
  const std::optional<std::uint64_t> size = *given_size;
  const auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
  if (name == "setPipeline") {
    const Checked<std::uint64_t> token = read_u64_arg(args, "pipeline");
    if (!token) return std::unexpected(token.error());
    const Checked<gpu::ResourceHandle> pipeline = resolve_render_pipeline(host, *token, device);
    if (!pipeline) return std::unexpected(pipeline.error());
    return rc::SetPipeline{*pipeline};
  }
  if (name == "setBindGroup") {
    const Checked<std::uint64_t> index = read_u64_arg(args, "index");
    if (!index) return std::unexpected(index.error());
    rc::SetBindGroup command;
    command.index = low(*index);
    // A null group leaves the handle empty, which a pass later turns into a null bind group; the
    // dynamic offsets are read in both cases.
    if (!arg_member(args, "group").is_null()) {
      const Checked<std::uint64_t> token = read_u64_arg(args, "group");
      if (!token) return std::unexpected(token.error());
      const Checked<gpu::ResourceHandle> group = resolve_bind_group(host, *token, device);
      if (!group) return std::unexpected(group.error());
      command.group = *group;
    }
    Checked<std::vector<std::uint32_t>> offsets = read_dynamic_offsets(args);
    if (!offsets) return std::unexpected(offsets.error());
    command.dynamic_offsets = *std::move(offsets);
    return command;
  }
  if (name == "setVertexBuffer") {
    const Checked<std::uint64_t> slot = read_u64_arg(args, "slot");
    if (!slot) return std::unexpected(slot.error());
    rc::SetVertexBuffer command;
    command.slot = low(*slot);
    // A null buffer asks to clear the slot. Offset and size are still read and kept, because the
    // pass refuses to unbind with a non-zero one.
    if (!arg_member(args, "buffer").is_null()) {
      const Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, args, "buffer", device);
      if (!buffer) return std::unexpected(buffer.error());
      command.buffer = *buffer;
    }
    const Checked<std::uint64_t> offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    command.offset = *offset;
    command.size = size;
    return command;
  }
  if (name == "setIndexBuffer") {
    const Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, args, "buffer", device);
    if (!buffer) return std::unexpected(buffer.error());
    const auto format = webgpu::parse_index_format(text_or_empty(arg_member(args, "format")));
    if (!format) return refuse(format.error().message());
    const Checked<std::uint64_t> offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    return rc::SetIndexBuffer{*buffer, *format, *offset, size};
  }
  if (name == "draw" || name == "drawIndexed") {
    std::array<std::uint64_t, 3> counts{};
    constexpr std::array<std::string_view, 3> kKeys = {"count", "instances", "first"};
    // The key order is the order in which the counts are handed to Draw below, so the two must
    // change together.
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      const Checked<std::uint64_t> value = read_u64_arg(args, kKeys[i]);
      if (!value) return std::unexpected(value.error());
      counts[i] = *value;
    }
    const Json& base = arg_member(args, "baseVertex");
    // A base vertex that is missing or not an integer counts as 0 instead of refusing the draw.
    const std::int64_t base_vertex = base.is_number_integer() ? base.get<std::int64_t>() : 0;
    const Checked<std::uint64_t> first_instance = read_u64_arg(args, "firstInstance");
    if (!first_instance) return std::unexpected(first_instance.error());
    // The base vertex passes through an unsigned 32-bit value and keeps its sign: -1 becomes
    // 4294967295 and then -1 again.
    return rc::Draw{name == "drawIndexed", low(counts[0]), low(counts[1]), low(counts[2]),
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(base_vertex)), low(*first_instance)};
  }
  if (name == "drawIndirect" || name == "drawIndexedIndirect") {
    const Checked<gpu::ResourceHandle> buffer = resolve_buffer_arg(host, args, "buffer", device);
    if (!buffer) return std::unexpected(buffer.error());
    const Checked<std::uint64_t> offset = read_u64_arg(args, "offset");
    if (!offset) return std::unexpected(offset.error());
    return rc::DrawIndirect{name == "drawIndexedIndirect", *buffer, *offset};
  }
  if (name == "setViewport") {
    const Checked<std::array<double, 6>> v = numbers<6>(args);
    if (!v) return std::unexpected(v.error());
    const auto f = [](double value) { return static_cast<float>(value); };
    return rc::SetViewport{f((*v)[0]), f((*v)[1]), f((*v)[2]), f((*v)[3]), f((*v)[4]), f((*v)[5])};
  }
  if (name == "setScissorRect") {
    const Json& values = arg_member(args, "values");
    std::array<std::uint32_t, 4> rect{};
    for (std::size_t i = 0; i < rect.size(); ++i) {
      // Coordinates must be unsigned 32-bit values, so -1 or a missing fourth element is refused,
      // while a fifth is ignored.
      const std::optional<std::uint32_t> value =
          values.is_array() && i < values.size() ? json_unsigned_32(values[i]) : std::nullopt;
      if (!value) return refuse("invalid coordinate");
      rect[i] = *value;
    }
    return rc::SetScissorRect{rect[0], rect[1], rect[2], rect[3]};
  }
  if (name == "setBlendConstant") {
    const Checked<std::array<double, 4>> v = numbers<4>(args);
    if (!v) return std::unexpected(v.error());
    return rc::SetBlendConstant{WGPUColor{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}};
  }
  if (name == "setStencilReference") {
    const Checked<std::uint64_t> value = read_u64_arg(args, "value");
    if (!value) return std::unexpected(value.error());
    return rc::SetStencilReference{low(*value)};
  }
  if (name == "pushDebugGroup") return rc::PushDebugGroup{label_member(args)};
  if (name == "insertDebugMarker") return rc::InsertDebugMarker{label_member(args)};
  if (name == "popDebugGroup") return rc::PopDebugGroup{};
  if (name == "endOcclusionQuery") return rc::EndOcclusionQuery{};
  if (name == "executeBundles") {
    const Json& bundles = arg_member(args, "bundles");
    if (!bundles.is_array()) return refuse("invalid bundles");
    rc::ExecuteBundles command;
    // Order and duplicates are kept, and an empty list gives a command without bundles. One bad
    // element refuses the whole command.
    for (const Json& element : bundles) {
      const std::optional<std::uint64_t> token = json_unsigned(element);
      if (!token) return refuse("invalid bundle");
      // The kind asked for is the one finish_bundle registers, not that of a bundle encoder.
      const Checked<gpu::ResourceHandle> bundle = resolve_render_object(host, *token, device, "bundle");
      if (!bundle) return std::unexpected(bundle.error());
      command.bundles.push_back(*bundle);
    }
    return command;
  }
  if (name == "beginOcclusionQuery") {
    const Checked<std::uint64_t> index = read_u64_arg(args, "index");
    if (!index) return std::unexpected(index.error());
    return rc::BeginOcclusionQuery{low(*index)};
  }
  return refuse("unknown render command");
}

Checked<WGPULoadOp> read_load_op(const Json& value) {
  // A missing, null or non-text value compares unequal to both names and ends in the refusal, so
  // no type test is needed.
  if (value == "load") return WGPULoadOp_Load;
  if (value == "clear") return WGPULoadOp_Clear;
  return refuse("invalid attachment loadOp");
}

Checked<WGPUStoreOp> read_store_op(const Json& value) {
  if (value == "store") return WGPUStoreOp_Store;
  if (value == "discard") return WGPUStoreOp_Discard;
  return refuse("invalid attachment storeOp");
}

Checked<std::optional<ColorAttachment>> read_color_attachment(WebGpuHost& host, const Json& element,
                                                              GpuToken device) {
  if (element.is_null()) return std::optional<ColorAttachment>{};
  const Json& clear = arg_member(element, "clearValue");
  // The array is required whatever the load operation, so an attachment that loads its contents
  // must carry a clear colour too. Its elements are checked only after the view, the resolve
  // target and the depth slice.
  if (!clear.is_array()) return refuse("invalid clear color");
  ColorAttachment attachment;
  const Checked<gpu::ResourceHandle> view = resolve_attachment_view(host, arg_member(element, "view"), device);
  if (!view) return std::unexpected(view.error());
  attachment.view = *view;
  // Presence of the key decides, not its value: a null resolveTarget is still sent to the view
  // lookup.
  if (element.contains("resolveTarget")) {
    const Checked<gpu::ResourceHandle> target =
        resolve_attachment_view(host, arg_member(element, "resolveTarget"), device);
    if (!target) return std::unexpected(target.error());
    attachment.resolve_target = *target;
  }
  if (element.contains("depthSlice")) {
    const std::optional<std::uint32_t> slice = json_unsigned_32(arg_member(element, "depthSlice"));
    if (!slice) return refuse("invalid depthSlice");
    attachment.depth_slice = *slice;
  }
  std::array<double, 4> channels{};
  // Four numbers are needed: [0, 0, 0] fails at i = 3, and a fifth element is ignored.
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (i >= clear.size() || !clear[i].is_number()) return refuse("invalid clear color");
    channels[i] = clear[i].get<double>();
  }
  attachment.clear_value = WGPUColor{channels[0], channels[1], channels[2], channels[3]};
  const Checked<WGPULoadOp> load = read_load_op(arg_member(element, "loadOp"));
  if (!load) return std::unexpected(load.error());
  const Checked<WGPUStoreOp> store = read_store_op(arg_member(element, "storeOp"));
  if (!store) return std::unexpected(store.error());
  attachment.load_op = *load;
  attachment.store_op = *store;
  return attachment;
}

}  // namespace morva::js
