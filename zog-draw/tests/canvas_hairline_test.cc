/*
 * Draws thin black strokes on 40 × 20 bitmaps and compares the resulting bytes with expected ones.
 * The helpers build a stroked draw and turn a box of alpha bytes into text, so that a table row
 * can hold its expected pixels as a readable string. One test calls hairline_alpha_share directly,
 * while the others go through raster_canvas_draw and read the bitmap back. Each draw that is
 * checked starts on a bitmap of its own, since strokes blend with whatever is already there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/hairline.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace zog::draw::canvas2d {
namespace {

// A black stroke of the commands (device space, as a draw holds them) on a clear 40 × 20 canvas.
Draw hairline(PathCommands path, double width, std::string cap = "butt", Matrix transform = kIdentity) {
  Draw d;
  d.path = std::move(path);
  d.rule = "nonzero";
  // Opaque black leaves the stroke's coverage as the alpha byte, which is all that alphas() reads.
  d.paint.color = {0, 0, 0, 1};
  d.stroke = StrokeStyle{width, std::move(cap), "miter", 10, {}, 0};
  // The transform shapes the pen only, as the path is already in device space: a pen of 2 under a
  // scale of one half gives the bytes of a pen of 1 on the same points.
  d.transform = transform;
  return d;
}

// Opcode 0 moves to the first point and 1 draws a line to the second.
PathCommands line(double x0, double y0, double x1, double y1) { return {{0, x0, y0}, {1, x1, y1}}; }

// The alpha bytes of a box of the bitmap, rows split by " / ", as the browser's bytes are written down.
std::string alphas(const CanvasBitmap& b, std::uint32_t left, std::uint32_t top, std::uint32_t w, std::uint32_t h) {
  std::ostringstream out;
  for (std::uint32_t y = top; y < top + h; ++y) {
    if (y != top) out << " / ";
    for (std::uint32_t x = left; x < left + w; ++x) {
      if (x != left) out << ' ';
      // Braces widen the row before the multiplication, and the int makes the stream print a
      // number where a uint8_t would print a character. Offset 3 is alpha in the four bytes of a
      // pixel.
      out << int{b.pixels[(std::size_t{y} * b.width + x) * 4 + 3]};
    }
  }
  return out.str();
}

// The browser's bytes, measured on the same strokes.
TEST(CanvasHairline, StrokesOfOnePixelOrThinnerMatchTheBrowsersBytes) {
  struct Case {
    const char* name;
    Draw draw;
    std::array<std::uint32_t, 4> box;  // left, top, width, height
    const char* bytes;
  };
  // Same line as the first case at half the paint's alpha, so its 192, 191 and 63 become 96, 96
  // and 32.
  Draw translucent = hairline(line(0, 0, 40, 20), 1);
  translucent.paint.color[3] = 0.5;
  // Worked for the butt ends: 10.3 falls to 659/64, leaving 45/64 of pixel 10, and 255 × 45/64
  // gives 179; 20.6 falls to 1318/64, covering 38/64 of pixel 20, which gives 151. For width 0.1
  // the share is 25 of 256, and 255 × 25/256 gives 24.
  const Case cases[] = {
      {"slope 0.5", hairline(line(0, 0, 40, 20), 1), {8, 2, 6, 4},
       "0 0 0 0 0 0 / 63 0 0 0 0 0 / 192 191 63 0 0 0 / 0 64 192 191 63 0"},
      {"slope 0.25 off the grid", hairline(line(0, 5.3, 40, 15.3), 1), {8, 5, 6, 5},
       "0 0 0 0 0 0 / 19 0 0 0 0 0 / 236 211 147 83 19 0 / 0 44 108 172 236 211 / 0 0 0 0 0 44"},
      {"45 degrees through centres", hairline(line(0, 0, 20, 20), 1), {4, 3, 4, 4},
       "0 0 0 0 / 255 0 0 0 / 0 255 0 0 / 0 0 255 0"},
      {"steep", hairline(line(5, 0, 15, 20), 1), {6, 4, 8, 4},
       "63 192 0 0 0 0 0 0 / 0 191 64 0 0 0 0 0 / 0 63 192 0 0 0 0 0 / 0 0 191 64 0 0 0 0"},
      {"width 0.5 scales the alpha", hairline(line(0, 0, 40, 20), 0.5), {8, 3, 6, 3},
       "31 0 0 0 0 0 / 95 95 31 0 0 0 / 0 32 95 95 31 0"},
      {"width 0.1 level", hairline(line(0, 25.5 - 15, 40, 25.5 - 15), 0.1), {20, 9, 1, 3}, "0 / 24 / 0"},
      {"a translucent colour", translucent, {8, 3, 6, 3}, "32 0 0 0 0 0 / 96 96 32 0 0 0 / 0 32 96 96 32 0"},
      {"a level line on a row boundary", hairline(line(0, 10, 40, 10), 1), {20, 8, 1, 4}, "0 / 127 / 128 / 0"},
      {"butt ends on 64ths", hairline(line(10.3, 10.5, 20.6, 10.5), 1), {9, 10, 13, 1},
       "0 179 255 255 255 255 255 255 255 255 255 151 0"},
      {"square ends", hairline(line(10.3, 10.5, 20.6, 10.5), 1, "square"), {8, 10, 15, 1},
       "0 51 255 255 255 255 255 255 255 255 255 255 255 23 0"},
      {"round ends", hairline(line(10.3, 10.5, 20.6, 10.5), 1, "round"), {8, 10, 15, 1},
       "0 23 255 255 255 255 255 255 255 255 255 255 251 0 0"},
      {"thin ends", hairline(line(10.3, 10.5, 20.6, 10.5), 0.5), {9, 10, 13, 1},
       "0 89 127 127 127 127 127 127 127 127 127 75 0"},
      {"slanted ends", hairline(line(10.2, 5.1, 20.7, 10.4), 1), {9, 3, 14, 9},
       "0 0 0 0 0 0 0 0 0 0 0 0 0 0 / 0 51 0 0 0 0 0 0 0 0 0 0 0 0 / 0 156 190 61 0 0 0 0 0 0 0 0 0 0 / "
       "0 0 65 194 188 59 0 0 0 0 0 0 0 0 / 0 0 0 0 67 196 185 56 0 0 0 0 0 0 / "
       "0 0 0 0 0 0 70 199 183 54 0 0 0 0 / 0 0 0 0 0 0 0 0 72 201 181 35 0 0 / "
       "0 0 0 0 0 0 0 0 0 0 74 139 0 0 / 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {"shorter than a pixel", hairline(line(10.2, 10.5, 10.6, 10.5), 1), {8, 9, 5, 3},
       "0 0 0 0 0 / 0 0 103 0 0 / 0 0 0 0 0"},
      {"a polyline's lines each on its own", hairline({{0, 5, 5.5}, {1, 20, 5.5}, {1, 20.5, 15}}, 1), {17, 4, 6, 4},
       "0 0 0 0 0 0 / 255 255 255 64 0 0 / 0 0 114 141 0 0 / 0 0 101 154 0 0"},
      {"a pen of 2 under a scale of one half", hairline(line(0, 0, 40, 20), 2, "butt", {0.5, 0, 0, 0.5, 0, 0}),
       {8, 3, 6, 3}, "63 0 0 0 0 0 / 192 191 63 0 0 0 / 0 64 192 191 63 0"},
      {"a quadratic along lines, their coverages joined in levels", hairline({{0, 2, 18}, {2, 20, -10, 38, 18}}, 1),
       {8, 4, 8, 6},
       "0 0 0 0 0 0 10 133 / 0 0 0 0 0 117 245 87 / 0 0 0 74 223 138 0 0 / 0 0 131 181 32 0 0 0 / "
       "0 138 124 0 0 0 0 0 / 145 117 0 0 0 0 0 0"},
  };
  for (const Case& c : cases) {
    // A new clear bitmap for each case keeps one stroke's alpha from adding to the next.
    CanvasBitmap b = *CanvasBitmap::create(40, 20, true);
    raster_canvas_draw(b, c.draw, {});
    EXPECT_EQ(alphas(b, c.box[0], c.box[1], c.box[2], c.box[3]), c.bytes) << c.name;
  }
}

// Which strokes are hairlines, and how much of their alpha they keep: the pen's device width, at its widest.
TEST(CanvasHairline, DeviceWidthDecides) {
  struct Case {
    double width;
    Matrix transform;
    // In 256ths, so 256 keeps the full alpha; nullopt means the stroke is not a hairline.
    std::optional<std::uint32_t> share;
  };
  // Shares are cut down, not rounded: 0.3 × 256 = 76.8 gives 76, and 0.4 stretched by 2 is 0.8
  // wide, where 204.8 gives 204. The wider axis decides, so width 1 under scales of 2 and 0.5 is
  // refused although the other axis is thin.
  const Case cases[] = {
      {1, kIdentity, 256},
      {0.5, kIdentity, 128},
      {0.3, kIdentity, 76},
      {1.01, kIdentity, std::nullopt},
      {2, {0.5, 0, 0, 0.5, 0, 0}, 256},
      {1, {0, 0.5, -0.5, 0, 3, 4}, 128},          // turned a quarter, halved
      {1, {2, 0, 0, 0.5, 0, 0}, std::nullopt},    // one axis stretched past a pixel
      {0.4, {2, 0, 0, 0.5, 0, 0}, 204},
  };
  for (const Case& c : cases) {
    PreparedStroke stroke;
    stroke.width = c.width;
    stroke.transform = c.transform;
    // The message prints only the two diagonal entries, so the quarter turn shows up as "1 under
    // 0,0".
    EXPECT_EQ(hairline_alpha_share(stroke), c.share) << c.width << " under " << c.transform[0] << "," << c.transform[3];
  }
}

// A pen thinner than a pixel keeps its share of the alpha whatever it paints, and a 'clear' through it takes away
// only that share.
TEST(CanvasHairline, ThinPensScaleEveryPaint) {
  Draw gradient = hairline(line(0, 10.5, 40, 10.5), 0.5);
  gradient.paint.kind = PaintKind::Linear;
  gradient.paint.args = {0, 0, 40, 0};
  // Both stops are the same opaque black, so the gradient is constant and any loss of alpha comes
  // from the pen.
  gradient.paint.stops = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, 1}}};
  CanvasBitmap painted = *CanvasBitmap::create(40, 20, true);
  raster_canvas_draw(painted, gradient, {});
  // Alpha of pixel (20, 10), whose row has the line through its centre; the tolerance admits both
  // 127 and 128.
  EXPECT_NEAR(painted.pixels[(std::size_t{10} * 40 + 20) * 4 + 3], 127.5, 1);
  EXPECT_EQ(painted.pixels[(std::size_t{9} * 40 + 20) * 4 + 3], 0);

  CanvasBitmap cleared = *CanvasBitmap::create(40, 20, true);
  // Starts from full bytes, so that what the clear removes can be measured: half of 255 should
  // remain in row 10, and row 9 should stay at 255.
  std::fill(cleared.pixels.begin(), cleared.pixels.end(), std::uint8_t{255});
  Draw clear = hairline(line(0, 10.5, 40, 10.5), 0.5);
  clear.clear = true;
  raster_canvas_draw(cleared, clear, {});
  EXPECT_NEAR(cleared.pixels[(std::size_t{10} * 40 + 20) * 4 + 3], 127.5, 1);
  EXPECT_EQ(cleared.pixels[(std::size_t{9} * 40 + 20) * 4 + 3], 255);
}

// The bytes do not depend on which part of the surface a bitmap holds, nor on the lines' direction.
TEST(CanvasHairline, PartsAndDirectionsDrawTheSameBytes) {
  // All three points lie outside the part drawn below, so the part has to get its pixels from
  // lines that only pass through it.
  const Draw forward = hairline({{0, 3.3, 2.7}, {1, 36.1, 17.2}, {1, 20.4, 1.1}}, 1, "square");
  CanvasBitmap whole = *CanvasBitmap::create(40, 20, true);
  raster_canvas_draw(whole, forward, {});
  CanvasBitmap backward = *CanvasBitmap::create(40, 20, true);
  raster_canvas_draw(backward, hairline({{0, 20.4, 1.1}, {1, 36.1, 17.2}, {1, 3.3, 2.7}}, 1, "square"), {});
  EXPECT_EQ(alphas(whole, 0, 0, 40, 20), alphas(backward, 0, 0, 40, 20));
  CanvasBitmap part = *CanvasBitmap::create(15, 9, true);
  // The part's pixel (0, 0) is the surface's (21, 7), and 40 and 20 are the whole surface's size;
  // the 15 × 9 bitmap thus holds columns 21 to 35 and rows 7 to 15.
  raster_canvas_draw_part(part, forward, {}, {21, 7, 40, 20});
  EXPECT_EQ(alphas(part, 0, 0, 15, 9), alphas(whole, 21, 7, 15, 9));
}

}  // namespace
}  // namespace zog::draw::canvas2d
