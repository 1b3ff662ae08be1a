#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/blend.h"
#include "zog-draw/canvas2d/raster/effects.h"
#include "zog-draw/canvas2d/raster/filters.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace zog::draw::canvas2d {
namespace {

using Rgba = std::array<int, 4>;

PathCommands rect_path(double x, double y, double w, double h) {
  return {{0, x, y}, {1, x + w, y}, {1, x + w, y + h}, {1, x, y + h}, {4}};
}

Draw fill(PathCommands path, Colour colour = {1, 0, 0, 1}) {
  Draw d;
  d.path = std::move(path);
  d.rule = "nonzero";
  d.paint.color = colour;
  return d;
}

Rgba pixel(const CanvasBitmap& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.pixels.data() + (std::size_t{y} * b.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

CanvasBitmap bitmap(std::uint32_t w, std::uint32_t h, bool alpha = true) { return *CanvasBitmap::create(w, h, alpha); }

std::optional<std::string_view> draw_fx(CanvasBitmap& b, const Draw& d) {
  return raster_canvas_draw_with_effects(b, d, {});
}

TEST(CanvasComposite, PixelOperations) {
  const Pixel half_red{0.5, 0, 0, 0.5};
  EXPECT_EQ(composite_pixel(half_red, half_red, CompositeOp::Lighter), (Pixel{1, 0, 0, 1}));
  const Pixel src{0.2, 0.3, 0.1, 0.6};
  EXPECT_EQ(composite_pixel(src, {0, 0, 0, 0}, CompositeOp::Multiply), src);
  EXPECT_EQ(composite_pixel({0, 0, 0, 1}, {0.4, 0.4, 0.4, 1}, CompositeOp::DestinationOut), (Pixel{0, 0, 0, 0}));
  // Luminosity of grey over red: the result's luminance is the grey's.
  const Pixel lum = composite_pixel({0.5, 0.5, 0.5, 1}, {1, 0, 0, 1}, CompositeOp::Luminosity);
  EXPECT_NEAR(0.3 * lum[0] + 0.59 * lum[1] + 0.11 * lum[2], 0.5, 1e-12);
  for (double c : lum) {
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 1);
  }
  // Separable blend modes against known values (Cb = 0.25, Cs = 0.75, both opaque).
  struct Case {
    CompositeOp op;
    double expected;
  };
  const Case cases[] = {{CompositeOp::Screen, 0.8125},     {CompositeOp::Overlay, 0.375},
                        {CompositeOp::Darken, 0.25},       {CompositeOp::Lighten, 0.75},
                        {CompositeOp::ColorDodge, 1.0},    {CompositeOp::ColorBurn, 0.0},
                        {CompositeOp::HardLight, 0.625},   {CompositeOp::Difference, 0.5},
                        {CompositeOp::Exclusion, 0.625},   {CompositeOp::SoftLight, 0.25 + 0.5 * (0.5 - 0.25)}};
  for (const Case& c : cases) {
    EXPECT_NEAR(composite_pixel({0.75, 0.75, 0.75, 1}, {0.25, 0.25, 0.25, 1}, c.op)[0], c.expected, 1e-12)
        << static_cast<int>(c.op);
  }
  EXPECT_EQ(composite_op("color-burn"), CompositeOp::ColorBurn);
  EXPECT_EQ(composite_op("plus"), CompositeOp::Unknown);
}

// Each operation's bytes for three pairs of see-through colours filled one over the other, as the browser's
// canvas gives them (read back premultiplied). They pin the rounding of every formula: single products rounded,
// sums of products as (sum + 255) >> 8, source-over's d × (256 − a) >> 8, and the floating-point modes over the
// source colour's levels (254, 173, 172 at 0.8 premultiplies to 138 green, which 172 would too).
TEST(CanvasComposite, WholePixelsHaveTheBrowsersBytes) {
  struct Pair {
    Colour dst, src;
  };
  const auto colour = [](int r, int g, int b, double a) { return Colour{r / 255.0, g / 255.0, b / 255.0, a}; };
  const Pair pairs[] = {{colour(167, 78, 161, 1), colour(254, 173, 172, 0.8)},
                        {colour(203, 49, 148, 0.9), colour(59, 53, 201, 0.6)},
                        {colour(223, 216, 28, 0.25), colour(120, 187, 93, 0.35)}};
  struct Case {
    const char* op;
    std::array<Rgba, 3> expected;
  };
  const Case cases[] = {
      {"source-over", {{{236, 153, 170, 255}, {108, 49, 174, 245}, {78, 100, 36, 130}}}},
      {"source-in", {{{203, 138, 138, 204}, {32, 29, 109, 138}, {11, 16, 8, 22}}}},
      {"source-out", {{{0, 0, 0, 0}, {3, 3, 12, 15}, {31, 49, 24, 67}}}},
      {"source-atop", {{{236, 153, 170, 255}, {105, 47, 162, 230}, {47, 52, 13, 64}}}},
      {"destination-over", {{{167, 78, 161, 255}, {186, 47, 145, 245}, {87, 103, 31, 131}}}},
      {"destination-in", {{{134, 62, 129, 204}, {110, 26, 80, 138}, {20, 19, 2, 22}}}},
      {"destination-out", {{{33, 16, 32, 51}, {73, 18, 53, 92}, {36, 35, 5, 42}}}},
      {"destination-atop", {{{134, 63, 129, 204}, {113, 30, 92, 153}, {51, 68, 27, 89}}}},
      {"lighter", {{{255, 216, 255, 255}, {218, 76, 254, 255}, {98, 119, 39, 153}}}},
      {"copy", {{{203, 138, 138, 204}, {35, 32, 121, 153}, {42, 65, 32, 89}}}},
      {"xor", {{{34, 16, 33, 51}, {77, 21, 65, 107}, {68, 84, 29, 108}}}},
      {"multiply", {{{166, 58, 119, 255}, {102, 27, 128, 245}, {77, 98, 30, 131}}}},
      {"screen", {{{237, 174, 212, 255}, {193, 70, 191, 245}, {89, 105, 38, 131}}}},
      {"overlay", {{{236, 100, 187, 255}, {171, 32, 179, 245}, {87, 104, 31, 131}}}},
      {"darken", {{{167, 78, 161, 255}, {108, 47, 145, 245}, {78, 100, 31, 131}}}},
      {"lighten", {{{236, 153, 170, 255}, {186, 49, 174, 245}, {87, 102, 36, 131}}}},
      {"color-dodge", {{{237, 210, 236, 255}, {215, 54, 203, 245}, {90, 106, 33, 131}}}},
      {"color-burn", {{{167, 16, 125, 255}, {93, 21, 129, 245}, {84, 102, 29, 131}}}},
      {"hard-light", {{{236, 128, 187, 255}, {127, 32, 179, 245}, {87, 104, 31, 131}}}},
      {"soft-light", {{{198, 96, 173, 255}, {174, 35, 159, 245}, {87, 104, 31, 131}}}},
      {"difference", {{{102, 90, 41, 255}, {154, 22, 94, 245}, {76, 85, 33, 131}}}},
      {"exclusion", {{{104, 130, 125, 255}, {166, 64, 128, 245}, {78, 91, 37, 131}}}},
      {"hue", {{{174, 86, 101, 255}, {127, 68, 196, 245}, {79, 106, 36, 131}}}},
      {"saturation", {{{164, 80, 158, 255}, {184, 48, 144, 245}, {86, 102, 39, 131}}}},
      {"color", {{{170, 87, 103, 255}, {127, 68, 193, 245}, {82, 104, 41, 131}}}},
      {"luminosity", {{{234, 145, 228, 255}, {168, 28, 126, 245}, {84, 99, 29, 131}}}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 3; ++i) {
      CanvasBitmap b = bitmap(2, 2);
      ASSERT_FALSE(draw_fx(b, fill(rect_path(0, 0, 2, 2), pairs[i].dst)));
      Draw over = fill(rect_path(0, 0, 2, 2), pairs[i].src);
      over.effects.composite = c.op;
      ASSERT_FALSE(draw_fx(b, over));
      EXPECT_EQ(pixel(b, 1, 1), c.expected[i]) << c.op << " pair " << i;
    }
  }
}

TEST(CanvasComposite, LayerOperationsOnTheCanvas) {
  CanvasBitmap lighter = bitmap(4, 4);
  Draw half = fill(rect_path(0, 0, 4, 4), {1, 0, 0, 0.5});
  half.effects.composite = "lighter";
  ASSERT_FALSE(draw_fx(lighter, half));
  ASSERT_FALSE(draw_fx(lighter, half));
  EXPECT_EQ(pixel(lighter, 1, 1), (Rgba{255, 0, 0, 255}));

  // "copy" empties the rest of the canvas, but only inside the clip.
  CanvasBitmap copy = bitmap(10, 10);
  raster_canvas_draw(copy, fill(rect_path(0, 0, 10, 10), {0, 1, 0, 1}), {});
  Draw small = fill(rect_path(1, 1, 2, 2));
  small.effects.composite = "copy";
  small.clips = {{rect_path(0, 0, 5, 10), "nonzero"}};
  ASSERT_FALSE(draw_fx(copy, small));
  EXPECT_EQ(pixel(copy, 2, 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(copy, 4, 8), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(copy, 8, 8), (Rgba{0, 255, 0, 255}));

  CanvasBitmap opaque = bitmap(4, 4, false);
  raster_canvas_draw(opaque, fill(rect_path(0, 0, 4, 4), {1, 1, 1, 1}), {});
  Draw out = fill(rect_path(0, 0, 4, 4), {0, 0, 0, 1});
  out.effects.composite = "destination-out";
  ASSERT_FALSE(draw_fx(opaque, out));
  EXPECT_EQ(pixel(opaque, 2, 2), (Rgba{0, 0, 0, 255}));

  CanvasBitmap multiply = bitmap(4, 4);
  Draw m = fill(rect_path(0, 0, 4, 4), {0.2, 0.4, 0.6, 1});
  m.effects.composite = "multiply";
  ASSERT_FALSE(draw_fx(multiply, m));
  EXPECT_EQ(pixel(multiply, 1, 1), (Rgba{51, 102, 153, 255}));
}

// Operations of two shares work in 8-bit levels: a blue at 0.8 over a red at 0.9 lands on the bytes the browser's
// canvas holds for them (its getImageData gives 76, 72, 184, 230 and 166, 54, 97, 66), where exact arithmetic
// rounded once is a level away (atop: 68, 65, 166; xor: 43, 13, 24, 66).
TEST(CanvasComposite, TwoShareOperationsWorkInLevels) {
  struct Case {
    const char* op;
    Rgba expected;
  };
  const Case cases[] = {
      {"source-atop", {69, 65, 166, 230}},
      {"xor", {43, 14, 25, 66}},
  };
  for (const Case& c : cases) {
    CanvasBitmap b = bitmap(4, 4);
    raster_canvas_draw(b, fill(rect_path(0, 0, 4, 4), {220 / 255.0, 40 / 255.0, 40 / 255.0, 0.9}), {});
    ASSERT_EQ(pixel(b, 1, 1), (Rgba{198, 36, 36, 230})) << c.op;
    Draw blue = fill(rect_path(0, 0, 4, 4), {40 / 255.0, 80 / 255.0, 220 / 255.0, 0.8});
    blue.effects.composite = c.op;
    ASSERT_FALSE(draw_fx(b, blue));
    EXPECT_EQ(pixel(b, 1, 1), c.expected) << c.op;
  }
}

TEST(CanvasEffects, BudgetsAndMargins) {
  CanvasBitmap b = bitmap(100, 100);
  Draw shadowed = fill(rect_path(10, 10, 10, 10));
  shadowed.effects.shadow = {0, 0, 0, 1};
  shadowed.effects.blur = 1e9;
  shadowed.effects.offset = {8000, 0};
  EXPECT_EQ(effects_margin(shadowed), std::nullopt);
  EXPECT_EQ(draw_fx(b, shadowed), kQuotaExceeded);
  // Without the offset the margin is accepted (770); the layer it asks for, (100 + 1540)² pixels at 136 bytes,
  // is then over the working-memory budget.
  shadowed.effects.offset = {0, 0};
  EXPECT_EQ(effects_margin(shadowed), 770u);
  EXPECT_EQ(draw_fx(b, shadowed), kQuotaExceeded);
  // A blur the budget can hold is drawn.
  shadowed.effects.blur = 100;
  EXPECT_EQ(effects_margin(shadowed), 152u);
  EXPECT_EQ(draw_fx(b, shadowed), std::nullopt);
  EXPECT_GT(pixel(b, 15, 25)[3], 0);

  CanvasBitmap wide = bitmap(16000, 100);
  Draw blurred = fill(rect_path(10, 10, 10, 10));
  blurred.effects.filters = {{"blur", 100, {0, 0}, {0, 0, 0, 0}}};
  EXPECT_EQ(draw_fx(wide, blurred), kQuotaExceeded);

  Draw invalid = fill(rect_path(0, 0, 1, 1));
  invalid.alpha = 2;
  EXPECT_EQ(draw_fx(b, invalid), kQuotaExceeded);
}

TEST(CanvasEffects, Filters) {
  auto draw_with = [](std::vector<Filter> filters) {
    CanvasBitmap b = bitmap(30, 30);
    Draw d = fill(rect_path(10, 10, 10, 10), {0.4, 0.2, 0.1, 0.8});
    d.effects.filters = std::move(filters);
    EXPECT_FALSE(draw_fx(b, d));
    return b;
  };
  auto filter = [](std::string kind, double value) { return Filter{std::move(kind), value, {0, 0}, {0, 0, 0, 0}}; };
  EXPECT_EQ(draw_with({filter("opacity", 2)}).pixels, draw_with({filter("opacity", 1)}).pixels);
  // The layer holds (82, 41, 21, 204): the colour's levels (102, 51, 26) premultiplied by alpha 204, each
  // round(c × 204 / 255). Opacity halves every channel (20.5 and 10.5 round away from zero).
  EXPECT_EQ(pixel(draw_with({filter("opacity", 0.5)}), 15, 15), (Rgba{41, 21, 11, 102}));
  // Brightness doubles the straight colour: 82/204 · 2 · 0.8 → 164.
  EXPECT_EQ(pixel(draw_with({filter("brightness", 2)}), 15, 15), (Rgba{164, 82, 42, 204}));
  EXPECT_EQ(pixel(draw_with({filter("brightness", 4)}), 15, 15), (Rgba{204, 164, 84, 204}));
  // Invert: (1 − 82/204) · 204 = 122.
  EXPECT_EQ(pixel(draw_with({filter("invert", 1)}), 15, 15), (Rgba{122, 163, 183, 204}));
  EXPECT_EQ(pixel(draw_with({filter("grayscale", 1)}), 15, 15)[0], pixel(draw_with({filter("grayscale", 1)}), 15, 15)[2]);

  const Filter drop{"drop-shadow", 1, {4, 4}, {0, 0, 0, 1}};
  const CanvasBitmap drop_then_blur = draw_with({drop, filter("blur", 2)});
  const CanvasBitmap blur_then_drop = draw_with({filter("blur", 2), drop});
  EXPECT_NE(drop_then_blur.pixels, blur_then_drop.pixels);
}

TEST(CanvasEffects, CopyWithAShadowLeavesNoShadow) {
  CanvasBitmap b = bitmap(40, 40);
  raster_canvas_draw(b, fill(rect_path(0, 0, 40, 40), {0, 0, 1, 1}), {});
  Draw d = fill(rect_path(5, 5, 10, 10));
  d.effects.composite = "copy";
  d.effects.shadow = {0, 0, 0, 1};
  d.effects.offset = {15, 15};
  ASSERT_FALSE(draw_fx(b, d));
  EXPECT_EQ(pixel(b, 10, 10), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(b, 25, 25), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(pixel(b, 35, 5), (Rgba{0, 0, 0, 0}));
}

TEST(CanvasEffects, AShadowWithoutBlurKeepsHardEdges) {
  // Only a blur widens a shadow: with none, the shadow of a rectangle on whole pixels is its copy moved.
  CanvasBitmap b = bitmap(60, 40);
  Draw d = fill(rect_path(5, 5, 10, 10));
  d.effects.shadow = {0, 0, 0, 1};
  d.effects.offset = {20, 3};
  ASSERT_FALSE(draw_fx(b, d));
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 20; x < 60; ++x) {
      const bool inside = x >= 25 && x < 35 && y >= 8 && y < 18;
      ASSERT_EQ(pixel(b, x, y), (inside ? Rgba{0, 0, 0, 255} : Rgba{0, 0, 0, 0})) << x << ", " << y;
    }
  }
}

TEST(CanvasEffects, BlurredShadowEdgeIsSymmetric) {
  // The shape lies left of the canvas, inside the margin; the offset brings its shadow in, with its right edge at
  // x = 50. Pixels mirrored about that edge carry alpha that sums to one.
  for (const double blur : {4.0, 20.0}) {
    CanvasBitmap b = bitmap(100, 100);
    Draw d = fill(rect_path(-1000, -300, 980, 700));
    d.effects.shadow = {0, 0, 0, 1};
    d.effects.blur = blur;
    d.effects.offset = {70, 0};
    ASSERT_FALSE(draw_fx(b, d));
    EXPECT_EQ(pixel(b, 10, 50)[3], 255) << blur;
    EXPECT_EQ(pixel(b, 99, 50)[3], 0) << blur;
    for (std::uint32_t k = 0; k < 12; ++k) {
      const int sum = pixel(b, 49 - k, 50)[3] + pixel(b, 50 + k, 50)[3];
      EXPECT_LE(std::abs(sum - 255), 1) << "blur " << blur << " k " << k;
    }
    EXPECT_GT(pixel(b, 50, 50)[3], 0);
    EXPECT_LT(pixel(b, 49, 50)[3], 255);
  }
}

// The pipeline over the whole layer, every step on the full canvas plus margin: what the bounded one must equal.
std::optional<std::string_view> whole_canvas_reference(CanvasBitmap& bitmap, const Draw& draw) {
  if (!validate_canvas_draw(draw)) return kQuotaExceeded;
  const CompositeOp op = composite_op(draw.effects.composite);
  if (draw.clear || (op == CompositeOp::SourceOver && !has_visible_shadow(draw) && draw.effects.filters.empty())) {
    raster_canvas_draw(bitmap, draw, {});
    return std::nullopt;
  }
  if (!build_canvas_path(draw.path)) return std::nullopt;
  const std::optional<std::uint32_t> margin = effects_margin(draw);
  if (!margin) return kQuotaExceeded;
  const std::uint32_t lw = bitmap.width + 2 * *margin, lh = bitmap.height + 2 * *margin;
  CanvasBitmap layer_bitmap = *CanvasBitmap::create(lw, lh, true);
  Draw moved = moved_draw(draw, *margin, *margin);
  moved.effects = Effects{};
  moved.clips.clear();
  raster_canvas_draw(layer_bitmap, moved, {});
  FloatLayer layer{std::vector<double>(layer_bitmap.pixels.size()), lw, lh};
  for (std::size_t i = 0; i < layer.data.size(); ++i) layer.data[i] = layer_bitmap.pixels[i] / 255.0;
  for (const Filter& f : draw.effects.filters) apply_filter(layer, f);
  CoverageMask coverage(bitmap.width, bitmap.height);
  coverage.fill(255);
  const PixelBox all{0, 0, bitmap.width, bitmap.height};
  for (const Clip& clip : draw.clips) coverage.intersect_path(*build_canvas_path(clip.path), fill_rule(clip.rule), all);
  const std::int64_t origin = -static_cast<std::int64_t>(*margin);
  if (has_visible_shadow(draw)) {
    // A see-through solid colour casts the shadow of its coverage, its opacity taken into the shadow's colour.
    FloatLayer source = layer;
    Colour colour = draw.effects.shadow;
    const double opacity = draw.paint.color[3] * draw.alpha;
    if (draw.paint.kind == PaintKind::Solid && draw.effects.filters.empty() && opacity < 1) {
      Draw opaque = moved;
      opaque.paint.color[3] = 1;
      opaque.alpha = 1;
      CanvasBitmap covered = *CanvasBitmap::create(lw, lh, true);
      raster_canvas_draw(covered, opaque, {});
      for (std::size_t i = 0; i < source.data.size(); ++i) source.data[i] = covered.pixels[i] / 255.0;
      colour[3] *= opacity;
    }
    const FloatLayer shadow = make_canvas_shadow(source, draw.effects.blur, draw.effects.offset[0],
                                                 draw.effects.offset[1], colour, std::nullopt);
    composite_layer(bitmap, {shadow.data, lw, lh, origin, origin}, coverage, op, all);
  }
  composite_layer(bitmap, {layer.data, lw, lh, origin, origin, solid_layer_colour(draw)}, coverage, op, all);
  return std::nullopt;
}

TEST(CanvasEffects, BoundedWorkEqualsTheWholeCanvas) {
  CanvasBitmap base = bitmap(48, 32);
  Paint stripes;
  stripes.kind = PaintKind::Linear;
  stripes.args = {0, 0, 48, 32};
  stripes.stops = {{0, {0.1, 0.8, 0.3, 0.7}}, {1, {0.9, 0.2, 0.6, 1}}};
  Draw backdrop = fill(rect_path(0, 0, 30, 32));
  backdrop.paint = stripes;
  raster_canvas_draw(base, backdrop, {});

  struct Look {
    const char* name;
    Colour shadow;
    double blur;
    Pair offset;
    std::vector<Filter> filters;
  };
  const std::vector<Look> looks = {
      {"plain", {0, 0, 0, 0}, 0, {0, 0}, {}},
      {"blurred shadow", {0.2, 0.1, 0.5, 0.8}, 5, {3, -2}, {}},
      {"moved shadow", {0, 0, 0, 1}, 0, {-6, 4}, {}},
      {"blur and drop shadow", {0, 0, 0, 0}, 0, {0, 0},
       {{"blur", 1.5, {0, 0}, {0, 0, 0, 0}}, {"drop-shadow", 6, {2, 3}, {0, 0.5, 0, 0.9}}}},
      {"colour filters", {0, 0, 0, 0.5}, 2, {1, 1},
       {{"sepia", 0.7, {0, 0}, {0, 0, 0, 0}}, {"hue-rotate", 1.2, {0, 0}, {0, 0, 0, 0}},
        {"opacity", 0.6, {0, 0}, {0, 0, 0, 0}}}},
  };
  int compared = 0;
  for (const std::string_view op : composite_names()) {
    for (const Look& look : looks) {
      // A rounded shape reaching past the right edge, clipped, over the backdrop.
      Draw d = fill({{0, 20, 6}, {3, 40, 2, 60, 20, 36, 28}, {1, 14, 24}, {4}}, {0.9, 0.3, 0.2, 0.75});
      d.effects.composite = std::string(op);
      d.effects.shadow = look.shadow;
      d.effects.blur = look.blur;
      d.effects.offset = look.offset;
      d.effects.filters = look.filters;
      d.clips = {{rect_path(2, 1, 44, 29), "nonzero"}};
      CanvasBitmap bounded = base;
      CanvasBitmap reference = base;
      ASSERT_FALSE(draw_fx(bounded, d));
      ASSERT_FALSE(whole_canvas_reference(reference, d));
      ASSERT_EQ(bounded.pixels, reference.pixels) << op << " / " << look.name;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 26 * 5);
}

TEST(CanvasEffects, PlainRoadMatchesDrawWithoutEffects) {
  CanvasBitmap a = bitmap(10, 10), b = bitmap(10, 10);
  Draw d = fill({{0, 1, 1}, {1, 9, 2}, {1, 4, 9}, {4}});
  raster_canvas_draw(a, d, {});
  d.effects.shadow = {0, 0, 0, 0};  // invisible
  d.effects.blur = 3;
  ASSERT_FALSE(draw_fx(b, d));
  EXPECT_EQ(a.pixels, b.pixels);
  // A clip that does not build hides the effect draw and still answers ok.
  CanvasBitmap c = bitmap(10, 10);
  Draw hidden = fill(rect_path(0, 0, 10, 10));
  hidden.effects.composite = "xor";
  hidden.clips = {{{{5}}, "nonzero"}};
  EXPECT_FALSE(draw_fx(c, hidden));
  EXPECT_TRUE(std::ranges::all_of(c.pixels, [](std::uint8_t v) { return v == 0; }));
}

TEST(CanvasEffects, GaussianBlurKeepsMass) {
  // Far from the edges the weights sum to one: a lone pixel's value spreads but keeps its total, for the exact
  // kernel and for the box passes alike.
  for (const double sigma : {1.5, 7.0}) {
    FloatLayer layer{std::vector<double>(101 * 101 * 4, 0.0), 101, 101};
    layer.data[(50 * 101 + 50) * 4 + 3] = 1;
    gaussian_blur(layer, sigma);
    double total = 0;
    for (std::size_t i = 3; i < layer.data.size(); i += 4) total += layer.data[i];
    EXPECT_NEAR(total, 1, 1e-9) << sigma;
    EXPECT_LT(layer.data[(50 * 101 + 50) * 4 + 3], 0.2);
    EXPECT_NEAR(layer.data[(50 * 101 + 47) * 4 + 3], layer.data[(50 * 101 + 53) * 4 + 3], 1e-12);
  }
}

TEST(CanvasEffects, DropShadowFilterEdgesFollowTheGaussian) {
  // A drop-shadow filter's blur is a Gaussian of its σ: across a straight edge its alpha follows the normal
  // distribution's tail, Φ(−d / σ) at distance d, where box passes would drift by a level or more.
  for (const double sigma : {3.0, 6.0, 10.0}) {
    const std::uint32_t side = 160, edge = 80;
    FloatLayer layer{std::vector<double>(std::size_t{side} * side * 4, 0.0), side, side};
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < edge; ++x) layer.data[(std::size_t{y} * side + x) * 4 + 3] = 1;
    }
    const FloatLayer shadow = make_shadow(layer, sigma, 0, 0, {0, 0, 0, 1});
    double worst = 0;
    for (std::uint32_t x = edge - 30; x < edge + 30; ++x) {
      const double d = x + 0.5 - edge;
      const double expected = 0.5 * std::erfc(d / (sigma * std::numbers::sqrt2));
      worst = std::max(worst, std::abs(shadow.data[(std::size_t{side / 2} * side + x) * 4 + 3] - expected));
    }
    EXPECT_LT(worst, 0.5 / 255) << sigma;
  }
}

FloatLayer alpha_layer(std::uint32_t w, std::uint32_t h, const std::function<double(std::uint32_t)>& column) {
  FloatLayer layer{std::vector<double>(std::size_t{w} * h * 4, 0.0), w, h};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) layer.data[(std::size_t{y} * w + x) * 4 + 3] = column(x);
  }
  return layer;
}

std::vector<int> alpha_row(const FloatLayer& layer, std::uint32_t y, std::uint32_t x0, std::size_t count,
                           std::size_t channel = 3) {
  std::vector<int> out;
  for (std::uint32_t x = x0; x < x0 + count; ++x) {
    out.push_back(static_cast<int>(std::lround(layer.data[(std::size_t{y} * layer.width + x) * 4 + channel] * 255)));
  }
  return out;
}

// The browser's shadow bytes in the tests below were read back from its canvas (black shadows, one shape each).

TEST(CanvasEffects, ShadowBlurIsThreeBoxPassesEachWay) {
  // Across an edge at x = 30 and across a line one pixel wide at x = 30, twenty pixels from `from`: odd and
  // even box widths (blur 6 makes 6, 6 and 7; blur 12 three of 11), each exact to the byte.
  struct Case {
    const char* shape;
    double blur;
    std::uint32_t from;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"edge", 6, 20, {255, 255, 254, 251, 245, 235, 220, 198, 172, 143, 112, 83, 57, 35, 20, 10, 4, 1, 0, 0}},
      {"edge", 12, 24, {213, 200, 186, 170, 153, 136, 119, 102, 85, 69, 55, 42, 32, 23, 16, 11, 7, 4, 2, 1}},
      {"line", 6, 20, {0, 0, 1, 3, 6, 10, 15, 21, 26, 29, 30, 29, 26, 21, 15, 10, 6, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    const std::string shape = c.shape;
    const FloatLayer layer = alpha_layer(60, 50, [&](std::uint32_t x) {
      return shape == "edge" ? (x < 30 ? 1.0 : 0.0) : (x == 30 ? 1.0 : 0.0);
    });
    const FloatLayer shadow = make_canvas_shadow(layer, c.blur, 0, 0, {0, 0, 0, 1}, std::nullopt);
    EXPECT_EQ(alpha_row(shadow, 25, c.from, 20), c.expected) << c.shape << " blur " << c.blur;
  }
}

TEST(CanvasEffects, ARectanglesShadowIsItsOwnRamp) {
  // Edges at x = 30 of a rectangle much larger than the blur, from x = 20: the ramp is rounded up, so its tail
  // runs on at one level where the box passes' ends.
  struct Case {
    double blur;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {6, {255, 255, 255, 252, 247, 238, 223, 202, 174, 144, 112, 82, 54, 33, 18, 9, 4, 1, 1, 0}},
      {20, {210, 203, 195, 187, 179, 170, 161, 152, 142, 133, 123, 114, 104, 95, 86, 77, 69, 61, 53, 46}},
  };
  const FloatLayer empty = alpha_layer(60, 60, [](std::uint32_t) { return 0.0; });
  for (const Case& c : cases) {
    const FloatLayer shadow = make_canvas_shadow(empty, c.blur, 0, 0, {0, 0, 0, 1}, ShadowRect{-40, -40, 30, 100});
    EXPECT_EQ(alpha_row(shadow, 20, 20, 20), c.expected) << "blur " << c.blur;
  }
  // Near a corner the two ramps multiply; sides off whole pixels are rounded to the nearest (a half up).
  const FloatLayer room = alpha_layer(160, 120, [](std::uint32_t) { return 0.0; });
  for (const ShadowRect& rect : {ShadowRect{20, 20, 140, 100}, ShadowRect{19.6, 20.4, 139.5, 100.2}}) {
    const FloatLayer shadow = make_canvas_shadow(room, 12, 0, 0, {0, 0, 0, 1}, rect);
    const std::array<std::array<std::uint32_t, 3>, 5> corner{
        {{10, 10, 1}, {15, 15, 15}, {18, 22, 68}, {25, 25, 168}, {30, 30, 235}}};
    for (const auto& [x, y, expected] : corner) {
      EXPECT_EQ(alpha_row(shadow, y, x, 1)[0], static_cast<int>(expected)) << x << ", " << y << " of " << rect.left;
    }
  }
  // The ramp is only for a rectangle whose every side is over 2·⌊1.5·blur⌋ + 2 pixels; a narrower one is blurred
  // as any other shape, and so is every rectangle below a blur of 2.
  struct Size {
    double blur, side;
    bool ramp;
  };
  for (const Size& size : std::vector<Size>{{6, 20, false}, {6, 21, true}, {5, 16, false}, {5, 17, true},
                                           {20, 62, false}, {20, 63, true}, {1.5, 100, false}}) {
    EXPECT_EQ(blurs_as_rect(ShadowRect{10, 10, 10 + size.side, 200}, size.blur), size.ramp)
        << size.blur << " / " << size.side;
    EXPECT_EQ(blurs_as_rect(ShadowRect{10, 10, 200, 10 + size.side}, size.blur), size.ramp)
        << size.blur << " / " << size.side << " down";
  }
}

TEST(CanvasEffects, ShadowColourScalesByTheBlurredAlpha) {
  // rgba(200, 0, 0, 0.7) over blurred alphas m: the browser's bytes are the colour's premultiplied bytes
  // (140, 0, 0, 179) times (m + 1) / 256, a level above the exact product at some m and below it at others.
  const std::vector<double> m = {2, 10, 39, 109, 152, 255};
  const FloatLayer layer = alpha_layer(6, 1, [&](std::uint32_t x) { return m[x] / 255; });
  const FloatLayer shadow = make_canvas_shadow(layer, 0, 0, 0, {200.0 / 255, 0, 0, 0.7}, std::nullopt);
  EXPECT_EQ(alpha_row(shadow, 0, 0, 6), (std::vector<int>{2, 7, 27, 76, 106, 179}));
  EXPECT_EQ(alpha_row(shadow, 0, 0, 3, 0), (std::vector<int>{1, 6, 21}));
}

TEST(CanvasEffects, ASeeThroughColourCastsTheShadowOfItsCoverage) {
  // A line a pixel wide in black of opacity 21/255, blur 6: the browser blurs the line's coverage and scales the
  // shadow's colour by the opacity, (21 · (m + 1)) / 256, where blurring the 21s themselves gives wider tails
  // (0, 0, 0, 1, 1, 2, 2, 2, 2, ...). A global alpha counts as the colour's opacity.
  const std::vector<int> expected = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0};
  for (const bool global : {false, true}) {
    CanvasBitmap b = bitmap(80, 80);
    Draw d = fill({{0, 30, 5}, {1, 31, 5}, {1, 31, 75}, {1, 30.5, 78}, {1, 30, 75}, {4}},
                  {0, 0, 0, global ? 1 : 21.0 / 255});
    if (global) d.alpha = 21.0 / 255;
    d.effects.shadow = {0, 0, 0, 1};
    d.effects.blur = 6;
    d.effects.offset = {20, 0};
    ASSERT_FALSE(draw_fx(b, d));
    std::vector<int> row;
    for (std::uint32_t x = 42; x < 59; ++x) row.push_back(pixel(b, x, 40)[3]);
    EXPECT_EQ(row, expected) << (global ? "global alpha" : "colour");
  }
}

TEST(CanvasEffects, AFilledRectangleCastsTheRampOtherShapesTheBoxPasses) {
  // The same right edge at x = 70, blur 6: of a filled rectangle, and of a four-sided shape whose bottom slants.
  const std::vector<std::pair<PathCommands, std::vector<int>>> shapes = {
      {rect_path(10, 10, 60, 50), {112, 82, 54, 33, 18, 9, 4, 1}},
      {{{0, 10, 10}, {1, 70, 10}, {1, 70, 60}, {1, 10, 55}, {4}}, {112, 83, 57, 35, 20, 10, 4, 1}},
  };
  for (const auto& [path, expected] : shapes) {
    CanvasBitmap b = bitmap(100, 80);
    Draw d = fill(path, {0, 0, 0, 1});
    d.effects.shadow = {0, 0, 0, 1};
    d.effects.blur = 6;
    ASSERT_FALSE(draw_fx(b, d));
    std::vector<int> row;
    for (std::uint32_t x = 70; x < 78; ++x) row.push_back(pixel(b, x, 35)[3]);
    EXPECT_EQ(row, expected) << path.size() << " commands";
  }
}

}  // namespace
}  // namespace zog::draw::canvas2d

namespace zog::draw::canvas2d {
namespace {

PathCommands circle_path(double cx, double cy, double r) {
  const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 32);
  PathCommands path{{0, cx + r, cy}};
  for (int i = 0; i < 16; ++i) {
    const double a0 = i * std::numbers::pi / 8, a1 = (i + 1) * std::numbers::pi / 8;
    path.push_back({3, cx + r * (std::cos(a0) - k * std::sin(a0)), cy + r * (std::sin(a0) + k * std::cos(a0)),
                    cx + r * (std::cos(a1) + k * std::sin(a1)), cy + r * (std::sin(a1) - k * std::cos(a1)),
                    cx + r * std::cos(a1), cy + r * std::sin(a1)});
  }
  path.push_back({4});
  return path;
}

TEST(CanvasCoverage, CurvesCoverTheirAreaWhereverTheyAreDrawn) {
  // An anti-aliased circle's coverage adds up to its area, and drawing it through an effect layer (xor over an
  // empty canvas leaves the source as it is) gives the same bytes as the plain draw.
  CanvasBitmap plain = bitmap(40, 32);
  const Draw d = fill(circle_path(20.3, 15.7, 10), {0, 0, 0, 1});
  raster_canvas_draw(plain, d, {});
  double area = 0;
  for (std::size_t i = 3; i < plain.pixels.size(); i += 4) area += plain.pixels[i] / 255.0;
  // Each of its sixteen arcs is one chord at this size, so it covers the 16-gon through their ends (the ends of
  // its lines sit on quarter rows, which moves the area by a little under half a percent).
  EXPECT_NEAR(area, 8 * 100 * std::sin(std::numbers::pi / 8), 2.0);

  CanvasBitmap layered = bitmap(40, 32);
  Draw x = d;
  x.effects.composite = "xor";
  x.effects.filters = {{"opacity", 1, {0, 0}, {0, 0, 0, 0}}};
  ASSERT_FALSE(draw_fx(layered, x));
  EXPECT_EQ(layered.pixels, plain.pixels);

  // The same circle far down a large canvas, in the canvas-sized mask, covers the same bytes moved.
  CanvasBitmap large = bitmap(600, 600);
  raster_canvas_draw(large, fill(circle_path(320.3, 515.7, 10), {0, 0, 0, 1}), {});
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x0 = 0; x0 < 40; ++x0) ASSERT_EQ(pixel(large, x0 + 300, y + 500), pixel(plain, x0, y));
  }
}

}  // namespace
}  // namespace zog::draw::canvas2d
