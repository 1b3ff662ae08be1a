/*
 * Records draw calls as an ordered command list, plus side lists of glyphs, icons, images, frames
 * and blurs whose records carry their own placement and clip. Stacks of transforms, clips and
 * opacities supply the state a call captures; the base entry of each stack survives unmatched
 * pops, so its top can be read at any time while recording. Clip rectangles are kept in device
 * pixels, and the `_clipped` methods map the top one back to local coordinates to drop or cut a
 * shape before recording it. Pushes and pops must pair up, and `truncate_to` takes commands,
 * stacks and side lists back to an earlier `mark` together. `finish` ends recording and hands over
 * the commands but not the side lists.
 */
#include "zog-draw/painter/painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "morva-base/error.h"
#include "zog-draw/text/text_provider.h"

namespace zog::draw {
namespace {

// min and max where a NaN operand loses to the other one.
float nan_min(float a, float b) { return std::fmin(a, b); }
float nan_max(float a, float b) { return std::fmax(a, b); }

// None for any brush that is not a SolidBrush. Path commands carry a plain colour instead of a
// brush, so callers ask here before choosing the path route.
std::optional<PaintColor> solid_color(const Brush& brush) {
  if (const auto* solid = std::get_if<SolidBrush>(&brush)) return solid->color;
  return std::nullopt;
}

// The size grows by twice `by` because both sides move: x 5, width 10 grown by 2 gives x 3, width
// 14.
PaintRect outset(const PaintRect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Whether every edge of `inner` lies within half a pixel of the matching edge of `outer`.
bool edges_within_half_px(const PaintRect& inner, const PaintRect& outer) {
  // Right and bottom are compared as sums, so a moved origin with an unchanged far edge still
  // counts as a cut. A NaN makes the comparison false, which callers treat as cut.
  return std::fabs(inner.x - outer.x) <= 0.5f && std::fabs(inner.y - outer.y) <= 0.5f &&
         std::fabs((inner.x + inner.width) - (outer.x + outer.width)) <= 0.5f &&
         std::fabs((inner.y + inner.height) - (outer.y + outer.height)) <= 0.5f;
}

// The rounded rectangle cut to `cut` (inside `given`): a corner keeps its radius only while neither of its two
// edges moved in by more than half a pixel.
RoundedRect cut_rounded_rect(const RoundedRect& given, const PaintRect& cut) {
  const PaintRect& g = given.rect;
  // Radii run clockwise from the top left. Cutting 0..100 down to 10..100 in x makes `left` false,
  // so radii 0 and 3 become 0 while 1 and 2 are kept.
  const bool left = cut.x - g.x <= 0.5f;
  const bool top = cut.y - g.y <= 0.5f;
  const bool right = (g.x + g.width) - (cut.x + cut.width) <= 0.5f;
  const bool bottom = (g.y + g.height) - (cut.y + cut.height) <= 0.5f;
  RoundedRect out{cut, {}};
  out.radii[0] = left && top ? given.radii[0] : 0;
  out.radii[1] = right && top ? given.radii[1] : 0;
  out.radii[2] = bottom && right ? given.radii[2] : 0;
  out.radii[3] = left && bottom ? given.radii[3] : 0;
  return out;
}

}  // namespace

// Overlap in both axes, or none when it has no area: 0..10 with 6..20 gives x 6, width 4, while
// 0..10 with 10..20 gives none. A zero-size rectangle therefore overlaps nothing, which is how an
// empty clip hides whatever is tested against it.
std::optional<PaintRect> intersect_rects(const PaintRect& a, const PaintRect& b) {
  const float x0 = nan_max(a.x, b.x);
  const float x1 = nan_min(a.x + a.width, b.x + b.width);
  const float y0 = nan_max(a.y, b.y);
  const float y1 = nan_min(a.y + a.height, b.y + b.height);
  // Written as negated less-than so that an edge that is NaN in both inputs also ends as none.
  if (!(x0 < x1) || !(y0 < y1)) return std::nullopt;
  return PaintRect{x0, y0, x1 - x0, y1 - y0};
}

// Sums the provider's advances, with a negative total raised to 0. Without a provider, or when it
// returns no advances, the width is estimated at 0.55 of the size per character: 5 characters at
// size 20 give 55.
float measure_text_width(const TextProvider* provider, std::string_view text, float size) {
  if (provider != nullptr) {
    const auto advances = provider->glyph_advances(text, size);
    if (!advances.empty()) {
      float sum = 0;
      for (const auto& [cluster, advance] : advances) sum += advance;
      return std::max(sum, 0.0f);
    }
  }
  return 0.55f * size * static_cast<float>(char_count(text));
}

// Each stack starts with one entry (default transform, no clip, default shape, full opacity). Code
// below calls `back()` on them without a check, so none may become empty while recording.
Painter::Painter(float scale, std::uint32_t w, std::uint32_t h)
    : width(w),
      height(h),
      transforms{Transform2D{}},
      clip_rects{std::nullopt},
      clip_shapes{ClipShape{}},
      opacities{1.0f},
      target_width(w),
      target_height(h),
      scale_factor(scale) {}

// Falls back to 1 for a zero, negative, infinite or NaN scale, so that code dividing by the result
// gets a usable number.
float Painter::sanitized_scale() const {
  return std::isfinite(scale_factor) && scale_factor > 0 ? scale_factor : 1.0f;
}

// ---- Primitive recorders.

void Painter::push_transform(const Transform2D& m) {
  // The command holds the composed product, not `m` itself, so it matches what `current_transform`
  // returns for the draws that follow.
  const Transform2D product = current_transform().multiply(m);
  commands.emplace_back(PushTransform{product});
  transforms.push_back(product);
}

void Painter::pop_transform() {
  commands.emplace_back(PopTransform{});
  // The base transform stays, so a surplus pop still leaves a current transform to read.
  if (transforms.size() > 1) transforms.pop_back();
}

// Like the other recorders, stores the transform in force at this call inside the command; later
// pushes and pops do not change it. The shape itself stays in local coordinates.
void Painter::fill_rect(const PaintRect& rect, Brush brush, std::int32_t z) {
  commands.emplace_back(FillRect{z, rect, current_transform(), std::move(brush)});
}

void Painter::fill_rounded_rect(const RoundedRect& rrect, Brush brush, std::int32_t z) {
  commands.emplace_back(FillRoundedRect{z, rrect, current_transform(), std::move(brush)});
}

void Painter::stroke_rounded_rect(const RoundedRect& rrect, float w, Brush brush, std::int32_t z) {
  commands.emplace_back(StrokeRoundedRect{w, z, rrect, current_transform(), std::move(brush)});
}

void Painter::fill_ellipse(Vec2 center, Vec2 radii, Brush brush, std::int32_t z) {
  commands.emplace_back(FillEllipse{z, center, radii, current_transform(), std::move(brush)});
}

// `rclip` travels with the path instead of being applied here. The callers below pass it in the
// same local coordinates as the path.
void Painter::fill_path(PaintPath path, PaintColor color, std::int32_t z, std::optional<RoundedRect> rclip) {
  commands.emplace_back(FillPath{z, rclip, color, current_transform(), std::move(path)});
}

// ---- Scroll layers.

void Painter::begin_scroll_layer(std::string layer_id, std::string scroll_key, Vec2 offset, Vec2 scale) {
  const Transform2D& outer = current_transform();
  // Copied before the push: afterwards the current transform is the scrolled one, and `outer` may
  // refer into the stack that the push can reallocate.
  const std::array<float, 4> outer_linear{outer.a, outer.b, outer.c, outer.d};
  // The translation is the offset times the scale on each axis: offset (0, -50) with scale (1, 2)
  // moves the content by (0, -100) in the outer coordinates.
  push_transform(Transform2D{1, 0, 0, 1, offset.x * scale.x, offset.y * scale.y});
  const Transform2D& now = current_transform();
  commands.emplace_back(
      BeginScrollLayer{{now.e, now.f}, std::move(layer_id), std::move(scroll_key), offset, scale, outer_linear});
  // While the depth is above 0, `local_clip_rect` answers none, so the clip-aware methods record
  // layer content whole, and `draw_image` writes commands instead of image records.
  ++scroll_depth;
}

void Painter::begin_keyed_scroll_layer(const std::string& id, Vec2 offset) {
  begin_scroll_layer(id, id, offset, {1, 1});
}

// Mirrors `begin_scroll_layer`: that one records PushTransform then BeginScrollLayer, this one
// EndScrollLayer then PopTransform, so the pairs nest. Transforms pushed inside the layer must be
// popped first, or the wrong one is removed here. An end without a begin is an invariant failure.
void Painter::end_scroll_layer() {
  if (scroll_depth == 0) morva::base::invariant_failed("unbalanced scroll layer");
  --scroll_depth;
  commands.emplace_back(EndScrollLayer{});
  pop_transform();
}

// ---- Clip queries.

std::optional<PaintRect> Painter::local_clip_rect() const {
  // None does not mean that nothing is visible. It means there is no clip to test against, or one
  // that cannot be expressed as a local rectangle, and callers then draw without culling or
  // cutting.
  if (scroll_depth > 0) return std::nullopt;
  const std::optional<PaintRect>& top = clip_rects.back();
  if (!top) return std::nullopt;
  const Transform2D& t = current_transform();
  // Under rotation or skew, a device-aligned box is not an axis-aligned box in local coordinates.
  if (std::fabs(t.b) > 1e-4f || std::fabs(t.c) > 1e-4f) return std::nullopt;
  const float s = sanitized_scale();
  // Keeps the divisions below away from zero; the negated form also rejects NaN.
  if (!(std::fabs(t.a * s) >= 1e-6f) || !(std::fabs(t.d * s) >= 1e-6f)) return std::nullopt;
  // Inverts device = (local * a + e) * s. With s 2, a 1, e 10, a clip at 40 of width 100 becomes
  // 40 / 2 - 10 = 10 to 140 / 2 - 10 = 60, so width 50.
  const float xa = top->x / (t.a * s) - t.e / t.a;
  const float xb = (top->x + top->width) / (t.a * s) - t.e / t.a;
  const float ya = top->y / (t.d * s) - t.f / t.d;
  const float yb = (top->y + top->height) / (t.d * s) - t.f / t.d;
  // A negative scale swaps the two edges, hence the smaller one as origin and the absolute
  // difference as size.
  return PaintRect{std::min(xa, xb), std::min(ya, yb), std::fabs(xb - xa), std::fabs(yb - ya)};
}

// Combines two sources: the rectangle is the intersection of all open clips, the radii are those
// of the innermost rounded clip. Without a rounded clip the radii stay 0.
std::optional<RoundedRect> Painter::local_clip_rounded_rect() const {
  const auto rect = local_clip_rect();
  if (!rect) return std::nullopt;
  RoundedRect out{*rect, {}};
  const float as = std::fabs(current_transform().a * sanitized_scale());
  if (as < 1e-6f) return out;
  for (auto it = clip_shapes.rbegin(); it != clip_shapes.rend(); ++it) {
    if (it->kind != 1) continue;
    // Stored radii are device pixels: 16 under a total scale of 2 is 8 in local units.
    for (int i = 0; i < 4; ++i) out.radii[i] = it->radii[i] / as;
    break;
  }
  return out;
}

// Unlike `local_clip_rounded_rect`, the result is in device pixels and is the shape's own
// rectangle, not cut by the other clips. Records therefore carry it next to `clip_rects.back()`.
std::optional<RoundedRect> Painter::innermost_rounded_clip() const {
  for (auto it = clip_shapes.rbegin(); it != clip_shapes.rend(); ++it) {
    if (it->kind == 1) return RoundedRect{it->rect, it->radii};
  }
  return std::nullopt;
}

// ---- Clip, opacity and layer bookkeeping.

ContentCounts Painter::content_counts() const {
  // Values are matched to the fields of ContentCounts by position, so the order here has to follow
  // the order there.
  return {glyphs.size(),         icons.size(),     images.size(),   webview_frames.size(), backdrop_blurs.size(),
          generated_masks.size(), url_masks.size(), overlays.size(), scrims.size()};
}

Painter::Mark Painter::mark() const {
  // Filled by position from many sizes of the same type, so swapping two of them would still
  // compile and make `truncate_to` cut the wrong lists.
  return {commands.size(),        transforms.size(),     glyphs.size(),       icons.size(),
          images.size(),          backdrop_blurs.size(), webview_frames.size(), clip_rects.size(),
          clip_shapes.size(),     overlays.size(),       scrims.size(),       opacities.size(),
          generated_masks.size(), url_masks.size(),      clip_depth,          opacity_depth,
          scroll_depth};
}

namespace {
template <class T>
void cut_to(std::vector<T>& list, std::size_t length) {
  // Only ever shortens. A list already shorter than the mark is left alone, so entries popped
  // since the mark do not come back.
  if (list.size() > length) list.erase(list.begin() + static_cast<std::ptrdiff_t>(length), list.end());
}
}  // namespace

// Drops what was recorded since `at`. Pushes still open are undone by shortening the stacks and
// the commands together, so no Pop commands are needed: with 10 commands at the mark and 14 now,
// the last 4 go. The stacks must not have been popped below the mark in between, since what was
// popped is not restored.
void Painter::truncate_to(const Mark& at) {
  cut_to(commands, at.commands);
  cut_to(transforms, at.transforms);
  cut_to(glyphs, at.glyphs);
  cut_to(icons, at.icons);
  cut_to(images, at.images);
  cut_to(backdrop_blurs, at.backdrop_blurs);
  cut_to(webview_frames, at.webview_frames);
  cut_to(clip_rects, at.clip_rects);
  cut_to(clip_shapes, at.clip_shapes);
  cut_to(overlays, at.overlays);
  cut_to(scrims, at.scrims);
  cut_to(opacities, at.opacities);
  cut_to(generated_masks, at.generated_masks);
  cut_to(url_masks, at.url_masks);
  clip_depth = at.clip_depth;
  opacity_depth = at.opacity_depth;
  scroll_depth = at.scroll_depth;
}

void Painter::push_clip_rect(const PaintRect& rect) {
  push_clip_rect_entry(rect);
  // A plain clip also adds a shape, which keeps both clip stacks level so that `pop_clip` can take
  // one entry from each.
  clip_shapes.push_back(ClipShape{});
}

// Records the clip in local coordinates and pushes its device-pixel bounds. It leaves
// `clip_shapes` to the caller, which must push exactly one shape afterwards.
void Painter::push_clip_rect_entry(const PaintRect& rect) {
  ++clip_depth;
  commands.emplace_back(PushClip{rect});
  const Transform2D& t = current_transform();
  const float s = scale_factor;
  // NaN serves as the empty start value: `nan_min` and `nan_max` drop it, so the first corner sets
  // all four bounds.
  float x0 = std::numeric_limits<float>::quiet_NaN(), y0 = x0, x1 = x0, y1 = x0;
  for (const Vec2 corner : {Vec2{rect.x, rect.y}, Vec2{rect.x + rect.width, rect.y},
                            Vec2{rect.x + rect.width, rect.y + rect.height}, Vec2{rect.x, rect.y + rect.height}}) {
    // All four corners are needed because a rotation can make any of them the extreme one. The
    // clip becomes their bounding box: a square of side 10 turned by 45 degrees gives a box about
    // 14.1 wide at scale 1.
    const Vec2 p = t.apply(corner);
    x0 = nan_min(x0, p.x * s);
    y0 = nan_min(y0, p.y * s);
    x1 = nan_max(x1, p.x * s);
    y1 = nan_max(y1, p.y * s);
  }
  PaintRect device{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
  // Each entry is already cut by the one beneath it, so testing against the top of the stack
  // covers all open clips.
  if (const auto& top = clip_rects.back()) {
    // A clip outside the current one leaves nothing visible: a zero-size clip at the current clip's origin.
    device = intersect_rects(device, *top).value_or(PaintRect{top->x, top->y, 0, 0});
  }
  clip_rects.emplace_back(device);
}

void Painter::push_clip_rounded_rect(const RoundedRect& rrect) {
  push_clip_rect_entry(rrect.rect);
  const Transform2D& t = current_transform();
  const float s = scale_factor;
  const PaintRect& r = rrect.rect;
  // Corners have one radius each, so unequal axis scales use the smaller: with a 2, d 3 and scale
  // 1, a radius of 8 becomes 16.
  const float m = nan_min(std::fabs(t.a) * s, std::fabs(t.d) * s);
  ClipShape shape{1,
                  {(r.x * t.a + t.e) * s, (r.y * t.d + t.f) * s, r.width * std::fabs(t.a) * s,
                   r.height * std::fabs(t.d) * s},
                  {}};
  for (int i = 0; i < 4; ++i) shape.radii[i] = rrect.radii[i] * m;
  clip_shapes.push_back(shape);
  // Follows the PushClip recorded by `push_clip_rect_entry`. The two commands form one clip level,
  // which `pop_clip` closes with a single PopClip.
  commands.emplace_back(PushRoundedClip{shape.radii});
}

void Painter::pop_clip() {
  // A pop without an open clip records nothing, so the commands never hold more PopClip than
  // PushClip from these methods, and the base entries stay.
  if (clip_depth > 0) {
    --clip_depth;
    commands.emplace_back(PopClip{});
  }
  if (clip_rects.size() > 1) clip_rects.pop_back();
  if (clip_shapes.size() > 1) clip_shapes.pop_back();
}

void Painter::push_opacity(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  // The stack holds the running product for side-list records, while the command holds only this
  // level's value: 0.5 inside 0.5 puts 0.25 on the stack and 0.5 in the command.
  opacities.push_back((opacities.empty() ? 1.0f : opacities.back()) * clamped);
  ++opacity_depth;
  commands.emplace_back(PushOpacity{clamped});
}

void Painter::pop_opacity() {
  if (opacities.size() > 1) opacities.pop_back();
  if (opacity_depth > 0) {
    --opacity_depth;
    commands.emplace_back(PopOpacity{});
  }
}

void Painter::add_hit_region(std::uint32_t id, const PaintRect& rect, std::uint32_t z) {
  // The list's stacking keys are signed; a key past the largest one saturates rather than turning negative.
  const auto key = static_cast<std::int32_t>(std::min<std::uint32_t>(z, std::numeric_limits<std::int32_t>::max()));
  commands.emplace_back(HitRect{id, key, current_transform(), rect});
}

// Shares the scene but copies the offsets, so changes the caller later makes to its own offsets do
// not reach this command.
void Painter::draw_retained_scene(std::shared_ptr<const ScrollScene> scene, const ScrollOffsets& offsets) {
  commands.emplace_back(
      RetainedScene{current_transform(), std::move(scene), std::make_shared<const ScrollOffsets>(offsets)});
}

// Goes into the command list without a visibility test, carrying the device clip and the innermost
// rounded clip for whoever draws it.
void Painter::draw_external_texture(const PaintRect& rect, std::uint64_t key, std::uint32_t z, std::uint8_t flag) {
  const auto key_z = static_cast<std::int32_t>(std::min<std::uint32_t>(z, std::numeric_limits<std::int32_t>::max()));
  commands.emplace_back(CompositeTexture{flag != 0, key_z, 1.0f, clip_rects.back(), innermost_rounded_clip(), rect,
                                         key, current_transform()});
}

// ---- Clip-aware drawing.

void Painter::fill_rect_clipped(const PaintRect& rect, Brush brush, std::int32_t z) {
  // A solid fill under a rounded clip goes out as a path, because a FillRect has no place for clip
  // corners. Other cases are cut to the clip's rectangle.
  if (const auto color = solid_color(brush)) {
    const auto rounded = local_clip_rounded_rect();
    if (rounded && std::ranges::any_of(rounded->radii, [](float r) { return r > 0; })) {
      if (!intersect_rects(rect, rounded->rect)) return;
      // The whole rectangle as a path: the rounded clip cuts it when it is tessellated.
      PaintPath path;
      path.move_to(rect.x, rect.y);
      path.line_to(rect.x + rect.width, rect.y);
      path.line_to(rect.x + rect.width, rect.y + rect.height);
      path.line_to(rect.x, rect.y + rect.height);
      path.close();
      fill_path(std::move(path), *color, z, rounded);
      return;
    }
  }
  if (const auto clip = local_clip_rect()) {
    const auto cut = intersect_rects(rect, *clip);
    if (!cut) return;
    fill_rect(*cut, std::move(brush), z);
    return;
  }
  fill_rect(rect, std::move(brush), z);
}

void Painter::fill_rounded_rect_clipped(const RoundedRect& rrect, Brush brush, std::int32_t z) {
  if (const auto clip = local_clip_rect()) {
    const auto cut = intersect_rects(rrect.rect, *clip);
    if (!cut) return;
    // When the clip trims at most half a unit per edge, the original shape is kept with its size
    // and radii, so rounding differences do not reshape it.
    if (!edges_within_half_px(*cut, rrect.rect)) {
      fill_rounded_rect(cut_rounded_rect(rrect, *cut), std::move(brush), z);
      return;
    }
  }
  fill_rounded_rect(rrect, std::move(brush), z);
}

void Painter::stroke_rounded_rect_clipped(const RoundedRect& rrect, float w, Brush brush, std::int32_t z) {
  if (const auto clip = local_clip_rect()) {
    // Visibility is judged on the rectangle grown by the stroke width, but the cut applies to the
    // original. For 0..100 with width 4 and a clip of 0..50, the result is 0..50: the left corners
    // keep their radii and the right ones become square.
    const PaintRect grown = outset(rrect.rect, w);
    const auto cut_grown = intersect_rects(grown, *clip);
    if (!cut_grown) return;
    if (!edges_within_half_px(*cut_grown, grown)) {
      const auto cut = intersect_rects(rrect.rect, *clip);
      if (!cut) return;
      stroke_rounded_rect(cut_rounded_rect(rrect, *cut), w, std::move(brush), z);
      return;
    }
  }
  stroke_rounded_rect(rrect, w, std::move(brush), z);
}

void Painter::fill_circle_clipped(Vec2 center, float r, Brush brush, std::int32_t z) {
  fill_ellipse_clipped(center, {r, r}, std::move(brush), z);
}

void Painter::fill_ellipse_clipped(Vec2 center, Vec2 radii, Brush brush, std::int32_t z) {
  if (const auto clip = local_clip_rect()) {
    // A partly clipped ellipse is not drawn at all.
    const PaintRect box{center.x - radii.x, center.y - radii.y, 2 * radii.x, 2 * radii.y};
    // An overhang of up to half a unit is accepted: a box of 0..20 is still drawn with a clip
    // starting at 0.4, but not with one starting at 1.
    const auto cut = intersect_rects(box, *clip);
    if (!cut || !edges_within_half_px(*cut, box)) return;
  }
  fill_ellipse(center, radii, std::move(brush), z);
}

void Painter::fill_path_clipped(PaintPath path, PaintColor color, std::int32_t z) {
  if (const auto clip = local_clip_rect()) {
    // Bounds serve only to drop a path that lies wholly outside. A path without bounds is still
    // recorded, and a visible one is kept whole with the clip attached.
    const auto bounds = path_bounds(path);
    if (bounds && !intersect_rects(*bounds, *clip)) return;
  }
  fill_path(std::move(path), color, z, local_clip_rounded_rect());
}

void Painter::stroke_path_clipped(PaintPath path, float w, PaintColor color, std::int32_t z) {
  if (const auto clip = local_clip_rect()) {
    const auto bounds = path_bounds(path);
    // Growing the bounds by the width keeps a stroke whose line lies just outside the clip. It
    // also gives a straight horizontal or vertical line some area, without which `intersect_rects`
    // would report no overlap.
    if (bounds && !intersect_rects(outset(*bounds, w), *clip)) return;
  }
  commands.emplace_back(StrokePath{w, z, local_clip_rounded_rect(), color, current_transform(), std::move(path)});
}

void Painter::draw_rounded_box(const RoundedRect& rrect, std::optional<Brush> fill, bool has_border,
                               float border_width, std::optional<Brush> border, std::int32_t z) {
  if (fill) fill_rounded_rect_clipped(rrect, std::move(*fill), z);
  // One level above the fill, so that the border sorts over it.
  if (has_border && border) stroke_rounded_rect_clipped(rrect, border_width, std::move(*border), z + 1);
}

void Painter::draw_snapped_rounded_box(const RoundedRect& rrect, std::optional<Brush> fill, float border_width,
                                       std::optional<Brush> border, std::int32_t z) {
  RoundedRect snapped = rrect;
  const Transform2D& t = current_transform();
  // Snapping applies only under a pure translation; with scaling, rotation or skew the rectangle
  // passes through unchanged.
  if (std::fabs(t.b) < 1e-4f && std::fabs(t.c) < 1e-4f && std::fabs(t.a - 1) < 1e-4f &&
      std::fabs(t.d - 1) < 1e-4f) {
    const float s = sanitized_scale();
    const PaintRect& r = rrect.rect;
    // Rounds each edge on the device grid and maps it back, instead of rounding the size, so boxes
    // that share an edge still meet. At scale 1.5, x 1 and width 3 give edges 1.5 and 6 in device
    // pixels, rounded to 2 and 6: x 1.333, width 2.667.
    const float x = std::round((r.x + t.e) * s) / s - t.e;
    const float y = std::round((r.y + t.f) * s) / s - t.f;
    const float w = std::max(std::round((r.x + r.width + t.e) * s) / s - t.e - x, 0.0f);
    const float h = std::max(std::round((r.y + r.height + t.f) * s) / s - t.f - y, 0.0f);
    snapped.rect = {x, y, w, h};
  }
  draw_rounded_box(snapped, std::move(fill), true, border_width, std::move(border), z);
}

// Records the fill first, then a border one level higher. Equal radii use a rounded rectangle
// whose corners meet, so centre 50 and radius 20 become x 30, width 40, radii 20; unequal ones use
// a polygon.
void Painter::draw_ellipse_box(Vec2 center, Vec2 radii, std::optional<Brush> fill, float border_width,
                               std::optional<Brush> border, std::int32_t z) {
  if (fill) fill_ellipse_clipped(center, radii, std::move(*fill), z);
  if (!border) return;
  const auto color = solid_color(*border);
  if (!color) return;
  if (std::fabs(radii.x - radii.y) <= 1.1920929e-7f) {
    const float r = radii.x;
    stroke_rounded_rect_clipped(RoundedRect{{center.x - r, center.y - r, 2 * r, 2 * r}, {r, r, r, r}},
                                border_width, std::move(*border), z + 1);
    return;
  }
  PaintPath path;
  // Includes step 64, a full turn, so the last point falls back on the first before the path
  // closes. Points are 5.625 degrees apart.
  for (int i = 0; i <= 64; ++i) {
    const float theta = static_cast<float>(i) / 64.0f * 2.0f * std::numbers::pi_v<float>;
    const float x = center.x + radii.x * std::cos(theta);
    const float y = center.y + radii.y * std::sin(theta);
    if (i == 0) {
      path.move_to(x, y);
    } else {
      path.line_to(x, y);
    }
  }
  path.close();
  stroke_path_clipped(std::move(path), border_width, *color, z + 1);
}

// ---- Images and frames.

void Painter::draw_image(std::filesystem::path path, Vec2 origin, Vec2 size, std::uint8_t fit, std::int32_t z) {
  // Inside a scroll layer the image keeps its place in the command order. Outside one it goes to
  // the side list, which has no push or pop commands, so that record carries opacity and both
  // clips itself.
  if (scroll_depth > 0) {
    commands.emplace_back(DrawImage{fit, z, origin, size, current_transform(), std::move(path)});
    return;
  }
  const PaintRect rect{origin.x, origin.y, size.x, size.y};
  if (const auto clip = local_clip_rect(); clip && !intersect_rects(rect, *clip)) return;
  images.push_back(ImageRecord{std::move(path), current_transform(), rect, fit, z,
                               opacities.empty() ? 1.0f : opacities.back(), clip_rects.back(),
                               innermost_rounded_clip()});
}

void Painter::draw_webview_frame(std::vector<std::uint8_t> pixels, std::uint32_t w, std::uint32_t h,
                                 const PaintRect& rect, std::uint32_t z) {
  if (const auto clip = local_clip_rect(); clip && !intersect_rects(rect, *clip)) return;
  webview_frames.push_back(
      WebviewFrameRecord{std::move(pixels), rect, current_transform(), clip_rects.back(), w, h, z});
}

// ---- Text.

void Painter::draw_text_run(Vec2 position, std::string text, float size, float weight, std::uint8_t style,
                            std::optional<std::string> family, PaintColor color, std::int32_t z) {
  // Shapes at once only when a provider and a shaper are both set and no layer is open;
  // `shape_text_into_glyphs` dereferences both without a check of its own.
  if (text_provider && run_shaper && !has_open_layers()) {
    shape_text_into_glyphs(position, text, size, weight, style, family, color, z);
    return;
  }
  // Recorded in order; the renderer shapes it when it encodes the frame.
  TextRun run{std::move(text), std::move(family), position, color, size, size, weight, style != 0, run_fonts};
  commands.emplace_back(DrawText{false, z, current_transform(), 0, std::nullopt, std::move(run)});
}

void Painter::draw_text_run_plain(Vec2 position, std::string text, float size, float weight, PaintColor color,
                                  std::int32_t z) {
  draw_text_run(position, std::move(text), size, weight, 0, std::nullopt, color, z);
}

void Painter::draw_text_run_brush(Vec2 position, std::string text, float size, float weight, std::uint8_t style,
                                  std::optional<std::string> family, Brush brush, std::int32_t z) {
  // Always recorded as a command, because a GlyphRecord holds one colour and no brush. The run's
  // colour is left at its default and the brush travels beside it.
  TextRun run{std::move(text), std::move(family), position, PaintColor{}, size, size, weight, style != 0, run_fonts};
  commands.emplace_back(DrawText{false, z, current_transform(), 0, std::move(brush), std::move(run)});
}

void Painter::shape_text_into_glyphs(Vec2 position, const std::string& text, float size, float weight,
                                     std::uint8_t style, const std::optional<std::string>& family, PaintColor color,
                                     std::int32_t z) {
  const float s = sanitized_scale();
  // Shaping uses the device size, raised to at least 1 pixel: size 12 at scale 2 is shaped at 24.
  // Bitmaps and glyph offsets are therefore in device pixels and are divided by `s` for placement.
  const TextRunKey key{text, family, std::max(size * s, 1.0f), size, color, weight, style};
  const ShapedRun run = run_shaper->get_or_shape(key, run_fonts ? *run_fonts : *text_provider);
  // Refers into `run`, which must stay alive until the loop ends.
  const std::vector<ShapedGlyph>& shaped = *run;
  const Vec2 origin = current_transform().apply(position);
  const std::optional<PaintRect>& clip = clip_rects.back();
  // Text up to size 15 is moved to whole device pixels: at scale 2, 10.3 becomes round(20.6) / 2 =
  // 10.5. Larger text keeps its fractional position.
  const bool snap = size <= 15.0f;
  auto snapped = [&](float v) { return snap ? std::round(v * s) / s : v; };

  for (const ShapedGlyph& glyph : shaped) {
    // Skipping is harmless to the glyphs after it, since each has its own offset from the run's
    // origin.
    if (!glyph.bitmap) continue;
    const GlyphBitmap& bitmap = *glyph.bitmap;
    const float x = snapped(glyph.offset_x / s + origin.x);
    const float y = snapped(glyph.offset_y / s + origin.y);
    if (!clip) {
      glyphs.push_back(GlyphRecord{glyph.bitmap, bitmap.format, bitmap.width, bitmap.height, x, y, color, z});
      continue;
    }
    const float gx = x * s;
    const float gy = y * s;
    const auto gw = static_cast<float>(bitmap.width);
    const auto gh = static_cast<float>(bitmap.height);
    if (!intersect_rects(PaintRect{gx, gy, gw, gh}, *clip)) continue;
    // Columns round outwards so that partly covered pixels are kept. A glyph at 10 with width 8
    // under a clip of 12.5..15.5 gives floor(2.5) = 2 to ceil(5.5) = 6, four columns. Clamping to
    // the bitmap keeps the casts below in range.
    const float col0 = std::max(std::floor(std::max(gx, clip->x) - gx), 0.0f);
    const float col1 = std::min(std::ceil(std::min(gx + gw, clip->x + clip->width) - gx), gw);
    const float row0 = std::max(std::floor(std::max(gy, clip->y) - gy), 0.0f);
    const float row1 = std::min(std::ceil(std::min(gy + gh, clip->y + clip->height) - gy), gh);
    if (!(col0 < col1) || !(row0 < row1)) continue;
    const auto c0 = static_cast<std::uint32_t>(col0), c1 = static_cast<std::uint32_t>(col1);
    const auto r0 = static_cast<std::uint32_t>(row0), r1 = static_cast<std::uint32_t>(row1);
    // Cropping builds a new bitmap, leaving the one in the shaped run untouched. With a clip set,
    // a glyph that lies wholly inside is copied too.
    auto cropped = std::make_shared<GlyphBitmap>();
    cropped->format = bitmap.format;
    cropped->width = c1 - c0;
    cropped->height = r1 - r0;
    const std::uint32_t bpp = bitmap.bytes_per_pixel();
    cropped->pixels.reserve(static_cast<std::size_t>(cropped->width) * cropped->height * bpp);
    for (std::uint32_t row = r0; row < r1; ++row) {
      // Rows are packed without padding, so a pixel starts at (row * width + column) * bytes per
      // pixel: row 1, column 2 of an 8-wide bitmap with 4 bytes each starts at byte 40.
      const auto begin = bitmap.pixels.begin() + (static_cast<std::ptrdiff_t>(row) * bitmap.width + c0) * bpp;
      cropped->pixels.insert(cropped->pixels.end(), begin, begin + static_cast<std::ptrdiff_t>(c1 - c0) * bpp);
    }
    // The origin moves by the columns and rows cut off, so the remaining pixels stay where they
    // were.
    glyphs.push_back(GlyphRecord{cropped, bitmap.format, cropped->width, cropped->height,
                                 snapped((gx + col0) / s), snapped((gy + row0) / s), color, z});
  }
}

// Picks the bitmap for a fractional pen position and the whole pixel to draw it at. The result
// points into `glyph`, which must outlive it. Without shifted bitmaps, the position is simply
// rounded.
GlyphPlacement place_glyph(const ShapedGlyph& glyph, float run_x) {
  if (!glyph.shifted[0].bitmap) return {&glyph.bitmap, std::round(run_x + glyph.offset_x)};
  // Quarter pixels: a pen within an eighth below a quarter takes that quarter.
  const float pen = std::floor((run_x + glyph.pen_x) * 4.0f + 0.5f) / 4.0f;
  // A pen at 15.2 rounds to 15.25: whole 15, quarter 1, so `shifted[0]`. A pen at 15.9 rounds to
  // 16, quarter 0, so the unshifted bitmap at the next pixel.
  const float whole = std::floor(pen);
  const auto quarter = static_cast<int>((pen - whole) * 4.0f);
  if (quarter <= 0 || quarter > 3) return {&glyph.bitmap, whole + std::round(glyph.offset_x - glyph.pen_x)};
  const ShapedGlyph::Shifted& shifted = glyph.shifted[static_cast<std::size_t>(quarter - 1)];
  return {&shifted.bitmap, whole + std::round(shifted.offset_x - glyph.pen_x)};
}

// ---- Web page replay.

void Painter::draw_rgba_image(std::vector<std::uint8_t> pixels, std::uint32_t pixel_width,
                              std::uint32_t pixel_height, Vec2 position, Vec2 size, std::int32_t z) {
  const PaintRect rect{position.x, position.y, size.x, size.y};
  if (const auto clip = local_clip_rect(); clip && !intersect_rects(rect, *clip)) return;
  // Shares the list of webview frames, whose z is unsigned; a negative z is raised to 0 instead of
  // wrapping to a huge value.
  webview_frames.push_back(WebviewFrameRecord{std::move(pixels), rect, current_transform(), clip_rects.back(),
                                              pixel_width, pixel_height, static_cast<std::uint32_t>(std::max(z, 0))});
}

void Painter::draw_canvas_surface(const PaintRect& rect, std::uint64_t surface_id, bool flag, std::int32_t z) {
  commands.emplace_back(CompositeTexture{flag, z, 1.0f, clip_rects.back(), innermost_rounded_clip(), rect,
                                         surface_id, current_transform()});
}

void Painter::add_backdrop_blur(const Transform2D& transform, std::vector<LayerFilter> effects,
                                const PaintRect& rect, std::optional<PaintRect> device_clip, std::int32_t z) {
  // With a layer open, the blur has to keep its place among the layer's commands; otherwise it
  // goes to the side list. Transform and clip come from the caller, not from the painter's stacks.
  if (has_open_layers()) {
    commands.emplace_back(BackdropFilter{std::move(effects), rect, transform, device_clip, z});
    return;
  }
  backdrop_blurs.push_back(BackdropBlurRecord{
      rect, std::make_shared<const std::vector<LayerFilter>>(std::move(effects)), transform, device_clip, z});
}

// Moves the commands in without touching the stacks or depths, so `more` has to be balanced in
// itself.
void Painter::append_commands(DrawList more) {
  commands.insert(commands.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Consumes the painter. The transform stack ends up without even its base entry, so nothing may be
// drawn afterwards.
DisplayList Painter::finish() && {
  transforms.clear();
  transforms.shrink_to_fit();
  return DisplayList{std::move(commands), width, height};
}

// ---- SVG icons.

void Painter::draw_svg_icon(std::filesystem::path path, Vec2 position, Vec2 size, const SvgStyle& style,
                            std::int32_t z) {
  const PaintRect rect{position.x, position.y, size.x, size.y};
  // Tested before choosing a route, so an icon outside the clip leaves neither a command nor a
  // record.
  if (const auto clip = local_clip_rect(); clip && !intersect_rects(rect, *clip)) return;
  if (has_open_layers()) {
    commands.emplace_back(DrawSvg{z, position, size, current_transform(), style, std::move(path)});
    return;
  }
  // The stroke colour wins over the fill; with neither, the tint is the all-zero, transparent
  // colour. The full style is stored with the record as well.
  const std::optional<PaintColor> tint = style.stroke ? style.stroke : style.fill;
  icons.push_back(IconRecord{std::move(path), current_transform(), rect, SolidBrush{tint.value_or(PaintColor{})}, z,
                             opacities.empty() ? 1.0f : opacities.back(), clip_rects.back(),
                             innermost_rounded_clip(), style});
}

}  // namespace zog::draw
