#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ranges>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/byte_blend.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace zog::draw::canvas2d {
namespace {

using Rgba = std::array<int, 4>;

Paint solid(double r, double g, double b, double a) {
  Paint p;
  p.color = {r, g, b, a};
  return p;
}

PathCommands rect_path(double x, double y, double w, double h) {
  return {{0, x, y}, {1, x + w, y}, {1, x + w, y + h}, {1, x, y + h}, {4}};
}

Draw fill(PathCommands path, Paint paint = solid(1, 0, 0, 1)) {
  Draw d;
  d.path = std::move(path);
  d.rule = "nonzero";
  d.paint = std::move(paint);
  return d;
}

Rgba pixel(const CanvasBitmap& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.pixels.data() + (std::size_t{y} * b.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool untouched(const CanvasBitmap& b) {
  return std::ranges::all_of(b.pixels, [](std::uint8_t v) { return v == 0; });
}

CanvasBitmap bitmap(std::uint32_t w, std::uint32_t h, bool alpha = true) { return *CanvasBitmap::create(w, h, alpha); }

TEST(CanvasRaster, SourceOverBytes) {
  CanvasBitmap b = bitmap(4, 4);
  Draw half = fill(rect_path(0, 0, 4, 4));
  half.alpha = 0.5;
  raster_canvas_draw(b, half, {});
  EXPECT_EQ(pixel(b, 1, 1), (Rgba{128, 0, 0, 128}));
  // A quarter-alpha blue over it, through the per-channel table: red 128·0.75 = 96, blue 63.75 → 64, alpha
  // 96 + 63.75 → 160; an edge pixel (coverage 0.5) takes the formula instead.
  Draw blue = fill(rect_path(0, 0, 4, 3.5), solid(0, 0, 1, 1));
  blue.alpha = 0.25;
  raster_canvas_draw(b, blue, {});
  EXPECT_EQ(pixel(b, 2, 2), (Rgba{96, 0, 64, 160}));
  // s = 0.5 · 0.25: red 128·0.875 = 112, blue 31.875 → 32, alpha 112 + 31.875 → 144.
  EXPECT_EQ(pixel(b, 2, 3), (Rgba{112, 0, 32, 144}));
}

// The browser's bytes for rgba(220, 40, 40, 0.9) over an opaque and a half-transparent pixel under coverage.
TEST(CanvasRaster, SeeThroughColoursBlendAsTheBrowsers) {
  struct Case {
    int coverage;
    Rgba over_opaque, over_half;
  };
  const Case cases[] = {{20, {108, 141, 187, 255}, {62, 71, 94, 137}},   {138, {158, 96, 122, 255}, {132, 57, 70, 190}},
                        {176, {173, 80, 99, 255}, {154, 52, 61, 207}},   {200, {184, 72, 87, 255}, {169, 50, 57, 218}},
                        {255, {208, 51, 56, 255}, {203, 43, 46, 243}}};
  for (const Case& c : cases) {
    CanvasBitmap b = bitmap(2, 1);
    const std::uint8_t old[8] = {100, 150, 200, 255, 50, 75, 100, 128};
    std::copy(std::begin(old), std::end(old), b.pixels.begin());
    CoverageMask mask(2, 1);
    std::fill_n(mask.row(0), 2, static_cast<std::uint8_t>(c.coverage));
    blend_solid_coverage(b, mask, {0, 0, 2, 1}, {220 / 255.0, 40 / 255.0, 40 / 255.0, 0.9}, 1);
    EXPECT_EQ(pixel(b, 0, 0), c.over_opaque) << c.coverage;
    EXPECT_EQ(pixel(b, 1, 0), c.over_half) << c.coverage;
  }
}

// Text in #123 on white, under coverage: the browser's bytes (read from its text's edges; each fits one coverage), on
// an opaque and a transparent canvas. Text blends an opaque colour in levels, where other shapes mix it rounded:
// every case here but full coverage is a level off the rounded mix in some channel.
TEST(CanvasRaster, TextBlendsAnOpaqueColourInLevels) {
  struct Case {
    int coverage;
    Rgba on_white;
  };
  const Case cases[] = {{3, {252, 252, 252, 255}},   {20, {236, 237, 239, 255}},  {38, {219, 222, 224, 255}},
                        {72, {187, 192, 197, 255}},  {110, {152, 159, 167, 255}}, {128, {135, 144, 152, 255}},
                        {176, {90, 102, 114, 255}},  {208, {60, 74, 88, 255}},    {246, {25, 41, 58, 255}},
                        {255, {17, 34, 51, 255}}};
  const Colour colour = {0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1};
  for (const Case& c : cases) {
    CoverageMask mask(1, 1);
    mask.row(0)[0] = static_cast<std::uint8_t>(c.coverage);
    CanvasBitmap on_white = bitmap(1, 1, false);
    std::fill(on_white.pixels.begin(), on_white.pixels.end(), std::uint8_t{255});
    blend_solid_coverage(on_white, mask, {0, 0, 1, 1}, colour, 1, true);
    EXPECT_EQ(pixel(on_white, 0, 0), c.on_white) << c.coverage;
    // On a transparent canvas the same bytes show once the pixel is laid on white (its bytes are premultiplied).
    CanvasBitmap clear = bitmap(1, 1);
    blend_solid_coverage(clear, mask, {0, 0, 1, 1}, colour, 1, true);
    const Rgba p = pixel(clear, 0, 0);
    EXPECT_EQ(p[3], c.coverage);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(p[ch] + 255 - p[3], c.on_white[ch]) << c.coverage << " channel " << ch;
  }
  // The glyphs' blend, groups of pixels at a time, gives the same bytes under every coverage over varied old bytes
  // (262 columns: groups of eight and four, and lone pixels past them).
  {
    constexpr std::uint32_t kWidth = 262;
    CoverageMask row(kWidth, 1);
    for (std::uint32_t x = 0; x < kWidth; ++x) row.row(0)[x] = static_cast<std::uint8_t>(x * 7 + 3);
    for (const bool canvas_alpha : {true, false}) {
      CanvasBitmap grouped = bitmap(kWidth, 1, canvas_alpha);
      for (std::size_t i = 0; i < grouped.pixels.size(); ++i) grouped.pixels[i] = static_cast<std::uint8_t>(i * 13);
      CanvasBitmap single = grouped;
      blend_byte_coverage(grouped, row, {0, 0, kWidth, 1}, {0x11, 0x22, 0x33, 255}, true);
      blend_solid_coverage(single, row, {0, 0, kWidth, 1}, colour, 1, true);
      EXPECT_EQ(grouped.pixels, single.pixels) << "alpha canvas " << canvas_alpha;
    }
  }
  // Other shapes keep the rounded mix: green (255 × 235 + 34 × 20) / 255 is 237.7, where the levels give 237.
  CoverageMask mask(1, 1);
  mask.row(0)[0] = 20;
  CanvasBitmap shape = bitmap(1, 1, false);
  std::fill(shape.pixels.begin(), shape.pixels.end(), std::uint8_t{255});
  blend_solid_coverage(shape, mask, {0, 0, 1, 1}, colour, 1);
  EXPECT_EQ(pixel(shape, 0, 0), (Rgba{236, 238, 239, 255}));
}

// FNV-1a of the red, green and blue bytes of every pixel, in order.
std::uint64_t rgb_digest(const CanvasBitmap& b) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    h = (h ^ b.pixels[i]) * 0x100000001b3ULL;
  }
  return h;
}

// Every old byte of each channel under every coverage, on an opaque canvas, against the browser's bytes: column x
// holds (x, 255 − x, 7x mod 256) and row m is drawn under coverage m (the browser's, read back from a row of a
// rectangle of the height that covers it so: the same rows filled white on a clear canvas show their alphas), and
// the browser's 256 × 256 result is given by its digest and one pixel. Each colour is blended several times over,
// as a colour that repeats draw after draw is.
TEST(CanvasRaster, PartlyCoveredPixelsBlendAsTheBrowsersHoweverOftenAColourRepeats) {
  struct Case {
    const char* style;  // the fill style and global alpha the browser drew with
    Colour colour;
    double alpha;
    std::uint64_t digest;
    Rgba at_77_128;
  };
  const Case cases[] = {
      {"rgba(255, 0, 153, 0.5), 1", {1, 0, 153 / 255.0, 0.5}, 1, 0x4082a86db619258bULL, {121, 133, 58, 255}},
      {"rgb(255, 0, 128), 0.7", {1, 0, 128 / 255.0, 1}, 0.7, 0x5a7823f442fdb26eULL, {139, 115, 62, 255}},
  };
  CoverageMask mask(256, 256);
  for (std::uint32_t y = 0; y < 256; ++y) std::fill_n(mask.row(y), 256, static_cast<std::uint8_t>(y));
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      CanvasBitmap b = bitmap(256, 256, false);
      for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
          std::uint8_t* p = b.pixels.data() + (std::size_t{y} * 256 + x) * 4;
          p[0] = static_cast<std::uint8_t>(x);
          p[1] = static_cast<std::uint8_t>(255 - x);
          p[2] = static_cast<std::uint8_t>((x * 7) & 255);
          p[3] = 255;
        }
      }
      blend_solid_coverage(b, mask, {0, 0, 256, 256}, c.colour, c.alpha);
      EXPECT_EQ(pixel(b, 77, 128), c.at_77_128) << c.style << " round " << round;
      EXPECT_EQ(rgb_digest(b), c.digest) << c.style << " round " << round;
      EXPECT_TRUE(std::ranges::all_of(std::views::iota(std::size_t{0}, b.pixels.size() / 4),
                                      [&](std::size_t i) { return b.pixels[i * 4 + 3] == 255; }))
          << c.style;
    }
  }
}

// Every old byte under every coverage, for every byte of each channel, on both kinds of canvas: the whole-number
// blend must give the floating-point formula's bytes. Coverage runs along the rows and down the columns, so groups of
// four pixels mix coverages; two rows end the box in a full run and a mostly empty one (runs of sixteen uncovered
// pixels and more between lone covered ones), and its width, 16 × 16 + 6, leaves a group of four and two lone
// pixels past the runs of sixteen.
TEST(CanvasRaster, ByteColoursBlendAsTheFormulaInWholeNumbers) {
  constexpr std::uint32_t kSide = 262;
  CoverageMask mask(kSide, kSide);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      mask.row(y)[x] = y == 256 ? 255 : y == 257 ? (x % 40 == 21 ? 9 : 0) : static_cast<std::uint8_t>(x + y);
    }
  }
  const auto old_byte = [](std::uint32_t x, std::uint32_t y, std::size_t ch) {
    return static_cast<std::uint8_t>(x + ch * 71 + (y >= 256 ? y : 0));
  };
  for (const bool canvas_alpha : {true, false}) {
    CanvasBitmap b = bitmap(kSide, kSide, canvas_alpha);
    int wrong = 0;
    for (std::uint32_t level = 0; level < 256; ++level) {
      const std::array<std::uint32_t, 3> channels = {level, 255 - level, (level * 7) & 255};
      const Colour colour = {channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1};
      const std::optional<std::array<std::uint8_t, 4>> bytes = byte_colour(colour, 1);
      ASSERT_TRUE(bytes) << level;
      for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
          for (std::size_t ch = 0; ch < 4; ++ch) b.pixels[(std::size_t{y} * kSide + x) * 4 + ch] = old_byte(x, y, ch);
        }
      }
      blend_byte_coverage(b, mask, {0, 0, kSide, kSide}, *bytes);
      for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
          const std::uint8_t m = mask.row(y)[x];
          const double s = m / 255.0;
          for (std::size_t ch = 0; ch < 4; ++ch) {
            const double source = ch == 3 ? 1.0 : colour[ch];
            const double v = (old_byte(x, y, ch) / 255.0) * (1 - s) + source * s;
            int want = static_cast<int>(std::clamp(std::round(v * 255.0), 0.0, 255.0));
            if (ch == 3 && !canvas_alpha && m != 0) want = 255;
            const int got = b.pixels[(std::size_t{y} * kSide + x) * 4 + ch];
            if (got != want && ++wrong <= 3) {
              ADD_FAILURE() << "alpha canvas " << canvas_alpha << " level " << level << " coverage " << int{m}
                            << " old " << int{old_byte(x, y, ch)} << " channel " << ch << ": " << got << ", not "
                            << want;
            }
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Any opaque paint goes by whole numbers, as its channels' bytes (rounded, clamped; not a number is 0); a paint
// whose alpha times the global alpha falls short of a level of 255 does not.
TEST(CanvasRaster, ByteColoursAreTheBytesOfOpaquePaints) {
  using Bytes = std::array<std::uint8_t, 4>;
  const struct {
    Colour colour;
    double alpha;
    std::optional<Bytes> bytes;
  } cases[] = {
      {{0, 0x33 / 255.0, 0x66 / 255.0, 1}, 1, Bytes{0, 0x33, 0x66, 255}},
      {{1, 1, 1, 1}, 1, Bytes{255, 255, 255, 255}},
      {{0.2, 0.5, 0.8, 1}, 1, Bytes{51, 128, 204, 255}},
      {{0, 0x33 / 255.0 + 1e-12, 0, 1}, 1, Bytes{0, 0x33, 0, 255}},
      {{std::nan(""), 1.5, -0.5, 1}, 1, Bytes{0, 255, 0, 255}},
      {{0.2, 0.4, 0.6, 1}, 0.999, Bytes{51, 102, 153, 255}},  // 254.7 is a level of 255
      {{0.2, 0.4, 0.6, 0.5}, 1, std::nullopt},
      {{0.2, 0.4, 0.6, 1}, 0.998, std::nullopt},  // 254.49
      {{0.2, 0.4, 0.6, std::nan("")}, 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(byte_colour(c.colour, c.alpha), c.bytes) << c.colour[1] << " " << c.alpha;
}

TEST(CanvasRaster, ClearScalesPartlyCoveredPixels) {
  CanvasBitmap b = bitmap(4, 1);
  raster_canvas_draw(b, fill(rect_path(0, 0, 4, 1), solid(1, 1, 1, 1)), {});
  Draw clear = fill(rect_path(0.5, 0, 2.5, 1));
  clear.clear = true;
  raster_canvas_draw(b, clear, {});
  EXPECT_EQ(pixel(b, 0, 0), (Rgba{127, 127, 127, 127}));  // coverage 128
  EXPECT_EQ(pixel(b, 1, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(b, 3, 0), (Rgba{255, 255, 255, 255}));

  CanvasBitmap opaque = bitmap(2, 1, false);
  raster_canvas_draw(opaque, fill(rect_path(0, 0, 2, 1), solid(1, 1, 1, 1)), {});
  Draw all = fill(rect_path(0, 0, 2, 1));
  all.clear = true;
  raster_canvas_draw(opaque, all, {});
  EXPECT_EQ(pixel(opaque, 0, 0), (Rgba{0, 0, 0, 255}));
  // A translucent draw on an opaque canvas still ends opaque.
  Draw faint = fill(rect_path(0, 0, 2, 1));
  faint.alpha = 0.25;
  raster_canvas_draw(opaque, faint, {});
  EXPECT_EQ(pixel(opaque, 1, 0)[3], 255);
}

TEST(CanvasRaster, PathCommandsThatRefuseOrMove) {
  struct Case {
    const char* name;
    PathCommands path;
    bool draws;
  };
  const Case cases[] = {
      {"unknown opcode", {{0, 0, 0}, {7, 1, 2}, {1, 4, 0}, {1, 4, 4}}, false},
      {"move only", {{0, 1, 1}}, false},
      {"missing coordinate", {{0, 0, 0}, {1, 4}, {1, 4, 4}}, false},
      {"empty command", {{0, 0, 0}, {}, {1, 4, 4}}, false},
      {"infinite", {{0, 0, 0}, {1, INFINITY, 0}, {1, 4, 4}}, false},
      {"negative opcode moves", {{-3, 0, 0}, {1, 4, 0}, {1, 4, 4}, {1, 0, 4}}, true},
      {"fractional opcode truncates", {{0.9, 0, 0}, {1.7, 4, 0}, {1, 4, 4}, {1, 0, 4}}, true},
  };
  for (const Case& c : cases) {
    CanvasBitmap b = bitmap(4, 4);
    raster_canvas_draw(b, fill(c.path), {});
    EXPECT_EQ(!untouched(b), c.draws) << c.name;
  }
}

Draw stroke_line(std::vector<double> dash, double width = 2) {
  Draw d = fill({{0, 0, 5}, {1, 20, 5}});
  d.stroke = StrokeStyle{width, "butt", "miter", 10, std::move(dash), 0};
  return d;
}

TEST(CanvasRaster, StrokesAndDashes) {
  CanvasBitmap solid_line = bitmap(20, 10);
  raster_canvas_draw(solid_line, stroke_line({}), {});
  EXPECT_EQ(pixel(solid_line, 10, 4), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(solid_line, 10, 6), (Rgba{0, 0, 0, 0}));

  CanvasBitmap odd = bitmap(20, 10);
  raster_canvas_draw(odd, stroke_line({5}), {});
  EXPECT_TRUE(untouched(odd));

  CanvasBitmap zeros = bitmap(20, 10);
  raster_canvas_draw(zeros, stroke_line({0, 0}), {});
  EXPECT_EQ(zeros.pixels, solid_line.pixels);

  CanvasBitmap dashed = bitmap(20, 10);
  raster_canvas_draw(dashed, stroke_line({5, 5}), {});
  EXPECT_EQ(pixel(dashed, 2, 4)[3], 255);
  EXPECT_EQ(pixel(dashed, 7, 4)[3], 0);
  EXPECT_EQ(pixel(dashed, 12, 4)[3], 255);

  // A singular transform, and a zero-length segment without caps, draw nothing.
  CanvasBitmap singular = bitmap(20, 10);
  Draw flat = stroke_line({});
  flat.transform = {0, 0, 1, 1, 0, 0};
  raster_canvas_draw(singular, flat, {});
  EXPECT_TRUE(untouched(singular));
  CanvasBitmap dot = bitmap(20, 10);
  Draw point = fill({{0, 5, 5}, {1, 5, 5}});
  point.stroke = StrokeStyle{4, "round", "round", 10, {}, 0};
  raster_canvas_draw(dot, point, {});
  EXPECT_TRUE(untouched(dot));

  // The pen is in user space: a stroke of width 2 under a 3× vertical scale is 6 pixels tall.
  CanvasBitmap scaled = bitmap(20, 30);
  Draw wide = fill({{0, 0, 15}, {1, 20, 15}});
  wide.stroke = StrokeStyle{2, "butt", "miter", 10, {}, 0};
  wide.transform = {1, 0, 0, 3, 0, 0};
  raster_canvas_draw(scaled, wide, {});
  EXPECT_EQ(pixel(scaled, 10, 12)[3], 255);
  EXPECT_EQ(pixel(scaled, 10, 17)[3], 255);
  EXPECT_EQ(pixel(scaled, 10, 11)[3], 0);
  EXPECT_EQ(pixel(scaled, 10, 18)[3], 0);
}

TEST(CanvasRaster, ClipsIntersectAndRefuse) {
  CanvasBitmap b = bitmap(10, 10);
  Draw d = fill(rect_path(0, 0, 10, 10));
  d.clips = {{rect_path(0, 0, 5, 10), "nonzero"}, {rect_path(0, 0, 10, 5), "nonzero"}};
  raster_canvas_draw(b, d, {});
  EXPECT_EQ(pixel(b, 2, 2)[3], 255);
  EXPECT_EQ(pixel(b, 7, 2)[3], 0);
  EXPECT_EQ(pixel(b, 2, 7)[3], 0);

  CanvasBitmap refused = bitmap(10, 10);
  d.clips = {{{{0, 0, 0}, {9, 1, 1}}, "nonzero"}};
  raster_canvas_draw(refused, d, {});
  EXPECT_TRUE(untouched(refused));

  // 262,145 clip commands in all make the draw invalid.
  Draw many = fill(rect_path(0, 0, 10, 10));
  many.clips = {{PathCommands(131072, {1, 5, 5}), "nonzero"}, {PathCommands(131073, {1, 5, 5}), "nonzero"}};
  EXPECT_FALSE(validate_canvas_draw(many));
  many.clips[1].path.pop_back();
  EXPECT_TRUE(validate_canvas_draw(many));
}

TEST(CanvasRaster, EvenOddAndNonZero) {
  // Two nested squares wound the same way: a hole under even-odd only.
  PathCommands nested = rect_path(0, 0, 10, 10);
  for (const PathCommand& c : rect_path(3, 3, 4, 4)) nested.push_back(c);
  CanvasBitmap nonzero = bitmap(10, 10);
  raster_canvas_draw(nonzero, fill(nested), {});
  EXPECT_EQ(pixel(nonzero, 5, 5)[3], 255);
  CanvasBitmap evenodd = bitmap(10, 10);
  Draw d = fill(nested);
  d.rule = "evenodd";
  raster_canvas_draw(evenodd, d, {});
  EXPECT_EQ(pixel(evenodd, 5, 5)[3], 0);
  EXPECT_EQ(pixel(evenodd, 1, 1)[3], 255);
}

Paint gradient(PaintKind kind, std::vector<double> args, std::vector<GradientStop> stops) {
  Paint p;
  p.kind = kind;
  p.args = std::move(args);
  p.stops = std::move(stops);
  return p;
}

TEST(CanvasRaster, GradientPaints) {
  CanvasBitmap radial = bitmap(100, 1);
  raster_canvas_draw(radial,
                     fill(rect_path(0, 0, 100, 1), gradient(PaintKind::Radial, {0, 0, 0, 0, 0, 100},
                                                            {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}})),
                     {});
  EXPECT_EQ(pixel(radial, 49, 0), (Rgba{126, 126, 126, 255}));

  CanvasBitmap hard = bitmap(100, 1);
  raster_canvas_draw(hard,
                     fill(rect_path(0, 0, 100, 1),
                          gradient(PaintKind::Linear, {0, 0, 100, 0}, {{0.5, {1, 0, 0, 1}}, {0.5, {0, 0, 1, 1}}})),
                     {});
  EXPECT_EQ(pixel(hard, 49, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(hard, 50, 0), (Rgba{0, 0, 255, 255}));

  for (const Paint& degenerate :
       {gradient(PaintKind::Radial, {5, 5, 3, 5, 5, 3}, {{0, {1, 0, 0, 1}}, {1, {1, 0, 0, 1}}}),
        gradient(PaintKind::Linear, {5, 5, 5, 5}, {{0, {1, 0, 0, 1}}, {1, {1, 0, 0, 1}}})}) {
    CanvasBitmap b = bitmap(10, 10);
    raster_canvas_draw(b, fill(rect_path(0, 0, 10, 10), degenerate), {});
    EXPECT_TRUE(untouched(b));
  }

  // A vertical gradient is sampled once a row; its rows differ.
  CanvasBitmap vertical = bitmap(4, 100);
  raster_canvas_draw(vertical,
                     fill(rect_path(0, 0, 4, 100),
                          gradient(PaintKind::Linear, {0, 0, 0, 100}, {{0, {0, 0, 0, 1}}, {1, {0, 1, 0, 1}}})),
                     {});
  EXPECT_EQ(pixel(vertical, 0, 49), (Rgba{0, 126, 0, 255}));
  EXPECT_EQ(pixel(vertical, 3, 49), pixel(vertical, 0, 49));

  // Conic: a quarter turn from the start angle is t = 0.25.
  EXPECT_NEAR(sample_canvas_paint(gradient(PaintKind::Conic, {0, 0, 0}, {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}}),
                                  0, 10, {})[0],
              0.25, 1e-12);
  // Out-of-order stops fail validation.
  Draw unsorted = fill(rect_path(0, 0, 1, 1),
                       gradient(PaintKind::Linear, {0, 0, 1, 0}, {{0.6, {1, 0, 0, 1}}, {0.5, {0, 0, 1, 1}}}));
  EXPECT_FALSE(validate_canvas_draw(unsorted));
}

CanvasImage image_2x2() {
  // Red, green / blue, white; opaque.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  return {bytes, 2, 2};
}

TEST(CanvasRaster, PatternsAndImages) {
  const CanvasImages images{{3, image_2x2()}};
  Paint pattern;
  pattern.kind = PaintKind::Pattern;
  pattern.image = 3;
  pattern.repeat = "repeat-x";
  pattern.matrix = {1, 0, 0, 1, 0, 4};  // the band is rows 4 and 5
  CanvasBitmap b = bitmap(8, 10);
  raster_canvas_draw(b, fill(rect_path(0, 0, 8, 10), pattern), images);
  EXPECT_EQ(pixel(b, 3, 1), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(b, 3, 8), (Rgba{0, 0, 0, 0}));
  EXPECT_GT(pixel(b, 6, 4)[3], 0);  // repeats across
  EXPECT_GT(pixel(b, 1, 5)[3], 0);

  pattern.repeat = "no-repeat";
  CanvasBitmap once = bitmap(8, 10);
  raster_canvas_draw(once, fill(rect_path(0, 0, 8, 10), pattern), images);
  EXPECT_EQ(pixel(once, 6, 4), (Rgba{0, 0, 0, 0}));

  // A missing image samples as transparent.
  pattern.image = 99;
  CanvasBitmap missing = bitmap(8, 10);
  raster_canvas_draw(missing, fill(rect_path(0, 0, 8, 10), pattern), images);
  EXPECT_TRUE(untouched(missing));

  Paint image;
  image.kind = PaintKind::Image;
  image.image = 3;
  image.source = {0, 0, 2, 2};
  image.dest = {0, 0, 8, 8};
  image.smooth = false;
  CanvasBitmap hard = bitmap(8, 8);
  raster_canvas_draw(hard, fill(rect_path(0, 0, 8, 8), image), images);
  EXPECT_EQ(pixel(hard, 3, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(hard, 4, 0), (Rgba{0, 255, 0, 255}));
  image.smooth = true;
  CanvasBitmap soft = bitmap(8, 8);
  raster_canvas_draw(soft, fill(rect_path(0, 0, 8, 8), image), images);
  EXPECT_EQ(pixel(soft, 0, 0), (Rgba{255, 0, 0, 255}));  // edges clamp to the edge texel
  const Rgba middle = pixel(soft, 4, 0);
  EXPECT_GT(middle[0], 0);
  EXPECT_GT(middle[1], 0);
  EXPECT_EQ(middle[3], 255);
}

// An image whose sides stay upright is drawn without anti-aliasing, as the browser draws it: it covers the pixels
// whose centres lie inside its rectangle (a centre on its left side out, on its right side in), and without
// smoothing a centre mapped exactly onto a texel boundary takes the texel before it. Drawn half a pixel across, each
// of 8 texels shows once in pixels 1 to 8 (the browser's bytes); enlarged 2.5 times, pixel 2 (source 1.0) shows
// texel 0. Along rows and on the general sampler alike, unclipped and clipped.
TEST(CanvasRaster, UprightImagesCoverWholePixelsAndTakeTheTexelBeforeABoundary) {
  std::vector<std::uint8_t> texels;
  for (int x = 0; x < 8; ++x) texels.insert(texels.end(), {static_cast<std::uint8_t>(x * 32), 0, 0, 255});
  const CanvasImages images{{1, CanvasImage{std::make_shared<const std::vector<std::uint8_t>>(texels), 8, 1}}};
  Paint image;
  image.kind = PaintKind::Image;
  image.image = 1;
  image.smooth = false;
  Paint skewed = image;
  skewed.matrix[2] = 1e-300;
  for (const bool clipped : {false, true}) {
    for (Paint paint : {image, skewed}) {
      paint.source = {0, 0, 8, 1};
      paint.dest = {0.5, 0, 8, 1};
      Draw half = fill(rect_path(0.5, 0, 8, 1), paint);
      if (clipped) half.clips.push_back(Clip{rect_path(0, 0, 20, 1), "nonzero"});
      CanvasBitmap b = bitmap(12, 1);
      raster_canvas_draw(b, half, images);
      EXPECT_EQ(pixel(b, 0, 0)[3], 0) << clipped;
      for (std::uint32_t x = 1; x <= 8; ++x) EXPECT_EQ(pixel(b, x, 0), (Rgba{static_cast<int>(x - 1) * 32, 0, 0, 255})) << x;
      EXPECT_EQ(pixel(b, 9, 0)[3], 0);

      paint.source = {0, 0, 2, 1};
      paint.dest = {0, 0, 5, 1};
      Draw enlarged = fill(rect_path(0, 0, 5, 1), paint);
      if (clipped) enlarged.clips = half.clips;
      CanvasBitmap e = bitmap(6, 1);
      raster_canvas_draw(e, enlarged, images);
      EXPECT_EQ(pixel(e, 2, 0), (Rgba{0, 0, 0, 255}));
      EXPECT_EQ(pixel(e, 3, 0), (Rgba{32, 0, 0, 255}));
    }
  }
}

TEST(CanvasRaster, FilteredImagesBlendInSixteenths) {
  // White beside black, two texels scaled to 64 pixels: every pixel is white times a whole number of sixteenths,
  // and near a texel's centre (x = 16) the texel's own colour, on both sampling roads (along rows, and the
  // general one that a skew far below any pixel's reach takes) and for patterns too.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
      std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 255});
  const CanvasImages images{{1, CanvasImage{bytes, 2, 1}}};
  Paint image;
  image.kind = PaintKind::Image;
  image.image = 1;
  image.source = {0, 0, 2, 1};
  image.dest = {0, 0, 64, 1};
  Paint skewed = image;
  skewed.matrix[2] = 1e-300;
  Paint pattern;
  pattern.kind = PaintKind::Pattern;
  pattern.image = 1;
  pattern.repeat = "no-repeat";
  pattern.matrix = {32, 0, 0, 1, 0, 0};
  std::set<int> sixteenths;
  for (int k = 0; k <= 16; ++k) sixteenths.insert(to_byte(1 - k / 16.0));
  for (const Paint& paint : {image, skewed, pattern}) {
    CanvasBitmap b = bitmap(64, 1);
    raster_canvas_draw(b, fill(rect_path(0, 0, 64, 1), paint), images);
    for (std::uint32_t x = 0; x < 64; ++x) {
      EXPECT_TRUE(sixteenths.contains(pixel(b, x, 0)[0])) << x << ": " << int{pixel(b, x, 0)[0]};
    }
    EXPECT_EQ(pixel(b, 16, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(b, 31, 0)[0], to_byte(1 - 7 / 16.0));  // 31.5 / 32 - 0.5 = 0.484: seven sixteenths
  }
}

TEST(CanvasRaster, ScaledImagesMatchTheGeneralSampler) {
  // An image only scaled and moved is sampled along rows (in whole numbers at full global alpha); a skew far below
  // any pixel's reach sends the same draw through the sampler that maps every pixel back on its own. Their bytes
  // must agree, under partial coverage, global alpha, translucent and opaque texels, far edges and a moved matrix,
  // with and without smoothing, on a canvas with alpha and an opaque one; and an image wide enough that its rows
  // are blended many texels at a time, with some left over. A clip that covers the whole canvas takes the draw
  // through a coverage mask instead of the rectangle's own rows, with the same bytes.
  for (const std::uint32_t width : {4u, 37u}) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    for (std::uint32_t i = 0; i < width * 4; ++i) {
      const std::uint8_t a = i % 4 == 0 ? 255 : static_cast<std::uint8_t>(60 + i * 12 % 190);
      bytes->insert(bytes->end(), {static_cast<std::uint8_t>(a * (i % 3) / 2),
                                   static_cast<std::uint8_t>(a / (1 + i % 2)), static_cast<std::uint8_t>(i * 7 % a), a});
    }
    const CanvasImages images{{5, CanvasImage{bytes, width, 4}}};
    for (const bool smooth : {true, false}) {
      for (const double scale : {2.7, 0.45}) {
        for (const double alpha : {0.8, 1.0}) {
          for (const bool canvas_alpha : {true, false}) {
            Paint image;
            image.kind = PaintKind::Image;
            image.image = 5;
            image.source = {0.5, 0, width - 0.5, 4};
            image.dest = {1.3, 0.6, 11.2 * scale, 9.7 * scale};
            image.smooth = smooth;
            image.matrix = {scale, 0, 0, 1.5, 0.25, -0.75};
            Draw draw = fill(rect_path(1.3, 0.6, 11.2, 9.7), image);
            draw.alpha = alpha;
            CanvasBitmap rows = bitmap(24, 20, canvas_alpha);
            raster_canvas_draw(rows, fill(rect_path(0, 0, 24, 20), solid(0.2, 0.4, 0.9, 0.6)), {});
            CanvasBitmap each = rows;
            CanvasBitmap masked = rows;
            raster_canvas_draw(rows, draw, images);
            Draw clipped = draw;
            clipped.clips.push_back({rect_path(0, 0, 24, 20), "nonzero"});
            raster_canvas_draw(masked, clipped, images);
            draw.paint.matrix[2] = 1e-300;
            raster_canvas_draw(each, draw, images);
            EXPECT_EQ(rows.pixels, each.pixels) << "width " << width << " smooth " << smooth << " scale " << scale
                                                << " alpha " << alpha << " canvas alpha " << canvas_alpha;
            EXPECT_EQ(rows.pixels, masked.pixels) << "width " << width << " smooth " << smooth << " scale " << scale
                                                  << " alpha " << alpha << " canvas alpha " << canvas_alpha;
            EXPECT_NE(pixel(rows, 5, 5), pixel(rows, 23, 19));  // the image did land
          }
        }
      }
    }
  }
}

TEST(CanvasRaster, GuardBandKeepsFarPointsExact) {
  CanvasBitmap triangle = bitmap(100, 100);
  raster_canvas_draw(triangle, fill({{0, 0, 0}, {1, 1e9, 0}, {1, 0, 1e9}, {4}}), {});
  for (std::uint32_t y = 0; y < 100; y += 9) {
    for (std::uint32_t x = 0; x < 100; x += 9) ASSERT_EQ(pixel(triangle, x, y), (Rgba{255, 0, 0, 255})) << x << "," << y;
  }
  EXPECT_EQ(pixel(triangle, 99, 99), (Rgba{255, 0, 0, 255}));

  // A circle of radius 1e8 as the script sends arcs (cubics of π/8), its leftmost point at (50, 50): the curves
  // near the canvas are flattened finely, the far ones pass as chords.
  CanvasBitmap round = bitmap(100, 100);
  const double r = 1e8, cx = 50 + r, cy = 50, k = 4.0 / 3.0 * std::tan(std::numbers::pi / 32);
  PathCommands circle{{0, cx + r, cy}};
  for (int i = 0; i < 16; ++i) {
    const double a0 = i * std::numbers::pi / 8, a1 = (i + 1) * std::numbers::pi / 8;
    circle.push_back({3, cx + r * (std::cos(a0) - k * std::sin(a0)), cy + r * (std::sin(a0) + k * std::cos(a0)),
                      cx + r * (std::cos(a1) + k * std::sin(a1)), cy + r * (std::sin(a1) - k * std::cos(a1)),
                      cx + r * std::cos(a1), cy + r * std::sin(a1)});
  }
  circle.push_back({4});
  raster_canvas_draw(round, fill(circle), {});
  for (std::uint32_t y : {0u, 50u, 99u}) {
    EXPECT_EQ(pixel(round, 48, y)[3], 0) << y;
    EXPECT_EQ(pixel(round, 51, y)[3], 255) << y;
    EXPECT_EQ(pixel(round, 99, y)[3], 255) << y;
  }

  CanvasBitmap line = bitmap(100, 100);
  Draw d = fill({{0, -1e9, 50}, {1, 1e9, 50}});
  d.stroke = StrokeStyle{10, "butt", "miter", 10, {}, 0};
  raster_canvas_draw(line, d, {});
  for (std::uint32_t y = 0; y < 100; ++y) {
    const bool inside = y >= 45 && y <= 54;
    for (std::uint32_t x : {0u, 50u, 99u}) {
      ASSERT_EQ(pixel(line, x, y)[3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(CanvasRaster, MaskIsReusedAcrossDraws) {
  // A draw leaves no coverage behind for the next one.
  CanvasBitmap b = bitmap(10, 10);
  raster_canvas_draw(b, fill(rect_path(0, 0, 10, 10), solid(1, 0, 0, 1)), {});
  raster_canvas_draw(b, fill({{0, 0, 0}, {1, 3, 0}, {1, 0, 3}, {4}}, solid(0, 0, 1, 1)), {});
  EXPECT_EQ(pixel(b, 8, 8), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(b, 0, 0), (Rgba{0, 0, 255, 255}));
}

TEST(CanvasRaster, DashingWalksThePattern) {
  // A 10-long line dashed [2, 3] from offset 1: on 0–1, off 1–4, on 4–6, off 6–9, on 9–10.
  const Path line{{{PathOp::Move, {Point{0, 0}}}, {PathOp::Line, {Point{10, 0}}}}};
  const std::array<float, 2> intervals{2, 3};
  const auto dashed = dash_path(line, intervals, 1);
  ASSERT_TRUE(dashed);
  std::vector<std::pair<float, float>> pieces;
  for (std::size_t i = 0; i + 1 < dashed->segments.size(); ++i) {
    if (dashed->segments[i].op == PathOp::Move) pieces.emplace_back(dashed->segments[i].p[0].x, dashed->segments[i + 1].p[0].x);
  }
  EXPECT_EQ(pieces, (std::vector<std::pair<float, float>>{{0, 1}, {4, 6}, {9, 10}}));
  const std::array<float, 2> negative{2, -1};
  EXPECT_FALSE(dash_path(line, negative, 0));
  const std::array<float, 2> nothing{0, 0};
  EXPECT_FALSE(dash_path(line, nothing, 0));
}

}  // namespace
}  // namespace zog::draw::canvas2d

namespace zog::draw::canvas2d {
namespace {

TEST(CanvasStrokeHitTest, PenIsInUserSpace) {
  const Path line{{{PathOp::Move, {Point{0, 10}}}, {PathOp::Line, {Point{20, 10}}}}};
  // Width 2 under a vertical scale of 3: the ink reaches 3 pixels above and below the line.
  const auto stroke = stroke_canvas_path(line, StrokeStyle{2, "butt", "miter", 10, {}, 0}, {1, 0, 0, 3, 0, 0});
  ASSERT_TRUE(stroke);
  EXPECT_TRUE(stroke_contains(*stroke, 10, 12.5));
  EXPECT_FALSE(stroke_contains(*stroke, 10, 13.5));
  EXPECT_FALSE(stroke_contains(*stroke, 20.5, 10));  // butt caps end at the end point
  const auto square = stroke_canvas_path(line, StrokeStyle{2, "square", "miter", 10, {}, 0}, {1, 0, 0, 3, 0, 0});
  EXPECT_TRUE(stroke_contains(*square, 20.5, 10));
}

}  // namespace
}  // namespace zog::draw::canvas2d

namespace zog::draw::canvas2d {
namespace {

TEST(CanvasDashes, FarReachingLinesDashOnlyNearTheCanvas) {
  // A dashed line two billion pixels long: the dashes far off the canvas are never made, and the phase still
  // counts from the line's start (on for 5, off for 5, from x = -1e9).
  CanvasBitmap b = *CanvasBitmap::create(100, 100, true);
  Draw d;
  d.path = {{0, -1e9, 50}, {1, 1e9, 50}};
  d.rule = "nonzero";
  d.paint.color = {0, 0, 0, 1};
  d.stroke = StrokeStyle{10, "butt", "miter", 10, {5, 5}, 0};
  raster_canvas_draw(b, d, {});
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return b.pixels[(std::size_t{y} * 100 + x) * 4 + 3]; };
  for (std::uint32_t x : {2u, 12u, 52u, 92u}) EXPECT_EQ(alpha(x, 50), 255) << x;
  for (std::uint32_t x : {7u, 17u, 57u, 97u}) EXPECT_EQ(alpha(x, 50), 0) << x;
  EXPECT_EQ(alpha(2, 44), 0);

  // The same phase as a short line drawn from the same start.
  const Path line{{{PathOp::Move, {Point{-20, 0}}}, {PathOp::Line, {Point{20, 0}}}}};
  const std::array<float, 2> intervals{3, 1};
  const auto whole = dash_path(line, intervals, 0.5f);
  const auto kept = dash_path(line, intervals, 0.5f, Bounds{-2, -1, 2, 1});
  ASSERT_TRUE(whole);
  ASSERT_TRUE(kept);
  // Every kept dash lies on a dash of the whole pattern.
  for (std::size_t i = 0; i + 1 < kept->segments.size(); i += 2) {
    const float x0 = kept->segments[i].p[0].x, x1 = kept->segments[i + 1].p[0].x;
    bool found = false;
    for (std::size_t j = 0; j + 1 < whole->segments.size(); j += 2) {
      found = found || (whole->segments[j].p[0].x <= x0 + 1e-4f && x1 <= whole->segments[j + 1].p[0].x + 1e-4f);
    }
    EXPECT_TRUE(found) << x0 << ".." << x1;
  }
  EXPECT_LT(kept->segments.size(), whole->segments.size());
}

TEST(CanvasDashes, TooManyDashesDrawNothing) {
  CanvasBitmap b = *CanvasBitmap::create(400, 10, true);
  Draw d;
  d.path = {{0, 0, 5}, {1, 400, 5}};
  d.rule = "nonzero";
  d.paint.color = {0, 0, 0, 1};
  d.stroke = StrokeStyle{2, "butt", "bevel", 10, {1e-4, 1e-4}, 0};
  raster_canvas_draw(b, d, {});
  EXPECT_TRUE(std::ranges::all_of(b.pixels, [](std::uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace zog::draw::canvas2d
