#include "zog-draw/canvas2d/raster/effects.h"

#include <algorithm>
#include <cmath>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/raster/filters.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace zog::draw::canvas2d {
namespace {

bool blurs(const Draw& draw) {
  return has_visible_shadow(draw) || std::ranges::any_of(draw.effects.filters, [](const Filter& f) {
           return f.kind == "blur" || f.kind == "drop-shadow";
         });
}

FloatLayer to_floats(const CanvasBitmap& bitmap) {
  FloatLayer layer{std::vector<double>(bitmap.pixels.size()), bitmap.width, bitmap.height};
  for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) layer.data[i] = bitmap.pixels[i] / 255.0;
  return layer;
}

std::uint32_t clamp_to(double v, std::uint64_t limit) {
  if (!(v > 0)) return 0;
  return static_cast<std::uint32_t>(std::min<double>(v, static_cast<double>(limit)));
}

// A plain filled rectangle in one colour, in the layer part's pixels: its shadow is worked from the rectangle
// itself (its colour's opacity goes into the shadow's colour). The layer's copy of the draw carries no effects, so they are read from the draw.
std::optional<ShadowRect> shadow_rect(const Draw& on_layer, const Draw& draw, const PixelBox& reach) {
  if (on_layer.stroke || on_layer.text || on_layer.paint.kind != PaintKind::Solid || !draw.effects.filters.empty()) {
    return std::nullopt;
  }
  const std::optional<Bounds> rect = rect_of_commands(on_layer.path);
  if (!rect) return std::nullopt;
  const double ox = reach.left, oy = reach.top;
  return ShadowRect{rect->left - ox, rect->top - oy, rect->right - ox, rect->bottom - oy};
}

}  // namespace

bool has_visible_shadow(const Draw& draw) {
  const Effects& e = draw.effects;
  return e.shadow[3] > 0 && (e.blur > 0 || e.offset[0] != 0 || e.offset[1] != 0);
}

std::optional<std::uint32_t> effects_margin(const Draw& draw) {
  double filters = 0;
  for (const Filter& f : draw.effects.filters) {
    if (f.kind == "blur") {
      filters += std::min(f.value, 256.0) * 3 + 2;
    } else if (f.kind == "drop-shadow") {
      filters += std::max(std::abs(f.offset[0]), std::abs(f.offset[1])) + std::min(f.value, 256.0) * 3 + 2;
    }
  }
  double total = filters;
  if (has_visible_shadow(draw)) {
    const Effects& e = draw.effects;
    total += std::max(std::abs(e.offset[0]), std::abs(e.offset[1])) + std::min(e.blur, 512.0) * 1.5 + 2;
  }
  if (!(total <= kMaxMargin)) return std::nullopt;
  return clamp_to(std::ceil(total), 4294967295u);
}

bool changes_uncovered_pixels(CompositeOp op) {
  return op == CompositeOp::SourceIn || op == CompositeOp::SourceOut || op == CompositeOp::DestinationIn ||
         op == CompositeOp::DestinationAtop || op == CompositeOp::Copy;
}

std::optional<std::array<std::uint8_t, 3>> solid_layer_colour(const Draw& draw) {
  if (draw.paint.kind != PaintKind::Solid || !draw.effects.filters.empty()) return std::nullopt;
  const Colour& c = draw.paint.color;
  return std::array<std::uint8_t, 3>{to_byte(c[0]), to_byte(c[1]), to_byte(c[2])};
}

Draw moved_draw(const Draw& draw, double dx, double dy) {
  Draw out = draw;
  for (PathCommand& command : out.path) {
    // An arc moves with its own transform; its other numbers are not points.
    if (command.size() == kArcCommandSize && command[0] == kArcOpcode) {
      command[12] += dx;
      command[13] += dy;
      continue;
    }
    for (std::size_t i = 1; i + 1 < command.size(); i += 2) {
      command[i] += dx;
      command[i + 1] += dy;
    }
  }
  out.transform[4] += dx;
  out.transform[5] += dy;
  if (out.paint.kind != PaintKind::Solid) {
    out.paint.matrix[4] += dx;
    out.paint.matrix[5] += dy;
  }
  return out;
}

std::optional<std::string_view> raster_canvas_draw_with_effects(CanvasBitmap& bitmap, const Draw& draw,
                                                                const CanvasImages& images) {
  if (!validate_canvas_draw(draw)) return kQuotaExceeded;
  const CompositeOp op = composite_op(draw.effects.composite);
  if (draw.clear || (op == CompositeOp::SourceOver && !has_visible_shadow(draw) && draw.effects.filters.empty())) {
    raster_canvas_draw(bitmap, draw, images);
    return std::nullopt;
  }
  if (!build_canvas_path(draw.path)) return std::nullopt;

  const std::optional<std::uint32_t> margin_or = effects_margin(draw);
  if (!margin_or) return kQuotaExceeded;
  const std::uint64_t margin = *margin_or;
  // The budget is that of the whole layer, though only the part the draw can reach is made.
  const std::uint64_t layer_width = bitmap.width + 2 * margin, layer_height = bitmap.height + 2 * margin;
  const std::uint64_t per_pixel = blurs(draw) ? 136 : 40;
  if (layer_width > kMaxLayerSide || layer_height > kMaxLayerSide ||
      per_pixel * layer_width * layer_height > kLayerBudget || layer_width * layer_height * 4 > CanvasBitmap::kMaxBytes) {
    return kQuotaExceeded;
  }

  // The draw's copy on the layer, and the part of the layer its shadow and filters can reach: its box grown by
  // the margin.
  Draw on_layer = moved_draw(draw, static_cast<double>(margin), static_cast<double>(margin));
  on_layer.effects = Effects{};
  on_layer.clips.clear();
  on_layer.clear = false;
  const auto lw = static_cast<std::uint32_t>(layer_width), lh = static_cast<std::uint32_t>(layer_height);
  PixelBox reach{};
  if (const std::optional<Shape> shape = build_shape(on_layer, lw, lh)) {
    const PixelBox box = draw_box(shape->bounds, lw, lh);
    if (!box.empty()) {
      const auto m = static_cast<std::uint32_t>(margin);
      reach = {box.left - std::min(box.left, m), box.top - std::min(box.top, m), std::min(box.right + m, lw),
               std::min(box.bottom + m, lh)};
    }
  }

  FloatLayer layer;
  FloatLayer shadow;
  if (!reach.empty()) {
    std::optional<CanvasBitmap> part = CanvasBitmap::create(reach.right - reach.left, reach.bottom - reach.top, true);
    if (!part) return kQuotaExceeded;
    raster_canvas_draw_part(*part, on_layer, images, {reach.left, reach.top, lw, lh});
    layer = to_floats(*part);
    for (const Filter& filter : draw.effects.filters) apply_filter(layer, filter);
    if (has_visible_shadow(draw)) {
      // A shape in one see-through colour casts the shadow of its coverage, the colour's opacity (and the global
      // alpha) then taken into the shadow's colour, as the browser's shadows of such shapes measure.
      Colour colour = draw.effects.shadow;
      const double opacity = on_layer.paint.color[3] * on_layer.alpha;
      FloatLayer coverage;
      if (on_layer.paint.kind == PaintKind::Solid && !on_layer.text && draw.effects.filters.empty() && opacity < 1) {
        Draw opaque = on_layer;
        opaque.paint.color[3] = 1;
        opaque.alpha = 1;
        std::optional<CanvasBitmap> covered = CanvasBitmap::create(part->width, part->height, true);
        if (!covered) return kQuotaExceeded;
        raster_canvas_draw_part(*covered, opaque, images, {reach.left, reach.top, lw, lh});
        coverage = to_floats(*covered);
        colour[3] *= opacity;
      }
      shadow = make_canvas_shadow(coverage.data.empty() ? layer : coverage, draw.effects.blur,
                                  draw.effects.offset[0], draw.effects.offset[1], colour,
                                  shadow_rect(on_layer, draw, reach));
    }
  }

  // The canvas pixels to visit: the reach, or the whole canvas for operations that change uncovered pixels.
  const std::int64_t origin_x = static_cast<std::int64_t>(reach.left) - static_cast<std::int64_t>(margin);
  const std::int64_t origin_y = static_cast<std::int64_t>(reach.top) - static_cast<std::int64_t>(margin);
  PixelBox visit{0, 0, bitmap.width, bitmap.height};
  if (!changes_uncovered_pixels(op)) {
    auto cut = [](std::int64_t v, std::uint32_t limit) {
      return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, limit));
    };
    visit = {cut(origin_x, bitmap.width), cut(origin_y, bitmap.height),
             cut(origin_x + layer.width, bitmap.width), cut(origin_y + layer.height, bitmap.height)};
    if (reach.empty() || visit.empty()) return std::nullopt;
  }

  CoverageMask& coverage = shared_mask(bitmap.width, bitmap.height);
  for (std::uint32_t y = visit.top; y < visit.bottom; ++y) {
    std::fill(coverage.row(y) + visit.left, coverage.row(y) + visit.right, std::uint8_t{255});
  }
  if (!intersect_clips(coverage, draw.clips, visit, {0, 0, bitmap.width, bitmap.height})) coverage.clear(visit);

  if (has_visible_shadow(draw)) {
    composite_layer(bitmap, {shadow.data, shadow.width, shadow.height, origin_x, origin_y}, coverage, op, visit);
  }
  // A draw in one colour, unfiltered, tells the composite its colour's levels.
  composite_layer(bitmap, {layer.data, layer.width, layer.height, origin_x, origin_y, solid_layer_colour(draw)},
                  coverage, op, visit);
  return std::nullopt;
}

}  // namespace zog::draw::canvas2d
