/*
 * Turns a texture token from script into tightly packed RGBA bytes. Checks run from the token to
 * its record, then to the record's state, shape, format and native object, and the first that
 * fails gives the error text. The GPU service then copies the texture out with padded rows, and
 * the code here strips the padding and reorders BGRA texels.
 */
#include "morva-js/webgpu/state/webgl_readback.h"

#include <cmath>
#include <cstring>

#include "morva-gpu-service/logical_device/readback.h"

namespace morva::js {

namespace {

constexpr std::uint32_t kCopySrc = 0x01;
// The widest row whose byte count (4 per texel) still fits in 32 bits.
constexpr std::uint32_t kMaxRowTexels = 1073741823;
// WebGPU wants the row stride of a texture-to-buffer copy to be a multiple of 256 bytes.
constexpr std::uint32_t kRowAlignment = 256;

bool bgra(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_BGRA8Unorm || format == WGPUTextureFormat_BGRA8UnormSrgb;
}
bool rgba(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA8Unorm || format == WGPUTextureFormat_RGBA8UnormSrgb;
}

}  // namespace

base::Result<std::vector<std::uint8_t>> read_webgl_texture(WebGpuHost& host, double token) {
  // NaN, infinity, -1 and 1.5 all stop here, so only whole numbers reach the token conversion.
  if (!std::isfinite(token) || token < 0 || std::trunc(token) != token) return base::fail("Invalid WebGL texture");
  const TextureRecord* texture = resolve_record<TextureRecord>(host, token_from_number(token));
  if (texture == nullptr) return base::fail("Invalid or foreign WebGL texture");
  if (!texture->valid || texture->destroyed || device_unusable(host, texture->device)) {
    return base::fail("WebGL texture device is lost or destroyed");
  }
  if (texture->depth_or_array_layers != 1 || texture->sample_count != 1 || (texture->usage & kCopySrc) == 0) {
    return base::fail("WebGL readback requires a single-sample 2D COPY_SRC texture");
  }
  if (!rgba(texture->format) && !bgra(texture->format)) return base::fail("WebGL readback format is not RGBA8/BGRA8");
  if (!texture->native) return base::fail("WebGL texture has no native backing");
  if (texture->width > kMaxRowTexels) return base::fail("WebGL row overflow");
  if (!host.logical_device) return base::fail("Native WebGL GPU service is unavailable");

  const std::uint32_t row_bytes = texture->width * 4;
  // Rounds up to the next multiple of 256: a width of 100 gives 400 bytes, padded to 512, while 64
  // gives 256 and stays.
  const std::uint32_t padded_row = (row_bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const std::optional<std::vector<std::uint8_t>> padded = gpu::read_texture(
      *host.logical_device, *texture->native, {texture->width, texture->height, 1}, padded_row);
  if (!padded) return base::fail("WebGL readback failed, exceeded its budget, or timed out");

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row_bytes) * texture->height);
  for (std::uint32_t row = 0; row < texture->height; ++row) {
    // With that width of 100, row 2 is read from byte 1024 and written to byte 800.
    std::memcpy(pixels.data() + static_cast<std::size_t>(row) * row_bytes,
                padded->data() + static_cast<std::size_t>(row) * padded_row, row_bytes);
  }
  if (bgra(texture->format)) {
    for (std::size_t at = 0; at < pixels.size(); at += 4) std::swap(pixels[at], pixels[at + 2]);
  }
  return pixels;
}

}  // namespace morva::js
