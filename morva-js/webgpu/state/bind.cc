/*
 * Turns a page's JSON descriptors into bind group layouts, pipeline layouts and bind groups, and
 * answers in JSON. The three create functions share one path: open a CreationScope, resolve the
 * device and whatever tokens the descriptor names, check the entries, charge the object to the
 * logical device, make the native object, and register a record under a new token. Layout handles
 * kept in BindGroupLayoutRecord feed the other two functions, which look them up again in the
 * resource table before use. Without a logical device the records are still registered, but carry
 * no native handle. Refusals leave through scope.finish just as successes do.
 */
#include "morva-js/webgpu/state/bind.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/texture_formats.h"

namespace morva::js {

using base::json::Json;

namespace {

// Visibility bits outside these nine are dropped by layout_entry, not refused: 0x3FF becomes
// 0x1FF, and 0x200 becomes 0.
constexpr std::uint64_t kStageMask = 0x1FF;

// Returns a reference either into `object` or to a static empty array, so callers can loop over it
// directly as long as `object` outlives the loop. A missing member and one of another type both
// read as an empty list.
const Json& array_of(const Json& object, const char* key) {
  static const Json kEmpty = Json::array();
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : kEmpty;
}

// Maps a text member to its enum value through a table whose first row doubles as the default. The
// order of a table therefore matters: with "float" first, a texture entry without sampleType gets
// Float, and moving another row to the front would change that silently. A text that matches no
// row comes back as an error message built from `type_name` and the text.
template <typename Value, std::size_t N>
std::expected<Value, std::string> pick(const Json& object, const char* key, const char* type_name,
                                       const std::array<std::pair<std::string_view, Value>, N>& names) {
  const std::optional<std::string> text = given_text(object, key);
  if (!text) return names[0].second;
  for (const auto& [name, value] : names) {
    if (name == *text) return value;
  }
  return std::unexpected(webgpu::EnumParseError{type_name, *text}.message());
}

// Works like pick, but the names come from the shared parser and the default when the member is
// not given is 2D.
std::expected<WGPUTextureViewDimension, std::string> view_dimension_of(const Json& object) {
  const std::optional<std::string> text = given_text(object, "viewDimension");
  if (!text) return WGPUTextureViewDimension_2D;
  if (const auto parsed = webgpu::parse_view_dimension(*text)) return *parsed;
  return std::unexpected(webgpu::EnumParseError{"viewDimension", *text}.message());
}

// Only a JSON true counts; a missing member, a number or a string reads as false.
bool flag_of(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// One layout entry; the first of buffer, sampler, texture and storageTexture present is its kind.
std::expected<WGPUBindGroupLayoutEntry, std::string> layout_entry(const Json& entry) {
  // Value-initialised so that the kinds not chosen below stay zeroed and just one sub-struct
  // describes the binding.
  WGPUBindGroupLayoutEntry native{};
  if (!entry.is_object()) return std::unexpected("bind group layout entry needs a buffer/sampler/texture/storageTexture layout");
  native.binding = static_cast<std::uint32_t>(unsigned_member(entry, "binding").value_or(0));
  native.visibility = static_cast<std::uint32_t>(unsigned_member(entry, "visibility").value_or(0)) & kStageMask;
  // Tells an absent member (null) from a present one that is not an object (an empty object). An
  // entry with "buffer": true is thus still a buffer entry, and takes the defaults: uniform, no
  // dynamic offset, minBindingSize 0.
  const auto member = [&](const char* key) -> const Json* {
    const auto found = entry.find(key);
    if (found == entry.end()) return nullptr;
    static const Json kEmpty = Json::object();
    return found->is_object() ? &*found : &kEmpty;
  };
  // The order of this chain decides the kind when an entry has several: one with both "buffer" and
  // "texture" becomes a buffer binding and its "texture" member is never read.
  if (const Json* buffer = member("buffer")) {
    constexpr std::array<std::pair<std::string_view, WGPUBufferBindingType>, 3> kTypes = {{
        {"uniform", WGPUBufferBindingType_Uniform},
        {"storage", WGPUBufferBindingType_Storage},
        {"read-only-storage", WGPUBufferBindingType_ReadOnlyStorage},
    }};
    auto type = pick(*buffer, "type", "GPUBufferBindingType", kTypes);
    if (!type) return std::unexpected(type.error());
    native.buffer.type = *type;
    native.buffer.hasDynamicOffset = flag_of(*buffer, "hasDynamicOffset") ? 1u : 0u;
    native.buffer.minBindingSize = unsigned_member(*buffer, "minBindingSize").value_or(0);
  } else if (const Json* sampler = member("sampler")) {
    constexpr std::array<std::pair<std::string_view, WGPUSamplerBindingType>, 3> kTypes = {{
        {"filtering", WGPUSamplerBindingType_Filtering},
        {"non-filtering", WGPUSamplerBindingType_NonFiltering},
        {"comparison", WGPUSamplerBindingType_Comparison},
    }};
    auto type = pick(*sampler, "type", "GPUSamplerBindingType", kTypes);
    if (!type) return std::unexpected(type.error());
    native.sampler.type = *type;
  } else if (const Json* texture = member("texture")) {
    constexpr std::array<std::pair<std::string_view, WGPUTextureSampleType>, 5> kTypes = {{
        {"float", WGPUTextureSampleType_Float},
        {"unfilterable-float", WGPUTextureSampleType_UnfilterableFloat},
        {"depth", WGPUTextureSampleType_Depth},
        {"sint", WGPUTextureSampleType_Sint},
        {"uint", WGPUTextureSampleType_Uint},
    }};
    auto type = pick(*texture, "sampleType", "GPUTextureSampleType", kTypes);
    if (!type) return std::unexpected(type.error());
    auto dimension = view_dimension_of(*texture);
    if (!dimension) return std::unexpected(dimension.error());
    native.texture.sampleType = *type;
    native.texture.viewDimension = *dimension;
    native.texture.multisampled = flag_of(*texture, "multisampled") ? 1u : 0u;
  } else if (const Json* storage = member("storageTexture")) {
    constexpr std::array<std::pair<std::string_view, WGPUStorageTextureAccess>, 3> kAccess = {{
        {"write-only", WGPUStorageTextureAccess_WriteOnly},
        {"read-only", WGPUStorageTextureAccess_ReadOnly},
        {"read-write", WGPUStorageTextureAccess_ReadWrite},
    }};
    auto access = pick(*storage, "access", "GPUStorageTextureAccess", kAccess);
    if (!access) return std::unexpected(access.error());
    // The format has no default, unlike the members read through pick. A text the parser does not
    // know ends the entry with a message that quotes it.
    const auto format_member = storage->find("format");
    const std::string format_text =
        format_member != storage->end() && format_member->is_string() ? format_member->get<std::string>() : "";
    const gpu::TextureFormatInfo* format = webgpu::parse_texture_format(format_text);
    if (!format) return std::unexpected("invalid GPUTextureFormat \"" + format_text + "\"");
    auto dimension = view_dimension_of(*storage);
    if (!dimension) return std::unexpected(dimension.error());
    native.storageTexture.access = *access;
    native.storageTexture.format = format->native;
    native.storageTexture.viewDimension = *dimension;
  } else {
    return std::unexpected("bind group layout entry needs a buffer/sampler/texture/storageTexture layout");
  }
  return native;
}

// Inserts a native object made on the device, or (for a device that only counts) none; a failed native creation
// gives its admission back and leaves the record without a native object.
template <typename Entry, typename NativeObject>
std::optional<gpu::ResourceHandle> insert_made(gpu::LogicalDevice& logical, NativeObject made, Entry entry) {
  // The caller must already have charged the object with size 0, because both outcomes settle that
  // charge: insert takes it over and cancel_charge returns it. A null `made` means failure only
  // when there is a native device; on a counting device it is the normal case and the entry is
  // inserted with a null native.
  if (!made && logical.device()) {
    logical.table().cancel_charge(0);
    return std::nullopt;
  }
  entry.native = std::move(made);
  return logical.table().insert(std::move(entry), 0);
}

}  // namespace

// Opens no CreationScope of its own; create_bind_group_layout passes the answer on through its own
// scope.finish.
Json register_bind_group_layout(WebGpuHost& host, const std::string& label, BindGroupLayoutRecord record) {
  return created_answer(register_object(host, label, std::move(record)), label);
}

Json create_bind_group_layout(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  const std::string label = label_member(descriptor);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  // From here on the device is the one the scope reports, not the token passed in.
  if (!resolve_token(host, scope.device())) return scope.finish(Json{{"result", "invalid-device"}});
  std::vector<WGPUBindGroupLayoutEntry> entries;
  // Entries are read before anything is charged, so a bad one returns a type error with no
  // admission to give back. The first bad entry ends the loop.
  for (const Json& entry : array_of(descriptor, "entries")) {
    auto native = layout_entry(entry);
    if (!native) return scope.finish(type_error_answer(native.error()));
    entries.push_back(*native);
  }
  BindGroupLayoutRecord record;
  // If the charge is refused, or native creation fails inside insert_made, `record.native` stays
  // empty and the layout is still registered below.
  if (host.logical_device && gpu::charge_object(*host.logical_device, std::nullopt, 0)) {
    gpu::LogicalDevice& logical = *host.logical_device;
    WGPUBindGroupLayoutDescriptor native{};
    // The native descriptor only points at `label` and `entries`; both are locals that outlive the
    // create call.
    native.label = gpu::string_view_of(label);
    native.entryCount = entries.size();
    native.entries = entries.empty() ? nullptr : entries.data();
    gpu::NativeBindGroupLayout made =
        logical.device() ? gpu::adopt_native<gpu::NativeBindGroupLayout>(
                               wgpuDeviceCreateBindGroupLayout(logical.device(), &native))
                         : nullptr;
    record.native = insert_made(logical, std::move(made), gpu::BindGroupLayout{});
  }
  return scope.finish(register_bind_group_layout(host, label, std::move(record)));
}

Json create_pipeline_layout(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  const std::string label = label_member(descriptor);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (!resolve_token(host, scope.device())) return scope.finish(Json{{"result", "invalid-device"}});
  std::vector<gpu::ResourceHandle> kept;
  for (const Json& element : array_of(descriptor, "bindGroupLayouts")) {
    // Anything but an unsigned integer, such as null, a string or -1, is turned into the invalid
    // token, so it meets the same check as a token that names nothing.
    const GpuToken token = element.is_number_unsigned() ? element.get<GpuToken>() : kInvalidGpuToken;
    if (!resolve_token(host, token)) return scope.finish(failure_record("invalid or cross-device pipeline layout entry"));
    const BindGroupLayoutRecord* layout = resolve_record<BindGroupLayoutRecord>(host, token);
    if (!layout || !layout->native) {
      // With a logical device a layout lacking a native object is refused, never skipped, so
      // `kept` holds one handle per element in the page's order. That matters because a layout's
      // position is its group index: for [A, B, C], dropping B would move C from group 2 to group
      // 1. Without a logical device no native layout is built, so skipping changes nothing.
      if (host.logical_device) {
        return scope.finish(failure_record("pipeline layout references an invalid bind group layout"));
      }
      continue;
    }
    kept.push_back(*layout->native);
  }
  PipelineLayoutRecord record;
  if (host.logical_device) {
    gpu::LogicalDevice& logical = *host.logical_device;
    std::vector<WGPUBindGroupLayout> layouts;
    bool resolved = true;
    for (const gpu::ResourceHandle& handle : kept) {
      // A handle stored in a record can outlive its table entry, so each is looked up again. One
      // that no longer resolves leaves the pipeline layout without a native object instead of
      // returning an error here.
      const gpu::BindGroupLayout* layout = logical.table().get<gpu::BindGroupLayout>(handle);
      if (!layout) {
        resolved = false;
        break;
      }
      layouts.push_back(layout->native ? layout->native->get() : nullptr);
    }
    // `resolved` is tested first so that no charge is taken for an object that will not be made;
    // nothing would cancel it afterwards.
    if (resolved && gpu::charge_object(logical, std::nullopt, 0)) {
      WGPUPipelineLayoutDescriptor native{};
      native.label = gpu::string_view_of(label);
      native.bindGroupLayoutCount = layouts.size();
      native.bindGroupLayouts = layouts.empty() ? nullptr : layouts.data();
      gpu::NativePipelineLayout made =
          logical.device()
              ? gpu::adopt_native<gpu::NativePipelineLayout>(wgpuDeviceCreatePipelineLayout(logical.device(), &native))
              : nullptr;
      record.native = insert_made(logical, std::move(made), gpu::PipelineLayout{});
    }
  }
  return scope.finish(created_answer(register_object(host, label, std::move(record)), label));
}

namespace {

// One checked entry of the page's descriptor, held until all entries have passed and the native
// array can be built. `offset` and `size` are used for buffers only; an empty `size` means the
// rest of the buffer from `offset`.
struct GroupEntry {
  std::uint32_t binding = 0;
  enum class Kind : std::uint8_t { Buffer, Sampler, TextureView } kind = Kind::Buffer;
  gpu::ResourceHandle native;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;
};

// The native object of a table entry of `Kind` (null on a device that only counts); false when the handle no longer
// resolves.
template <typename Kind, typename Raw>
bool fetch(gpu::ResourceTable& table, const gpu::ResourceHandle& handle, Raw& out) {
  // The return value and `out` answer different questions: false means a stale handle, while true
  // with a null `out` means a live entry on a counting device.
  const Kind* object = table.get<Kind>(handle);
  if (!object) return false;
  out = object->native ? object->native->get() : nullptr;
  return true;
}

}  // namespace

Json create_bind_group(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  const std::string label = label_member(descriptor);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (!resolve_token(host, scope.device())) return scope.finish(Json{{"result", "invalid-device"}});
  const GpuToken layout_token = unsigned_member(descriptor, "layout").value_or(kInvalidGpuToken);
  if (!resolve_token(host, layout_token)) return scope.finish(failure_record("invalid or cross-device bind group layout"));
  const BindGroupLayoutRecord* layout = resolve_record<BindGroupLayoutRecord>(host, layout_token);
  // `layout` is read again when the native group is built, which happens before register_object
  // adds the new record.
  const bool layout_native = layout && layout->native;
  if (!layout_native && host.logical_device) return scope.finish(failure_record("bind group layout is invalid"));

  std::vector<GroupEntry> entries;
  for (const Json& element : array_of(descriptor, "entries")) {
    const Json& entry = element.is_object() ? element : Json::object();
    GroupEntry read;
    read.binding = static_cast<std::uint32_t>(unsigned_member(entry, "binding").value_or(0));
    const GpuToken token = unsigned_member(entry, "token").value_or(kInvalidGpuToken);
    // The token must resolve before the kind is looked at, so an unknown token is reported as such
    // even when the kind is wrong too.
    if (!resolve_token(host, token)) return scope.finish(failure_record("invalid or cross-device bind group entry"));
    const auto kind_member = entry.find("kind");
    const std::string kind =
        kind_member != entry.end() && kind_member->is_string() ? kind_member->get<std::string>() : "";
    const auto size_member = entry.find("size");
    // An explicit integer 0 is refused here because further down an empty size means the whole
    // buffer; letting 0 through would bind everything instead of nothing.
    if (kind == "buffer" && size_member != entry.end() && size_member->is_number_integer() &&
        size_member->get<std::int64_t>() == 0) {
      return scope.finish(failure_record("binding size must be nonzero"));
    }
    // Stays empty when the token names a record of another type, when that record has no native
    // object, and when `kind` is none of the three names. All these cases end in the same check
    // below.
    std::optional<gpu::ResourceHandle> native;
    if (kind == "buffer") {
      read.kind = GroupEntry::Kind::Buffer;
      if (const BufferRecord* buffer = resolve_record<BufferRecord>(host, token)) native = buffer->native;
      read.offset = unsigned_member(entry, "offset").value_or(0);
      // With offset 256 and size 64 the entry binds bytes 256 to 319; with offset 256 and no size
      // it later gets WGPU_WHOLE_SIZE.
      if (const std::optional<std::uint64_t> size = unsigned_member(entry, "size"); size && *size != 0) read.size = size;
    } else if (kind == "sampler") {
      read.kind = GroupEntry::Kind::Sampler;
      if (const SamplerRecord* sampler = resolve_record<SamplerRecord>(host, token)) native = sampler->native;
    } else if (kind == "textureView") {
      read.kind = GroupEntry::Kind::TextureView;
      if (const TextureViewRecord* view = resolve_record<TextureViewRecord>(host, token)) native = view->native;
    }
    if (!native) {
      if (host.logical_device) return scope.finish(failure_record("bind group entry resource is invalid"));
      continue;
    }
    read.native = *native;
    entries.push_back(read);
  }

  BindGroupRecord record;
  record.device = scope.device();
  if (host.logical_device && layout_native) {
    gpu::LogicalDevice& logical = *host.logical_device;
    gpu::ResourceTable& table = logical.table();
    const gpu::BindGroupLayout* native_layout = table.get<gpu::BindGroupLayout>(*layout->native);
    std::vector<WGPUBindGroupEntry> natives;
    gpu::BindGroup group;
    // Starts false if the layout's own handle has gone stale, which skips the loop and the
    // creation together.
    bool resolved = native_layout != nullptr;
    for (const GroupEntry& entry : entries) {
      if (!resolved) break;
      WGPUBindGroupEntry native{};
      native.binding = entry.binding;
      switch (entry.kind) {
        case GroupEntry::Kind::Buffer:
          resolved = fetch<gpu::Buffer>(table, entry.native, native.buffer);
          native.offset = entry.offset;
          native.size = entry.size.value_or(WGPU_WHOLE_SIZE);
          break;
        case GroupEntry::Kind::Sampler:
          resolved = fetch<gpu::Sampler>(table, entry.native, native.sampler);
          break;
        case GroupEntry::Kind::TextureView:
          resolved = fetch<gpu::TextureView>(table, entry.native, native.textureView);
          break;
      }
      // The group keeps what it binds paid for while it lives.
      if (resolved) group.leases.push_back(table.lease(entry.native.index, entry.native.generation));
      // Runs for an entry that failed to resolve as well, but the loop then stops and `resolved`
      // keeps `natives` from being used.
      natives.push_back(native);
    }
    if (resolved && gpu::charge_object(logical, std::nullopt, 0)) {
      WGPUBindGroupDescriptor native{};
      native.label = gpu::string_view_of(label);
      native.layout = native_layout->native ? native_layout->native->get() : nullptr;
      native.entryCount = natives.size();
      native.entries = natives.empty() ? nullptr : natives.data();
      gpu::NativeBindGroup made =
          logical.device() ? gpu::adopt_native<gpu::NativeBindGroup>(wgpuDeviceCreateBindGroup(logical.device(), &native))
                           : nullptr;
      // Moving `group` hands its leases to the table entry. If native creation failed, insert_made
      // lets the entry go, and the leases with it.
      record.native = insert_made(logical, std::move(made), std::move(group));
    }
  }
  return scope.finish(created_answer(register_object(host, label, std::move(record)), label));
}

}  // namespace morva::js
