/*
 * Holds one fixed table that ties each WebGPU format name to the library's enum value, its block
 * size, bytes per block, aspects and the feature it depends on. Callers go through the whole
 * table, or look up a row by name when parsing a request or by native value when they already hold
 * a library format. The lookups return pointers into the same constant table, so there is nothing
 * to free and no state to lock. Several names share the undefined native value, so going from name
 * to native value and back does not work for every row.
 */
#include "morva-gpu-service/texture_formats.h"

#include <array>

namespace morva::gpu {

namespace {

// The WebGPU names in the standard's order. Formats the library names no value for are kept so that their
// names parse; creating a texture of one fails in the library's validation.
constexpr TextureFormatInfo row(std::string_view name, WGPUTextureFormat native, uint8_t block_width,
                               uint8_t block_height, uint8_t bytes, TextureAspects aspects,
                               std::optional<GpuFeature> feature = std::nullopt) {
  // The fields are filled by position, so the arguments must keep the order of the members of
  // TextureFormatInfo. Block width, block height and bytes have the same type, and swapping them
  // would still compile: a 10x5 block entered as 5x10 would only show up as wrong sizes later. All
  // three are 8-bit, so a value has to stay at or below 255; the largest in the table is 16. A row
  // that leaves out the feature gets an empty optional, meaning that the table names no feature
  // for it.
  return TextureFormatInfo{name, native, block_width, block_height, bytes, aspects, feature};
}

// Bytes are per block, and uncompressed formats use 1x1 blocks. ASTC blocks are 16 bytes at every
// size, so astc-10x8 at 20x9 texels takes 2x2 blocks, 64 bytes. Zero marks formats without one
// fixed size, such as depth24plus, depth32float-stencil8 and nv12; code that multiplies by it must
// pick its own figure, as the texture estimate does with 16 for Depth24Plus. A new row must also
// raise the array's length: too many rows fail to compile, while too few leave value-initialised
// rows at the end.
constexpr std::array<TextureFormatInfo, 118> kFormats{{
    row("r8unorm", WGPUTextureFormat_R8Unorm, 1, 1, 1, TextureAspects::Color),
    row("r8snorm", WGPUTextureFormat_R8Snorm, 1, 1, 1, TextureAspects::Color),
    row("r8uint", WGPUTextureFormat_R8Uint, 1, 1, 1, TextureAspects::Color),
    row("r8sint", WGPUTextureFormat_R8Sint, 1, 1, 1, TextureAspects::Color),
    row("r16uint", WGPUTextureFormat_R16Uint, 1, 1, 2, TextureAspects::Color),
    row("r16sint", WGPUTextureFormat_R16Sint, 1, 1, 2, TextureAspects::Color),
    row("r16unorm", WGPUTextureFormat_Undefined, 1, 1, 2, TextureAspects::Color),
    row("r16snorm", WGPUTextureFormat_Undefined, 1, 1, 2, TextureAspects::Color),
    row("r16float", WGPUTextureFormat_R16Float, 1, 1, 2, TextureAspects::Color),
    row("rg8unorm", WGPUTextureFormat_RG8Unorm, 1, 1, 2, TextureAspects::Color),
    row("rg8snorm", WGPUTextureFormat_RG8Snorm, 1, 1, 2, TextureAspects::Color),
    row("rg8uint", WGPUTextureFormat_RG8Uint, 1, 1, 2, TextureAspects::Color),
    row("rg8sint", WGPUTextureFormat_RG8Sint, 1, 1, 2, TextureAspects::Color),
    row("r32uint", WGPUTextureFormat_R32Uint, 1, 1, 4, TextureAspects::Color),
    row("r32sint", WGPUTextureFormat_R32Sint, 1, 1, 4, TextureAspects::Color),
    row("r32float", WGPUTextureFormat_R32Float, 1, 1, 4, TextureAspects::Color),
    row("rg16uint", WGPUTextureFormat_RG16Uint, 1, 1, 4, TextureAspects::Color),
    row("rg16sint", WGPUTextureFormat_RG16Sint, 1, 1, 4, TextureAspects::Color),
    row("rg16unorm", WGPUTextureFormat_Undefined, 1, 1, 4, TextureAspects::Color),
    row("rg16snorm", WGPUTextureFormat_Undefined, 1, 1, 4, TextureAspects::Color),
    row("rg16float", WGPUTextureFormat_RG16Float, 1, 1, 4, TextureAspects::Color),
    row("rgba8unorm", WGPUTextureFormat_RGBA8Unorm, 1, 1, 4, TextureAspects::Color),
    row("rgba8unorm-srgb", WGPUTextureFormat_RGBA8UnormSrgb, 1, 1, 4, TextureAspects::Color),
    row("rgba8snorm", WGPUTextureFormat_RGBA8Snorm, 1, 1, 4, TextureAspects::Color),
    row("rgba8uint", WGPUTextureFormat_RGBA8Uint, 1, 1, 4, TextureAspects::Color),
    row("rgba8sint", WGPUTextureFormat_RGBA8Sint, 1, 1, 4, TextureAspects::Color),
    row("bgra8unorm", WGPUTextureFormat_BGRA8Unorm, 1, 1, 4, TextureAspects::Color),
    row("bgra8unorm-srgb", WGPUTextureFormat_BGRA8UnormSrgb, 1, 1, 4, TextureAspects::Color),
    row("rgb10a2uint", WGPUTextureFormat_RGB10A2Uint, 1, 1, 4, TextureAspects::Color),
    row("rgb10a2unorm", WGPUTextureFormat_RGB10A2Unorm, 1, 1, 4, TextureAspects::Color),
    row("rg11b10ufloat", WGPUTextureFormat_RG11B10Ufloat, 1, 1, 4, TextureAspects::Color),
    row("r64uint", WGPUTextureFormat_Undefined, 1, 1, 8, TextureAspects::Color),
    row("rg32uint", WGPUTextureFormat_RG32Uint, 1, 1, 8, TextureAspects::Color),
    row("rg32sint", WGPUTextureFormat_RG32Sint, 1, 1, 8, TextureAspects::Color),
    row("rg32float", WGPUTextureFormat_RG32Float, 1, 1, 8, TextureAspects::Color),
    row("rgba16uint", WGPUTextureFormat_RGBA16Uint, 1, 1, 8, TextureAspects::Color),
    row("rgba16sint", WGPUTextureFormat_RGBA16Sint, 1, 1, 8, TextureAspects::Color),
    row("rgba16unorm", WGPUTextureFormat_Undefined, 1, 1, 8, TextureAspects::Color),
    row("rgba16snorm", WGPUTextureFormat_Undefined, 1, 1, 8, TextureAspects::Color),
    row("rgba16float", WGPUTextureFormat_RGBA16Float, 1, 1, 8, TextureAspects::Color),
    row("rgba32uint", WGPUTextureFormat_RGBA32Uint, 1, 1, 16, TextureAspects::Color),
    row("rgba32sint", WGPUTextureFormat_RGBA32Sint, 1, 1, 16, TextureAspects::Color),
    row("rgba32float", WGPUTextureFormat_RGBA32Float, 1, 1, 16, TextureAspects::Color),
    row("rgb9e5ufloat", WGPUTextureFormat_RGB9E5Ufloat, 1, 1, 4, TextureAspects::Color),
    row("stencil8", WGPUTextureFormat_Stencil8, 1, 1, 1, TextureAspects::Stencil),
    row("depth16unorm", WGPUTextureFormat_Depth16Unorm, 1, 1, 2, TextureAspects::Depth),
    row("depth24plus", WGPUTextureFormat_Depth24Plus, 1, 1, 0, TextureAspects::Depth),
    row("depth24plus-stencil8", WGPUTextureFormat_Depth24PlusStencil8, 1, 1, 0, TextureAspects::DepthStencil),
    row("depth32float", WGPUTextureFormat_Depth32Float, 1, 1, 4, TextureAspects::Depth),
    row("depth32float-stencil8", WGPUTextureFormat_Depth32FloatStencil8, 1, 1, 0, TextureAspects::DepthStencil, GpuFeature::Depth32FloatStencil8),
    row("nv12", WGPUTextureFormat_Undefined, 1, 1, 0, TextureAspects::Color),
    row("p010", WGPUTextureFormat_Undefined, 1, 1, 0, TextureAspects::Color),
    row("bc1-rgba-unorm", WGPUTextureFormat_BC1RGBAUnorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc1-rgba-unorm-srgb", WGPUTextureFormat_BC1RGBAUnormSrgb, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc2-rgba-unorm", WGPUTextureFormat_BC2RGBAUnorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc2-rgba-unorm-srgb", WGPUTextureFormat_BC2RGBAUnormSrgb, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc3-rgba-unorm", WGPUTextureFormat_BC3RGBAUnorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc3-rgba-unorm-srgb", WGPUTextureFormat_BC3RGBAUnormSrgb, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc4-r-unorm", WGPUTextureFormat_BC4RUnorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc4-r-snorm", WGPUTextureFormat_BC4RSnorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc5-rg-unorm", WGPUTextureFormat_BC5RGUnorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc5-rg-snorm", WGPUTextureFormat_BC5RGSnorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc6h-rgb-ufloat", WGPUTextureFormat_BC6HRGBUfloat, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc6h-rgb-float", WGPUTextureFormat_BC6HRGBFloat, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc7-rgba-unorm", WGPUTextureFormat_BC7RGBAUnorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("bc7-rgba-unorm-srgb", WGPUTextureFormat_BC7RGBAUnormSrgb, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionBC),
    row("etc2-rgb8unorm", WGPUTextureFormat_ETC2RGB8Unorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("etc2-rgb8unorm-srgb", WGPUTextureFormat_ETC2RGB8UnormSrgb, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("etc2-rgb8a1unorm", WGPUTextureFormat_ETC2RGB8A1Unorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("etc2-rgb8a1unorm-srgb", WGPUTextureFormat_ETC2RGB8A1UnormSrgb, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("etc2-rgba8unorm", WGPUTextureFormat_ETC2RGBA8Unorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("etc2-rgba8unorm-srgb", WGPUTextureFormat_ETC2RGBA8UnormSrgb, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("eac-r11unorm", WGPUTextureFormat_EACR11Unorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("eac-r11snorm", WGPUTextureFormat_EACR11Snorm, 4, 4, 8, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("eac-rg11unorm", WGPUTextureFormat_EACRG11Unorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("eac-rg11snorm", WGPUTextureFormat_EACRG11Snorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionETC2),
    row("astc-4x4-unorm", WGPUTextureFormat_ASTC4x4Unorm, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-4x4-unorm-srgb", WGPUTextureFormat_ASTC4x4UnormSrgb, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-4x4-hdr", WGPUTextureFormat_Undefined, 4, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x4-unorm", WGPUTextureFormat_ASTC5x4Unorm, 5, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x4-unorm-srgb", WGPUTextureFormat_ASTC5x4UnormSrgb, 5, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x4-hdr", WGPUTextureFormat_Undefined, 5, 4, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x5-unorm", WGPUTextureFormat_ASTC5x5Unorm, 5, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x5-unorm-srgb", WGPUTextureFormat_ASTC5x5UnormSrgb, 5, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-5x5-hdr", WGPUTextureFormat_Undefined, 5, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x5-unorm", WGPUTextureFormat_ASTC6x5Unorm, 6, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x5-unorm-srgb", WGPUTextureFormat_ASTC6x5UnormSrgb, 6, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x5-hdr", WGPUTextureFormat_Undefined, 6, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x6-unorm", WGPUTextureFormat_ASTC6x6Unorm, 6, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x6-unorm-srgb", WGPUTextureFormat_ASTC6x6UnormSrgb, 6, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-6x6-hdr", WGPUTextureFormat_Undefined, 6, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x5-unorm", WGPUTextureFormat_ASTC8x5Unorm, 8, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x5-unorm-srgb", WGPUTextureFormat_ASTC8x5UnormSrgb, 8, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x5-hdr", WGPUTextureFormat_Undefined, 8, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x6-unorm", WGPUTextureFormat_ASTC8x6Unorm, 8, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x6-unorm-srgb", WGPUTextureFormat_ASTC8x6UnormSrgb, 8, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x6-hdr", WGPUTextureFormat_Undefined, 8, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x8-unorm", WGPUTextureFormat_ASTC8x8Unorm, 8, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x8-unorm-srgb", WGPUTextureFormat_ASTC8x8UnormSrgb, 8, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-8x8-hdr", WGPUTextureFormat_Undefined, 8, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x5-unorm", WGPUTextureFormat_ASTC10x5Unorm, 10, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x5-unorm-srgb", WGPUTextureFormat_ASTC10x5UnormSrgb, 10, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x5-hdr", WGPUTextureFormat_Undefined, 10, 5, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x6-unorm", WGPUTextureFormat_ASTC10x6Unorm, 10, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x6-unorm-srgb", WGPUTextureFormat_ASTC10x6UnormSrgb, 10, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x6-hdr", WGPUTextureFormat_Undefined, 10, 6, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x8-unorm", WGPUTextureFormat_ASTC10x8Unorm, 10, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x8-unorm-srgb", WGPUTextureFormat_ASTC10x8UnormSrgb, 10, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x8-hdr", WGPUTextureFormat_Undefined, 10, 8, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x10-unorm", WGPUTextureFormat_ASTC10x10Unorm, 10, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x10-unorm-srgb", WGPUTextureFormat_ASTC10x10UnormSrgb, 10, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-10x10-hdr", WGPUTextureFormat_Undefined, 10, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x10-unorm", WGPUTextureFormat_ASTC12x10Unorm, 12, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x10-unorm-srgb", WGPUTextureFormat_ASTC12x10UnormSrgb, 12, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x10-hdr", WGPUTextureFormat_Undefined, 12, 10, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x12-unorm", WGPUTextureFormat_ASTC12x12Unorm, 12, 12, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x12-unorm-srgb", WGPUTextureFormat_ASTC12x12UnormSrgb, 12, 12, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
    row("astc-12x12-hdr", WGPUTextureFormat_Undefined, 12, 12, 16, TextureAspects::Color, GpuFeature::TextureCompressionASTC),
}};

}  // namespace

// The span covers constant data with static storage, so it stays valid for the whole run and can
// be kept by the caller. It includes the rows whose native value is undefined and the rows that
// need a feature. A caller that wants only the usable formats has to filter on both fields itself.
std::span<const TextureFormatInfo> texture_formats() { return kFormats; }

// Goes through the table from the top, at most 118 comparisons, and returns the address of the
// matching row. The pointer stays valid for the whole run. Finding a row means only that the name
// is known: for "r16unorm" the result is not null but its native value is undefined, and for
// "bc1-rgba-unorm" the caller still has to check the feature.
const TextureFormatInfo* find_texture_format(std::string_view name) {
  for (const TextureFormatInfo& info : kFormats) {
    // The whole text is compared, with case, so "rgba8unorm" cannot match the "rgba8unorm-srgb"
    // row and "RGBA8Unorm" matches nothing. The name is a view with its own length and needs no
    // terminating NUL.
    if (info.name == name) return &info;
  }
  // An unknown name is an ordinary outcome reported as null, so callers must test the pointer
  // before reading a row.
  return nullptr;
}

// The reverse lookup, for code that holds only the library's enum value and needs the block size,
// aspects or name. WGPUTextureFormat_ASTC10x8Unorm, for example, leads to the row with 10x8 blocks
// of 16 bytes.
const TextureFormatInfo* texture_format_info(WGPUTextureFormat format) {
  // Many rows carry the undefined value, among them r16unorm, nv12 and the ASTC HDR formats.
  // Without this early return the loop would stop at the first of them, and an unset format would
  // be described as r16unorm with 2 bytes a texel. The consequence is that those rows can be
  // reached by name or through the span, but not from here.
  if (format == WGPUTextureFormat_Undefined) return nullptr;
  for (const TextureFormatInfo& info : kFormats) {
    // The first match wins, so a defined native value should stand in one row only; a second row
    // with the same value could never be returned by this function.
    if (info.native == format) return &info;
  }
  // Reached for a library value that the table has no row for, such as one added by a newer
  // header. Null then means the same as for the undefined format: nothing is known about its size
  // or aspects.
  return nullptr;
}

}  // namespace morva::gpu
