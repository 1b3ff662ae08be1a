/*
 * Shapes canvas text into metrics and outlines, and draws images into a canvas's surface. The two
 * drawImage forms, a JSON request and a flat list of numbers, each check their input, resolve the
 * source and settle crop and destination through `place_image`; they then meet in
 * `draw_image_source`, which rasterises and records what changed. Everything works on the
 * `CanvasRealmState` passed in: its font system, its asset host and its surfaces, found by canvas
 * id. A placement with no area is a success that leaves the surface untouched.
 */
#include "morva-js/dom_shim/canvas/canvas_draw_actions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "morva-js/assets/canvas_images.h"
#include "zog-draw/canvas2d/raster/effects.h"
#include "zog-draw/canvas2d/text/shape.h"
#include "zog-draw/image/svg_raster.h"

namespace morva::js {

namespace {

namespace c2d = zog::draw::canvas2d;
using base::json::Json;

// `value(nullptr)` fills the optional with a JSON null, which is how a finished draw is told apart
// from an error, where the optional is empty.
CanvasActionAnswer value(Json v) { return {std::move(v), {}}; }
// The answer keeps a view of the name and not a copy, so the text must outlive it, as a string
// literal does.
CanvasActionAnswer error(std::string_view name) { return {std::nullopt, name}; }

// Exactly N finite numbers.
template <std::size_t N>
std::optional<std::array<double, N>> finite_numbers(const Json* v) {
  // A null pointer gets the same answer as a wrong shape, so callers can pass the result of
  // `request_member` straight in and test once.
  if (v == nullptr || !v->is_array() || v->size() != N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!(*v)[i].is_number()) return std::nullopt;
    out[i] = (*v)[i].get<double>();
    if (!std::isfinite(out[i])) return std::nullopt;
  }
  return out;
}

// A rectangle with a negative side moved to start where it ends.
c2d::Rect normalised(c2d::Rect r) {
  // {10, 0, -4, 2} becomes {6, 0, 4, 2}: the same area with positive sides. `draw_image_source`
  // does this to crop and destination alike, so a negative side does not mirror the image.
  if (r[2] < 0) {
    r[0] += r[2];
    r[2] = -r[2];
  }
  if (r[3] < 0) {
    r[1] += r[3];
    r[3] = -r[3];
  }
  return r;
}

// An SVG image (by its token; none for a source that is not a decoded image) rendered afresh at the pixels the
// draw will cover, so that it stays sharp under scaling. None when the image is not SVG (or the page has no asset
// host); else the rendering or an error name.
std::optional<std::variant<ResolvedImageSource, std::string_view>> svg_at_display_size(
    const CanvasRealmState& state, std::optional<std::uint64_t> token, const ResolvedImageSource& resolved,
    const std::array<double, 4>& crop, const std::array<double, 4>& dest, const c2d::Matrix& m) {
  // The borrow is held in a local until the function returns, because `svg` points into the
  // borrowed assets and its bytes are read by the rasteriser below.
  if (!state.asset_host || !token) return std::nullopt;
  const auto assets = state.asset_host->borrow();
  const auto svg = assets->image_extra_bytes.find(*token);
  if (svg == assets->image_extra_bytes.end() || !svg->second) return std::nullopt;
  // Rounds up so that a fractional size is not rendered too small, and keeps each side between 1
  // and the limit.
  const auto side = [](double length) {
    return static_cast<std::uint32_t>(std::clamp(std::ceil(length), 1.0, double{zog::draw::kMaxSvgRasterSide}));
  };
  // The lengths of the matrix's two axes give the scale on screen, and image size over crop size
  // grows the result to the whole image, since all of it is rendered. A 100 pixel wide SVG,
  // cropped to 50 and drawn 200 wide under a scale of 1, needs 1 * 200 * 100 / 50 = 400 columns. A
  // crop side under 1 counts as 1, which keeps a sliver from asking for a huge rendering.
  const std::uint32_t columns =
      side(std::hypot(m[0], m[1]) * std::abs(dest[2]) * resolved.width / std::max(std::abs(crop[2]), 1.0));
  const std::uint32_t rows =
      side(std::hypot(m[2], m[3]) * std::abs(dest[3]) * resolved.height / std::max(std::abs(crop[3]), 1.0));
  // Each side may be within its limit while the area is not, so the product is checked too, in 64
  // bits so that it cannot wrap first.
  if (static_cast<std::uint64_t>(columns) * rows > zog::draw::kMaxSvgRasterPixels) return "QuotaExceededError";
  const std::optional<zog::draw::SvgRaster> raster =
      zog::draw::rasterize_svg_bytes(*svg->second, std::pair{columns, rows});
  if (!raster || !raster->pixels) return "QuotaExceededError";
  // The new pixels come from the same image, so they inherit its origin flag; without that,
  // redrawing an SVG could lose the mark.
  return ResolvedImageSource{raster->pixels, raster->width, raster->height, resolved.origin_clean};
}

}  // namespace

// Reads the style, then the text, and hands both to the overload below, which does the shaping.
// The text is passed as a view into `argument`, without a copy.
std::expected<c2d::CanvasText, std::string_view> shape_canvas_text(CanvasRealmState& state, const Json& argument,
                                                                  c2d::TextOutput output) {
  const Json* style_json = request_member(argument, "style");
  if (style_json == nullptr) return std::unexpected("TypeError");
  const base::Result<c2d::TextStyle> style = c2d::read_text_style(*style_json);
  if (!style) return std::unexpected("TypeError");
  const Json* text = request_member(argument, "text");
  if (text == nullptr || !text->is_string()) return std::unexpected("TypeError");
  return shape_canvas_text(state, text->get_ref<const std::string&>(), *style, output);
}

std::expected<c2d::CanvasText, std::string_view> shape_canvas_text(CanvasRealmState& state, std::string_view text,
                                                                  const c2d::TextStyle& style, c2d::TextOutput output) {
  // The font system is created on first use and kept in the realm's state. Registering a web font
  // does the same, so whichever comes first creates the one that both use.
  if (!state.fonts) state.fonts = c2d::create_canvas_font_system();
  std::expected<c2d::CanvasText, std::string_view> shaped = c2d::rasterize_canvas_text(*state.fonts, text, style, output);
  if (!shaped) {
    // Narrows the shaper's errors to two literals: the quota name stays, and every other failure
    // becomes "InvalidStateError".
    return std::unexpected(shaped.error() == "QuotaExceededError" ? "QuotaExceededError" : "InvalidStateError");
  }
  return shaped;
}

// `outlines` decides only whether the path is written into the answer; the shaping call is the
// same either way.
CanvasActionAnswer canvas_text_action(CanvasRealmState& state, const Json& argument, bool outlines) {
  std::expected<c2d::CanvasText, std::string_view> shaped = shape_canvas_text(state, argument);
  if (!shaped) return error(shaped.error());
  Json answer = Json::object();
  answer["metrics"] = c2d::write_metrics(shaped->metrics);
  if (outlines) answer["path"] = c2d::write_path(shaped->path);
  return value(std::move(answer));
}

namespace {

// Where a draw takes the image from and puts it: the crop given or the whole image, the destination given or, when
// `intrinsic`, at the image's own size. None when either has no area, and nothing is drawn.
struct ImagePlacement {
  std::array<double, 4> crop;
  std::array<double, 4> dest;
};
std::optional<ImagePlacement> place_image(const ResolvedImageSource& resolved,
                                          const std::optional<std::array<double, 4>>& crop,
                                          std::array<double, 4> dest, bool intrinsic) {
  // A missing crop becomes the whole image, {0, 0, width, height}, so later steps always have a
  // crop to work with.
  ImagePlacement placed{crop.value_or(std::array<double, 4>{0, 0, static_cast<double>(resolved.width),
                                                            static_cast<double>(resolved.height)}),
                        dest};
  // Only the sides are replaced, and the position stays: {5, 5, 0, 0} with a 30 by 20 image
  // becomes {5, 5, 30, 20}. This has to come before the area test, which would otherwise reject
  // the zero sides.
  if (intrinsic) {
    placed.dest[2] = resolved.width;
    placed.dest[3] = resolved.height;
  }
  // Besides skipping empty draws, this keeps zero out of the crop sides that `draw_image_source`
  // divides by. Negative sides pass, and are turned round there.
  if (placed.crop[2] == 0 || placed.crop[3] == 0 || placed.dest[2] == 0 || placed.dest[3] == 0) return std::nullopt;
  return placed;
}

// The part of a drawImage that follows its request's reading, whichever form the request came in: the source
// rendered afresh when it is SVG, the alpha checked, the effects read (the plain source-over draw's when there is
// no member), the draw made and the canvas marked changed.
CanvasActionAnswer draw_image_source(CanvasRealmState& state, std::optional<std::uint64_t> token,
                                     ResolvedImageSource resolved, std::array<double, 4> crop,
                                     const std::array<double, 4>& dest,
                                     const c2d::Matrix& m, std::vector<c2d::Clip> clips, double alpha, bool smooth,
                                     const Json* effects_json, std::uint64_t canvas_id,
                                     std::optional<std::string_view> node) {
  // The crop is in pixels of the old image, so it is scaled to the new rendering: if a 100 pixel
  // wide image is rendered at 400, `sx` is 4 and a crop from 10, 50 wide, becomes one from 40, 200
  // wide. The factors need the old size, so `resolved` is replaced last.
  if (auto svg = svg_at_display_size(state, token, resolved, crop, dest, m)) {
    if (const auto* refused = std::get_if<std::string_view>(&*svg)) return error(*refused);
    ResolvedImageSource rendered = std::get<ResolvedImageSource>(std::move(*svg));
    const double sx = static_cast<double>(rendered.width) / resolved.width;
    const double sy = static_cast<double>(rendered.height) / resolved.height;
    crop = {crop[0] * sx, crop[1] * sy, crop[2] * sx, crop[3] * sy};
    resolved = std::move(rendered);
  }

  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(alpha >= 0 && alpha <= 1)) return error("TypeError");
  const auto target = state.surfaces.find(canvas_id);
  if (target == state.surfaces.end()) return error("InvalidStateError");
  CanvasSurface& surface = target->second;
  ensure_backing_pixels(surface);
  // The flag is only ever cleared here, and before the pixels are drawn, so a later draw from a
  // clean image does not restore it.
  if (!resolved.origin_clean) surface.origin_clean = false;

  // The rows the draw can change: those its corners reach, with a pixel either side for its smoothed edges,
  // when it draws source-over with no shadow or filter; every row otherwise (or when they do not compute).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rows;
  if (surface.bitmap) {
    // Effects are read before the crop is compared with the image, so malformed ones are an error
    // even when nothing would be drawn.
    base::Result<c2d::Effects> effects = effects_json == nullptr ? c2d::Effects{} : c2d::read_effects(*effects_json);
    if (!effects) return error("TypeError");
    const c2d::Rect s = normalised(crop);
    const c2d::Rect d = normalised(dest);
    // Cuts the crop to the part that lies on the image, then maps that part to the destination in
    // proportion. For a 100 wide image, a crop from -50, 200 wide, and a destination from 0, 400
    // wide, `x0` is 0 and `x1` is 100, so the draw runs from (0 + 50) * 400 / 200 = 100 to 300.
    const double x0 = std::max(s[0], 0.0);
    const double x1 = std::min(s[0] + s[2], static_cast<double>(resolved.width));
    const double y0 = std::max(s[1], 0.0);
    const double y1 = std::min(s[1] + s[3], static_cast<double>(resolved.height));
    if (x0 < x1 && y0 < y1) {
      const double left = d[0] + (x0 - s[0]) * d[2] / s[2];
      const double right = left + (x1 - x0) * d[2] / s[2];
      const double top = d[1] + (y0 - s[1]) * d[3] / s[3];
      const double bottom = top + (y1 - y0) * d[3] / s[3];
      // The corners are put through the matrix here, so the path holds canvas coordinates, which
      // the row computation below relies on.
      const auto corner = [&m](int op, double x, double y) {
        return c2d::PathCommand{static_cast<double>(op), m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
      };
      c2d::Draw draw;
      draw.path = {corner(0, left, top), corner(1, right, top), corner(1, right, bottom), corner(1, left, bottom),
                   {4}};
      draw.rule = "nonzero";
      draw.transform = m;
      draw.clips = std::move(clips);
      draw.paint.kind = c2d::PaintKind::Image;
      draw.paint.image = 0;
      draw.paint.matrix = m;
      // The paint gets the whole crop and destination, not the cut ones: the path already limits
      // the area, and the full pair keeps the scale between them unchanged.
      draw.paint.source = s;
      draw.paint.dest = d;
      draw.paint.smooth = smooth;
      draw.alpha = alpha;
      draw.effects = std::move(*effects);
      // The key 0 must match `draw.paint.image` above, which is how the paint names its picture.
      const c2d::CanvasImages images{{0, zog::draw::CanvasImage{resolved.pixels, resolved.width, resolved.height}}};
      // Only default effects allow a row range; otherwise `rows` stays empty and the whole bitmap
      // is marked. Corners at heights 10 and 20 give 9 to 21 with the extra pixel. The path's last
      // command has no coordinates, so the size test passes over it.
      if (draw.effects == c2d::Effects{}) {
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        for (const c2d::PathCommand& corner : draw.path) {
          if (corner.size() != 3) continue;
          top = std::min(top, corner[2] - 1);
          bottom = std::max(bottom, corner[2] + 1);
        }
        rows = rows_reaching(top, bottom, surface.height);
      }
      if (c2d::raster_canvas_draw_with_effects(*surface.bitmap, draw, images)) return error("QuotaExceededError");
    } else {
      // The crop lies off the image: nothing is drawn.
      rows = std::pair{0u, 0u};
    }
  }
  make_bitmap_backed(state, surface);
  if (rows) {
    if (rows->first < rows->second) mark_rows_changed(surface, rows->first, rows->second);
  } else {
    mark_bitmap_changed(surface);
  }
  // The hook runs last, once the surface has been marked. The node is required only when a hook is
  // set.
  if (state.change_hook) {
    if (!node) return error("TypeError");
    state.change_hook(*node);
  }
  return value(nullptr);
}

}  // namespace

CanvasActionAnswer canvas_image_action(CanvasRealmState& state, const Json& argument) {
  // Checked before the source is resolved, so a realm already over its budget does no further work
  // for the draw.
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return error("QuotaExceededError");
  const Json* source = request_member(argument, "source");
  if (source == nullptr || !source->is_object()) return error("TypeError");
  // The request is const and its source is read again below for the image token, so the flag is
  // set on a copy.
  Json once = *source;
  once["temporary"] = true;
  ResolvedImageAnswer answer = resolve_canvas_image_source(state, once);
  if (const auto* refused = std::get_if<std::string_view>(&answer)) return error(*refused);
  ResolvedImageSource resolved = std::get<ResolvedImageSource>(std::move(answer));

  const std::optional<std::array<double, 4>> dest = finite_numbers<4>(request_member(argument, "dest"));
  if (!dest) return error("TypeError");
  // An absent or null crop means the whole image, but one that is present and malformed is an
  // error and does not fall back to that.
  std::optional<std::array<double, 4>> crop;
  if (const Json* crop_json = request_member(argument, "crop"); crop_json != nullptr && !crop_json->is_null()) {
    crop = finite_numbers<4>(crop_json);
    if (!crop) return error("TypeError");
  }
  const Json* intrinsic = request_member(argument, "intrinsic");
  const std::optional<ImagePlacement> placed =
      place_image(resolved, crop, *dest, intrinsic != nullptr && *intrinsic == true);
  // Returns before the id, clips, transform, alpha and effects are read, so mistakes in those go
  // unreported when there is nothing to draw.
  if (!placed) return value(nullptr);

  const std::optional<std::uint64_t> canvas_id = non_negative_integer(request_member(argument, "id"));
  if (!canvas_id) return error("TypeError");
  const Json* clips_json = request_member(argument, "clips");
  if (clips_json == nullptr) return error("TypeError");
  base::Result<std::vector<c2d::Clip>> clips = c2d::read_clips(*clips_json);
  if (!clips) return error("TypeError");
  if (clips->size() > kMaxImageDrawClips) return error("QuotaExceededError");
  const std::optional<std::array<double, 6>> transform = finite_numbers<6>(request_member(argument, "transform"));
  if (!transform) return error("TypeError");
  const c2d::Matrix& m = *transform;

  const Json* alpha = request_member(argument, "alpha");
  if (alpha == nullptr || !alpha->is_number()) return error("TypeError");
  const Json* effects = request_member(argument, "effects");
  if (effects == nullptr) return error("TypeError");
  const Json* smooth = request_member(argument, "smooth");
  const Json* node = request_member(argument, "node");
  const Json* image = request_member(*source, "image");
  // Only an unsigned `image` is passed on as a token; without one the SVG step is skipped.
  // Smoothing is on unless `smooth` is the boolean false.
  return draw_image_source(
      state,
      image != nullptr && image->is_number_unsigned() ? std::optional(image->get<std::uint64_t>()) : std::nullopt,
      std::move(resolved), placed->crop, placed->dest, m, std::move(*clips),
      alpha->get<double>(), smooth == nullptr || !smooth->is_boolean() || smooth->get<bool>(), effects, *canvas_id,
      node != nullptr && node->is_string() ? std::optional<std::string_view>(node->get_ref<const std::string&>())
                                           : std::nullopt);
}

CanvasActionAnswer canvas_image_numbers_action(CanvasRealmState& state, std::span<const double> n,
                                               std::string_view node) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return error("QuotaExceededError");
  // The exact length is checked first, since every index below depends on it.
  if (n.size() != kImageDrawNumbers) return error("TypeError");
  const auto whole = [](double v) -> std::optional<std::uint64_t> {
    // The upper bound is 2^53 - 1, up to which a double holds every integer exactly. NaN fails the
    // range and 1.5 fails the floor test, so the cast only sees whole values that fit.
    if (!(v >= 0 && v <= 9007199254740991.0) || v != std::floor(v)) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  };
  const auto flag = [](double v) { return v == 0 || v == 1; };
  const std::optional<std::uint64_t> token = whole(n[0]);
  if (!token) return error("TypeError");
  ResolvedImageAnswer answer = resolve_canvas_image_token(state, *token, /*temporary=*/true);
  if (const auto* refused = std::get_if<std::string_view>(&answer)) return error(*refused);
  ResolvedImageSource resolved = std::get<ResolvedImageSource>(std::move(answer));

  if (!flag(n[2]) || !flag(n[11]) || !flag(n[19])) return error("TypeError");
  // Covers crop, destination, transform and alpha; 11 is a flag, checked just above. The crop's
  // numbers must be finite even when `n[2]` says that no crop follows.
  for (std::size_t i = 3; i < 19; ++i) {
    if (i != 11 && !std::isfinite(n[i])) return error("TypeError");
  }
  const std::optional<ImagePlacement> placed =
      place_image(resolved, n[2] == 1 ? std::optional(std::array<double, 4>{n[3], n[4], n[5], n[6]}) : std::nullopt,
                  {n[7], n[8], n[9], n[10]}, n[11] == 1);
  if (!placed) return value(nullptr);
  const std::optional<std::uint64_t> canvas_id = whole(n[1]);
  if (!canvas_id) return error("TypeError");
  const c2d::Matrix m{n[12], n[13], n[14], n[15], n[16], n[17]};
  // The empty clip list and the null effects stand for what this form cannot express, and make
  // `draw_image_source` use default effects.
  return draw_image_source(state, token, std::move(resolved), placed->crop, placed->dest, m, {}, n[18], n[19] == 1,
                           nullptr, *canvas_id, node);
}

}  // namespace morva::js
