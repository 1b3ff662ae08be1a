#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/byte_blend.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/pixels.h"
#include "zog-draw/canvas2d/text/fonts.h"
#include "zog-draw/canvas2d/text/glyph_coverage.h"
#include "zog-draw/canvas2d/text/shape.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace zog::draw::canvas2d {
namespace {

namespace testing = zog::text::testing;

TextStyle style(std::vector<std::string> families = {"sans-serif"}, double size = 100) {
  TextStyle s;
  s.families = std::move(families);
  s.size = size;
  s.weight = 400;
  s.direction = "ltr";
  s.align = "start";
  s.baseline = "alphabetic";
  s.kerning = "auto";
  s.lang = "en";
  return s;
}

class CanvasTextDejaVu : public ::testing::Test {
 protected:
  CanvasTextDejaVu() : set_(false, {testing::kDejaVuSans}), fonts_(create_canvas_font_system(set_.database())) {}

  CanvasText text(std::string_view t, const TextStyle& s) {
    auto out = rasterize_canvas_text(*fonts_, t, s);
    EXPECT_TRUE(out) << (out ? "" : out.error());
    return out ? *out : CanvasText{};
  }

  testing::TestFonts set_;
  std::unique_ptr<CanvasFonts> fonts_;
};

// A text fill in a solid colour, under a transform that moves it by (tx, ty).
Draw text_fill(double tx, double ty, double alpha = 1) {
  Draw draw;
  draw.rule = "nonzero";
  draw.transform = {1, 0, 0, 1, tx, ty};
  draw.paint.color = {0.2, 0.4, 0.6, 1};
  draw.alpha = alpha;
  return draw;
}

// The largest difference of any channel between two bitmaps of one size.
int largest_difference(const CanvasBitmap& a, const CanvasBitmap& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) most = std::max(most, std::abs(a.pixels[i] - b.pixels[i]));
  return most;
}

// The sum of a bitmap's alpha bytes: the ink it holds.
long ink(const CanvasBitmap& b) {
  long sum = 0;
  for (std::size_t i = 3; i < b.pixels.size(); i += 4) sum += b.pixels[i];
  return sum;
}

// The coverage of each glyph's placed outline filled as a path of its own, through `curve`, summed into `sum`.
void glyph_by_glyph(CanvasFonts& fonts, std::span<const PlacedGlyph> glyphs, double x, double y, double squeeze,
                    const CoverageCurve& curve, CoverageMask& sum) {
  const std::uint32_t width = sum.width(), height = sum.height();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const std::optional<Path> outline = build_canvas_path(placed_glyph_outlines(fonts, glyphs.subspan(i, 1), x, y, squeeze));
    if (!outline) continue;
    CoverageMask one(width, height);
    one.fill_path(*outline, FillRule::NonZero, {0, 0, width, height}, 0, 0, RowGrid::Quarters);
    apply_coverage_curve(one, {0, 0, width, height}, curve);
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t col = 0; col < width; ++col) {
        sum.row(row)[col] = static_cast<std::uint8_t>(std::min(255, sum.at(col, row) + one.at(col, row)));
      }
    }
  }
}

TEST_F(CanvasTextDejaVu, GlyphCoverageDrawsAsTheOutlinesFill) {
  // Each glyph's origin moves to the nearest quarter pixel; there, the glyphs' own coverage is that of their outlines
  // each filled as a path, summed where glyphs share a pixel, and the ink is the unmoved text's.
  const TextStyle s = style({"sans-serif"}, 16);
  const std::string line = "Wavy fillText, 0123";
  const CanvasText outlines = text(line, s);
  auto glyphs = rasterize_canvas_text(*fonts_, line, s, TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  EXPECT_TRUE(glyphs->path.empty());
  EXPECT_EQ(glyphs->metrics.width, outlines.metrics.width);
  // Glyphs sit on quarters of a pixel across and on whole pixels down, halves rounded up, their outlines hinted.
  const auto quarter = [](double v) { return std::floor(v * 4 + 0.5) / 4; };
  const auto whole = [](double v) { return std::floor(v + 0.5); };
  struct Case {
    double x, y, alpha;
  };
  for (const Case& c : {Case{10, 30, 1}, Case{10.25, 30.75, 0.5}, Case{-3.5, 5, 1}, Case{10.125, 30.1, 1}}) {
    CanvasBitmap exact = *CanvasBitmap::create(200, 40, true);
    CanvasBitmap on_quarters = *CanvasBitmap::create(200, 40, true);
    CanvasBitmap by_glyphs = *CanvasBitmap::create(200, 40, true);
    Draw fill = text_fill(c.x, c.y, c.alpha);
    fill.text = true;
    fill.path = outlines.path;
    for (PathCommand& command : fill.path) {
      for (std::size_t i = 1; i + 1 < command.size(); i += 2) {
        command[i] += c.x;
        command[i + 1] += c.y;
      }
    }
    raster_canvas_draw(exact, fill, {});
    // The placed outlines are the hinted ones at the quantised origins.
    const PathCommands placed = placed_glyph_outlines(*fonts_, glyphs->glyphs, c.x, c.y);
    fill.path.clear();
    for (const PlacedGlyph& g : glyphs->glyphs) {
      const PathCommands one =
          hinted_glyph_outline(*fonts_, {g.face, g.glyph, g.size, quarter(c.x + g.x), whole(c.y + g.y)});
      fill.path.insert(fill.path.end(), one.begin(), one.end());
    }
    ASSERT_EQ(placed, fill.path);
    fill.path = placed;
    // Glyph coverage is the coverage of each glyph's outline as a path fills it, through the text curve of the colour.
    CoverageMask mask(200, 40);
    glyph_by_glyph(*fonts_, glyphs->glyphs, c.x, c.y, 1, text_coverage_curve(fill.paint.color), mask);
    blend_solid_coverage(on_quarters, mask, {0, 0, 200, 40}, fill.paint.color, fill.alpha);
    ASSERT_TRUE(draws_by_glyph_coverage(text_fill(c.x, c.y)));
    ASSERT_TRUE(draw_glyph_coverage(by_glyphs, *fonts_, glyphs->glyphs, c.x, c.y, text_fill(c.x, c.y, c.alpha)));
    EXPECT_LE(largest_difference(on_quarters, by_glyphs), 1) << c.x << ", " << c.y;
    EXPECT_GT(ink(by_glyphs), 20000 * c.alpha);
    // Hinting moves horizontal edges by up to half a pixel, so the ink is the design outline's within a few percent.
    EXPECT_NEAR(static_cast<double>(ink(by_glyphs)), static_cast<double>(ink(exact)), 0.03 * ink(exact));
  }
}

// Black glyphs on a clear canvas, against the browser's alpha bytes of the same text (DejaVu Sans, the glyph's
// origin given): where the glyph's curves flatten across a row (the top of the o's counter, the s's spine), the
// browser's bytes follow its own cuts of those curves, which the tolerance's cuts missed by up to 45 levels.
TEST_F(CanvasTextDejaVu, FilledGlyphsTakeTheBrowsersBytes) {
  struct Pixel {
    std::uint32_t x, y;
    int alpha;
  };
  struct Case {
    std::string text;
    double size, x, squeeze;
    std::vector<Pixel> pixels;
  };
  const Case cases[] = {
      {"o", 28, 10, 1, {{16, 26, 221}, {17, 26, 137}, {19, 26, 128}, {20, 26, 211}, {11, 29, 45}, {14, 34, 159},
                        {22, 34, 130}, {14, 35, 249}, {22, 35, 232}}},
      {"s", 28, 10.5, 1, {{16, 26, 133}, {17, 26, 95}, {19, 26, 96}, {20, 31, 110}, {21, 31, 21}, {13, 37, 188}}},
  };
  for (const Case& c : cases) {
    auto glyphs = rasterize_canvas_text(*fonts_, c.text, style({"DejaVu Sans"}, c.size), TextOutput::Glyphs);
    ASSERT_TRUE(glyphs);
    CanvasBitmap b = *CanvasBitmap::create(64, 64, true);
    Draw black = text_fill(c.x, 40);
    black.paint.color = {0, 0, 0, 1};
    ASSERT_TRUE(draw_glyph_coverage(b, *fonts_, glyphs->glyphs, c.x, 40, black, c.squeeze));
    for (const Pixel& p : c.pixels) {
      EXPECT_NEAR(b.pixels[(std::size_t{p.y} * 64 + p.x) * 4 + 3], p.alpha, 1) << c.text << " at " << p.x << ", " << p.y;
    }
  }
}

// Stroked text, black on a clear canvas, against the browser's alpha bytes of strokeText("Stroked") in 40px DejaVu Sans
// at (10, 40), a pen of 1.5: the browser strokes text one glyph at a time, so a glyph's rows are cut only where its
// own stroke's lines end, and its faint and nearly full pixels stay as they are (the whole text's stroke is wide
// enough that its rows would snap them to 0 and 255).
TEST_F(CanvasTextDejaVu, StrokedTextIsStrokedGlyphByGlyph) {
  auto glyphs = rasterize_canvas_text(*fonts_, "Stroked", style({"DejaVu Sans"}, 40), TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  Draw stroke;
  stroke.rule = "nonzero";
  stroke.text = true;
  stroke.paint.color = {0, 0, 0, 1};
  stroke.stroke = StrokeStyle{1.5, "butt", "miter"};
  stroke.path = placed_glyph_outlines(*fonts_, glyphs->glyphs, 10, 40, 1, &stroke.glyph_starts);
  ASSERT_EQ(stroke.glyph_starts.size(), glyphs->glyphs.size());
  CanvasBitmap b = *CanvasBitmap::create(200, 50, true);
  raster_canvas_draw(b, stroke, {});
  struct Pixel {
    std::uint32_t x, y;
    int alpha;
  };
  for (const Pixel& p : {Pixel{20, 9, 249}, Pixel{160, 12, 4}, Pixel{39, 14, 245}, Pixel{120, 19, 159},
                         Pixel{16, 20, 88}, Pixel{143, 20, 153}}) {
    EXPECT_NEAR(b.pixels[(std::size_t{p.y} * 200 + p.x) * 4 + 3], p.alpha, 1) << p.x << ", " << p.y;
  }
}

TEST_F(CanvasTextDejaVu, FilledGlyphsCountWholeTwoHundredFiftySixths) {
  // The stem of an h is upright: the column its left side crosses is covered by (1 - that side's place in it), which
  // the glyph's coverage gives in whole 256ths, as a path's that is not one convex outline, held to 255.
  for (const double size : {16.0, 19.0, 22.0, 25.0, 28.0, 31.0}) {
    auto glyphs = rasterize_canvas_text(*fonts_, "h", style({"sans-serif"}, size), TextOutput::Glyphs);
    ASSERT_TRUE(glyphs);
    ASSERT_EQ(glyphs->glyphs.size(), 1u);
    const PlacedGlyph& g = glyphs->glyphs.front();
    const PathCommands outline = hinted_glyph_outline(*fonts_, {g.face, g.glyph, g.size, 0, 0});
    double left = 1e9;
    for (const PathCommand& command : outline) {
      if (command.size() >= 3) left = std::min(left, command[1]);
    }
    for (int quarter = 0; quarter < 4; ++quarter) {
      const double x = 10 + quarter / 4.0;
      const PlacedCoverage at = glyph_coverage_at(*fonts_, g, x, 30);
      const GlyphCoverage& c = *at.coverage;
      const double side = x + g.x + left;
      const auto column = static_cast<std::int64_t>(std::floor(side)) - at.origin_x - c.left;
      const double covered = 1 - (side - std::floor(side));
      ASSERT_GE(column, 0);
      ASSERT_LT(column, static_cast<std::int64_t>(c.width));
      const std::uint8_t byte = c.bytes[std::size_t{c.height / 2} * c.width + static_cast<std::size_t>(column)];
      EXPECT_EQ(byte, std::min(255, static_cast<int>(std::floor(covered * 256)))) << size << " at " << x;
    }
  }
}

// A long text drawn by its outlines keeps as many whole glyphs as the text's command budget holds of their outlines.
TEST_F(CanvasTextDejaVu, PlacedOutlinesKeepEveryGlyphTheBudgetHolds) {
  auto glyphs = rasterize_canvas_text(*fonts_, "occo", style({"sans-serif"}, 16), TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  std::size_t own = 0;
  for (const PlacedGlyph& g : glyphs->glyphs) {
    own += hinted_glyph_outline(*fonts_, {g.face, g.glyph, g.size, 0, 0}).size();
  }
  EXPECT_EQ(placed_glyph_outlines(*fonts_, glyphs->glyphs, 0, 20).size(), own);
  std::vector<PlacedGlyph> many;
  const std::size_t copies = kMaxTextCommands / own;
  for (std::size_t i = 0; i < copies; ++i) many.insert(many.end(), glyphs->glyphs.begin(), glyphs->glyphs.end());
  EXPECT_EQ(placed_glyph_outlines(*fonts_, many, 0, 20).size(), copies * own);
  many.insert(many.end(), glyphs->glyphs.begin(), glyphs->glyphs.end());
  EXPECT_LT(placed_glyph_outlines(*fonts_, many, 0, 20).size(), (copies + 1) * own);
}

TEST_F(CanvasTextDejaVu, SqueezedTextIsTheHintedTextNarrowed) {
  // Text fitted to a maximum width keeps its rows (hinting fits rows only) and narrows across: each row holds the
  // share of the unsqueezed row's ink that the squeeze leaves, and the ink spans that share of the width.
  auto glyphs = rasterize_canvas_text(*fonts_, "Hobart, 20", style({"sans-serif"}, 24), TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  const double squeeze = 0.55;
  CanvasBitmap wide = *CanvasBitmap::create(200, 40, true);
  CanvasBitmap narrow = *CanvasBitmap::create(200, 40, true);
  ASSERT_TRUE(draw_glyph_coverage(wide, *fonts_, glyphs->glyphs, 10, 30, text_fill(10, 30)));
  ASSERT_TRUE(draw_glyph_coverage(narrow, *fonts_, glyphs->glyphs, 10, 30, text_fill(10, 30), squeeze));
  const auto row_ink = [](const CanvasBitmap& b, std::uint32_t y) {
    long sum = 0;
    for (std::uint32_t x = 0; x < b.width; ++x) sum += b.pixels[(std::size_t{y} * b.width + x) * 4 + 3];
    return sum;
  };
  const auto right_edge = [](const CanvasBitmap& b) {
    std::uint32_t right = 0;
    for (std::uint32_t i = 0; i < b.width * b.height; ++i) {
      if (b.pixels[std::size_t{i} * 4 + 3] != 0) right = std::max(right, i % b.width + 1);
    }
    return right;
  };
  for (std::uint32_t y = 0; y < 40; ++y) {
    const long full = row_ink(wide, y);
    if (full < 2000) continue;  // rows of a few pixels' ink turn on where glyph edges fall
    EXPECT_NEAR(static_cast<double>(row_ink(narrow, y)), squeeze * static_cast<double>(full), 0.06 * full) << y;
  }
  EXPECT_NEAR(right_edge(narrow) - 10.0, squeeze * (right_edge(wide) - 10.0), 2);
  // The outlines the coverage is made of, each filled and put through the text curve, draw the same text (strokes are
  // drawn along them).
  const std::optional<Path> outlines = build_canvas_path(placed_glyph_outlines(*fonts_, glyphs->glyphs, 10, 30, squeeze));
  ASSERT_TRUE(outlines);
  CoverageMask mask(200, 40);
  mask.fill_path(*outlines, FillRule::NonZero, {0, 0, 200, 40});
  CoverageMask curved(200, 40);
  glyph_by_glyph(*fonts_, glyphs->glyphs, 10, 30, squeeze, text_coverage_curve(text_fill(0, 0).paint.color), curved);
  CanvasBitmap filled = *CanvasBitmap::create(200, 40, true);
  blend_solid_coverage(filled, curved, {0, 0, 200, 40}, text_fill(0, 0).paint.color, 1);
  EXPECT_LE(largest_difference(filled, narrow), 1);
  // Their origins sit on whole rows wherever the anchor falls between them.
  for (const double y : {29.6, 30.4}) {
    const std::optional<Path> moved = build_canvas_path(placed_glyph_outlines(*fonts_, glyphs->glyphs, 10, y, squeeze));
    ASSERT_TRUE(moved);
    CoverageMask moved_mask(200, 40);
    moved_mask.fill_path(*moved, FillRule::NonZero, {0, 0, 200, 40});
    for (std::uint32_t row = 0; row < 40; ++row) {
      ASSERT_TRUE(std::equal(mask.row(row), mask.row(row) + 200, moved_mask.row(row))) << y << " row " << row;
    }
  }
}


// Text under a scale is made at its size on the canvas, as the browser makes it (its text fitted to a maximum width
// and its text under a scale of the same ratio are the same pixels): a narrowing scale draws the squeezed text's
// bytes, and 12px text doubled draws 24px text's.
TEST_F(CanvasTextDejaVu, ScaledTextIsMadeAtItsSizeOnTheCanvas) {
  const auto drawn = [&](double size, const Draw& draw, double x, double y, double squeeze) {
    auto glyphs = rasterize_canvas_text(*fonts_, "Hobart, 20", style({"sans-serif"}, size), TextOutput::Glyphs);
    CanvasBitmap b = *CanvasBitmap::create(200, 80, true);
    EXPECT_TRUE(glyphs && draw_glyph_coverage(b, *fonts_, glyphs->glyphs, x, y, draw, squeeze));
    return b;
  };
  Draw narrowing = text_fill(10, 30);
  narrowing.transform = {0.55, 0, 0, 1, 10, 30};
  EXPECT_TRUE(draws_by_glyph_coverage(narrowing));
  const CanvasBitmap squeezed = drawn(24, text_fill(10, 30), 10, 30, 0.55);
  EXPECT_EQ(drawn(24, narrowing, 10, 30, 1).pixels, squeezed.pixels);
  EXPECT_GT(std::ranges::count_if(squeezed.pixels, [](std::uint8_t v) { return v != 0; }), 500);
  Draw doubling = text_fill(0, 0);
  doubling.transform = {2, 0, 0, 2, 0, 0};
  EXPECT_EQ(drawn(12, doubling, 20, 60, 1).pixels, drawn(24, text_fill(0, 0), 20, 60, 1).pixels);
  // A turn or a mirror is left to the outlines.
  for (const Matrix& t : {Matrix{0, 1, -1, 0, 0, 0}, Matrix{-1, 0, 0, 1, 0, 0}}) {
    Draw turned = text_fill(0, 0);
    turned.transform = t;
    EXPECT_FALSE(draws_by_glyph_coverage(turned));
  }
}
TEST(TextCoverageCurve, DarkTextIsLightenedAndLightTextDarkened) {
  struct Case {
    Colour colour;
    int sign;  // of curve[i] - i over the upper half (faint dark edges gain a little)
  };
  for (const Case& c : {Case{{0, 0, 0, 1}, -1}, Case{{0.2, 0.4, 0.6, 1}, 1}, Case{{1, 1, 1, 1}, 1},
                        Case{{0, 0.8, 0, 1}, 1}}) {
    const CoverageCurve& curve = text_coverage_curve(c.colour);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[255], 255);
    int moved = 0;
    for (int i = 1; i < 255; ++i) {
      EXPECT_LE(curve[i - 1], curve[i]) << i;
      const int d = curve[i] - i;
      if (i >= 128) {
        EXPECT_GE(d * c.sign, 0) << i;
      }
      moved = std::max(moved, std::abs(d));
    }
    EXPECT_GE(moved, 2);
  }
  // Light text's edges gain more than dark text's lose; colours of one luminance step share their curve.
  EXPECT_GE(text_coverage_curve({1, 1, 1, 1})[128], 140);
  EXPECT_EQ(&text_coverage_curve({0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}), &text_coverage_curve({0, 0, 0, 1}));
  EXPECT_NE(&text_coverage_curve({0.5, 0.5, 0.5, 1}), &text_coverage_curve({0, 0, 0, 1}));
}

// The curve the browser draws text of each colour with, read from its text's edges (each colour's edges fit one
// grey's curve best): the colour's luminance is taken of its channels cut to three bits. Weighting the whole bytes
// (0.24 R + 0.62 G + 0.12 B) picks another curve for ten of them.
TEST(TextCoverageCurve, ColoursTakeTheCurveOfTheirChannelsTopBits) {
  struct Case {
    std::array<int, 3> rgb;
    int grey;  // a grey of the same curve: 17 × 2 × step
  };
  const Case cases[] = {{{0xaa, 0x55, 0x22}, 68},  {{220, 30, 90}, 34},   {{24, 37, 48}, 0},     {{157, 92, 52}, 68},
                        {{153, 127, 92}, 102},     {{31, 158, 228}, 102}, {{145, 197, 177}, 204}, {{11, 236, 181}, 204},
                        {{248, 93, 134}, 102},     {{214, 189, 163}, 170}, {{0, 255, 0}, 170},   {{0x88, 0, 0}, 0}};
  for (const Case& c : cases) {
    const Colour colour = {c.rgb[0] / 255.0, c.rgb[1] / 255.0, c.rgb[2] / 255.0, 1};
    const double g = c.grey / 255.0;
    EXPECT_EQ(&text_coverage_curve(colour), &text_coverage_curve({g, g, g, 1}))
        << c.rgb[0] << ", " << c.rgb[1] << ", " << c.rgb[2];
  }
}

TEST_F(CanvasTextDejaVu, TextOutlinesFilledOtherwiseTakeTheCurve) {
  // Text drawn as its outlines (a composite, shadow or paint the glyph coverage does not draw) inks as the glyph
  // coverage does: the outlines' coverage as a path fills them, through the curve of its colour. A stroke of them is
  // covered as any stroke is, from the stroke's outline, and goes through the same curve.
  auto glyphs = rasterize_canvas_text(*fonts_, "Rag 8", style({"sans-serif"}, 24), TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  Draw plain = text_fill(0, 0);
  plain.path = placed_glyph_outlines(*fonts_, glyphs->glyphs, 10, 30);
  Draw text = plain;
  text.text = true;
  Draw composited = text;
  composited.effects.composite = "destination-over";
  const auto drawn = [](const Draw& draw) {
    CanvasBitmap b = *CanvasBitmap::create(120, 40, true);
    raster_canvas_draw(b, draw, {});
    return b;
  };
  const CanvasBitmap t = drawn(text), c = drawn(composited);
  const std::optional<Path> outlines = build_canvas_path(plain.path);
  ASSERT_TRUE(outlines);
  CoverageMask fill(120, 40);
  fill.fill_path(*outlines, FillRule::NonZero, {0, 0, 120, 40}, 0, 0, RowGrid::Quarters);
  const CoverageCurve& curve = text_coverage_curve(plain.paint.color);
  int changed = 0;
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 120; ++x) {
      const std::uint8_t alpha = t.pixels[(std::size_t{y} * 120 + x) * 4 + 3];
      EXPECT_NEAR(alpha, curve[fill.at(x, y)], 1) << x << ", " << y;
      changed += alpha != fill.at(x, y);
    }
  }
  EXPECT_GT(changed, 50);
  EXPECT_LE(largest_difference(t, c), 1);
  Draw stroke = plain;
  stroke.stroke = StrokeStyle{1.5, "butt", "miter"};
  Draw text_stroke = stroke;
  text_stroke.text = true;
  const std::optional<PreparedStroke> pen =
      stroke_canvas_path(*outlines, *stroke.stroke, stroke.transform, Bounds{0, 0, 120, 40});
  ASSERT_TRUE(pen);
  CoverageMask stroked(120, 40);
  stroked.fill_stroke(*pen, {0, 0, 120, 40}, 0, 0, RowGrid::Quarters);
  const CanvasBitmap s = drawn(text_stroke);
  int moved = 0;
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 120; ++x) {
      const std::uint8_t alpha = s.pixels[(std::size_t{y} * 120 + x) * 4 + 3];
      EXPECT_NEAR(alpha, curve[stroked.at(x, y)], 1) << x << ", " << y;
      moved += std::abs(alpha - stroked.at(x, y)) > 1;
    }
  }
  EXPECT_GT(moved, 20);
}

TEST_F(CanvasTextDejaVu, GlyphCoverageIsMadeOncePerGlyphAndQuarter) {
  auto glyphs = rasterize_canvas_text(*fonts_, "aaaa", style({"sans-serif"}, 16), TextOutput::Glyphs);
  ASSERT_TRUE(glyphs);
  ASSERT_EQ(glyphs->glyphs.size(), 4u);
  // The four a's fall on as many quarters as their advance takes them to; drawing them again makes nothing new.
  std::set<int> quarters;
  for (const PlacedGlyph& g : glyphs->glyphs) quarters.insert(static_cast<int>(std::round((g.x + 5) * 4)) % 4);
  CanvasBitmap b = *CanvasBitmap::create(100, 30, true);
  ASSERT_TRUE(draw_glyph_coverage(b, *fonts_, glyphs->glyphs, 5, 20, text_fill(5, 20)));
  EXPECT_EQ(fonts_->glyph_coverage.size(), quarters.size());
  const std::uint64_t bytes = fonts_->glyph_coverage_bytes;
  EXPECT_GT(bytes, 0u);
  ASSERT_TRUE(draw_glyph_coverage(b, *fonts_, glyphs->glyphs, 5, 20, text_fill(5, 20)));
  EXPECT_EQ(fonts_->glyph_coverage_bytes, bytes);
  // Other effects, strokes and transforms that do more than move and scale go by the outlines.
  Draw shadowed = text_fill(0, 0);
  shadowed.effects.shadow = {0, 0, 0, 1};
  shadowed.effects.blur = 2;
  Draw scaled = text_fill(0, 0);
  scaled.transform[2] = 0.5;
  Draw stroked = text_fill(0, 0);
  stroked.stroke = StrokeStyle{};
  Draw gradient = text_fill(0, 0);
  gradient.paint.kind = PaintKind::Linear;
  for (const Draw& d : {shadowed, scaled, stroked, gradient}) EXPECT_FALSE(draws_by_glyph_coverage(d));
}

// Text drawn again with the fonts that drew it before inks as it does with fresh fonts: in colours whose text curves
// differ, one after another, and after the kept coverage was dropped and other glyphs' coverage made.
TEST_F(CanvasTextDejaVu, TextDrawnAgainInksAsWithFreshFonts) {
  const TextStyle s = style({"sans-serif"}, 16);
  const auto draw_with = [&](CanvasFonts& fonts, std::string_view text, const Colour& colour) {
    auto glyphs = rasterize_canvas_text(fonts, text, s, TextOutput::Glyphs);
    EXPECT_TRUE(glyphs);
    CanvasBitmap b = *CanvasBitmap::create(120, 30, true);
    Draw fill = text_fill(3, 20);
    fill.paint.color = colour;
    EXPECT_TRUE(draw_glyph_coverage(b, fonts, glyphs ? glyphs->glyphs : std::vector<PlacedGlyph>{}, 3.25, 20, fill));
    return b.pixels;
  };
  const Colour dark = {0, 0, 0, 1}, light = {1, 1, 1, 1}, grey = {0.5, 0.5, 0.5, 1};
  ASSERT_NE(&text_coverage_curve(dark), &text_coverage_curve(light));
  // The glyphs' coverage, each through the curve, summed over their boxes (which here overlap, as kerned pairs'
  // and slanted glyphs' do) and blended.
  {
    auto glyphs = rasterize_canvas_text(*fonts_, "AVAWTyf/", style({"sans-serif"}, 40), TextOutput::Glyphs);
    ASSERT_TRUE(glyphs);
    const CoverageCurve& curve = text_coverage_curve(dark);
    CoverageMask mask(240, 60);
    std::vector<std::uint8_t> boxes(240 * 60, 0);
    int shared = 0;
    for (const PlacedGlyph& g : glyphs->glyphs) {
      const PlacedCoverage at = glyph_coverage_at(*fonts_, g, 3.25 + g.x, 45 + g.y);
      const GlyphCoverage& c = *at.coverage;
      if (c.bytes.empty()) continue;
      for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
          const std::int64_t px = at.origin_x + c.left + x, py = at.origin_y + c.top + y;
          if (px < 0 || py < 0 || px >= 240 || py >= 60) continue;
          std::uint8_t& m = mask.row(static_cast<std::uint32_t>(py))[px];
          shared += boxes[static_cast<std::size_t>(py * 240 + px)]++ != 0 ? 1 : 0;
          m = static_cast<std::uint8_t>(std::min(255u, unsigned{m} + curve[c.bytes[std::size_t{y} * c.width + x]]));
        }
      }
    }
    ASSERT_GT(shared, 0);
    CanvasBitmap summed = *CanvasBitmap::create(240, 60, true);
    blend_byte_coverage(summed, mask, {0, 0, 240, 60}, {0, 0, 0, 255});
    CanvasBitmap drawn = *CanvasBitmap::create(240, 60, true);
    Draw fill = text_fill(3, 45);
    fill.paint.color = dark;
    ASSERT_TRUE(draw_glyph_coverage(drawn, *fonts_, glyphs->glyphs, 3.25, 45, fill));
    EXPECT_TRUE(drawn.pixels == summed.pixels);
  }
  for (const Colour& colour : {dark, light, dark, grey, light}) {
    const std::unique_ptr<CanvasFonts> fresh = create_canvas_font_system(set_.database());
    const std::vector<std::uint8_t> drawn = draw_with(*fonts_, "Wave AV 10", colour);
    EXPECT_TRUE(drawn == draw_with(*fresh, "Wave AV 10", colour)) << colour[0];
  }
  // The coverage goes (as past its budget), and coverage of other glyphs is made after it.
  fonts_->glyph_coverage.clear();
  fonts_->glyph_coverage_bytes = 0;
  const std::unique_ptr<CanvasFonts> fresh = create_canvas_font_system(set_.database());
  EXPECT_TRUE(draw_with(*fonts_, "xyz 789", dark) == draw_with(*fresh, "xyz 789", dark));
  EXPECT_TRUE(draw_with(*fonts_, "Wave AV 10", dark) == draw_with(*fresh, "Wave AV 10", dark));
}

// Glyphs so large that the kept coverage passes its budget within one line: the coverage dropped then must not be
// that of the glyphs already placed, which still draw as a line of the first glyph alone does.
TEST_F(CanvasTextDejaVu, GlyphsPlacedBeforeTheKeptCoverageIsDroppedStillDraw) {
  const TextStyle s = style({"sans-serif"}, 3000);
  auto line = rasterize_canvas_text(*fonts_, "ABCD", s, TextOutput::Glyphs);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->glyphs.size(), 4u);
  CanvasBitmap drawn = *CanvasBitmap::create(120, 120, true);
  ASSERT_TRUE(draw_glyph_coverage(drawn, *fonts_, line->glyphs, 0, 100, text_fill(0, 100)));
  EXPECT_LT(fonts_->glyph_coverage_bytes, kGlyphCoverageBytes);
  // The other glyphs start more than the bitmap's width along.
  ASSERT_GT(line->glyphs[1].x, 1000);
  const std::unique_ptr<CanvasFonts> fresh = create_canvas_font_system(set_.database());
  CanvasBitmap first = *CanvasBitmap::create(120, 120, true);
  ASSERT_TRUE(draw_glyph_coverage(first, *fresh, std::span(line->glyphs).first(1), 0, 100, text_fill(0, 100)));
  EXPECT_GT(ink(first), 100 * 255);
  EXPECT_TRUE(drawn.pixels == first.pixels);
}

// Text of ASCII alone is split into clusters, runs and scripts without the general segmentation: it must place
// the same glyphs as that segmentation does, which the same text followed by a letter outside ASCII takes.
TEST_F(CanvasTextDejaVu, AsciiTextPlacesItsGlyphsAsTheGeneralRoadDoes) {
  for (const std::string ascii : {"Canvas text 123", "Wave, AV 10: To!", " (x) ", "fi ffl Ta.", "a\tb\nc\r\nd"}) {
    const TextStyle s = style({"sans-serif"}, 16);
    const auto alone = rasterize_canvas_text(*fonts_, ascii, s, TextOutput::Glyphs);
    const auto general = rasterize_canvas_text(*fonts_, ascii + "\u00e9", s, TextOutput::Glyphs);
    ASSERT_TRUE(alone && general) << ascii;
    ASSERT_EQ(alone->glyphs.size() + 1, general->glyphs.size()) << ascii;
    for (std::size_t i = 0; i < alone->glyphs.size(); ++i) {
      const PlacedGlyph &a = alone->glyphs[i], &b = general->glyphs[i];
      EXPECT_TRUE(a.face == b.face && a.glyph == b.glyph && a.size == b.size && a.x == b.x && a.y == b.y)
          << ascii << " glyph " << i;
    }
  }
}

// Shaped words are kept and met again call after call: each setting that changes the shaping must still change it.
// Every text (the last a right-to-left one, whose brackets mirror) is shaped first in the plain style, then in each
// other style, and must come out as a font system that never saw it shapes it; the plain style's glyphs again after
// all of them.
TEST_F(CanvasTextDejaVu, KeptShapesAnswerOnlyForTheSettingsTheyWereShapedIn) {
  const TextStyle plain = style({"sans-serif"}, 16);
  std::vector<std::pair<std::string, TextStyle>> styles;
  const auto with = [&](std::string name, auto change) {
    TextStyle s = plain;
    change(s);
    styles.emplace_back(std::move(name), s);
  };
  with("no kerning", [](TextStyle& s) { s.kerning = "none"; });
  with("letter spacing", [](TextStyle& s) { s.letter = 2; });
  with("right to left", [](TextStyle& s) { s.direction = "rtl"; });
  with("small caps", [](TextStyle& s) { s.caps = "small-caps"; });
  with("speed", [](TextStyle& s) { s.rendering = "optimizeSpeed"; });
  with("another size", [](TextStyle& s) { s.size = 23; });
  with("no language", [](TextStyle& s) { s.lang = "x"; });
  with("language", [](TextStyle& s) { s.lang = "tr"; });
  const auto same = [](const CanvasText& a, const CanvasText& b) {
    if (a.glyphs.size() != b.glyphs.size() || a.metrics.width != b.metrics.width) return false;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
      const PlacedGlyph &x = a.glyphs[i], &y = b.glyphs[i];
      if (x.glyph != y.glyph || x.size != y.size || x.x != y.x || x.y != y.y) return false;
    }
    return true;
  };
  for (const std::string text : {"AVATAR fi Wa", "office ffl Ti", "Canvas text 12", "(\u05e9\u05dc)"}) {
    const auto first = rasterize_canvas_text(*fonts_, text, plain, TextOutput::Glyphs);
    ASSERT_TRUE(first) << text;
    bool any_differs = false;
    for (const auto& [name, s] : styles) {
      const std::unique_ptr<CanvasFonts> fresh = create_canvas_font_system(set_.database());
      const auto kept = rasterize_canvas_text(*fonts_, text, s, TextOutput::Glyphs);
      const auto made = rasterize_canvas_text(*fresh, text, s, TextOutput::Glyphs);
      ASSERT_TRUE(kept && made) << text << ", " << name;
      EXPECT_TRUE(same(*kept, *made)) << text << ", " << name;
      any_differs = any_differs || !same(*kept, *first);
    }
    EXPECT_TRUE(any_differs) << text << ": no setting changed the shaping";
    const auto again = rasterize_canvas_text(*fonts_, text, plain, TextOutput::Glyphs);
    ASSERT_TRUE(again) << text;
    EXPECT_TRUE(same(*again, *first)) << text;
  }
}

TEST_F(CanvasTextDejaVu, MetricsOfH) {
  const Metrics m = text("H", style()).metrics;
  EXPECT_DOUBLE_EQ(m.width, 75.1953125);
  EXPECT_DOUBLE_EQ(m.actual_left, -9.814453125);
  EXPECT_DOUBLE_EQ(m.actual_right, 65.380859375);
  EXPECT_DOUBLE_EQ(m.actual_ascent, 72.900390625);
  EXPECT_DOUBLE_EQ(m.actual_descent, 0);
  EXPECT_DOUBLE_EQ(m.font_ascent, 93);
  EXPECT_DOUBLE_EQ(m.font_descent, 24);
  // The em box is the typographic extent (1556 over 492 units) stretched to the em, its top on a whole pixel.
  EXPECT_DOUBLE_EQ(m.em_ascent, 76);
  EXPECT_DOUBLE_EQ(m.em_descent, 24);
  EXPECT_DOUBLE_EQ(m.ideographic_baseline, -24);
  EXPECT_DOUBLE_EQ(m.alphabetic_baseline, 0);

  TextStyle top = style();
  top.baseline = "top";
  const CanvasText moved = text("H", top);
  EXPECT_DOUBLE_EQ(moved.metrics.alphabetic_baseline, -76);
  EXPECT_DOUBLE_EQ(moved.metrics.em_ascent, 0);
  EXPECT_DOUBLE_EQ(moved.metrics.actual_ascent, 72.900390625 - 76);
  TextStyle middle = style();
  middle.baseline = "middle";
  EXPECT_DOUBLE_EQ(text("H", middle).metrics.alphabetic_baseline, -26);
  TextStyle bottom = style();
  bottom.baseline = "bottom";
  EXPECT_DOUBLE_EQ(text("H", bottom).metrics.alphabetic_baseline, 24);

  // Size 0 keeps the font metrics and draws nothing.
  const CanvasText empty = text("H", style({"sans-serif"}, 0));
  EXPECT_TRUE(empty.path.empty());
  EXPECT_EQ(empty.metrics.width, 0);
  EXPECT_EQ(empty.metrics.em_ascent, 0);
}

TEST_F(CanvasTextDejaVu, SpacingAndWhiteSpace) {
  const CanvasText tab = text("a\tb", style());
  const CanvasText space = text("a b", style());
  EXPECT_EQ(tab.path, space.path);
  EXPECT_EQ(tab.metrics.width, space.metrics.width);

  TextStyle letter = style();
  letter.letter = 2;
  EXPECT_DOUBLE_EQ(text("abc", letter).metrics.width, text("abc", style()).metrics.width + 6);
  TextStyle word = style();
  word.word = 5;
  EXPECT_DOUBLE_EQ(text("a b", word).metrics.width, space.metrics.width + 5);

  // A paragraph separator keeps the text on one line and draws the letters around it.
  const CanvasText separated = text("a\u2029b", style());
  EXPECT_FALSE(separated.path.empty());
  EXPECT_GT(separated.metrics.width, text("ab", style()).metrics.width - 1);
}

TEST_F(CanvasTextDejaVu, AlignmentFollowsDirection) {
  TextStyle rtl = style();
  rtl.direction = "rtl";
  const CanvasText start = text("abc", rtl);
  EXPECT_NEAR(start.metrics.actual_right, 0, 10);  // ends at the anchor
  EXPECT_LE(start.metrics.actual_right, 1);
  EXPECT_GT(start.metrics.actual_left, 50);
  rtl.align = "end";
  const CanvasText end = text("abc", rtl);
  EXPECT_LT(end.metrics.actual_left, 1);
  TextStyle center = style();
  center.align = "center";
  const CanvasText c = text("abc", center);
  EXPECT_NEAR(c.metrics.actual_left, c.metrics.actual_right, 20);
}

TEST_F(CanvasTextDejaVu, SyntheticSmallCaps) {
  const zog::text::FontFace face = *zog::text::FontFace::from_bytes(testing::read_font_file(testing::kDejaVuSans), 0);
  unsigned count = hb_ot_layout_table_get_feature_tags(hb_font_get_face(face.hb_font()), HB_OT_TAG_GSUB, 0, nullptr, nullptr);
  std::vector<hb_tag_t> tags(count);
  hb_ot_layout_table_get_feature_tags(hb_font_get_face(face.hb_font()), HB_OT_TAG_GSUB, 0, &count, tags.data());
  ASSERT_EQ(std::ranges::find(tags, HB_TAG('s', 'm', 'c', 'p')), tags.end()) << "the face must lack smcp";

  TextStyle caps = style();
  caps.caps = "small-caps";
  const Metrics ab = text("Ab", caps).metrics;
  const double a_width = text("A", style()).metrics.width;
  const double b_width = text("B", style()).metrics.width;
  EXPECT_DOUBLE_EQ(ab.width, a_width + 0.8 * b_width);
  const double a_height = text("A", caps).metrics.actual_ascent;
  const double b_height = text("b", caps).metrics.actual_ascent;
  EXPECT_NEAR(b_height / a_height, 0.8, 1e-6);
  // Without a lowercase letter nothing is synthesised.
  EXPECT_DOUBLE_EQ(text("AB", caps).metrics.width, a_width + b_width);
}

TEST_F(CanvasTextDejaVu, LimitsAndFamilies) {
  const std::string long_text(65537, 'a');
  EXPECT_EQ(rasterize_canvas_text(*fonts_, long_text, style()).error(), "QuotaExceededError");
  TextStyle huge = style({"sans-serif"}, 4097);
  EXPECT_EQ(rasterize_canvas_text(*fonts_, "a", huge).error(), "QuotaExceededError");
  TextStyle odd = style();
  odd.letter = INFINITY;
  EXPECT_EQ(rasterize_canvas_text(*fonts_, "a", odd).error(), "QuotaExceededError");

  // An unknown family falls back to the generic sans-serif family.
  EXPECT_EQ(text("Hi", style({"No Such Family"})).path, text("Hi", style()).path);
}

TEST(CanvasText, QuotaIsAnsweredBeforeAnyFontQuery) {
  // No face at all: a font query would answer InvalidStateError.
  testing::TestFonts none(false);
  auto fonts = create_canvas_font_system(none.database());
  EXPECT_EQ(rasterize_canvas_text(*fonts, std::string(65537, 'a'), style()).error(), "QuotaExceededError");
  EXPECT_EQ(rasterize_canvas_text(*fonts, "a", style()).error(), "InvalidStateError");
}

TEST(CanvasText, GenericKeywordsIgnoreCase) {
  testing::TestFonts set;
  auto fonts = create_canvas_font_system(set.database());
  auto width = [&](std::vector<std::string> families) {
    return rasterize_canvas_text(*fonts, "Hello", style(std::move(families)))->metrics.width;
  };
  const std::string generic = fonts->database.generic_families[static_cast<std::size_t>(
      zog::text::GenericFontFamily::SansSerif)];
  ASSERT_EQ(generic, "Liberation Sans");
  EXPECT_EQ(width({"SANS-SERIF"}), width({"Liberation Sans"}));
  EXPECT_NE(width({"SANS-SERIF"}), width({"DejaVu Sans"}));
}

class CanvasFontRegistry : public ::testing::Test {
 protected:
  CanvasFontRegistry() : set_(false, {testing::kDejaVuSans}), fonts_(create_canvas_font_system(set_.database())) {}

  std::size_t faces_named(const std::string& family) const {
    return std::ranges::count_if(fonts_->database.faces, [&](const SvgFontFace& f) {
      return std::ranges::find(f.info.families, family) != f.info.families.end();
    });
  }

  testing::TestFonts set_;
  std::unique_ptr<CanvasFonts> fonts_;
};

TEST_F(CanvasFontRegistry, RegisteringReplacesAndCounts) {
  const std::vector<std::uint8_t> mono = testing::read_font_file(testing::kDejaVuSansMono);
  const std::vector<std::uint8_t> lycian = testing::read_font_file("/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf");
  EXPECT_EQ(register_canvas_font(*fonts_, "Page", mono, 400, false), std::nullopt);
  EXPECT_EQ(fonts_->byte_total, mono.size());
  EXPECT_EQ(register_canvas_font(*fonts_, "Page", lycian, 400, false), std::nullopt);
  EXPECT_EQ(faces_named("Page"), 1u);
  EXPECT_EQ(fonts_->byte_total, lycian.size());

  // Random bytes are refused and the registration stays.
  std::vector<std::uint8_t> noise(4096);
  std::mt19937 random(7);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  EXPECT_EQ(register_canvas_font(*fonts_, "Page", noise, 400, false), "SyntaxError");
  EXPECT_EQ(faces_named("Page"), 1u);
  EXPECT_EQ(fonts_->byte_total, lycian.size());

  EXPECT_EQ(register_canvas_font(*fonts_, "Big", std::vector<std::uint8_t>(16777217), 400, false),
            "QuotaExceededError");

  // The registered face serves text, and loading it counts its length too.
  const auto drawn = rasterize_canvas_text(*fonts_, "\U00010280", style({"Page"}));
  ASSERT_TRUE(drawn);
  EXPECT_FALSE(drawn->path.empty());
  EXPECT_EQ(fonts_->byte_total, 2 * lycian.size());

  // Other weights and styles are other keys; removal gives the bytes back.
  EXPECT_EQ(register_canvas_font(*fonts_, "Page", lycian, 700, true), std::nullopt);
  EXPECT_EQ(faces_named("Page"), 2u);
  unregister_canvas_font(*fonts_, "Page", 700, true);
  unregister_canvas_font(*fonts_, "Page", 400, false);
  EXPECT_EQ(faces_named("Page"), 0u);
  EXPECT_EQ(fonts_->byte_total, 0u);
  EXPECT_TRUE(fonts_->cache.empty());
}

TEST_F(CanvasFontRegistry, TheFaceCacheHoldsAtMost128Faces) {
  const std::vector<std::uint8_t> lycian = testing::read_font_file("/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf");
  for (int i = 0; i < 129; ++i) {
    ASSERT_EQ(register_canvas_font(*fonts_, "F" + std::to_string(i), lycian, 400, false), std::nullopt);
  }
  for (int i = 0; i < 128; ++i) {
    ASSERT_TRUE(rasterize_canvas_text(*fonts_, "\U00010280", style({"F" + std::to_string(i)}))) << i;
  }
  EXPECT_EQ(fonts_->cache.size(), 128u);
  EXPECT_EQ(rasterize_canvas_text(*fonts_, "\U00010280", style({"F128"})).error(), "InvalidStateError");
  // Faces already cached still serve.
  EXPECT_TRUE(rasterize_canvas_text(*fonts_, "\U00010280", style({"F3"})));
}

TEST_F(CanvasFontRegistry, AFaceThatDoesNotBuildIsNotChargedAgain) {
  SvgFontFace broken;
  broken.info.id = fonts_->next_id++;
  broken.info.families = {"Broken"};
  broken.data = zog::text::FontData::from_bytes(std::vector<std::uint8_t>(100000, 7));
  fonts_->database.faces.push_back(broken);
  const std::uint64_t before = fonts_->byte_total;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(rasterize_canvas_text(*fonts_, "a", style({"Broken"})).error(), "InvalidStateError");
  }
  EXPECT_EQ(fonts_->byte_total, before);
  // Other text still draws.
  EXPECT_TRUE(rasterize_canvas_text(*fonts_, "a", style()));
}

TEST(CanvasFontCoverage, IgnoresWhiteSpaceAndJoiners) {
  const zog::text::FontFace lycian =
      *zog::text::FontFace::from_bytes(testing::read_font_file("/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf"), 0);
  EXPECT_TRUE(face_covers_text(lycian, " \u00a0\u200c\u200d\ufe0e\ufe0f\u3000"));
  EXPECT_FALSE(face_covers_text(lycian, "a"));
  EXPECT_TRUE(face_covers_text(lycian, "\U00010280 \U00010281"));
}

TEST(CanvasFontCoverage, KeptAsciiAnswersAreEachFacesOwn) {
  testing::TestFonts set(false, {testing::kDejaVuSans});
  auto fonts = create_canvas_font_system(set.database());
  const zog::text::FontFace lycian = *zog::text::FontFace::from_bytes(
      testing::read_font_file("/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf"), 0);
  const zog::text::FontFace dejavu = *zog::text::FontFace::from_bytes(testing::read_font_file(testing::kDejaVuSans), 0);
  // Asked twice each (the second answer is the kept one), the two faces in turn under their own ids.
  int differing = 0;
  for (int round = 0; round < 2; ++round) {
    for (int c = 0; c < 128; ++c) {
      const char one = static_cast<char>(c);
      for (const auto& [id, face] : {std::pair{7u, &lycian}, std::pair{8u, &dejavu}}) {
        EXPECT_EQ(face_covers_ascii(fonts->ascii_coverage[id], *face, one),
                  face_covers_text(*face, std::string_view(&one, 1)))
            << "face " << id << " character " << c << " round " << round;
      }
      differing += face_covers_text(lycian, std::string_view(&one, 1)) !=
                   face_covers_text(dejavu, std::string_view(&one, 1));
    }
  }
  // The faces differ on letters, so a kept answer given to the wrong face shows.
  EXPECT_GT(differing, 50);
}

TEST(CanvasTextFallback, ClustersTheFacesLackComeFromTheDatabase) {
  testing::TestFonts set(false, {testing::kDejaVuSans, "/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf"});
  auto fonts = create_canvas_font_system(set.database());
  const auto mixed = rasterize_canvas_text(*fonts, "a\U00010280", style({"DejaVu Sans"}));
  ASSERT_TRUE(mixed);
  const auto plain = rasterize_canvas_text(*fonts, "a", style({"DejaVu Sans"}));
  EXPECT_GT(mixed->metrics.width, plain->metrics.width);
  EXPECT_EQ(fonts->fallback_memo.size(), 1u);
}

TEST(SystemFontSet, AMonospaceOnlySystemStartsWithIt) {
  testing::TestFonts mono(false, {testing::kDejaVuSansMono});
  const auto provider = SystemTextProvider::create(mono.database());
  ASSERT_TRUE(provider) << provider.error().message();
  const zog::text::FontFace expected =
      *zog::text::FontFace::from_bytes(testing::read_font_file(testing::kDejaVuSansMono), 0);
  EXPECT_EQ((*provider)->regular().data()->size(), expected.data()->size());
  EXPECT_EQ((*provider)->regular().units_per_em(), expected.units_per_em());
}

}  // namespace
}  // namespace zog::draw::canvas2d
