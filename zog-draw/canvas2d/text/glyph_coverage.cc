#include "zog-draw/canvas2d/text/glyph_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/byte_blend.h"
#include "zog-draw/canvas2d/raster/coverage.h"
#include "zog-draw/canvas2d/raster/effects.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace zog::draw::canvas2d {
namespace {

// A whole pixel and a step within it, of a coordinate rounded to the nearest step (halves up), `steps` a pixel.
struct Quantised {
  std::int64_t whole = 0;
  std::uint8_t step = 0;
};
Quantised quantise(double v, int steps) {
  const double rounded = std::floor(v * steps + 0.5);
  const double whole = std::floor(rounded / steps);
  return {static_cast<std::int64_t>(whole), static_cast<std::uint8_t>(rounded - whole * steps)};
}

GlyphCoverage make_coverage(CanvasFonts& fonts, const GlyphCoverageKey& key) {
  GlyphCoverage out;
  // The glyph's curves are kept whole: the scan cuts each as the browser cuts a filled glyph's curves (halving them
  // first puts twice the lines on the flattest of them, which the browser covers from two: 2810 -> 5907 of 27029
  // glyph pixels off by more than a level).
  const PlacedGlyph glyph{key.face, key.glyph, key.size, static_cast<double>(key.quarter_x) / kGlyphSubpixels,
                          static_cast<double>(key.quarter_y) / kGlyphSubpixels};
  const std::optional<Path> path = build_canvas_path(hinted_glyph_outline(fonts, glyph, key.squeeze));
  if (!path) return out;
  const Bounds b = path->bounds();
  if (!(b.right > b.left) || !(b.bottom > b.top)) return out;
  out.left = static_cast<std::int32_t>(std::floor(b.left));
  out.top = static_cast<std::int32_t>(std::floor(b.top));
  out.width = static_cast<std::uint32_t>(std::ceil(b.right) - out.left);
  out.height = static_cast<std::uint32_t>(std::ceil(b.bottom) - out.top);
  CoverageMask mask(out.width, out.height);
  mask.fill_path(*path, FillRule::NonZero, PixelBox{0, 0, out.width, out.height}, out.left, out.top,
                 RowGrid::Quarters);
  out.bytes.resize(std::size_t{out.width} * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::memcpy(out.bytes.data() + std::size_t{y} * out.width, mask.row(y), out.width);
  }
  return out;
}

// The coverage's bytes through the curve, kept with the fonts.
const std::vector<std::uint8_t>& curved_coverage(CanvasFonts& fonts, const std::shared_ptr<const GlyphCoverage>& coverage,
                                                 const CoverageCurve& curve) {
  const std::pair<const void*, const void*> key{coverage.get(), &curve};
  auto found = fonts.curved_coverage.find(key);
  // An entry whose coverage still lives is that coverage's: a live object's address is its own.
  if (found != fonts.curved_coverage.end() && !found->second.source.expired()) return found->second.bytes;
  if (found != fonts.curved_coverage.end()) {
    fonts.curved_coverage_bytes -= std::min(fonts.curved_coverage_bytes, std::uint64_t{found->second.bytes.size()});
    fonts.curved_coverage.erase(found);
  }
  if (fonts.curved_coverage_bytes + coverage->bytes.size() > kGlyphCoverageBytes) {
    fonts.curved_coverage.clear();
    fonts.curved_coverage_bytes = 0;
  }
  CanvasFonts::CurvedCoverage made{coverage, std::vector<std::uint8_t>(coverage->bytes.size())};
  for (std::size_t i = 0; i < made.bytes.size(); ++i) made.bytes[i] = curve[coverage->bytes[i]];
  fonts.curved_coverage_bytes += made.bytes.size();
  return fonts.curved_coverage.emplace(key, std::move(made)).first->second.bytes;
}

}  // namespace

std::size_t GlyphCoverageKeyHash::operator()(const GlyphCoverageKey& key) const {
  std::uint64_t h = std::bit_cast<std::uint64_t>(key.size);
  h ^= (std::uint64_t{key.face} << 32 | key.glyph) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= std::bit_cast<std::uint64_t>(key.squeeze) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= (std::uint64_t{key.quarter_x} << 8 | key.quarter_y) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return std::hash<std::uint64_t>{}(h);
}

PlacedCoverage glyph_coverage_at(CanvasFonts& fonts, const PlacedGlyph& glyph, double x, double y, double squeeze) {
  // Glyphs move in quarters of a pixel along the line of text, but sit on whole pixels across it: a baseline is
  // rounded to the pixel grid, so text keeps crisp horizontal edges wherever it is drawn.
  const Quantised qx = quantise(x, kGlyphSubpixels), qy = quantise(y, 1);
  const GlyphCoverageKey key{glyph.face, glyph.glyph, glyph.size, squeeze, qx.step, qy.step};
  auto found = fonts.glyph_coverage.find(key);
  if (found == fonts.glyph_coverage.end()) {
    auto made = std::make_shared<const GlyphCoverage>(make_coverage(fonts, key));
    if (fonts.glyph_coverage_bytes + made->bytes.size() > kGlyphCoverageBytes) {
      fonts.glyph_coverage.clear();
      fonts.glyph_coverage_bytes = 0;
    }
    fonts.glyph_coverage_bytes += made->bytes.size();
    found = fonts.glyph_coverage.emplace(key, std::move(made)).first;
  }
  return {found->second, qx.whole, qy.whole};
}

PathCommands placed_glyph_outlines(CanvasFonts& fonts, std::span<const PlacedGlyph> glyphs, double x, double y,
                                   double squeeze, std::vector<std::uint32_t>* starts) {
  PathCommands path;
  if (starts != nullptr) starts->clear();
  for (const PlacedGlyph& glyph : glyphs) {
    const Quantised qx = quantise(x + glyph.x * squeeze, kGlyphSubpixels), qy = quantise(y + glyph.y, 1);
    const double ox = static_cast<double>(qx.whole) + static_cast<double>(qx.step) / kGlyphSubpixels;
    PathCommands outline =
        hinted_glyph_outline(fonts, {glyph.face, glyph.glyph, glyph.size, ox, static_cast<double>(qy.whole)}, squeeze);
    // The text's budget counts whole glyphs: the same glyphs are kept as for a text that is filled as a path.
    if (path.size() + outline.size() > kMaxTextCommands) break;
    if (outline.empty()) continue;
    if (starts != nullptr) starts->push_back(static_cast<std::uint32_t>(path.size()));
    std::ranges::move(outline, std::back_inserter(path));
  }
  return path;
}

bool draws_by_glyph_coverage(const Draw& draw) {
  const Matrix& t = draw.transform;
  return !draw.stroke && !draw.clear && draw.paint.kind == PaintKind::Solid && t[0] > 0 && t[1] == 0 &&
         t[2] == 0 && t[3] > 0 && std::isfinite(t[0]) && std::isfinite(t[3]) &&
         draw.effects.composite == "source-over" && draw.effects.filters.empty() && !has_visible_shadow(draw);
}

bool draw_glyph_coverage(CanvasBitmap& bitmap, CanvasFonts& fonts, std::span<const PlacedGlyph> glyphs, double x,
                         double y, const Draw& draw, double squeeze) {
  // Far-away text would not fit the pixel arithmetic; it draws nothing on the canvas anyway.
  constexpr double kReach = 1 << 24;
  if (!(std::abs(x) < kReach && std::abs(y) < kReach)) return true;
  // Under a scale the glyphs are made at their size on the canvas, narrowed by what is left of the scale across,
  // as the browser draws text scaled so (a maximum width's narrowing and a scale of the same ratio draw alike).
  const double scale_x = draw.transform[0], scale_y = draw.transform[3];
  const double across = squeeze * scale_x, narrowed = across / scale_y;
  std::vector<PlacedCoverage> placed;
  placed.reserve(glyphs.size());
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  for (const PlacedGlyph& placed_glyph : glyphs) {
    const double gx = placed_glyph.x * across, gy = placed_glyph.y * scale_y;
    if (!(std::abs(gx) < kReach && std::abs(gy) < kReach)) continue;
    PlacedGlyph glyph = placed_glyph;
    glyph.size *= scale_y;
    PlacedCoverage at = glyph_coverage_at(fonts, glyph, x + gx, y + gy, narrowed);
    if (at.coverage->bytes.empty()) continue;
    left = std::min(left, at.origin_x + at.coverage->left);
    top = std::min(top, at.origin_y + at.coverage->top);
    right = std::max(right, at.origin_x + at.coverage->left + at.coverage->width);
    bottom = std::max(bottom, at.origin_y + at.coverage->top + at.coverage->height);
    placed.push_back(std::move(at));
  }
  const auto clamp_to = [](std::int64_t v, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, size));
  };
  const PixelBox box{clamp_to(left, bitmap.width), clamp_to(top, bitmap.height), clamp_to(right, bitmap.width),
                     clamp_to(bottom, bitmap.height)};
  if (placed.empty() || box.empty()) return true;

  // The glyphs' coverage is summed into one mask, as the filling of their outlines as one path sums the area
  // of glyphs that share a pixel; the clips then cut it and it is blended once.
  // Each glyph's coverage goes through the text curve of the colour before the sum, as the outlines' coverage does
  // when text is drawn otherwise (the glyphs seldom share a pixel).
  const CoverageCurve& curve = text_coverage_curve(draw.paint.color);
  CoverageMask& mask = shared_mask(bitmap.width, bitmap.height);
  mask.clear(box);
  // The box every glyph drawn so far lies in (empty before the first).
  std::int64_t reached_left = std::numeric_limits<std::int64_t>::max(), reached_top = reached_left;
  std::int64_t reached_right = std::numeric_limits<std::int64_t>::min(), reached_bottom = reached_right;
  for (const PlacedCoverage& at : placed) {
    const GlyphCoverage& c = *at.coverage;
    const std::int64_t gx = at.origin_x + c.left, gy = at.origin_y + c.top;
    const std::int64_t x0 = std::max<std::int64_t>(gx, box.left), x1 = std::min<std::int64_t>(gx + c.width, box.right);
    const std::int64_t y0 = std::max<std::int64_t>(gy, box.top), y1 = std::min<std::int64_t>(gy + c.height, box.bottom);
    if (x1 <= x0 || y1 <= y0) continue;
    const std::vector<std::uint8_t>& curved = curved_coverage(fonts, at.coverage, curve);
    // Where no glyph before this one reaches (none reaches the box of all those before it), the mask is still clear
    // and the curved bytes are copied as they are.
    const bool alone = !(reached_left < gx + c.width && gx < reached_right && reached_top < gy + c.height &&
                         gy < reached_bottom);
    reached_left = std::min(reached_left, gx);
    reached_right = std::max(reached_right, gx + static_cast<std::int64_t>(c.width));
    reached_top = std::min(reached_top, gy);
    reached_bottom = std::max(reached_bottom, gy + static_cast<std::int64_t>(c.height));
    for (std::int64_t row = y0; row < y1; ++row) {
      const std::uint8_t* from = curved.data() + static_cast<std::size_t>(row - gy) * c.width + (x0 - gx);
      std::uint8_t* to = mask.row(static_cast<std::uint32_t>(row)) + x0;
      const std::size_t count = static_cast<std::size_t>(x1 - x0);
      if (alone) {
        std::memcpy(to, from, count);
        continue;
      }
      for (std::size_t col = 0; col < count; ++col) {
        to[col] = static_cast<std::uint8_t>(std::min(unsigned{to[col]} + from[col], 255u));
      }
    }
  }
  if (!intersect_clips(mask, draw.clips, box, RasterFrame{0, 0, bitmap.width, bitmap.height})) return false;
  if (const std::optional<std::array<std::uint8_t, 4>> bytes = byte_colour(draw.paint.color, draw.alpha)) {
    blend_byte_coverage(bitmap, mask, box, *bytes, true);
  } else {
    blend_solid_coverage(bitmap, mask, box, draw.paint.color, draw.alpha, true);
  }
  return true;
}

}  // namespace zog::draw::canvas2d
