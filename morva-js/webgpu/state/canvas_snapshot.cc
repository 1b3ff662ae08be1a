/*
 * Turns what a canvas currently shows into straight 8-bit pixels. The asked size is checked and
 * the canvas synchronised before its record is looked up. If the canvas has a current texture,
 * that is converted into a temporary frame and read back; otherwise the retained or presented
 * frame is read directly. Both paths give rows of half floats, which encode_frame turns into the
 * answer. Where there is nothing to show, the blank answer built at the start is returned instead
 * of an error.
 */
#include "morva-js/webgpu/state/canvas_snapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/readback.h"
#include "morva-js/assets/pixel_colors.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/canvas_frames.h"

namespace morva::js {

using base::json::Json;

namespace {

constexpr std::uint32_t kFrameBytesPerPixel = 8;  // rgba16float
constexpr std::uint32_t kRowAlignment = 256;

std::unexpected<std::string> refused(std::string_view message) {
  return std::unexpected("InvalidStateError: " + std::string(message));
}

// Missing, unreadable and oversized sides all become 0, which the caller refuses, so one test
// there covers each of these cases.
std::uint32_t side_of(const Json& canvas, std::string_view key) {
  const std::optional<std::uint64_t> value = unsigned_member(canvas, key);
  return value && *value <= kMaxSnapshotSide ? static_cast<std::uint32_t>(*value) : 0;
}

// The low byte comes first: bytes 0x00, 0x3C give 0x3C00, which is 1.0 as a half float.
float half_at(const std::uint8_t* bytes) {
  return half_to_float(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

// NaN is replaced before the cast, because converting it to an integer is undefined. A value of
// 0.5 gives 127.5 and rounds to 128.
std::uint8_t to_byte(float value) {
  return static_cast<std::uint8_t>(std::round((std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f)) * 255.0f));
}

// Frame rows (premultiplied linear light, sRGB primaries, half floats) to straight 8-bit pixels in the answer's
// space.
void encode_frame(const std::vector<std::uint8_t>& rows, std::uint32_t row_pitch, bool display_p3,
                  ExternalImagePixels& answer) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(answer.width) * answer.height * 4);
  for (std::uint32_t y = 0; y < answer.height; ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * row_pitch;
    for (std::uint32_t x = 0; x < answer.width; ++x) {
      const std::uint8_t* texel = row + static_cast<std::size_t>(x) * kFrameBytesPerPixel;
      float alpha = half_at(texel + 6);
      alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
      std::array<float, 3> rgb{};
      // Colour is divided by alpha while still linear, since the sRGB curve applies to straight
      // colour: a stored 0.25 at alpha 0.5 becomes 0.5. Zero alpha gives black and avoids dividing
      // by zero.
      for (std::size_t c = 0; c < 3; ++c) rgb[c] = alpha > 0 ? half_at(texel + 2 * c) / alpha : 0.0f;
      rgb = linear_to_srgb(convert_linear_gamut(rgb, false, display_p3));
      std::uint8_t* out = pixels.data() + (static_cast<std::size_t>(y) * answer.width + x) * 4;
      for (std::size_t c = 0; c < 3; ++c) out[c] = to_byte(rgb[c]);
      out[3] = to_byte(alpha);
    }
  }
  answer.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
}

}  // namespace

std::expected<ExternalImagePixels, std::string> snapshot_webgpu_canvas(WebGpuHost& host, const Json& canvas) {
  const Json source = canvas.is_object() ? canvas : Json::object();
  const std::uint32_t width = side_of(source, "width");
  const std::uint32_t height = side_of(source, "height");
  // Tested before the pixel buffer is allocated. 4096 by 4096 is exactly the pixel limit, while
  // 8192 by 8192 passes the side limit but is refused here.
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxSnapshotPixels) {
    return refused("invalid canvas image dimensions");
  }
  ExternalImagePixels answer{.color_space = "srgb",
                             .pixels = std::make_shared<const std::vector<std::uint8_t>>(
                                 static_cast<std::size_t>(width) * height * 4, std::uint8_t{0}),
                             .width = width,
                             .height = height,
                             .premultiplied = false,
                             .origin_clean = true};
  const std::optional<std::string> id = text_member(source, "id");
  if (!id) return refused("invalid canvas source");
  // The canvas may have been resized or redrawn since the page last told the host.
  (void)canvas_context_operation(host, "sync", source, Json());
  const auto found = host.canvases.find(*id);
  // A canvas without a record is not an error; it reads as transparent black.
  if (found == host.canvases.end()) return answer;
  const Json configuration = parse_json_argument(found->second.configuration, Json());
  const bool display_p3 = configuration.is_object() && text_member(configuration, "colorSpace") == "display-p3";
  const bool opaque =
      !configuration.is_object() || text_member(configuration, "alphaMode").value_or("opaque") == "opaque";
  if (display_p3) answer.color_space = "display-p3";

  // Rounds the row up to a multiple of 256 bytes: a width of 100 needs 800 bytes and gets 1024.
  // encode_frame must step by this same pitch.
  const std::uint32_t row_pitch =
      (width * kFrameBytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const GpuCanvasContext& context = found->second;
  const std::optional<GpuToken> token = current_texture_token(context);
  std::optional<std::vector<std::uint8_t>> rows;
  if (!token) {
    // Past the task that drew it the canvas reads as the frame it shows, which is already converted; a canvas
    // that never showed one reads as transparent.
    const std::optional<gpu::ResourceHandle> shown =
        context.retained_texture ? context.retained_texture : presented_frame_texture(context);
    if (!shown || !host.logical_device) return answer;
    gpu::LogicalDevice& device = *host.logical_device;
    const gpu::CanvasTexture* frame = device.table().get<gpu::CanvasTexture>(*shown);
    // A frame of another size was shown before a resize the canvas has not drawn into yet.
    if (!frame || !frame->native || frame->width != width || frame->height != height) return answer;
    rows = gpu::read_texture(device, *shown, {width, height, 1}, row_pitch);
  } else {
    const TextureRecord* texture = resolve_record<TextureRecord>(host, *token);
    if (!texture || !texture->native || !host.logical_device) {
      return refused("canvas drawing buffer could not be read");
    }
    gpu::LogicalDevice& device = *host.logical_device;
    const std::optional<gpu::ResourceHandle> frame =
        gpu::convert_canvas_colors(device, *texture->native, std::nullopt, opaque, display_p3);
    if (!frame) return refused("canvas drawing buffer could not be read");
    rows = gpu::read_texture(device, *frame, {width, height, 1}, row_pitch);
    // The temporary frame is removed before the result is tested, so a failed read does not leave
    // it in the table.
    device.table().remove(*frame);
  }
  if (!rows) return refused("canvas snapshot failed");
  encode_frame(*rows, row_pitch, display_p3, answer);
  return answer;
}

}  // namespace morva::js
