/*
 * Tests a single font face and the shaping built on it: metrics, rejection of bad data, face
 * identity, hinted outlines, then advances, kerning, direction and script of shaped runs. The
 * expected values are the known numbers of Liberation Sans Regular in font units, scaled by size /
 * 2048, or sums of advances that FreeType reads from the same file. Text ranges and clusters are
 * byte offsets into UTF-8.
 */
#include "zog-text/shaping/font_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "zog-text/shaping/shape.h"
#include "zog-text/testing/test_fonts.h"

namespace zog::text {
namespace {

using testing::kLiberationSansRegular;
using testing::read_font_file;

// Reads the file anew on each call, so two calls give faces over two separate buffers; the
// identity test below relies on that.
FontFace liberation() {
  auto face = FontFace::from_bytes(read_font_file(kLiberationSansRegular), 0);
  EXPECT_TRUE(face) << face.error().message();
  return *face;
}

TEST(FontFace, ReadsHheaAndOs2Metrics) {
  const FontFace face = liberation();
  EXPECT_EQ(face.units_per_em(), 2048);
  EXPECT_EQ(face.ascent(), 1854);
  // The descent is a positive distance below the baseline. At size 16 it scales to 434 * 16 / 2048
  // = 3.39.
  EXPECT_EQ(face.descent(), 434);
  EXPECT_EQ(face.line_gap(), 67);
  EXPECT_EQ(face.x_height(), 1082);
  EXPECT_EQ(face.cap_height(), 1409);
  const ScaledMetrics m = face.scaled_metrics(16);
  EXPECT_FLOAT_EQ(m.ascent, 1854.0f * 16 / 2048);
  EXPECT_FLOAT_EQ(m.descent, 434.0f * 16 / 2048);
  EXPECT_EQ(m.size, 16);
}

TEST(FontFace, BadBytesAreInvalidFontData) {
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::uint8_t> noise(4096);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  for (auto bytes : {noise, std::vector<std::uint8_t>{}}) {
    auto face = FontFace::from_bytes(bytes, 0);
    ASSERT_FALSE(face);
    EXPECT_EQ(face.error().message(), "invalid font data");
  }
  // The bytes are good here and only the face index is out of range, yet the error is the same.
  auto beyond = FontFace::from_bytes(read_font_file(kLiberationSansRegular), 3);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().message(), "invalid font data");
}

TEST(FontFace, CopiesAndFacesOfOneBufferAreTheSameFace) {
  const auto data = FontData::from_bytes(read_font_file(kLiberationSansRegular));
  const FontFace a = *FontFace::create(data, 0);
  const FontFace b = *FontFace::create(data, 0);
  EXPECT_TRUE(a.same_face(b));
  // The same file read into another buffer is a different face: identity goes by the buffer, not
  // by equal contents.
  EXPECT_FALSE(a.same_face(liberation()));
}

// Light hinting puts an x's top on a whole pixel row near its design x-height, at each size asked for in turn (the
// face keeps its last size), with the baseline at y 0 and y downward; a glyph without an outline has none.
TEST(FontFace, HintedOutlinesSitOnWholeRows) {
  const FontFace face = liberation();
  const std::uint32_t x = face.glyph_for_char('x');
  for (const float size : {15.0f, 21.0f, 15.0f}) {
    const std::vector<std::vector<double>> outline = face.hinted_outline(x, size);
    ASSERT_FALSE(outline.empty()) << size;
    // A command's first number is its kind: an outline opens with kind 0 and ends with kind 4. The
    // coordinates follow as x, y pairs, so the y values stand at indices 2, 4 and so on.
    EXPECT_EQ(outline.front()[0], 0);
    EXPECT_EQ(outline.back()[0], 4);
    // With y growing downward the top is the smallest y and the bottom the largest.
    double top = 1e9, bottom = -1e9;
    for (const auto& command : outline) {
      for (std::size_t i = 2; i < command.size(); i += 2) {
        top = std::min(top, command[i]);
        bottom = std::max(bottom, command[i]);
      }
    }
    // At size 15 the design height is 1082 * 15 / 2048 = 7.92, so the top is expected at row -8;
    // at 21 it is 11.09, near row -11. The tolerance leaves room for the rounding to a whole row.
    const double design = -1082.0 * size / 2048;
    EXPECT_EQ(top, std::round(top)) << size;
    EXPECT_NEAR(top, design, 0.75) << size;
    EXPECT_NEAR(bottom, 0, 0.01) << size;
  }
  EXPECT_TRUE(face.hinted_outline(face.glyph_for_char(' '), 15).empty());
  EXPECT_TRUE(face.hinted_outline(x, 0).empty());
}

TEST(Shaping, AdvancesAreTheHmtxAdvancesScaled) {
  const FontFace face = liberation();
  const LayoutRun run = shape_run("Hello, world", 0, 12, face, 16);
  // The width equals the plain sum of advances, so no pair in this text is kerned.
  EXPECT_FLOAT_EQ(run.width, static_cast<float>(testing::hmtx_advance_sum(kLiberationSansRegular, U"Hello, world")) * 16 / 2048);
  EXPECT_EQ(run.glyphs.size(), 12u);
  // One byte and one glyph per character here, so glyph 4 comes from byte 4.
  EXPECT_EQ(run.clusters[4], 4u);
  EXPECT_EQ(run.script, "Latn");
  EXPECT_EQ(run.script_class, 7);
  EXPECT_FALSE(run.right_to_left);
}

TEST(Shaping, KerningIsOn) {
  const FontFace face = liberation();
  // Size 2048 equals the units per em, so the scale is 1 and the width compares directly with the
  // unscaled sum. Pairs such as AV draw closer together and make it smaller.
  const LayoutRun run = shape_run("AVATAR", 0, 6, face, 2048);
  EXPECT_LT(run.width, static_cast<float>(testing::hmtx_advance_sum(kLiberationSansRegular, U"AVATAR")));
}

TEST(Shaping, DirectionAndScript) {
  const FontFace face = liberation();
  // Four Hebrew letters of two bytes each, so the range ends at byte 8.
  const std::string hebrew = "\u05e9\u05dc\u05d5\u05dd";
  const LayoutRun rtl = shape_run(hebrew, 0, hebrew.size(), face, 16);
  EXPECT_TRUE(rtl.right_to_left);
  EXPECT_EQ(rtl.script, "Hebr");
  EXPECT_EQ(rtl.script_class, 5);
  // Clusters run backwards in a right-to-left run.
  ASSERT_FALSE(rtl.clusters.empty());
  EXPECT_GT(rtl.clusters.front(), rtl.clusters.back());
  // Digits and spaces belong to no one script, so a run of nothing else gets the tag Zzzz and a
  // class of its own.
  const LayoutRun digits = shape_run("12 34", 0, 5, face, 16);
  EXPECT_EQ(digits.script, "Zzzz");
  EXPECT_EQ(digits.script_class, 11);
  // An empty range within a longer text gives no glyphs and zero width.
  const LayoutRun empty = shape_run("abc", 1, 1, face, 16);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(script_class_for_tag("Cyrl"), 12);
}

TEST(Shaping, OpticalSizeIsClamped) {
  // 12 is raised to the lower bound 17, 40 passes unchanged, and 200 is cut to the upper bound 96.
  EXPECT_EQ(default_variation_settings(12)[1].value, 17);
  EXPECT_EQ(default_variation_settings(40)[1].value, 40);
  EXPECT_EQ(default_variation_settings(200)[1].value, 96);
}

}  // namespace
}  // namespace zog::text
