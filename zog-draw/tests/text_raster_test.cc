#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>

#include "zog-draw/text/glyph_raster.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-draw/text/text_run_cache.h"
#include "zog-text/testing/test_fonts.h"

namespace zog::draw {
namespace {

using zog::text::FontFace;
using zog::text::testing::TestFonts;

// Every test starts with the coverage curve on and an empty cache, whatever ran before.
class TextRasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_coverage_flag(false);
    clear_text_run_cache();
    auto created = SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(created) << created.error().message();
    provider_ = *created;
  }

  static TextRunRequest request(std::string text, float size, float logical_size,
                                std::optional<std::string> family = std::nullopt) {
    TextRunRequest r;
    r.text = std::move(text);
    r.family = std::move(family);
    r.size = size;
    r.logical_size = logical_size;
    return r;
  }

  TestFonts fonts_;
  std::shared_ptr<SystemTextProvider> provider_;
};

TEST_F(TextRasterTest, CoverageCurve) {
  EXPECT_EQ(adjust_coverage_8(0), 0);
  EXPECT_EQ(adjust_coverage_8(255), 255);
  EXPECT_EQ(adjust_coverage_8(128), 201);
  EXPECT_NEAR(adjust_coverage(0.5f), 0.786f, 0.001f);
  EXPECT_EQ(adjust_coverage(-3.0f), 0.0f);
  EXPECT_EQ(adjust_coverage(7.0f), 1.0f);
  set_coverage_flag(true);
  EXPECT_EQ(adjust_coverage_8(128), 128);
  set_coverage_flag(false);
}

TEST_F(TextRasterTest, RenderSettingsFollowTheScale) {
  struct Case {
    float size;
    float logical;
    bool high_density;
    float embolden;
  };
  for (const Case& c : {Case{32, 16, true, 0.2f}, Case{32, 32, false, 0}, Case{32, 0, false, 0},
                        Case{160, 16, true, 0.4f}, Case{24, 16, true, 0.15f}, Case{23, 16, false, 0},
                        Case{32, std::numeric_limits<float>::infinity(), false, 0}}) {
    const GlyphRenderSettings s = glyph_render_settings(request("a", c.size, c.logical));
    EXPECT_EQ(s.high_density, c.high_density) << c.size << "/" << c.logical;
    EXPECT_FLOAT_EQ(s.embolden, c.embolden) << c.size << "/" << c.logical;
  }
  EXPECT_EQ(glyph_render_settings(request("a", 0.25f, 0)).em, 1.0f);
}

TEST_F(TextRasterTest, MaskConversion) {
  // A pixel of coverage 128 between two empty ones.
  const GlyphImage mask{GlyphImage::Content::Mask, 0, 0, 3, 1, {0, 128, 0}};
  const GlyphRaster spread = glyph_image_to_bitmap(mask, false);
  ASSERT_EQ(spread.data.size(), 12u);
  EXPECT_EQ(std::vector<std::uint8_t>(spread.data.begin() + 4, spread.data.begin() + 8),
            (std::vector<std::uint8_t>{181, 201, 181, 0}));
  // The neighbours take a tenth of the middle pixel in one channel each.
  EXPECT_EQ(std::vector<std::uint8_t>(spread.data.begin(), spread.data.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 20, 0}));
  const GlyphRaster grey = glyph_image_to_bitmap(mask, true);
  EXPECT_EQ(std::vector<std::uint8_t>(grey.data.begin() + 4, grey.data.begin() + 8),
            (std::vector<std::uint8_t>{201, 201, 201, 0}));

  const GlyphImage subpixel{GlyphImage::Content::SubpixelMask, 0, 0, 1, 1, {255, 128, 0, 9}};
  EXPECT_EQ(glyph_image_to_bitmap(subpixel, false).data, subpixel.data);
  EXPECT_EQ(glyph_image_to_bitmap(subpixel, true).data, (std::vector<std::uint8_t>{152, 152, 152, 9}));

  const GlyphImage colour{GlyphImage::Content::Color, 0, 0, 1, 1, {1, 2, 3, 4}};
  const GlyphRaster kept = glyph_image_to_bitmap(colour, true);
  EXPECT_EQ(kept.kind, GlyphRaster::Kind::Color);
  EXPECT_EQ(kept.data, colour.data);

  // A mask whose bytes do not match its size draws nothing instead of reading past them.
  const GlyphRaster broken = glyph_image_to_bitmap({GlyphImage::Content::Mask, 0, 0, 4, 4, {1, 2}}, true);
  EXPECT_EQ(broken.width * broken.height, 0u);
}

// Sums of the green channel (the glyph's own coverage in both mask kinds) over a run's glyphs.
std::uint64_t green_ink(const std::vector<RasterGlyph>& glyphs) {
  std::uint64_t sum = 0;
  for (const RasterGlyph& g : glyphs) {
    for (std::size_t i = 1; i < g.bitmap.data.size(); i += 4) sum += g.bitmap.data[i];
  }
  return sum;
}

TEST_F(TextRasterTest, HighDensityRunsAreGreyAndEmboldened) {
  const std::vector<RasterGlyph> dense = rasterize_run(*provider_, request("Hamburg", 32, 16));
  const std::vector<RasterGlyph> plain = rasterize_run(*provider_, request("Hamburg", 32, 0));
  ASSERT_EQ(dense.size(), 7u);
  ASSERT_EQ(plain.size(), 7u);
  bool any_spread = false;
  for (std::size_t k = 0; k < dense.size(); ++k) {
    const GlyphRaster& b = dense[k].bitmap;
    ASSERT_EQ(b.data.size(), std::size_t{b.width} * b.height * 4);
    for (std::size_t i = 0; i < b.data.size(); i += 4) {
      ASSERT_EQ(b.data[i], b.data[i + 1]);
      ASSERT_EQ(b.data[i + 2], b.data[i + 1]);
      ASSERT_EQ(b.data[i + 3], 0);
    }
    const GlyphRaster& p = plain[k].bitmap;
    for (std::size_t i = 0; i < p.data.size(); i += 4) any_spread = any_spread || p.data[i] != p.data[i + 2];
    // Glyphs sit left to right above the baseline.
    EXPECT_LT(dense[k].y, 0);
    if (k > 0) {
      EXPECT_GT(dense[k].x, dense[k - 1].x);
    }
  }
  EXPECT_TRUE(any_spread) << "a scale-1 run takes per-channel coverage";
  // Emboldening adds ink: 0.2 px around every outline of seven glyphs.
  EXPECT_GT(green_ink(dense), green_ink(plain) + 255 * 7);
}

TEST_F(TextRasterTest, SpacesAndMissingCharacters) {
  const std::vector<RasterGlyph> spaced = rasterize_run(*provider_, request("i i", 20, 20));
  ASSERT_EQ(spaced.size(), 2u) << "a space has no bitmap";
  const float with_space = spaced[1].x - spaced[0].x;
  const std::vector<RasterGlyph> tight = rasterize_run(*provider_, request("ii", 20, 20));
  ASSERT_EQ(tight.size(), 2u);
  EXPECT_GT(with_space, tight[1].x - tight[0].x + 3);

  // A private-use character no face has draws nothing and moves the next piece (Devanagari here) half an em
  // further than the piece's own glyphs would.
  const std::vector<RasterGlyph> missing = rasterize_run(*provider_, request("i\uE000\u0915", 20, 20));
  const std::vector<RasterGlyph> present = rasterize_run(*provider_, request("i\u0915", 20, 20));
  ASSERT_EQ(missing.size(), 2u);
  ASSERT_EQ(present.size(), 2u);
  EXPECT_NEAR(missing[1].x - present[1].x, 10, 0.01f);

  EXPECT_TRUE(rasterize_run(*provider_, request("", 20, 20)).empty());
}

// An emoji comes from the colour emoji face (its only face), in colour and at the size asked for, not at the
// face's one large strike; the glyph's bitmap, scaled, keeps its place on the baseline.
TEST(ColourEmoji, DrawnInColourAtTheSizeAskedFor) {
  TestFonts fonts(true, {zog::text::testing::kNotoColorEmoji});
  auto provider = SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(provider) << provider.error().message();
  for (const float size : {20.0f, 48.0f}) {
    TextRunRequest r;
    r.text = "\U0001F50D";
    r.size = size;
    r.logical_size = size;
    const std::vector<RasterGlyph> glyphs = rasterize_run(**provider, r);
    ASSERT_EQ(glyphs.size(), 1u) << size;
    const GlyphRaster& bitmap = glyphs[0].bitmap;
    EXPECT_EQ(bitmap.kind, GlyphRaster::Kind::Color) << size;
    EXPECT_NEAR(static_cast<float>(bitmap.width), size * 1.2f, size * 0.25f) << size;
    EXPECT_NEAR(static_cast<float>(bitmap.height), size * 1.2f, size * 0.25f) << size;
    EXPECT_LT(glyphs[0].y, 0) << size;  // above the baseline
    EXPECT_GT(glyphs[0].y + static_cast<float>(bitmap.height), 0) << size;
    ASSERT_EQ(bitmap.data.size(), std::size_t{bitmap.width} * bitmap.height * 4) << size;
    bool coloured = false;
    for (std::size_t i = 0; i + 3 < bitmap.data.size() && !coloured; i += 4) {
      coloured = bitmap.data[i + 3] > 128 && (bitmap.data[i] != bitmap.data[i + 1] || bitmap.data[i + 1] != bitmap.data[i + 2]);
    }
    EXPECT_TRUE(coloured) << size;
  }
}

TEST_F(TextRasterTest, DamagedWebFontsAreRefusedOrDrawOnlyWhatTheyHold) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> garbage(4096);
  for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
  const std::vector<std::uint8_t> whole = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  const auto cut = [&](std::size_t twentieths) {
    return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                                         whole.size() * twentieths / 20));
  };
  // Bytes that do not open as a font are refused: their family is never resolved, so its text falls back.
  EXPECT_FALSE(provider_->register_font_bytes("Garbage", garbage, 400, false));
  EXPECT_FALSE(provider_->register_font_bytes("Third", cut(7), 400, false));
  // A file cut short near its end still opens; its glyphs draw from the bytes it has, without reading past them.
  ASSERT_TRUE(provider_->register_font_bytes("Most", cut(19), 400, false).value_or(false));
  for (const char* family : {"Garbage", "Third", "Most"}) {
    const std::vector<RasterGlyph> glyphs = rasterize_run(*provider_, request("Wm \u0436\u4E2D", 24, 24, family));
    for (const RasterGlyph& g : glyphs) {
      EXPECT_EQ(g.bitmap.data.size(), std::size_t{g.bitmap.width} * g.bitmap.height * 4) << family;
    }
  }
}

TEST_F(TextRasterTest, RunCacheShapesEachRunOnce) {
  std::atomic<int> calls = 0;
  const ShapeRunFn counting = [&](const TextProvider& p, const TextRunRequest& r) {
    ++calls;
    return rasterize_run(p, r);
  };
  const auto first = TextRunCache::get_or_shape(*provider_, counting, request("cache", 16, 16));
  const auto again = TextRunCache::get_or_shape(*provider_, counting, request("cache", 16, 16));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_FALSE(first->empty());

  // Each field of the key tells runs apart.
  TextRunRequest bold = request("cache", 16, 16);
  bold.weight = 700;
  TextRunRequest italic = request("cache", 16, 16);
  italic.italic = true;
  for (const TextRunRequest& other : {request("cache", 17, 16), request("cache", 16, 8), bold, italic,
                                      request("cache", 16, 16, "serif"), request("cachf", 16, 16)}) {
    (void)TextRunCache::get_or_shape(*provider_, counting, other);
  }
  EXPECT_EQ(calls, 7);

  // Another provider never takes this one's runs, nor does this one after a registration.
  auto other = SystemTextProvider::create(fonts_.database());
  ASSERT_TRUE(other);
  (void)TextRunCache::get_or_shape(**other, counting, request("cache", 16, 16));
  EXPECT_EQ(calls, 8);
  ASSERT_TRUE(provider_->register_font_bytes(
      "Mono", zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono), 400, false));
  EXPECT_EQ(TextRunCache::size(), 0u) << "a registration empties the cache";
  (void)TextRunCache::get_or_shape(*provider_, counting, request("cache", 16, 16));
  EXPECT_EQ(calls, 9);
  // The dropped run lives on in its holders.
  EXPECT_FALSE(first->empty());
}

TEST_F(TextRasterTest, RunCacheEmptiesWhenFull) {
  const ShapeRunFn empty = [](const TextProvider&, const TextRunRequest&) { return RasterRun{}; };
  for (std::size_t i = 0; i < TextRunCache::kClearAt; ++i) {
    (void)TextRunCache::get_or_shape(*provider_, empty, request("run " + std::to_string(i), 16, 16));
  }
  EXPECT_EQ(TextRunCache::size(), 4096u);
  // A hit leaves the full cache as it is; the next new run empties it first.
  (void)TextRunCache::get_or_shape(*provider_, empty, request("run 7", 16, 16));
  EXPECT_EQ(TextRunCache::size(), 4096u);
  (void)TextRunCache::get_or_shape(*provider_, empty, request("one more", 16, 16));
  EXPECT_EQ(TextRunCache::size(), 1u);
}

TEST_F(TextRasterTest, ChangingTheCoverageFlagEmptiesTheCache) {
  const ShapeRunFn empty = [](const TextProvider&, const TextRunRequest&) { return RasterRun{}; };
  (void)TextRunCache::get_or_shape(*provider_, empty, request("kept", 16, 16));
  EXPECT_FALSE(set_coverage_flag(false));
  EXPECT_EQ(TextRunCache::size(), 1u);
  EXPECT_TRUE(set_coverage_flag(true));
  EXPECT_EQ(TextRunCache::size(), 0u);
  set_coverage_flag(false);
}

TEST_F(TextRasterTest, CachedShaperGivesCoverageBitmaps) {
  CachedRunShaper shaper;
  TextRunKey key;
  key.text = "ab";
  key.device_size = 32;
  key.logical_size = 16;
  const ShapedRun run = shaper.get_or_shape(key, *provider_);
  const std::vector<ShapedGlyph>& glyphs = *run;
  const std::vector<RasterGlyph> raster = rasterize_run(*provider_, request("ab", 32, 16));
  ASSERT_EQ(glyphs.size(), raster.size());
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    EXPECT_EQ(glyphs[k].bitmap->format, GlyphFormat::Coverage);
    EXPECT_EQ(glyphs[k].bitmap->pixels.size(), std::size_t{raster[k].bitmap.width} * raster[k].bitmap.height);
    EXPECT_EQ(glyphs[k].offset_x, raster[k].x);
  }
  EXPECT_EQ(TextRunCache::size(), 1u);
}

}  // namespace
}  // namespace zog::draw

namespace zog::draw {
namespace {

// The ink-weighted mean column of a coverage image, from the pen position.
double ink_centre(const GlyphImage& image) {
  double sum = 0;
  double weighted = 0;
  for (std::uint32_t row = 0; row < image.height; ++row) {
    for (std::uint32_t col = 0; col < image.width; ++col) {
      const double c = image.data[std::size_t{row} * image.width + col];
      sum += c;
      weighted += c * (image.left + col + 0.5);
    }
  }
  return sum > 0 ? weighted / sum : 0;
}

// Outlines are fitted to the pixel grid vertically only: the cap height lands on a whole row (unhinted, a 16 px
// Liberation Sans "T" is 11.01 px tall, its top row all but empty), while a shifted pen moves the ink by that
// part of a pixel, so a glyph keeps its place between pixels.
TEST(GlyphImageTest, VerticalFittingAndShiftedPens) {
  auto face = zog::text::FontFace::from_bytes(
      zog::text::testing::read_font_file(zog::text::testing::kLiberationSansRegular), 0);
  ASSERT_TRUE(face);
  with_sized_face(*face, 16.0f, {}, [&](FT_FaceRec_* ft) {
    ASSERT_NE(ft, nullptr);
    const std::optional<GlyphImage> t = render_glyph_image(ft, face->glyph_for_char(U'T'), 0, false);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->content, GlyphImage::Content::Mask);
    EXPECT_EQ(t->top, 12);
    const std::uint8_t top_middle = t->data[t->width / 2];
    EXPECT_GE(top_middle, 250);

    // "m" has three stems, so the coverage of its columns follows a shift closely.
    const std::uint32_t m = face->glyph_for_char(U'm');
    const std::optional<GlyphImage> whole = render_glyph_image(ft, m, 0, false);
    ASSERT_TRUE(whole);
    double previous = 0;
    for (const float shift : {0.25f, 0.5f, 0.75f}) {
      const std::optional<GlyphImage> moved = render_glyph_image(ft, m, 0, false, shift);
      ASSERT_TRUE(moved);
      const double moved_by = ink_centre(*moved) - ink_centre(*whole);
      EXPECT_NEAR(moved_by, shift, 0.1) << "shift " << shift;
      EXPECT_GT(moved_by, previous);
      previous = moved_by;
    }

    // One load for all four shifts gives what four loads give; a glyph without ink gives none for each.
    const std::array<float, 4> shifts{0.0f, 0.25f, 0.5f, 0.75f};
    const std::vector<std::optional<GlyphImage>> all = render_shifted_glyph_images(ft, m, shifts);
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t i = 0; i < shifts.size(); ++i) {
      const std::optional<GlyphImage> one = render_glyph_image(ft, m, 0, false, shifts[i]);
      ASSERT_TRUE(all[i] && one);
      EXPECT_EQ(all[i]->left, one->left);
      EXPECT_EQ(all[i]->top, one->top);
      EXPECT_EQ(all[i]->width, one->width);
      EXPECT_EQ(all[i]->data, one->data) << "shift " << shifts[i];
    }
    for (const std::optional<GlyphImage>& space : render_shifted_glyph_images(ft, face->glyph_for_char(U' '), shifts)) {
      EXPECT_FALSE(space);
    }
  });
}

}  // namespace
}  // namespace zog::draw
