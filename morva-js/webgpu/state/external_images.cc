/*
 * Copies a decoded image into a GPU texture by converting its pixels on the CPU and handing the
 * bytes to the ordinary texture write. copy_external_image checks the request in a fixed order,
 * which decides the error a page sees when several things are wrong: argument shape, source, queue
 * and texture, destination, colour space, then size. The conversion does no bounds checks of its
 * own and relies on those. Each texel passes through floats in RGBA order before it is packed for
 * the destination format.
 */
#include "morva-js/webgpu/state/external_images.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/texture_formats.h"
#include "morva-js/assets/pixel_colors.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {

using base::json::Json;

namespace {

// Each row gives name, encoding, component count and bytes per texel. The last must equal what
// write_texel appends for that row, since the staging size and row pitch are computed from it. The
// -srgb formats share their plain twin's encoding because the colours are already sRGB-encoded
// when packed.
constexpr auto kExternalCopyFormats = std::to_array<ExternalCopyFormat>({
    {"r8unorm", TexelEncoding::Unorm8, 1, 1},
    {"rg8unorm", TexelEncoding::Unorm8, 2, 2},
    {"rgba8unorm", TexelEncoding::Unorm8, 4, 4},
    {"rgba8unorm-srgb", TexelEncoding::Unorm8, 4, 4},
    {"bgra8unorm", TexelEncoding::Unorm8Bgra, 4, 4},
    {"bgra8unorm-srgb", TexelEncoding::Unorm8Bgra, 4, 4},
    {"r16unorm", TexelEncoding::Unorm16, 1, 2},
    {"rg16unorm", TexelEncoding::Unorm16, 2, 4},
    {"rgba16unorm", TexelEncoding::Unorm16, 4, 8},
    {"r16float", TexelEncoding::Float16, 1, 2},
    {"rg16float", TexelEncoding::Float16, 2, 4},
    {"rgba16float", TexelEncoding::Float16, 4, 8},
    {"r32float", TexelEncoding::Float32, 1, 4},
    {"rg32float", TexelEncoding::Float32, 2, 8},
    {"rgba32float", TexelEncoding::Float32, 4, 16},
    {"rgb10a2unorm", TexelEncoding::Rgb10A2, 4, 4},
    {"rg11b10ufloat", TexelEncoding::Rg11B10, 3, 4},
});

// Usage bits as WebGPU numbers them for textures; a destination needs both.
constexpr std::uint32_t kCopyDst = 0x02;
constexpr std::uint32_t kRenderAttachment = 0x10;
constexpr std::uint64_t kMaxStagingBytes = 134217728;  // 128 MiB

constexpr std::string_view kNotOriginClean = "external image is not origin-clean";
constexpr std::string_view kSourceBounds = "external image copy exceeds source bounds";
constexpr std::string_view kByteBudget = "external copy exceeds byte budget";
constexpr std::string_view kForeignDestination =
    "destination texture is invalid, destroyed or belongs to another device";
constexpr std::string_view kNotRenderable =
    "external-copy destination requires a renderable 2D color texture with COPY_DST and RENDER_ATTACHMENT";
constexpr std::string_view kDestinationBounds = "external-copy destination bounds exceeded";

// A resolution error "Name: message" splits at its first colon, the message kept as it stands.
Json source_exception(const std::string& text) {
  const std::size_t colon = text.find(':');
  // Text without a colon has no name to split off, so all of it becomes the message.
  if (colon == std::string::npos) return exception_answer("InvalidStateError", text);
  return exception_answer(std::string_view(text).substr(0, colon), std::string_view(text).substr(colon + 1));
}

// NaN needs its own case, as std::clamp would pass it through and the later cast to an integer
// would be undefined.
float clamp_unit(float c) { return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f); }

// Halves round up: 0.5 in 8 bits is 127.5 and becomes 128.
std::uint32_t unorm(float c, float steps) { return static_cast<std::uint32_t>(std::round(clamp_unit(c) * steps)); }

// A non-negative value as an unsigned float of 5 exponent bits and `mantissa_bits` mantissa bits: the half float
// with its mantissa cut, rounded to nearest even (a carry lands in the exponent, up to infinity).
std::uint32_t unsigned_small_float(float c, int mantissa_bits) {
  // Written as a negation so that NaN gives zero along with negatives.
  if (!(c > 0)) return 0;
  const std::uint32_t half = float_to_half(c) & 0x7FFFu;
  const int dropped = 10 - mantissa_bits;
  const std::uint32_t odd = (half >> dropped) & 1u;
  // Adds just under half a step, plus one when the kept part is odd, so ties go to even. With 6
  // mantissa bits four bits drop and 7 or 8 is added: 1.0 is 0x3C00 and gives 0x3C0, and the
  // largest half, 0x7BFF, carries to 0x7C0, infinity.
  return (half + (1u << (dropped - 1)) - 1 + odd) >> dropped;
}

// Writes the low byte first whatever the host's byte order, and drops bits above the requested
// count.
void append_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void write_texel(std::vector<std::uint8_t>& out, const ExternalCopyFormat& format, const std::array<float, 4>& rgba) {
  switch (format.encoding) {
    case TexelEncoding::Unorm8:
      for (int c = 0; c < format.components; ++c) append_le(out, unorm(rgba[c], 255.0f), 1);
      return;
    case TexelEncoding::Unorm8Bgra:
      // Blue goes out first; alpha stays last.
      for (const int c : {2, 1, 0, 3}) append_le(out, unorm(rgba[c], 255.0f), 1);
      return;
    case TexelEncoding::Unorm16:
      for (int c = 0; c < format.components; ++c) append_le(out, unorm(rgba[c], 65535.0f), 2);
      return;
    case TexelEncoding::Float16:
      // Float formats skip the clamp, so a value outside 0 to 1 is not cut to that range.
      for (int c = 0; c < format.components; ++c) append_le(out, float_to_half(rgba[c]), 2);
      return;
    case TexelEncoding::Float32:
      for (int c = 0; c < format.components; ++c) append_le(out, std::bit_cast<std::uint32_t>(rgba[c]), 4);
      return;
    case TexelEncoding::Rgb10A2:
      // Red sits in the lowest 10 bits and alpha in the top 2. The clamp keeps each field within
      // its width, so none spills into the next: opaque red is 0xC00003FF, written as FF 03 00 C0.
      append_le(out,
                unorm(rgba[0], 1023.0f) | unorm(rgba[1], 1023.0f) << 10 | unorm(rgba[2], 1023.0f) << 20 |
                    unorm(rgba[3], 3.0f) << 30,
                4);
      return;
    case TexelEncoding::Rg11B10:
      // Red and green take 11 bits each and blue 10, with no room for alpha. White packs as 0x3C0,
      // 0x3C0 << 11 and 0x1E0 << 22, together 0x781E03C0.
      append_le(out,
                unsigned_small_float(rgba[0], 6) | unsigned_small_float(rgba[1], 6) << 11 |
                    unsigned_small_float(rgba[2], 5) << 22,
                4);
      return;
  }
}

// Also reads the mip level, where no value means level 0.
std::optional<GpuToken> token_of(const Json& request, const char* key) {
  const auto found = request.find(key);
  if (found == request.end()) return std::nullopt;
  return json_unsigned(*found);
}

// Anything but a JSON true counts as false, including 1 and "true".
bool flag(const Json& request, const char* key) {
  const auto found = request.find(key);
  return found != request.end() && found->is_boolean() && found->get<bool>();
}

// An absent vector keeps its defaults; a present one must read as up to three unsigned 32-bit values.
std::optional<std::array<std::uint32_t, 3>> vector_member(const Json& request, std::string_view key,
                                                          std::array<std::uint32_t, 3> defaults) {
  // Absence is settled here so that an empty result from the reader can mean a malformed vector.
  if (!request.contains(key)) return defaults;
  return read_u32_triple(request, key, defaults);
}

}  // namespace

// The pointer leads into the constant table and stays valid for the whole program; null means the
// format cannot receive an external copy.
const ExternalCopyFormat* external_copy_format(std::string_view name) {
  const auto found = std::find_if(kExternalCopyFormats.begin(), kExternalCopyFormats.end(),
                                  [&](const ExternalCopyFormat& format) { return format.name == name; });
  return found == kExternalCopyFormats.end() ? nullptr : &*found;
}

// Returns tightly packed rows, top row first. The region must lie inside the source and the source
// must hold four bytes per pixel for its whole area, as pixels are indexed unchecked.
std::vector<std::uint8_t> convert_external_pixels(const ExternalImagePixels& source, const ExternalCopyFormat& format,
                                                  const ExternalCopyRegion& region) {
  std::vector<std::uint8_t> staging;
  // The cast comes first so that the product is not formed in 32 bits.
  staging.reserve(static_cast<std::size_t>(region.width) * region.height * format.bytes_per_texel);
  const bool source_p3 = source.color_space == "display-p3";
  const bool destination_p3 = region.color_space == "display-p3";
  const std::vector<std::uint8_t>& pixels = *source.pixels;
  for (std::uint32_t row = 0; row < region.height; ++row) {
    // The flip mirrors rows within the region, not the whole image: with source_y 10 and height 4,
    // output row 0 reads source row 13 and row 3 reads row 10.
    const std::uint64_t source_row =
        std::uint64_t{region.flip_y ? region.height - 1 - row : row} + region.source_y;
    for (std::uint32_t column = 0; column < region.width; ++column) {
      // Byte offset of the pixel: row 2, column 5 of an image 100 wide starts at (200 + 5) * 4 =
      // 820.
      const std::uint64_t at = (source_row * source.width + region.source_x + column) * 4;
      std::array<float, 4> rgba{};
      for (std::size_t c = 0; c < 4; ++c) rgba[c] = static_cast<float>(pixels[at + c]) / 255.0f;
      if (source.premultiplied) {
        // Colour is made straight before any conversion: red 64 with alpha 128 becomes 0.5. Zero
        // alpha gives black rather than a division by zero.
        for (std::size_t c = 0; c < 3; ++c) rgba[c] = rgba[3] > 0 ? rgba[c] / rgba[3] : 0.0f;
      }
      // The gamut change works on linear light, hence the decode and encode around it. Any name
      // other than display-p3 counts as sRGB, and alpha is left alone.
      if (source_p3 != destination_p3) {
        const std::array<float, 3> linear = srgb_to_linear({rgba[0], rgba[1], rgba[2]});
        const std::array<float, 3> converted = linear_to_srgb(convert_linear_gamut(linear, source_p3, destination_p3));
        std::copy(converted.begin(), converted.end(), rgba.begin());
      }
      // Has to come last, since the gamut conversion expects straight colour.
      if (region.premultiply) {
        for (std::size_t c = 0; c < 3; ++c) rgba[c] *= rgba[3];
      }
      write_texel(staging, format, rgba);
    }
  }
  return staging;
}

Json copy_external_image(WebGpuHost& host, const Json& request_value,
                         const std::expected<ExternalImagePixels, std::string>& source) {
  if (!source) return source_exception(source.error());
  const Json request = request_value.is_object() ? request_value : Json::object();
  const std::optional<GpuToken> queue_token = token_of(request, "queue");
  // From here on each return goes through scope.finish; the source error above leaves before a
  // scope exists.
  CreationScope scope(host, queue_token.value_or(kInvalidGpuToken), ScopeForm::Writing);

  // A missing size means width 0, so such a request copies nothing and succeeds if the checks
  // before the empty-copy return pass.
  const std::optional<std::array<std::uint32_t, 3>> size = vector_member(request, "size", {0, 1, 1});
  if (!size) return scope.finish(failure_record("invalid copy extent"));
  const std::optional<std::array<std::uint32_t, 3>> origin = vector_member(request, "origin", {0, 0, 0});
  if (!origin) return scope.finish(failure_record("invalid destination origin"));
  const std::optional<std::array<std::uint32_t, 3>> source_origin = vector_member(request, "sourceOrigin", {0, 0, 0});
  if (!source_origin) return scope.finish(failure_record("invalid source origin"));

  // Tested ahead of the bounds, so a page learns nothing about the extent of an image it may not
  // read.
  if (!source->origin_clean) return scope.finish(exception_answer("SecurityError", kNotOriginClean));
  // In 64 bits: an origin near 2^32 must not wrap back inside the source.
  const auto [width, height, layers] = *size;
  const bool outside = layers > 1 || std::uint64_t{(*source_origin)[0]} + width > source->width ||
                       std::uint64_t{(*source_origin)[1]} + height > source->height;
  const std::uint64_t source_bytes = std::uint64_t{source->width} * source->height * 4;
  // The buffer must cover the whole image, not just the region, which is what lets the conversion
  // index it directly.
  if (outside || !source->pixels || source->pixels->size() < source_bytes) {
    return scope.finish(exception_answer("OperationError", kSourceBounds));
  }

  const QueueRecord* queue = queue_token ? resolve_record<QueueRecord>(host, *queue_token) : nullptr;
  if (!queue) return scope.finish(failure_record("invalid queue"));
  const std::optional<GpuToken> texture_token = token_of(request, "texture");
  const TextureRecord* texture = texture_token ? resolve_record<TextureRecord>(host, *texture_token) : nullptr;
  if (!texture) return scope.finish(failure_record("invalid destination texture"));
  if (!texture->valid || host.released.contains(*texture_token) || texture->destroyed ||
      texture->device != queue->device) {
    return scope.finish(failure_record(kForeignDestination));
  }

  const gpu::TextureFormatInfo* format_info = gpu::texture_format_info(texture->format);
  const ExternalCopyFormat* format = format_info ? external_copy_format(format_info->name) : nullptr;
  const std::uint64_t mip_level = token_of(request, "mipLevel").value_or(0);
  const std::string aspect = text_member(request, "aspect").value_or("all");
  constexpr std::uint8_t kTwoDimensional = 1;
  // The mip level is checked here, before it is used as a shift count below.
  if (texture->dimension != kTwoDimensional || texture->sample_count != 1 || (texture->usage & kCopyDst) == 0 ||
      (texture->usage & kRenderAttachment) == 0 || !format || mip_level >= texture->mip_level_count ||
      aspect != "all") {
    return scope.finish(failure_record(kNotRenderable));
  }
  // Width and height halve per level but never drop below 1, while the layer count stays: a 300 by
  // 5 texture at level 3 is 37 by 1.
  const std::array<std::uint64_t, 3> extent = {std::max<std::uint64_t>(1, texture->width >> mip_level),
                                               std::max<std::uint64_t>(1, texture->height >> mip_level),
                                               texture->depth_or_array_layers};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The sum is taken in 64 bits, so a huge origin cannot wrap back inside the texture.
    if (std::uint64_t{(*origin)[axis]} + (*size)[axis] > extent[axis]) {
      return scope.finish(failure_record(kDestinationBounds));
    }
  }
  // An empty copy succeeds without a write, but only after its queue, texture and bounds have
  // passed.
  if (width == 0 || height == 0 || layers == 0) return scope.finish(Json{{"ok", true}});

  const auto color_space = request.contains("colorSpace") ? text_member(request, "colorSpace")
                                                          : std::optional<std::string>("srgb");
  // A member that is present but yields no text compares unequal to both names and ends here too,
  // so the value can be dereferenced below.
  if (color_space != "srgb" && color_space != "display-p3") {
    return scope.finish(Json{{"typeError", true}, {"error", "invalid color space"}});
  }
  const std::uint64_t texels = std::uint64_t{width} * height;
  const std::uint64_t staging_bytes = texels * format->bytes_per_texel;
  // Texels are tested on their own because multiplying them by the texel size could wrap even in
  // 64 bits. The budget itself is allowed: 8192 by 4096 at 4 bytes is exactly 134217728.
  if (texels > 0xFFFFFFFFu || staging_bytes > 0xFFFFFFFFu || staging_bytes > kMaxStagingBytes) {
    return scope.finish(exception_answer("OperationError", kByteBudget));
  }

  const ExternalCopyRegion region{.source_x = (*source_origin)[0],
                                  .source_y = (*source_origin)[1],
                                  .width = width,
                                  .height = height,
                                  .flip_y = flag(request, "flipY"),
                                  .premultiply = flag(request, "premultipliedAlpha"),
                                  .color_space = *color_space};
  std::optional<std::vector<std::uint8_t>> staging = convert_external_pixels(*source, *format, region);
  // The write reuses the request's own texture, origin, size and mip level, and overrides the
  // layout to match the packed staging rows.
  Json write = request;
  // Cannot overflow 32 bits, as one row is at most the staging size checked above.
  write["bytesPerRow"] = width * format->bytes_per_texel;
  write["rowsPerImage"] = height;
  return scope.finish(write_texture_in_scope(host, write, staging));
}

}  // namespace morva::js
