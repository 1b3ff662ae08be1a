// Text drawn with a brush other than its plain colour: the run's coverage image combined with the brush pixel by
// pixel on the CPU into a premultiplied, sRGB-encoded RGBA image that the text pass draws like a colour glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

// A run's rasterised coverage.
struct CoverageImage {
  enum class Form : std::uint8_t {
    Alpha,  // 4 bytes a pixel, coverage in the fourth
    Rgb,    // 4 bytes a pixel, coverage the largest of the first three
    Rgb16,  // 8 bytes a pixel, coverage the largest of the first three little-endian 16-bit values
  };
  Form form = Form::Alpha;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  // The caller's identification of the image, carried over to the filled image.
  std::uint64_t tag = 0;
};

// How the text is painted: a brush (none keeps the coverage and tints it with `color`) under the text's
// transform.
struct TextPaint {
  std::optional<Brush> brush;
  Transform2D transform;
  PaintColor color;
};

struct FilledText {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t tag = 0;
  // Multiplies the image when drawn.
  PaintColor tint;
  // The coverage image came back as it was (no brush): the pixels are in its form, not RGBA8.
  bool unchanged = false;
};

// Pixel (i, j) samples the brush at ((i + 0.5) / scale + origin x, (j + 0.5) / scale + origin y) taken back
// through the inverse transform; a singular transform leaves the image transparent.
[[nodiscard]] FilledText fill_text_coverage(const TextPaint& paint, const CoverageImage& coverage, float origin_x,
                                            float origin_y, float scale);

}  // namespace zog::draw
