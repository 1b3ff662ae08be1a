/*
 * Creates, destroys, views and writes a page's textures, keeping a JavaScript-side record for each
 * beside an optional native handle. A descriptor value outside an enumeration ends creation
 * without a token, while a bad size, count or usage still registers a record marked invalid, which
 * views and writes later refuse. Destroying a texture also takes the native handles from its
 * views, though the records stay. Creation and views run inside a CreationScope; the write body
 * opens none itself and relies on write_texture for that.
 */
#include "morva-js/webgpu/state/textures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-gpu-service/logical_device/commands.h"
#include "morva-gpu-service/texture_formats.h"
#include "morva-js/webgpu/state/canvas.h"

namespace morva::js {

using base::json::Json;

namespace {

constexpr std::uint32_t kCopyDst = 0x02;
// Bits 0 to 4, so a usage of 0x20 is refused by texture_validation_message.
constexpr std::uint32_t kDefinedUsageBits = 0x1F;

// A non-negative integer as its low 32 bits; none for anything else (the field's default then holds).
std::optional<std::uint32_t> unsigned_value(const Json& value) {
  // Larger values wrap instead of being refused: 4294967297 becomes 1.
  if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  if (value.is_number_integer()) {
    const std::int64_t number = value.get<std::int64_t>();
    if (number < 0) return std::nullopt;
    return static_cast<std::uint32_t>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The negated comparison also catches NaN, and the upper bound is 2^64, which rules out
    // infinity and keeps the cast to 64 bits defined. So 4.0 gives 4, while 4.5 and -1.0 give
    // none.
    if (!(number >= 0) || number >= 18446744073709551616.0 || std::floor(number) != number) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number));
  }
  return std::nullopt;
}

std::optional<std::uint32_t> u32_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::nullopt : unsigned_value(*found);
}

std::string in_quotes(std::string_view text) { return fmt::format("\"{}\"", text); }

std::uint32_t limit_or(const webgpu::LimitsArray& limits, const char* name, std::uint32_t fallback) {
  const std::optional<std::uint64_t> value = webgpu::webgpu_limit_value(limits, name);
  // A limit too large for 32 bits saturates instead of wrapping, since a wrapped limit could come
  // out tiny and refuse ordinary textures.
  return value ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, 0xFFFFFFFFu)) : fallback;
}

// The full chain halves the extent down to 1, which takes as many levels as the extent has bits: 1
// gives 1, 256 gives 9 and 300 also gives 9.
std::uint32_t max_mip_levels(std::uint32_t extent) { return static_cast<std::uint32_t>(std::bit_width(extent)); }

// `aspect` of a text; a missing, empty or unknown text is every aspect.
WGPUTextureAspect aspect_of(const std::optional<std::string>& text) {
  if (!text || text->empty()) return WGPUTextureAspect_All;
  return webgpu::parse_texture_aspect(*text).value_or(WGPUTextureAspect_All);
}

// The format a view of one aspect of a combined depth-stencil format reads as.
WGPUTextureFormat aspect_format(WGPUTextureFormat format, WGPUTextureAspect aspect) {
  if (aspect == WGPUTextureAspect_StencilOnly &&
      (format == WGPUTextureFormat_Depth24PlusStencil8 || format == WGPUTextureFormat_Depth32FloatStencil8)) {
    return WGPUTextureFormat_Stencil8;
  }
  if (aspect == WGPUTextureAspect_DepthOnly) {
    if (format == WGPUTextureFormat_Depth24PlusStencil8) return WGPUTextureFormat_Depth24Plus;
    if (format == WGPUTextureFormat_Depth32FloatStencil8) return WGPUTextureFormat_Depth32Float;
  }
  // Other pairs keep their format, so a depth-only view of Depth32Float stays Depth32Float.
  return format;
}

// Up to three unsigned values of a JSON array; an element absent or not unsigned is 0, anything but an array
// gives `fallback` whole.
std::array<std::uint32_t, 3> triple(const Json& meta, const char* key, std::uint32_t fallback) {
  std::array<std::uint32_t, 3> values{fallback, fallback, fallback};
  const auto found = meta.find(key);
  if (found == meta.end() || !found->is_array()) return values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Positions past the end of a short array take the fallback, while a present element that is
    // no unsigned value becomes 0. With a fallback of 1, the array 64, 32 gives 64, 32, 1, and 64,
    // "a" gives 64, 0, 1.
    values[i] = i < found->size() ? unsigned_value((*found)[i]).value_or(0) : fallback;
  }
  return values;
}

}  // namespace

// Returns the message of the first rule broken, or nothing for a valid texture, so the order of
// the checks decides which error the page sees. The dimension is the index create_texture derives:
// 0 for 1d, 1 for 2d and 2 for 3d.
std::optional<std::string> texture_validation_message(std::uint8_t dimension, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t depth,
                                                      std::uint32_t mip_levels, std::uint32_t samples,
                                                      std::uint32_t usage, const TextureLimits& limits) {
  // The message names both the whole value and the offending part: usage 0x22 reports undefined
  // bits 0x20.
  if ((usage & ~kDefinedUsageBits) != 0) {
    return fmt::format("texture usage {:#x} sets undefined bits {:#x}", usage, usage & ~kDefinedUsageBits);
  }
  if (usage == 0) return "texture usage must not be zero";
  if (width == 0 || height == 0 || depth == 0) return "texture dimensions must be at least 1x1x1";
  const auto over = [](std::uint32_t value, std::uint32_t limit, std::string_view name) {
    return fmt::format("texture size {} exceeds the device limit {} for a {}", value, limit, name);
  };
  // The longest side sets the mip limit. Depth joins in only for 3d, because array layers do not
  // shrink from level to level: a 2d texture of 256x64 with 6 layers allows 9 levels.
  std::uint32_t largest = std::max(width, height);
  switch (dimension) {
    case 0:
      if (height != 1 || depth != 1) return "a 1d texture requires height and depthOrArrayLayers of 1";
      if (width > limits.max_1d) return over(width, limits.max_1d, "width");
      break;
    case 2:
      if (width > limits.max_3d) return over(width, limits.max_3d, "3D width");
      if (height > limits.max_3d) return over(height, limits.max_3d, "3D height");
      if (depth > limits.max_3d) return over(depth, limits.max_3d, "3D depth");
      largest = std::max(largest, depth);
      break;
    // Takes index 1, the 2d case, where depth is a count of layers and has its own limit.
    default:
      if (width > limits.max_2d) return over(width, limits.max_2d, "2D width");
      if (height > limits.max_2d) return over(height, limits.max_2d, "2D height");
      if (depth > limits.max_layers) return over(depth, limits.max_layers, "array layer count");
      break;
  }
  // Zero sizes were refused above, so at least one level is allowed here.
  const std::uint32_t allowed = max_mip_levels(largest);
  if (mip_levels == 0 || mip_levels > allowed) {
    return fmt::format("mipLevelCount must be at least 1 and at most {} for this size, got {}", allowed, mip_levels);
  }
  if (samples != 1 && samples != 4) return fmt::format("sampleCount must be 1 or 4, got {}", samples);
  if (samples == 4 && (dimension != 1 || mip_levels != 1)) {
    return "a multisampled texture requires a 2d texture with mipLevelCount 1";
  }
  return std::nullopt;
}

Json create_texture(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  const DeviceRecord* device = resolve_record<DeviceRecord>(host, scope.device());
  if (!device) return scope.finish(Json{{"result", "invalid-device"}});
  // The numbers are fallbacks for a limit that the device's record does not give.
  const TextureLimits limits{limit_or(device->limits, "maxTextureDimension1D", 8192),
                             limit_or(device->limits, "maxTextureDimension2D", 8192),
                             limit_or(device->limits, "maxTextureDimension3D", 2048),
                             limit_or(device->limits, "maxTextureArrayLayers", 256)};

  const std::string format_text = text_member(descriptor, "format").value_or("");
  const gpu::TextureFormatInfo* format = webgpu::parse_texture_format(format_text);
  if (!format) return scope.finish(type_error_answer("invalid GPUTextureFormat " + in_quotes(format_text)));
  const std::string dimension_text = text_member(descriptor, "dimension").value_or("2d");
  constexpr std::array<std::string_view, 3> kDimensions = {"1d", "2d", "3d"};
  const auto named = std::find(kDimensions.begin(), kDimensions.end(), dimension_text);
  // This exit leaves no record behind, unlike the size and usage failures further down, which
  // still produce a token.
  if (named == kDimensions.end()) {
    return scope.finish(type_error_answer("invalid GPUTextureDimension " + in_quotes(dimension_text)));
  }

  TextureRecord texture;
  // The position in kDimensions is stored, and kNative below is indexed with it, so the two arrays
  // must keep the same order.
  texture.dimension = static_cast<std::uint8_t>(named - kDimensions.begin());
  texture.format = format->native;
  // Width and usage default to 0, which validation refuses, so a page must give both; the other
  // sizes and counts default to 1.
  texture.width = u32_member(descriptor, "width").value_or(0);
  texture.height = u32_member(descriptor, "height").value_or(1);
  texture.depth_or_array_layers = u32_member(descriptor, "depthOrArrayLayers").value_or(1);
  texture.mip_level_count = u32_member(descriptor, "mipLevelCount").value_or(1);
  texture.sample_count = u32_member(descriptor, "sampleCount").value_or(1);
  texture.usage = u32_member(descriptor, "usage").value_or(0);
  texture.device = scope.device();
  const std::string label = label_member(descriptor);

  const std::optional<std::string> invalid = texture_validation_message(
      texture.dimension, texture.width, texture.height, texture.depth_or_array_layers, texture.mip_level_count,
      texture.sample_count, texture.usage, limits);
  texture.valid = !invalid;
  if (texture.valid && host.logical_device) {
    constexpr std::array<WGPUTextureDimension, 3> kNative = {WGPUTextureDimension_1D, WGPUTextureDimension_2D,
                                                            WGPUTextureDimension_3D};
    gpu::TextureRequest request;
    request.dimension = kNative[texture.dimension];
    request.format = texture.format;
    request.width = texture.width;
    request.height = texture.height;
    request.depth_or_array_layers = texture.depth_or_array_layers;
    request.mip_level_count = texture.mip_level_count;
    request.sample_count = texture.sample_count;
    request.usage = texture.usage;
    // A refusal is captured by the scope and reported by its epilogue.
    if (auto made = gpu::create_texture(*host.logical_device, request, label)) texture.native = *made;
  }

  // Read before texture is moved into register_object; the copy below is taken early for the same
  // reason, as the answer still needs its fields.
  const bool real = texture.native.has_value();
  const TextureRecord summary = texture;
  Json record = created_answer(register_object(host, label, std::move(texture)), label);
  record["width"] = summary.width;
  record["height"] = summary.height;
  record["depthOrArrayLayers"] = summary.depth_or_array_layers;
  record["mipLevelCount"] = summary.mip_level_count;
  record["sampleCount"] = summary.sample_count;
  record["dimension"] = dimension_text;
  record["format"] = format_text;
  record["usage"] = summary.usage;
  record["real"] = real;
  // Replaces the result set by created_answer but keeps the token, so the page holds an invalid
  // texture instead of none.
  if (invalid) {
    record["result"] = "invalid";
    record["error"] = *invalid;
  }
  return scope.finish(std::move(record));
}

// Gives false only when the token resolves to no texture. If it is called again while the token
// still resolves, the handles are already gone, so it removes nothing and gives true.
bool destroy_texture(WebGpuHost& host, GpuToken token) {
  TextureRecord* texture = resolve_record<TextureRecord>(host, token);
  if (!texture) return false;
  texture->destroyed = true;
  // The exchange empties the record's handle before the table entry goes, so later calls see no
  // native texture instead of a stale handle.
  const std::optional<gpu::ResourceHandle> native = std::exchange(texture->native, std::nullopt);
  std::vector<gpu::ResourceHandle> views;
  for (const auto& [view_token, handle] : host.token_map) {
    // The map holds tokens of other kinds of object too; for those the lookup as a view gives null
    // and they are skipped.
    TextureViewRecord* view = host.objects.get<TextureViewRecord>(handle);
    if (!view || view->texture != token || host.released.contains(view_token)) continue;
    if (std::optional<gpu::ResourceHandle> taken = std::exchange(view->native, std::nullopt)) views.push_back(*taken);
  }
  if (host.logical_device) {
    // Handles were collected first, so the table is changed only after the walk over token_map,
    // and views go before the texture they look into.
    for (const gpu::ResourceHandle& view : views) host.logical_device->table().remove(view);
    if (native) host.logical_device->table().remove(*native);
  }
  return true;
}

// Makes a view record for a texture that passed validation, and a native view when the texture
// still has a native entry. A destroyed texture is not refused: it yields a token for a view
// without a native handle.
Json create_texture_view(WebGpuHost& host, GpuToken texture_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  CreationScope scope(host, texture_token, ScopeForm::Creating);
  const TextureRecord* texture = resolve_record<TextureRecord>(host, texture_token);
  if (!texture) return scope.finish(Json{{"result", "error"}, {"error", "texture is not a valid texture"}});
  if (!texture->valid) return scope.finish(Json{{"result", "error"}, {"error", "texture is invalid or destroyed"}});

  std::optional<WGPUTextureFormat> format;
  // An empty text counts as absent and leaves the choice to the defaults; an unknown non-empty
  // text is a type error.
  if (const std::optional<std::string> text = text_member(descriptor, "format"); text && !text->empty()) {
    const gpu::TextureFormatInfo* parsed = webgpu::parse_texture_format(*text);
    if (!parsed) return scope.finish(type_error_answer("invalid GPUTextureFormat " + in_quotes(*text)));
    format = parsed->native;
  }
  std::optional<WGPUTextureViewDimension> dimension;
  if (const std::optional<std::string> text = text_member(descriptor, "dimension"); text && !text->empty()) {
    const auto parsed = webgpu::parse_view_dimension(*text);
    if (!parsed) return scope.finish(type_error_answer("invalid GPUTextureViewDimension " + in_quotes(*text)));
    dimension = *parsed;
  }
  const WGPUTextureAspect aspect = aspect_of(text_member(descriptor, "aspect"));
  const std::uint32_t base_mip = u32_member(descriptor, "baseMipLevel").value_or(0);
  const std::optional<std::uint32_t> mip_count = u32_member(descriptor, "mipLevelCount");
  const std::uint32_t base_layer = u32_member(descriptor, "baseArrayLayer").value_or(0);
  const std::optional<std::uint32_t> layer_count = u32_member(descriptor, "arrayLayerCount");
  const std::string label = label_member(descriptor);

  TextureViewRecord view;
  view.texture = texture_token;
  const bool destroyed = texture->destroyed;
  const gpu::Texture* native_texture =
      host.logical_device && texture->native ? host.logical_device->table().get<gpu::Texture>(*texture->native)
                                             : nullptr;
  // Null without a logical device, after destruction or when creating the native texture was
  // refused; the view is then registered without a handle.
  if (native_texture) {
    gpu::LogicalDevice& logical = *host.logical_device;
    if (gpu::charge_object(logical, std::nullopt, 0)) {
      WGPUTextureViewDescriptor native{};
      native.label = gpu::string_view_of(label);
      // The undefined values here and below ask the WebGPU implementation to derive the format,
      // dimension and counts from the texture, which is why the counts were kept optional instead
      // of being given a default.
      native.format = format.value_or(WGPUTextureFormat_Undefined);
      native.dimension = dimension.value_or(WGPUTextureViewDimension_Undefined);
      native.aspect = aspect;
      native.baseMipLevel = base_mip;
      native.mipLevelCount = mip_count.value_or(WGPU_MIP_LEVEL_COUNT_UNDEFINED);
      native.baseArrayLayer = base_layer;
      native.arrayLayerCount = layer_count.value_or(WGPU_ARRAY_LAYER_COUNT_UNDEFINED);
      gpu::NativeTextureView made =
          native_texture->native
              ? gpu::adopt_native<gpu::NativeTextureView>(wgpuTextureCreateView(native_texture->native->get(), &native))
              : nullptr;
      // A texture entry without a native object gets a view entry that is equally empty. When the
      // object exists but the view came back null, the charge is returned instead.
      if (made || !native_texture->native) {
        // The entry must record a concrete format although the native descriptor may leave it
        // undefined. An explicit format wins; otherwise a stencil-only view of Depth24PlusStencil8
        // is recorded as Stencil8.
        view.native = logical.table().insert(
            gpu::TextureView{std::move(made), format.value_or(aspect_format(texture->format, aspect))}, 0);
      } else {
        logical.table().cancel_charge(0);
      }
    }
  }
  Json record = created_answer(register_object(host, label, std::move(view)), label);
  // Reports that the texture had been destroyed, not whether a native view was made: a refused
  // charge leaves this false.
  record["noNativeAllocation"] = destroyed;
  return scope.finish(std::move(record));
}

namespace {

GpuToken meta_token(const Json& meta, const char* key) {
  const auto found = meta.find(key);
  // A missing, negative or non-integer value gives kInvalidGpuToken.
  return found != meta.end() && found->is_number_unsigned() ? found->get<GpuToken>() : kInvalidGpuToken;
}

}  // namespace

Json write_texture(WebGpuHost& host, std::string_view meta_json, const std::optional<std::vector<std::uint8_t>>& bytes) {
  const Json meta = descriptor_object(meta_json);
  // The scope is opened on the queue's token, while the texture is looked up separately inside the
  // body.
  CreationScope scope(host, meta_token(meta, "queue"), ScopeForm::Writing);
  return scope.finish(write_texture_in_scope(host, meta, bytes));
}

// Answers ok or a failure record. Checks on the record come first, then the canvas is told, and
// only then are the native side and the bytes considered, so a texture without native storage
// still answers ok.
Json write_texture_in_scope(WebGpuHost& host, const Json& meta, const std::optional<std::vector<std::uint8_t>>& bytes) {
  const TextureRecord* texture = resolve_record<TextureRecord>(host, meta_token(meta, "texture"));
  if (!texture) return failure_record("writeTexture destination is not a valid texture");
  if (!texture->valid || texture->destroyed) {
    return failure_record("writeTexture destination is invalid or destroyed");
  }
  if ((texture->usage & kCopyDst) == 0) {
    return failure_record("writeTexture destination is missing COPY_DST usage");
  }
  const Json done{{"ok", true}};
  // Placed after the usage check but before the native exits, so the canvas hears of a write even
  // when no bytes reach a GPU, or when a later step fails.
  note_canvas_texture_write(host, meta_token(meta, "texture"));
  // Must stay ahead of the check on bytes: with nothing native to write to, missing bytes are no
  // error.
  if (!texture->native || !host.logical_device) return done;
  if (!bytes) {
    return failure_record("writeTexture byte transfer is unavailable on this JS backend (P35-T3f)");
  }
  const std::uint32_t mip_level = u32_member(meta, "mipLevel").value_or(0);
  const WGPUTextureAspect aspect = aspect_of(text_member(meta, "aspect"));
  // An absent origin is 0, 0, 0 and an absent size is 1, 1, 1, the smallest extent that still
  // writes a texel.
  const std::array<std::uint32_t, 3> origin = triple(meta, "origin", 0);
  const std::optional<std::uint32_t> bytes_per_row = u32_member(meta, "bytesPerRow");
  const std::optional<std::uint32_t> rows_per_image = u32_member(meta, "rowsPerImage");
  const std::array<std::uint32_t, 3> size = triple(meta, "size", 1);

  constexpr std::string_view kElsewhere = "writeTexture destination is destroyed or belongs to another device";
  gpu::LogicalDevice& logical = *host.logical_device;
  const gpu::Texture* entry = logical.table().get<gpu::Texture>(*texture->native);
  if (!entry) return failure_record(kElsewhere);
  // Both charges must be granted before the native write, and a refusal of either gives the same
  // message as a missing table entry.
  auto transfer = gpu::charge_transfer(logical, bytes->size());
  if (!transfer) return failure_record(kElsewhere);
  auto submission = gpu::charge_submission(logical);
  if (!submission) return failure_record(kElsewhere);
  if (logical.queue() && entry->native) {
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = entry->native->get();
    destination.mipLevel = mip_level;
    destination.origin = {origin[0], origin[1], origin[2]};
    destination.aspect = aspect;
    WGPUTexelCopyBufferLayout layout{};
    layout.offset = 0;
    // An absent stride is passed as undefined, which WebGPU keeps distinct from an explicit 0.
    layout.bytesPerRow = bytes_per_row.value_or(WGPU_COPY_STRIDE_UNDEFINED);
    layout.rowsPerImage = rows_per_image.value_or(WGPU_COPY_STRIDE_UNDEFINED);
    const WGPUExtent3D extent{size[0], size[1], size[2]};
    wgpuQueueWriteTexture(logical.queue(), &destination, bytes->data(), bytes->size(), &layout, &extent);
    gpu::flush_queue_writes(logical.queue());
  }
  // The leases return when the GPU has taken the bytes.
  gpu::on_submitted_work_done(logical, {*std::move(transfer), *std::move(submission)});
  return done;
}

}  // namespace morva::js
