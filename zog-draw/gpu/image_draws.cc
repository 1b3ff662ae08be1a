/*
 * Turns the display list's image, icon and texture commands into textured quads for the unified
 * pass, and its backdrop filters into effect groups. Both collectors walk the list in the order of
 * `sort_commands_by_z`, which also supplies the clip and opacity in force at each command. A draw
 * holds only a raw view handle: image and icon views are kept alive through
 * `FrameImages::keep_alive`, and composited ones come from the pass manager's external textures,
 * so both must outlive the encoding of the draws.
 */
#include "zog-draw/gpu/image_draws.h"

#include <algorithm>
#include <cmath>

#include "morva-base/overloaded.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/gpu/asset_paths.h"
#include "zog-draw/gpu/surface_config.h"

namespace zog::draw {

namespace {

bool has_textured_commands(const DrawList& commands) {
  return std::ranges::any_of(commands, [](const DrawCmd& cmd) {
    return std::holds_alternative<TextureQuad>(cmd) || std::holds_alternative<DrawImage>(cmd) ||
           std::holds_alternative<CompositeTexture>(cmd) || std::holds_alternative<DrawSvg>(cmd);
  });
}

// Both clips; an empty intersection is the empty rectangle, which suppresses the draw.
ClipEntry intersect_clip(const ClipEntry& a, const std::optional<PaintRect>& b) {
  // No value means unclipped, so the other clip stands alone.
  if (!a) return b;
  if (!b) return a;
  return intersect_rects(*a, *b).value_or(PaintRect{0, 0, 0, 0});
}

}  // namespace

PaintRect fit_image_rect(const PaintRect& rect, float image_width, float image_height, std::uint8_t mode) {
  // The negated comparisons also catch NaN, and the zero heights that would be divided by below;
  // the rectangle is then used unfitted.
  if (mode == 0 || !(image_width > 0) || !(image_height > 0) || !(rect.height > 0)) return rect;
  const float aspect = image_width / image_height;
  const bool wider = aspect > rect.width / rect.height;
  // contain matches the wider side; cover the other one.
  const bool match_width = mode == 1 ? wider : !wider;
  float w = rect.width;
  float h = rect.height;
  // A 200x100 image in a 100x100 rectangle has aspect 2 against 1, so it is wider. Contain matches
  // the width and gives 100x50 at y offset 25; cover matches the height and gives 200x100 at x
  // offset -50.
  if (match_width) {
    h = w / aspect;
  } else {
    w = h * aspect;
  }
  return {rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
}

std::array<Vec2, 4> quad_corners(const Transform2D& transform, const PaintRect& rect) {
  return {transform.apply({rect.x, rect.y}), transform.apply({rect.x + rect.width, rect.y}),
          transform.apply({rect.x + rect.width, rect.y + rect.height}),
          transform.apply({rect.x, rect.y + rect.height})};
}

std::optional<TexturedDraw> fitted_image_draw(const ImageView& image, const PaintRect& rect, std::uint8_t mode,
                                              const Transform2D& transform) {
  const PaintRect fitted =
      fit_image_rect(rect, static_cast<float>(image.width), static_cast<float>(image.height), mode);
  if (!(fitted.width > 0) || !(fitted.height > 0)) return std::nullopt;
  const float left = std::max(fitted.x, rect.x);
  const float top = std::max(fitted.y, rect.y);
  const float right = std::min(fitted.x + fitted.width, rect.x + rect.width);
  const float bottom = std::min(fitted.y + fitted.height, rect.y + rect.height);
  if (!(right > left) || !(bottom > top)) return std::nullopt;
  TexturedDraw draw;
  draw.kind = TexturedKind::Image;
  draw.view = image.view.get();
  draw.corners = quad_corners(transform, {left, top, right - left, bottom - top});
  // For a fitted rectangle 200 wide from x -50 over a target from 0 to 100, the visible part runs
  // from (0 + 50) / 200 = 0.25 to (100 + 50) / 200 = 0.75 across the texture.
  draw.tex_coords = {(left - fitted.x) / fitted.width, (top - fitted.y) / fitted.height,
                     (right - fitted.x) / fitted.width, (bottom - fitted.y) / fitted.height};
  draw.source_linear = true;
  return draw;
}

std::optional<TexturedDraw> svg_icon_draw(FrameImages& sources, const std::filesystem::path& path,
                                          const PaintRect& rect, const Transform2D& transform,
                                          const std::optional<SvgStyle>& style, float scale) {
  const std::filesystem::path resolved = resolve_asset_path(path);
  // The first raster, at scale 1, is made for its size, which gives the icon's proportions. A
  // 24x24 icon in a 48x36 rectangle gets fit min(2, 1.5) = 1.5, so at 2 device pixels per logical
  // one and no transform it is rendered again at scale 3 and placed as 36x36.
  const auto natural = sources.icons.rasterize(resolved.string(), 1.0f, style, sources.queue);
  if (!natural) return std::nullopt;
  const float raster_w = static_cast<float>(natural->width);
  const float raster_h = static_cast<float>(natural->height);
  float fit = std::min(rect.width / raster_w, rect.height / raster_h);
  if (std::isnan(fit)) fit = rect.width / raster_w;
  // The longer of the transform's two axes sets the resolution, so an unevenly stretched icon
  // stays sharp along its larger axis; a plain rotation gives 1 and changes nothing.
  const float axis = std::max(std::hypot(transform.a, transform.b), std::hypot(transform.c, transform.d));
  const float raster_scale = fit * scale * axis;
  const bool finite = std::isfinite(rect.width) && std::isfinite(rect.height) && rect.width != 0 &&
                      rect.height != 0 && std::isfinite(raster_scale);
  if (!finite || !(fit > 0) || !(raster_scale > 0)) return std::nullopt;
  auto raster = sources.icons.rasterize(resolved.string(), raster_scale, style, sources.queue);
  if (!raster) return std::nullopt;
  TexturedDraw draw;
  draw.kind = TexturedKind::Svg;
  draw.view = raster->view.get();
  // The quad is the natural size times `fit`, without the device scale or the axis length: the
  // corners are logical and `transform` brings in its own stretch.
  draw.corners = quad_corners(transform, {rect.x, rect.y, raster_w * fit, raster_h * fit});
  draw.premultiplied = true;
  draw.source_linear = true;
  // The draw took the raw handle above; moving the raster here keeps its reference past this
  // function.
  sources.keep_alive.push_back(std::move(*raster));
  return draw;
}

std::vector<TexturedDraw> collect_textured_draws(const DrawList& commands, float scale, FrameImages& sources,
                                                 const PassManager& textures) {
  std::vector<TexturedDraw> draws;
  // Lists without such commands are spared the sort.
  if (!has_textured_commands(commands)) return draws;
  const float s = sanitized_scale(scale);
  const auto composite = [&](std::uint64_t key) -> std::optional<TexturedDraw> {
    const WGPUTextureView view = textures.external_view(key);
    if (view == nullptr) return std::nullopt;
    TexturedDraw draw;
    draw.kind = TexturedKind::Composite;
    draw.view = view;
    const WGPUTexture texture = textures.external_texture(key);
    draw.source_linear = textures.external_linear(key);
    if (texture != nullptr) draw.texture_size = {wgpuTextureGetWidth(texture), wgpuTextureGetHeight(texture)};
    draw.source = textures.external_owner(key);
    return draw;
  };
  for (const ScopedDraw& item : sort_commands_by_z(commands)) {
    std::optional<TexturedDraw> draw;
    std::visit(morva::base::Overloaded{
                   [&](const DrawImage& c) {
                     auto image = sources.images.load_sync(resolve_asset_path(c.path), sources.queue);
                     // Leaving `draw` empty makes the loop pass over the command.
                     if (!image) return;
                     draw = fitted_image_draw(*image, {c.origin.x, c.origin.y, c.size.x, c.size.y}, c.fit,
                                              c.transform);
                     sources.keep_alive.push_back(std::move(*image));
                   },
                   [&](const DrawSvg& c) {
                     draw = svg_icon_draw(sources, c.path, {c.origin.x, c.origin.y, c.size.x, c.size.y},
                                          c.transform, c.style, s);
                   },
                   [&](const TextureQuad& c) {
                     draw = composite(c.texture_id);
                     if (!draw) return;
                     // A quad's destination is in device pixels while corners are logical: at
                     // scale 2, x 100 becomes 50.
                     draw->corners = quad_corners({}, {c.dest.x / s, c.dest.y / s, c.dest.width / s,
                                                       c.dest.height / s});
                     draw->tex_coords = c.tex_coords;
                     draw->premultiplied = true;
                     draw->rounded_clip = c.rclip;
                   },
                   [&](const CompositeTexture& c) {
                     draw = composite(c.texture_id);
                     if (!draw) return;
                     draw->corners = quad_corners(c.transform, c.rect);
                     draw->premultiplied = c.premultiplied;
                     draw->opacity = c.opacity;
                     draw->rounded_clip = c.rclip;
                     draw->clip = intersect_clip(item.clip, c.dclip);
                   },
                   [](const auto&) {},
               },
               commands[item.index]);
    if (!draw) continue;
    draw->z = static_cast<float>(item.z);
    // Multiplied, since a composite brings an opacity of its own: 0.5 inside a scope of 0.5 draws
    // at 0.25.
    draw->opacity *= item.opacity;
    // A composite has already joined its own clip with the scope's, and assigning here would lose
    // that.
    if (!std::holds_alternative<CompositeTexture>(commands[item.index])) draw->clip = item.clip;
    draws.push_back(*draw);
  }
  return draws;
}

std::vector<EffectGroup> collect_backdrop_groups(const DrawList& commands) {
  std::vector<EffectGroup> groups;
  if (std::ranges::none_of(commands, [](const DrawCmd& c) { return std::holds_alternative<BackdropFilter>(c); })) {
    return groups;
  }
  for (const ScopedDraw& item : sort_commands_by_z(commands)) {
    const auto* backdrop = std::get_if<BackdropFilter>(&commands[item.index]);
    if (backdrop == nullptr) continue;
    groups.push_back({backdrop->rect, backdrop->transform, static_cast<float>(item.z),
                      intersect_clip(item.clip, backdrop->dclip), backdrop->filters});
  }
  return groups;
}

}  // namespace zog::draw
