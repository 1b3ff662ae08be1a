/*
 * Paints one background layer, either an image file repeated as tiles or a CSS gradient.
 * paint_background_layer picks the route: a URL goes through the resolver, the size lookup and one
 * draw per tile, while a gradient first becomes a GradientSpec that knows no rectangle, then a
 * brush for a given one. Both routes take their tile from web::background_tile_rect and use
 * tile_origins to lay out a grid. The only state kept between calls is a cache of image sizes
 * behind a mutex, keyed by path and compared with the file's stamp on lookup.
 */
#include "morva-scene/paint/background_paint.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

#include "morva-base/text.h"
#include "morva-scene/paint/gradients.h"
#include "morva-scene/paint/image_header.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/image_source.h"
#include "morva-web/paint/paint_output.h"

namespace morva::scene {

using zog::draw::Brush;
using zog::draw::BrushStop;
using zog::draw::LinearGradientBrush;
using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Vec2;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Stable by offset, then each offset that does not rise above the one before it is nudged just past it.
void make_strictly_increasing(std::vector<BrushStop>& stops) {
  std::ranges::stable_sort(stops, {}, &BrushStop::offset);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // Two stops at 0.5 become 0.5 and 0.5001. The cap at 1 takes precedence, so two stops at 1
    // both stay there.
    if (stops[i].offset <= stops[i - 1].offset) stops[i].offset = std::min(stops[i - 1].offset + 1e-4f, 1.0f);
  }
}

std::vector<BrushStop> brush_stops(std::span<const css::GradientStop> stops, float line_length = 0.0f) {
  std::vector<BrushStop> out;
  out.reserve(stops.size());
  for (const ResolvedGradientStop& stop : resolve_gradient_stops(stops, line_length)) {
    out.push_back({stop.position, stop.color});
  }
  make_strictly_increasing(out);
  return out;
}

// The style's stops when any of them is placed in px, else none (the fractions never change).
std::vector<css::GradientStop> length_stops(const std::vector<css::GradientStop>& stops) {
  if (std::ranges::none_of(stops, &css::GradientStop::position_in_px)) return {};
  return stops;
}

// The spec's stops over a gradient line of `line_length` px.
std::vector<BrushStop> stops_along(const GradientSpec& spec, float line_length) {
  // spec.stops was resolved with a line length of 0, which serves only when no stop is in px;
  // otherwise the positions are worked out again for this line.
  return spec.length_stops.empty() ? spec.stops : brush_stops(spec.length_stops, line_length);
}

PaintRect paint_rect(const base::Rect& r) { return {r.x, r.y, r.width, r.height}; }

bool is_empty(const PaintRect& r) { return !(r.width > 0.0f) || !(r.height > 0.0f); }

bool any_positive(const web::CornerRadii& radii) {
  return std::ranges::any_of(radii, [](float r) { return r > 0.0f; });
}

// A linear brush stretched over the painting area with its stops repeated beyond both ends, for a repeating
// gradient whose single tile covers the positioning area but not the whole painting area.
std::optional<LinearGradientBrush> extended_linear_brush(const LinearGradientBrush& brush, const PaintRect& area) {
  const Vec2 d{brush.end.x - brush.start.x, brush.end.y - brush.start.y};
  const float length_squared = d.x * d.x + d.y * d.y;
  // Fewer than two stops have nothing to repeat, and a line this short would spoil the division by
  // length_squared. The caller then keeps its own brush.
  if (brush.stops.size() < 2 || !(std::sqrt(length_squared) >= 1e-4f)) return std::nullopt;
  float a = std::numeric_limits<float>::infinity();
  float b = -std::numeric_limits<float>::infinity();
  for (const Vec2 corner : {Vec2{area.x, area.y}, Vec2{area.x + area.width, area.y},
                            Vec2{area.x, area.y + area.height}, Vec2{area.x + area.width, area.y + area.height}}) {
    // Projects the corner on the gradient line, 0 at its start and 1 at its end. For a line from x
    // = 0 to 100 and an area from x = -20 to 130 the corners give a = -0.2 and b = 1.3.
    const float t = ((corner.x - brush.start.x) * d.x + (corner.y - brush.start.y) * d.y) / length_squared;
    a = std::min(a, t);
    b = std::max(b, t);
  }
  if (!(a < -1e-4f) && !(b > 1.0001f)) return std::nullopt;
  const float span = std::max(b - a, 1e-6f);
  std::vector<BrushStop> stops{{0.0f, gradient_color_at(brush.stops, a)}};
  // k counts whole copies of the gradient. With a = -0.2 and b = 1.3 it runs from -1 to 1, and the
  // seams at 0 and 1 become offsets 0.2 / 1.5 = 0.133 and 1.2 / 1.5 = 0.8.
  for (auto k = static_cast<long>(std::floor(a)); k <= static_cast<long>(std::ceil(b)) - 1; ++k) {
    for (const BrushStop& stop : brush.stops) {
      const float at = stop.offset + static_cast<float>(k);
      if (a + 1e-5f < at && at < b - 1e-5f) stops.push_back({(at - a) / span, stop.color});
    }
  }
  stops.push_back({1.0f, gradient_color_at(brush.stops, b)});
  // At a seam the last stop of one copy and the first of the next can share an offset; they were
  // pushed in that order, and the stable sort keeps it.
  make_strictly_increasing(stops);
  return LinearGradientBrush{{brush.start.x + d.x * a, brush.start.y + d.y * a},
                             {brush.start.x + d.x * b, brush.start.y + d.y * b},
                             std::move(stops)};
}

void fill_area(zog::draw::Painter& painter, const PaintRect& area, const web::CornerRadii& radii, Brush brush,
               std::int32_t z) {
  if (any_positive(radii)) {
    painter.fill_rounded_rect_clipped(zog::draw::RoundedRect{area, radii}, std::move(brush), z);
  } else {
    painter.fill_rect_clipped(area, std::move(brush), z);
  }
}

void paint_gradient_layer(zog::draw::Painter& painter, const web::BackgroundImageLayerItem& layer,
                          const GradientSpec& spec, std::int32_t z) {
  const PaintRect area = paint_rect(layer.painting_rect);
  const PaintRect positioning = paint_rect(layer.positioning_rect);
  // A gradient has no size of its own, so no intrinsic size is passed.
  const PaintRect tile = paint_rect(
      web::background_tile_rect(layer.positioning_rect, layer.size, layer.position, layer.repeat, std::nullopt));
  if (is_empty(area) || is_empty(tile)) return;
  const bool repeats = layer.repeat != css::BackgroundRepeat::NoRepeat;
  if (repeats && tile != positioning) {
    painter.push_clip_rect(area);
    for (const Vec2 origin : tile_origins(tile, area, layer.repeat)) {
      const PaintRect cell{origin.x, origin.y, tile.width, tile.height};
      // Brush points use the same coordinates as the rectangle, so each cell needs its own brush.
      if (auto brush = gradient_brush_for_rect(spec, cell)) painter.fill_rect_clipped(cell, std::move(*brush), z);
    }
    painter.pop_clip();
    return;
  }
  auto brush = gradient_brush_for_rect(spec, tile);
  if (!brush) return;
  // The fill below covers the whole painting area with its rounded corners, and this clip cuts it
  // down to the tile. The radii thus stay those of the area, not of the tile.
  if (!repeats) {
    painter.push_clip_rect(tile);
  } else if (const auto* linear = std::get_if<LinearGradientBrush>(&*brush)) {
    // The painting area can reach past the positioning area, for example under the border; a
    // linear brush is then stretched with its pattern repeated. Other brushes are used as they
    // are.
    if (auto extended = extended_linear_brush(*linear, area)) brush = std::move(*extended);
  }
  fill_area(painter, area, layer.radii, std::move(*brush), z);
  if (!repeats) painter.pop_clip();
}

void paint_image_layer(zog::draw::Painter& painter, const web::BackgroundImageLayerItem& layer,
                       const std::string& source, std::int32_t z, const ImageResolver& resolve_image) {
  std::optional<std::string> resolved = resolve_image ? resolve_image(source) : std::nullopt;
  const std::string key = resolved ? std::move(*resolved) : source;
  const auto size = image_intrinsic_size(key);
  // Without a size there is no tile to compute, so an image that cannot be found, read or measured
  // draws nothing.
  if (!size) return;
  const PaintRect area = paint_rect(layer.painting_rect);
  const PaintRect tile = paint_rect(web::background_tile_rect(layer.positioning_rect, layer.size, layer.position,
                                                              layer.repeat, web::ImageSize{size->x, size->y}));
  if (is_empty(area) || is_empty(tile)) return;
  if (layer.clip_rect) painter.push_clip_rect(paint_rect(*layer.clip_rect));
  for (const Vec2 origin : tile_origins(tile, area, layer.repeat)) {
    painter.draw_image(key, origin, {tile.width, tile.height}, 0, z);
  }
  if (layer.clip_rect) painter.pop_clip();
}

// A measured size with the modification time and byte count its file had; the entry counts only
// while those three still match.
struct IntrinsicSizeEntry {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::int64_t bytes = 0;
  // None is a result as well: a file that gave no size is not read again until its stamp changes.
  std::optional<Vec2> size;
};

struct IntrinsicSizes {
  std::mutex lock;
  std::unordered_map<std::string, IntrinsicSizeEntry> entries;
};

// On reaching this count the whole map is emptied instead of dropping single entries, so later
// lookups read their files again.
constexpr std::size_t kMaxIntrinsicSizes = 4096;

IntrinsicSizes& intrinsic_sizes() {
  static IntrinsicSizes sizes;
  return sizes;
}

}  // namespace

std::optional<GradientSpec> gradient_spec_for(const css::BackgroundImage& image) {
  using Kind = css::BackgroundImage::Kind;
  switch (image.kind) {
    case Kind::LinearGradient:
      return GradientSpec{GradientKind::Linear, brush_stops(image.linear.stops), image.linear.angle, 0.5f, 0.5f,
                          length_stops(image.linear.stops)};
    case Kind::RadialGradient:
      return GradientSpec{GradientKind::Radial, brush_stops(image.radial.stops), 0.0f, image.radial.position.first,
                          image.radial.position.second, length_stops(image.radial.stops)};
    case Kind::ConicGradient:
      // A conic gradient's stops are angles: a length places nothing on it.
      return GradientSpec{GradientKind::Conic, brush_stops(image.conic.stops), image.conic.angle,
                          image.conic.position.first, image.conic.position.second};
    default:
      return std::nullopt;
  }
}

std::optional<Brush> gradient_brush_for_rect(const GradientSpec& spec, const PaintRect& rect) {
  const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  switch (spec.kind) {
    case GradientKind::Linear: {
      const float theta = spec.angle * kDegreesToRadians;
      // Angles turn clockwise from up while y points down: 0 degrees gives (0, -1), 90 gives (1,
      // 0) and 180 gives (0, 1).
      const Vec2 direction{std::sin(theta), -std::cos(theta)};
      // Half the length at which the ends of the line are level with the corners: 200 by 100 at 45
      // degrees gives (70.7 + 141.4) / 2 = 106. The floor of 1 px keeps the line from shrinking to
      // a point.
      const float half = std::max(std::fabs(h * std::cos(theta)) + std::fabs(w * std::sin(theta)), 1.0f) / 2;
      const Vec2 centre{x + w / 2, y + h / 2};
      return LinearGradientBrush{{centre.x - direction.x * half, centre.y - direction.y * half},
                                 {centre.x + direction.x * half, centre.y + direction.y * half},
                                 stops_along(spec, 2 * half)};
    }
    case GradientKind::Radial: {
      const float radius = std::max(w, h) / 2;
      return zog::draw::RadialGradientBrush{radius, {x + w * spec.center_x, y + h * spec.center_y},
                                            stops_along(spec, radius)};
    }
    case GradientKind::Conic:
      return zog::draw::ConicGradientBrush{spec.angle * kDegreesToRadians,
                                           {x + w * spec.center_x, y + h * spec.center_y}, spec.stops};
  }
  return std::nullopt;
}

std::vector<Vec2> tile_origins(const PaintRect& tile, const PaintRect& area, css::BackgroundRepeat repeat) {
  std::vector<Vec2> origins;
  // A tile without a positive size could not advance the loops below.
  if (!(tile.width > 0.0f) || !(tile.height > 0.0f)) return origins;
  const bool across = repeat == css::BackgroundRepeat::Repeat || repeat == css::BackgroundRepeat::RepeatX;
  const bool down = repeat == css::BackgroundRepeat::Repeat || repeat == css::BackgroundRepeat::RepeatY;
  float x0 = tile.x;
  float y0 = tile.y;
  // Steps back by whole tiles so the grid stays aligned with the given tile: x = 10, width 30 and
  // an area starting at -25 give ceil(35 / 30) = 2 steps, so -50. A tile that already starts at or
  // before the area is not moved.
  if (across && x0 > area.x) x0 -= std::ceil((x0 - area.x) / tile.width) * tile.width;
  if (down && y0 > area.y) y0 -= std::ceil((y0 - area.y) / tile.height) * tile.height;
  // The exit tests come after the push, so at least one origin is returned, and a direction that
  // does not repeat yields just one.
  for (float y = y0;; y += tile.height) {
    for (float x = x0;; x += tile.width) {
      origins.push_back({x, y});
      // A step too small to move a float any further ends the row as well.
      if (!across || !(x + tile.width < area.x + area.width) || !(x + tile.width > x)) break;
    }
    if (!down || !(y + tile.height < area.y + area.height) || !(y + tile.height > y)) break;
  }
  return origins;
}

PaintColor gradient_color_at(const std::vector<BrushStop>& stops, float position) {
  if (stops.empty()) return {};
  // Keeps the fraction: -0.2 becomes 0.8, and 1 becomes 0.
  float p = position - std::floor(position);
  if (!std::isfinite(p)) p = 0.0f;
  if (stops.size() == 1 || p <= stops.front().offset) return stops.front().color;
  if (p >= stops.back().offset) return stops.back().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const BrushStop& a = stops[i - 1];
    const BrushStop& b = stops[i];
    if (p > b.offset) continue;
    const float span = b.offset - a.offset;
    if (span < 1e-6f) return a.color;
    const float t = (p - a.offset) / span;
    return {a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
            a.color.b + (b.color.b - a.color.b) * t, a.color.a + (b.color.a - a.color.a) * t};
  }
  return stops.back().color;
}

std::optional<Vec2> image_intrinsic_size(std::string_view key) {
  const auto path = vouched_image_path(key);
  if (!path) return std::nullopt;
  // Painted every frame: the answer is kept while the file's size and modification time stay the same.
  struct stat info {};
  // Runs on each call, so a change to the file is noticed on the next paint. A failure returns
  // none without touching the cache.
  if (::stat(path->c_str(), &info) != 0) return std::nullopt;
  // Taken before the file is read: if the file changes in between, the entry holds the old stamp
  // and the next call reads it again.
  const IntrinsicSizeEntry stamp{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size, std::nullopt};
  IntrinsicSizes& sizes = intrinsic_sizes();
  {
    // The lock covers just the lookup, and the file is read without it. Two threads may thus both
    // read the same file, and the later one overwrites the entry.
    const std::scoped_lock guard(sizes.lock);
    if (const auto found = sizes.entries.find(path->string()); found != sizes.entries.end() &&
        found->second.seconds == stamp.seconds && found->second.nanoseconds == stamp.nanoseconds &&
        found->second.bytes == stamp.bytes) {
      return found->second.size;
    }
  }
  std::optional<Vec2> size;
  if (const auto bytes = read_image_file(*path)) {
    if (const auto raster = read_image_info(*bytes)) {
      size = Vec2{static_cast<float>(raster->width), static_cast<float>(raster->height)};
    } else if (const auto svg = svg_intrinsic_size(*bytes)) {
      size = Vec2{svg->width, svg->height};
    }
  }
  const std::scoped_lock guard(sizes.lock);
  if (sizes.entries.size() >= kMaxIntrinsicSizes) sizes.entries.clear();
  sizes.entries[path->string()] = IntrinsicSizeEntry{stamp.seconds, stamp.nanoseconds, stamp.bytes, size};
  return size;
}

void paint_background_layer(zog::draw::Painter& painter, const web::BackgroundImageLayerItem& layer, std::int32_t z,
                            const zog::draw::TextProvider& /*provider*/, const ImageResolver& resolve_image) {
  if (!layer.image) return;
  if (layer.image->kind == css::BackgroundImage::Kind::Url) {
    return paint_image_layer(painter, layer, layer.image->url, z, resolve_image);
  }
  if (const auto spec = gradient_spec_for(*layer.image)) paint_gradient_layer(painter, layer, *spec, z);
}

}  // namespace morva::scene
