// Small computations the renderer's upload, the canvas rasteriser and the image cache share: the GPU instance of a
// box shadow, the GPU op of a canvas rectangle, colour encodings, a Gaussian weight, the channel order of the
// non-separable blend modes, the two-circle gradient root test, the file stamp and the body of an image decode job.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "morva-base/channel.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

// One box shadow as the shadow program reads it (112 bytes), device pixels. The shadow shows only outside the
// box that casts it (`caster`, its corners rounded by `caster_radii`): a translucent box does not reveal its own
// shadow through it.
struct ShadowInstance {
  float lower[2] = {0, 0};
  float upper[2] = {0, 0};
  float params[4] = {0, 0, 0, 0};  // sigma, corner radius, z, 0
  float color[4] = {0, 0, 0, 0};
  float clip_min[2] = {0, 0};
  float clip_max[2] = {0, 0};
  float clip_radii[4] = {0, 0, 0, 0};
  float caster[4] = {0, 0, 0, 0};        // left, top, right, bottom
  float caster_radii[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-right, bottom-left
};
static_assert(sizeof(ShadowInstance) == 112);

[[nodiscard]] ShadowInstance box_shadow_instance(const RoundedRect& box, const PaintColor& color, Vec2 offset,
                                                 float spread, float blur, std::int32_t z, const Transform2D& t,
                                                 const std::optional<RoundedRect>& clip);

// A rectangle draw of the canvas executor, numbers as the canvas keeps them.
struct CanvasRectDraw {
  double x = 0, y = 0, w = 0, h = 0;
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};  // a, b, c, d, e, f
  std::array<double, 4> color{0, 0, 0, 0};
  double line_width = 0;  // 0 fills
  bool clip = false;
};

// The record of the "canvas2d rectangles" program.
struct CanvasRectOp {
  std::array<float, 4> rect{};       // x, y, width, height (normalised)
  std::array<float, 4> inverse_x{};  // first row of the inverse transform, then 0
  std::array<float, 4> inverse_y{};
  std::array<float, 4> color{};
  std::array<float, 4> options{};  // line width, clip switch (0 or 1), 0, 0
  std::uint8_t clip = 0;
};

// The ops of the draws that survive: a singular transform or a non-finite value skips a draw.
[[nodiscard]] std::vector<CanvasRectOp> canvas_rect_ops(std::span<const CanvasRectDraw> draws);

// One linear channel encoded with the sRGB transfer function, clamped to 0..1.
[[nodiscard]] float linear_to_srgb(float c);

// Straight 8-bit RGBA of a premultiplied linear colour, packed red in the low byte.
[[nodiscard]] std::uint32_t paint_color_to_rgba8(const PaintColor& c);

// Appends exp(-i² / (2σ²)).
void append_gaussian_weight(std::vector<double>& weights, int offset, double sigma);

// Orders two of the three colour channels (indices 0 to 2) by their total order; an index above 2 stops the program.
[[nodiscard]] bool channel_less(const std::array<double, 3>& color, std::size_t i, std::size_t j);

// Whether a root t of the two-circle gradient is valid: dr·t + r0 >= 0.
[[nodiscard]] bool two_circle_root_valid(double t, double dr, double r0);

// A pair that changes when the file is rewritten (modification time in nanoseconds and size); none when the
// metadata cannot be read.
using FileStamp = std::pair<std::uint64_t, std::uint64_t>;
[[nodiscard]] std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// A decoded image, RGBA8 rows packed.
struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};
using ImageDecoder = std::function<std::optional<DecodedImage>(std::span<const std::uint8_t>)>;

struct DecodeJob {
  std::vector<std::uint8_t> bytes;
  std::uint64_t key = 0;
  std::uint32_t limit = 0;  // largest width and height accepted
};
using DecodeResult = std::pair<std::uint64_t, std::shared_ptr<const DecodedImage>>;

// The body of one decode thread: decodes, keeps the image only when 1 <= width, height <= limit, and sends
// (key, image or none); a message to a receiver that is gone is dropped.
void run_decode_job(DecodeJob job, const ImageDecoder& decode, const morva::base::Sender<DecodeResult>& results);

}  // namespace zog::draw
