/*
 * Works out where each draw command paints and files it under the tiles it can touch. Bounds are
 * measured in logical units and become tile indices only when multiplied by the scale. Two kinds
 * of empty result must stay distinct: no bounds means the extent is unknown and the command goes
 * to the untiled list, while bounds of zero size mean it paints nothing and is filed nowhere.
 */
#include "zog-draw/gpu/layers/tile_bins.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/gpu/renderer.h"

namespace zog::draw {

// Converting an out-of-range double to an integer is undefined in C++, so extremes are clamped and
// NaN becomes 0 before the cast.
std::int32_t saturating_tile_index(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLargest = 2147483520.0;
  if (value > kLargest) return std::numeric_limits<std::int32_t>::max();
  if (value < static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

namespace {

// Shapes the run and joins the rectangles of its glyph bitmaps. With k = 2, an axis scale of 1 and
// size 14, the key asks for 28 device pixels and 14 logical ones; glyph offsets and bitmap sizes
// are then divided by 2 to return to logical units.
std::optional<PaintRect> text_bounds(const DrawText& text, float k, LayerText back_end) {
  if (!back_end.usable()) return std::nullopt;
  const float device = sanitized_scale(k);
  const float logical = std::max(text_axis_scale(text.transform) * text.run.size, 1.0f);
  const TextRunKey key{text.run.text,  text.run.family, std::max(device * logical, 1.0f), logical,
                       text.run.color, text.run.weight, static_cast<std::uint8_t>(text.run.italic ? 1 : 0)};
  const Vec2 origin = text.transform.apply(text.run.origin);
  // Runs up to 15 logical units have glyph positions rounded to whole device pixels: at device
  // scale 2, 10.3 becomes round(20.6) / 2 = 10.5.
  const bool snap = logical <= 15;
  const auto place = [&](float v) { return snap ? std::round(v * device) / device : v; };
  std::optional<PaintRect> bounds;
  const TextProvider& fonts = text.run.fonts ? *text.run.fonts : *back_end.provider;
  const ShapedRun run = back_end.shaper->get_or_shape(key, fonts);
  for (const ShapedGlyph& glyph : *run) {
    if (!glyph.bitmap) continue;
    const PaintRect rect{place(origin.x + glyph.offset_x / device), place(origin.y + glyph.offset_y / device),
                         static_cast<float>(glyph.bitmap->width) / device,
                         static_cast<float>(glyph.bitmap->height) / device};
    bounds = union_rects(bounds, rect);
  }
  // A run without glyphs draws nothing: present bounds of zero size.
  return bounds.value_or(PaintRect{origin.x, origin.y, 0, 0});
}

}  // namespace

std::optional<PaintRect> tile_bounds(const DrawCmd& cmd, float text_scale, LayerText text) {
  if (const auto* run = std::get_if<DrawText>(&cmd)) return text_bounds(*run, text_scale, text);
  if (const auto* line = std::get_if<DrawTextLine>(&cmd)) {
    // A line's text is not drawn by the renderer: its underline is all it paints.
    const std::optional<PaintRect> underline = text_line_underline(*line);
    if (!underline) return PaintRect{line->origin.x, line->origin.y, 0, 0};
    return map_rect_bounds(line->transform, *underline);
  }
  if (const auto* shadow = std::get_if<ShadowRect>(&cmd)) {
    const PaintRect& box = shadow->box.rect;
    const PaintRect cast{box.x + shadow->offset.x - shadow->spread, box.y + shadow->offset.y - shadow->spread,
                         box.width + 2 * shadow->spread, box.height + 2 * shadow->spread};
    const PaintRect mapped = map_rect_bounds(shadow->transform, cast);
    // The margin is added after the transform, so it is not scaled by it: a blur of 4 widens the
    // mapped rectangle by 13.5 on each side.
    const float reach = 3 * std::max(shadow->blur, 0.0f) + 1.5f;
    return PaintRect{mapped.x - reach, mapped.y - reach, mapped.width + 2 * reach, mapped.height + 2 * reach};
  }
  return device_bounds(cmd);
}

std::optional<PaintRect> device_reach(const DrawCmd& cmd, float scale, float text_scale, LayerText text) {
  std::optional<PaintRect> reach;
  if (const auto* quad = std::get_if<TextureQuad>(&cmd)) {
    // The quad's rectangle is used unscaled, whereas other bounds are multiplied by the scale
    // below.
    reach = quad->dest;
  } else if (const std::optional<PaintRect> bounds = tile_bounds(cmd, text_scale, text)) {
    reach = PaintRect{bounds->x * scale, bounds->y * scale, bounds->width * scale, bounds->height * scale};
  }
  if (!reach || !std::isfinite(reach->x) || !std::isfinite(reach->y) || !std::isfinite(reach->width) ||
      !std::isfinite(reach->height)) {
    return std::nullopt;
  }
  return reach;
}

TileBins bin_commands_into_tiles(DrawList commands, float scale, float text_scale, LayerText text) {
  // The members are sized from the list before it is moved away in the call below.
  std::vector<std::size_t> members(commands.size());
  std::iota(members.begin(), members.end(), std::size_t{0});
  return bin_commands_into_tiles(std::make_shared<const DrawList>(std::move(commands)), std::move(members), scale,
                                 text_scale, text);
}

// The first pass gathers bounds and the second assigns tiles. Tiles and untiled store positions in
// members, which also index bounds, not positions in the list.
TileBins bin_commands_into_tiles(std::shared_ptr<const DrawList> list, std::vector<std::size_t> members, float scale,
                                 float text_scale, LayerText text) {
  TileBins bins;
  bins.list = std::move(list);
  bins.members = std::move(members);
  bins.bounds.reserve(bins.size());
  bool every_bounded = true;
  std::optional<PaintRect> drawn;
  for (const std::size_t member : bins.members) {
    const DrawCmd& cmd = (*bins.list)[member];
    if (const auto z = z_key(cmd)) bins.smallest_z = bins.smallest_z ? std::min(*bins.smallest_z, *z) : *z;
    bins.bounds.push_back(tile_bounds(cmd, text_scale, text));
    const auto& b = bins.bounds.back();
    if (!b) {
      every_bounded = false;
    } else if (b->width > 0 && b->height > 0) {
      drawn = union_rects(drawn, *b);
    }
  }
  // One command of unknown extent leaves the union unset, since no rectangle could then be said to
  // cover the whole group.
  if (every_bounded) bins.union_bounds = drawn;

  const double s = scale;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const auto& b = bins.bounds[i];
    if (!b) {
      bins.untiled.push_back(i);
      continue;
    }
    // The negated tests also skip NaN sizes, which a plain "<= 0" would let through.
    if (!(b->width > 0) || !(b->height > 0)) continue;
    // Ranges are half-open and widened by one device pixel per side. With 512-pixel tiles, scale
    // 2, x = 100 and width 156, the edges 199 and 513 give tx0 = 0 and tx1 = 2, so columns 0 and
    // 1.
    const std::int32_t tx0 = saturating_tile_index(std::floor((s * b->x - 1) / kTileSize));
    const std::int32_t ty0 = saturating_tile_index(std::floor((s * b->y - 1) / kTileSize));
    const std::int32_t tx1 = saturating_tile_index(std::ceil((s * (double{b->x} + b->width) + 1) / kTileSize));
    const std::int32_t ty1 = saturating_tile_index(std::ceil((s * (double{b->y} + b->height) + 1) / kTileSize));
    // Spans of 32-bit indices multiply within 64 bits.
    const std::int64_t columns = std::int64_t{tx1} - tx0;
    const std::int64_t rows = std::int64_t{ty1} - ty0;
    // A command covering too many tiles joins the untiled list instead of adding an entry to each
    // of them.
    if (columns * rows > kMaxTilesPerCommand) {
      bins.untiled.push_back(i);
      continue;
    }
    for (std::int32_t ty = ty0; ty < ty1; ++ty) {
      // Since i only rises, each tile lists its commands in member order.
      for (std::int32_t tx = tx0; tx < tx1; ++tx) bins.tiles[{tx, ty}].push_back(i);
    }
  }
  return bins;
}

}  // namespace zog::draw
