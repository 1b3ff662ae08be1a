#include "zog-draw/text/text_fill.h"

#include <gtest/gtest.h>

namespace zog::draw {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

Pixel pixel(const FilledText& image, std::size_t index) {
  return {image.pixels[index * 4], image.pixels[index * 4 + 1], image.pixels[index * 4 + 2],
          image.pixels[index * 4 + 3]};
}

// A row of pixels in the alpha form, one coverage byte each.
CoverageImage alpha_row(std::initializer_list<std::uint8_t> coverage) {
  CoverageImage image{CoverageImage::Form::Alpha, static_cast<std::uint32_t>(coverage.size()), 1, {}, 42};
  for (const std::uint8_t c : coverage) image.pixels.insert(image.pixels.end(), {9, 9, 9, c});
  return image;
}

const std::vector<BrushStop> kRedToBlue = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};

TEST(TextFill, SolidBrushPremultipliesByCoverage) {
  const TextPaint red{SolidBrush{{1, 0, 0, 1}}, {}, {}};
  const FilledText out = fill_text_coverage(red, alpha_row({128, 0, 255}), 0, 0, 1);
  EXPECT_EQ(pixel(out, 0), (Pixel{128, 0, 0, 128}));
  EXPECT_EQ(pixel(out, 1), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixel(out, 2), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(out.tint, (PaintColor{1, 1, 1, 1}));
  EXPECT_EQ(out.tag, 42u);

  // A half-transparent brush: straight sRGB bytes times coverage times alpha.
  const TextPaint faint{SolidBrush{{0.5f, 0, 0, 0.5f}}, {}, {}};
  EXPECT_EQ(pixel(fill_text_coverage(faint, alpha_row({255}), 0, 0, 1), 0), (Pixel{128, 0, 0, 128}));
}

TEST(TextFill, CoverageForms) {
  const TextPaint white{SolidBrush{{1, 1, 1, 1}}, {}, {}};
  CoverageImage rgb{CoverageImage::Form::Rgb, 1, 1, {10, 200, 30, 0}, 0};
  EXPECT_EQ(pixel(fill_text_coverage(white, rgb, 0, 0, 1), 0), (Pixel{200, 200, 200, 200}));
  CoverageImage wide{CoverageImage::Form::Rgb16, 1, 1, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}, 0};
  EXPECT_EQ(pixel(fill_text_coverage(white, wide, 0, 0, 1), 0), (Pixel{255, 255, 255, 255}));
  // Too few bytes for the size: the rest stays transparent instead of being read past the end.
  CoverageImage short_image{CoverageImage::Form::Alpha, 2, 2, {0, 0, 0, 255}, 0};
  const FilledText out = fill_text_coverage(white, short_image, 0, 0, 1);
  ASSERT_EQ(out.pixels.size(), 16u);
  EXPECT_EQ(pixel(out, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(pixel(out, 3), (Pixel{0, 0, 0, 0}));
}

TEST(TextFill, GradientsSampleThroughTheInverseTransform) {
  // Pixel centres at x = 0.5, 1.5, 2.5, 3.5 over a gradient from x 0.5 to 3.5.
  const TextPaint linear{LinearGradientBrush{{0.5f, 0}, {3.5f, 0}, kRedToBlue}, {}, {}};
  const FilledText out = fill_text_coverage(linear, alpha_row({255, 255, 255, 255}), 0, 0, 1);
  EXPECT_EQ(pixel(out, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(out, 3), (Pixel{0, 0, 255, 255}));

  // Scaled by 2 and moved: pixel 0 of a 2x image at origin (10, 0) is the point (10.25, 0.25), which the
  // transform (x2, +10) takes back to x 0.125, before the gradient's start.
  const TextPaint moved{LinearGradientBrush{{1, 0}, {2, 0}, kRedToBlue}, {2, 0, 0, 2, 10, 0}, {}};
  EXPECT_EQ(pixel(fill_text_coverage(moved, alpha_row({255}), 10, 0, 2), 0), (Pixel{255, 0, 0, 255}));

  // A gradient whose start is its end gives the colour at t = 0.
  const TextPaint point{LinearGradientBrush{{2, 0}, {2, 0}, kRedToBlue}, {}, {}};
  EXPECT_EQ(pixel(fill_text_coverage(point, alpha_row({0, 0, 0, 255}), 0, 0, 1), 3), (Pixel{255, 0, 0, 255}));

  const TextPaint radial{RadialGradientBrush{1, {0.5f, 0.5f}, kRedToBlue}, {}, {}};
  const FilledText rings = fill_text_coverage(radial, alpha_row({255, 255}), 0, 0, 1);
  EXPECT_EQ(pixel(rings, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rings, 1), (Pixel{0, 0, 255, 255}));

  // Conic angles run clockwise from straight up: the point right of the centre is a quarter turn.
  const TextPaint conic{ConicGradientBrush{0, {0.5f, 0.5f}, {{0, {0, 0, 0, 1}}, {0.5f, {1, 1, 1, 1}}}}, {}, {}};
  const Pixel quarter = pixel(fill_text_coverage(conic, alpha_row({0, 255}), 0, 0, 1), 1);
  EXPECT_NEAR(quarter[0], 128, 1) << "half-way between black and white, as gradients mix in sRGB";
}

TEST(TextFill, SingularTransformAndNoBrush) {
  const TextPaint flat{SolidBrush{{1, 0, 0, 1}}, {1, 0, 2, 0, 0, 0}, {}};
  const FilledText out = fill_text_coverage(flat, alpha_row({255, 255}), 0, 0, 1);
  EXPECT_EQ(out.pixels, std::vector<std::uint8_t>(8, 0));

  const CoverageImage input = alpha_row({7, 200});
  const TextPaint none{std::nullopt, {}, {0.5f, 0.25f, 0, 0.5f}};
  const FilledText kept = fill_text_coverage(none, input, 0, 0, 1);
  EXPECT_TRUE(kept.unchanged);
  EXPECT_EQ(kept.pixels, input.pixels);
  EXPECT_EQ(kept.tint, (PaintColor{0.5f, 0.25f, 0, 0.5f}));
}

}  // namespace
}  // namespace zog::draw
