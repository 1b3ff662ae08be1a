/*
 * Checks drawing helpers against hand-computed values: shadow instances, canvas rectangles, colour
 * encodings, file stamps, image decoding jobs and bitmap creation. Many cases sit on a boundary,
 * such as a size at the limit and one just past it, or a negative radius or width. The decode case
 * sends its results through a channel, so they are read back in the order the jobs ran.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>

#include "zog-draw/geometry/canvas_bitmap.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw {
namespace {

TEST(ShadowInstance, ScaleReachesSigmaAndBounds) {
  const Transform2D scale2{2, 0, 0, 2, 0, 0};
  const auto s = box_shadow_instance({{10, 10, 20, 20}, {}}, {0, 0, 0, 1}, {0, 0}, 4, 10, 3, scale2, std::nullopt);
  EXPECT_EQ(s.params[0], 10.0f);  // sigma
  EXPECT_EQ(s.params[1], 0.0f);   // corner radius
  EXPECT_EQ(s.params[2], 3.0f);
  // The mapped box (20, 20)-(60, 60) outset by 8 device pixels.
  EXPECT_EQ(s.lower[0], 12.0f);
  EXPECT_EQ(s.lower[1], 12.0f);
  EXPECT_EQ(s.upper[0], 68.0f);
  // With no clip given, the instance still carries clip bounds, opened so wide that they cut
  // nothing on the canvas.
  EXPECT_EQ(s.clip_min[0], -1e9f);
  // The box that casts it, mapped but not moved or spread: the shadow shows only outside it.
  EXPECT_EQ(std::to_array(s.caster), (std::array<float, 4>{20, 20, 60, 60}));
  // The offset (5, 5) and spread 4 leave the caster alone; its radii double with the scale, and -4
  // is clamped to 0.
  const auto rounded = box_shadow_instance({{10, 10, 20, 20}, {1, 2, 3, -4}}, {}, {5, 5}, 4, 0, 0, scale2, {});
  EXPECT_EQ(std::to_array(rounded.caster), (std::array<float, 4>{20, 20, 60, 60}));
  EXPECT_EQ(std::to_array(rounded.caster_radii), (std::array<float, 4>{2, 4, 6, 0}));

  const auto negative = box_shadow_instance({{0, 0, 20, 20}, {6, 0, 0, 0}}, {}, {1, 2}, -10, 0, 0, {},
                                            RoundedRect{{0, 0, 5, 5}, {1, -2, 0, 0}});
  EXPECT_EQ(negative.params[1], 0.0f);  // max(0, -10 + 6)
  EXPECT_EQ(negative.clip_max[0], 5.0f);
  EXPECT_EQ(negative.clip_radii[1], 0.0f);
}

TEST(CanvasRectOps, NormaliseInvertAndSkip) {
  const std::vector<CanvasRectDraw> draws{
      {100, 10, -50, 20, {2, 0, 0, 4, 6, 8}, {1, 0, 0, 1}, 0, true},
      {0, 0, 1, 1, {0, 0, 0, 0, 0, 0}},                           // singular: skipped
      {0, 0, 1, 1, {1, 0, 0, 1, 0, 0}, {std::nan(""), 0, 0, 1}},  // not finite: skipped
  };
  const auto ops = canvas_rect_ops(draws);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].rect, (std::array<float, 4>{50, 10, 50, 20}));
  // The transform maps x to 2x + 6 and y to 4y + 8, so the inverse rows are 0.5x - 3 and 0.25y -
  // 2. The width of -50 from x = 100 has become 50 from x = 50.
  EXPECT_EQ(ops[0].inverse_x, (std::array<float, 4>{0.5f, 0, -3, 0}));
  EXPECT_EQ(ops[0].inverse_y, (std::array<float, 4>{0, 0.25f, -2, 0}));
  EXPECT_EQ(ops[0].options, (std::array<float, 4>{0, 1, 0, 0}));
  EXPECT_EQ(ops[0].clip, 1);
}

TEST(ColourEncodings, SrgbAndBytes) {
  EXPECT_NEAR(linear_to_srgb(0.0031308f), 0.04045f, 1e-6);
  EXPECT_FLOAT_EQ(linear_to_srgb(2), 1.0f);
  // Paint colours are premultiplied: red 0.5 / alpha 0.5 gives 255 in the low byte, and alpha
  // 127.5 rounds up to 0x80.
  EXPECT_EQ(paint_color_to_rgba8({0.5f, 0, 0, 0.5f}), 0x800000FFu);
  EXPECT_EQ(paint_color_to_rgba8({0, 0, 0, 0}), 0u);
  // Alpha is clamped before it divides; a colour with almost no alpha has no colour left.
  EXPECT_EQ(paint_color_to_rgba8({1, 0, 0, 2}), 0xFF0000FFu);
  EXPECT_EQ(paint_color_to_rgba8({0.5f, 0.5f, 0.5f, 0}), 0u);
  std::vector<double> weights;
  append_gaussian_weight(weights, 0, 2);
  append_gaussian_weight(weights, 2, 2);
  EXPECT_EQ(weights[0], 1.0);
  // The weight is exp(-x² / (2 * sigma²)), not normalised: exp(-4 / 8) for x = 2 and sigma = 2.
  EXPECT_DOUBLE_EQ(weights[1], std::exp(-0.5));
  // This is a total order, with -0 below +0 and NaN above both. A plain < would answer false to
  // all three questions.
  EXPECT_TRUE(channel_less({-0.0, 0.0, std::nan("")}, 0, 1));
  EXPECT_FALSE(channel_less({-0.0, 0.0, std::nan("")}, 2, 1));
  EXPECT_TRUE(channel_less({-0.0, 0.0, std::nan("")}, 1, 2));
  EXPECT_DEATH((void)channel_less({0, 0, 0}, 3, 0), "out of range");
  // Zero still counts as valid: 1 + 1 * -1 is 0, while 1 + 2 * -1 is -1.
  EXPECT_TRUE(two_circle_root_valid(1, -1, 1));
  EXPECT_FALSE(two_circle_root_valid(2, -1, 1));
}

TEST(FileStamp, ChangesWithTheFile) {
  const auto path = std::filesystem::temp_directory_path() / "zog_draw_stamp_test.txt";
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // it is stamped.
  std::ofstream(path) << "one";
  const auto first = file_stamp(path);
  ASSERT_TRUE(first);
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  std::ofstream(path) << "longer text";
  EXPECT_NE(file_stamp(path), first);
  std::filesystem::remove(path);
  EXPECT_FALSE(file_stamp(path));
}

TEST(DecodeJob, KeepsImagesWithinTheLimit) {
  const ImageDecoder square = [](std::span<const std::uint8_t> bytes) -> std::optional<DecodedImage> {
    if (bytes.empty()) return std::nullopt;
    return DecodedImage{bytes[0], bytes[1], {}};
  };
  auto [sender, receiver] = morva::base::channel<DecodeResult>();
  run_decode_job({{8, 8}, 1, 8}, square, sender);
  run_decode_job({{9, 8}, 2, 8}, square, sender);
  run_decode_job({{8, 9}, 3, 8}, square, sender);
  run_decode_job({{}, 4, 8}, square, sender);
  const auto fits = receiver.try_recv();
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->first, 1u);
  ASSERT_TRUE(fits->second);
  EXPECT_EQ(fits->second->width, 8u);
  for (std::uint64_t key = 2; key <= 4; ++key) {
    // The outer optional says a message arrived, the inner one holds the image. Jobs 2 and 3
    // exceed the limit of 8 on one side and job 4 has no bytes, yet each still reports its key.
    const auto none = receiver.try_recv();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->first, key);
    EXPECT_FALSE(none->second);
  }
  // With the receiver gone the result is dropped quietly.
  { auto gone = std::move(receiver); }
  run_decode_job({{1, 1}, 5, 8}, square, sender);
}

TEST(CanvasBitmap, SizeLimitAndInitialContents) {
  EXPECT_TRUE(CanvasBitmap::create(4096, 4096, true));
  EXPECT_FALSE(CanvasBitmap::create(4096, 4097, true));
  EXPECT_FALSE(CanvasBitmap::create(0, 100, true));
  // In 32 bits this product would wrap round to 1 and pass the size limit.
  EXPECT_FALSE(CanvasBitmap::create(0xFFFFFFFF, 0xFFFFFFFF, true));
  EXPECT_EQ(CanvasBitmap::create(2, 1, false)->pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255}));
  const auto clear = CanvasBitmap::create(2, 1, true);
  EXPECT_EQ(clear->pixels, std::vector<std::uint8_t>(8, 0));
}

}  // namespace
}  // namespace zog::draw
