/*
 * Turns the borders, outline and box shadows of a box into painter calls. The functions that take
 * CSS values convert colours and corner lengths, then hand over to their _resolved counterparts.
 * Borders are sorted by how alike their sides are: four identical sides are drawn as one ring or
 * pattern, equal solid sides in different colours on a rounded box as four pieces, and the rest as
 * straight bands. Dashes and dots on rounded boxes go through BorderPath, which measures the
 * centre line so they can be placed by arc length. Inset shadows are built from strips under a
 * clip, while outer ones become a stroke or a ShadowRect command.
 */
#include "morva-scene/paint/box_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ranges>
#include <vector>

#include "morva-scene/paint/painter_helpers.h"

namespace morva::scene {

using css::BorderStyle;
using zog::draw::PaintColor;
using zog::draw::PaintPath;
using zog::draw::PaintRect;
using zog::draw::RoundedRect;
using zog::draw::SolidBrush;
using zog::draw::Vec2;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCornerSegments = 16;
constexpr int kWedgeSegments = 12;

bool any_positive(const Radii& radii) {
  return std::ranges::any_of(radii, [](float r) { return r > 0.0f; });
}

// The closed centre line of a rounded border: four corner arcs clockwise from the top-right one.
class BorderPath {
 public:
  // Starts where the top edge meets the top-right corner. Straight edges are not added as such:
  // they arise between the last point of one corner and the first of the next.
  BorderPath(const PaintRect& p, const Radii& r) {
    const float tl = r[0], tr = r[1], br = r[2], bl = r[3];
    // With y pointing down, -kPi / 2 is the top of a circle and growing angles go clockwise.
    add_corner({p.x + p.width - tr, p.y + tr}, tr, -kPi / 2, 0.0f, {p.x + p.width, p.y});
    add_corner({p.x + p.width - br, p.y + p.height - br}, br, 0.0f, kPi / 2, {p.x + p.width, p.y + p.height});
    add_corner({p.x + bl, p.y + p.height - bl}, bl, kPi / 2, kPi, {p.x, p.y + p.height});
    add_corner({p.x + tl, p.y + tl}, tl, kPi, 3 * kPi / 2, {p.x, p.y});
    // The closing segment returns to the first point by index, so a repeated first point would add
    // a segment of no length. This happens when the top edge has no straight part.
    if (points_.size() > 1 && points_coincide(points_.back(), points_.front())) points_.pop_back();
    cumulative_.reserve(points_.size() + 1);
    cumulative_.push_back(0.0f);
    for (std::size_t i = 0; i < points_.size(); ++i) {
      // There is one entry more than there are points, the extra one for the way back to the
      // start: a 10 px square without radii has 0, 10, 20, 30, 40.
      cumulative_.push_back(cumulative_.back() + path_length_segment(points_[i], vertex(i + 1)));
    }
  }

  [[nodiscard]] float length() const { return cumulative_.back(); }

  // The point at arc length s, walking the segments from the first point.
  [[nodiscard]] Vec2 point_at(float s) const {
    // Finds the first vertex beyond s and steps back to the start of its segment. On a 10 px
    // square s = 25 finds 30 at index 3, so i = 2 and t = 0.5. Searching from the second entry
    // keeps i from going below 0, and the cap sends s = length() to the end of the closing
    // segment.
    const auto it = std::upper_bound(cumulative_.begin() + 1, cumulative_.end(), s);
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(it - cumulative_.begin()) - 1,
                                                 points_.size() - 1);
    const float segment = cumulative_[i + 1] - cumulative_[i];
    const float t = segment > 0.0f ? std::clamp((s - cumulative_[i]) / segment, 0.0f, 1.0f) : 0.0f;
    return lerp_point(points_[i], vertex(i + 1), t);
  }

  // The point at `start`, every vertex strictly inside (start, end) and the point at `end`.
  void dash_points(float start, float end, std::vector<Vec2>& out) const {
    out.clear();
    out.push_back(point_at(start));
    // Leaves out the first entry and the closing length, which both stand for the start point. A
    // dash therefore cannot run on past the start, and paint_dashes cuts it there.
    for (std::size_t j = 1; j < cumulative_.size() - 1; ++j) {
      if (cumulative_[j] > start && cumulative_[j] < end) out.push_back(points_[j]);
    }
    out.push_back(point_at(end));
  }

 private:
  void add_corner(Vec2 center, float radius, float a0, float a1, Vec2 corner) {
    if (radius > 0.0f) {
      for (const Vec2 point : arc_points(center, radius, radius, a0, a1, kCornerSegments)) {
        push_point_unless_repeated(points_, point);
      }
    } else {
      push_point_unless_repeated(points_, corner);
    }
  }
  [[nodiscard]] Vec2 vertex(std::size_t i) const { return points_[i % points_.size()]; }

  std::vector<Vec2> points_;
  std::vector<float> cumulative_;  // arc length at each vertex; the last entry is the closed length
};

// Fills the band of half-width `half` around the dash's points with a mitred outline.
void fill_dash(zog::draw::Painter& painter, std::span<const Vec2> points, float half, PaintColor color,
               std::int32_t z) {
  if (points.size() < 2) return;
  std::vector<Vec2> offsets;
  offsets.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) offsets.push_back(miter_offset(points, i, half));
  PaintPath path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec2 p{points[i].x + offsets[i].x, points[i].y + offsets[i].y};
    if (i == 0) {
      path.move_to(p.x, p.y);
    } else {
      path.line_to(p.x, p.y);
    }
  }
  // Comes back along the other side in reverse, so the two sides join into one closed outline.
  for (std::size_t i = points.size(); i-- > 0;) path.line_to(points[i].x - offsets[i].x, points[i].y - offsets[i].y);
  path.close();
  painter.fill_path_clipped(std::move(path), color, z);
}

void paint_dashes(zog::draw::Painter& painter, const BorderPath& path, float dash, float gap, float half,
                  PaintColor color, std::int32_t z) {
  const float length = path.length();
  // Without a positive step the loop would never end.
  if (!(dash + gap > 0.0f)) return;
  std::vector<Vec2> points;
  for (float start = 0.0f; start < length; start += dash + gap) {
    path.dash_points(start, std::min(start + dash, length), points);
    fill_dash(painter, points, half, color, z);
  }
}

// A uniform dashed or dotted border along the rounded path, its pattern laid out by arc length so that it
// closes evenly around the box.
void paint_patterned_rounded_border(zog::draw::Painter& painter, const PaintRect& rect, float w0, PaintColor color,
                                    const Radii& radii, bool dotted, std::int32_t z) {
  const float q = w0 / 2;
  const PaintRect p = inset_rect(rect, q);
  if (!(p.width > 0.0f) || !(p.height > 0.0f)) return;
  Radii r{};
  for (std::size_t i = 0; i < 4; ++i) r[i] = std::max(radii[i] - q, 0.0f);
  const BorderPath path(p, r);
  const float length = path.length();

  // Wider dots are circles; at 3 px and below they are drawn further down as short square dashes.
  if (dotted && w0 > 3.0f) {
    // Distance between dot centres. Width 4 on a length of 100 gives a gap of 48 / 13 = 3.69, a
    // spacing of 7.69 and so 13 dots. A path shorter than two widths gets a single dot.
    const float spacing = length < 2 * w0 ? length : fit_pattern_gap(length, w0, w0) + w0;
    const int count = std::max(static_cast<int>(round_half_away(length / spacing)), 1);
    for (int k = 0; k < count; ++k) {
      // Computed from k each time, so rounding errors do not add up around the path.
      const Vec2 centre = path.point_at(static_cast<float>(k) * length / static_cast<float>(count));
      painter.fill_circle_clipped(centre, q, SolidBrush{color}, z);
    }
    return;
  }
  float dash = 0.0f;
  float gap = 0.0f;
  if (dotted) {
    if (length <= 2 * w0) return stroke_rounded_ring(painter, rect, w0, color, radii, z);
    dash = gap = w0;
    // Between two and four widths, two dots and two gaps each shrink to a quarter of the length:
    // width 3 on a length of 9 gives 2.25.
    if (length <= 4 * w0) dash = gap = w0 * length / (4 * w0);
  } else {
    dash = w0 >= 3.0f ? 2 * w0 : 3 * w0;
    if (length <= 2 * dash) return stroke_rounded_ring(painter, rect, w0, color, radii, z);
    gap = w0 >= 3.0f ? w0 : 2 * w0;
    const float period = 2 * (dash + gap);
    if (length <= period) {
      // At most two full periods fit, so dash and gap are scaled until two fill the path: width 4
      // on a length of 20 scales by 20 / 24, to 6.67 and 3.33.
      dash *= length / period;
      gap *= length / period;
    } else {
      // Only the gap gives way here: width 4 on a length of 100 keeps its dashes of 8, and the gap
      // becomes 36 / 8 = 4.5 with 8 dashes.
      gap = fit_pattern_gap(length, dash, gap);
    }
  }
  paint_dashes(painter, path, dash, gap, q, color, z);
}

void paint_uniform_border(zog::draw::Painter& painter, const PaintedBorderSide& side, const Radii& radii,
                          bool rounded, const PaintRect& rect, std::int32_t z) {
  const float w0 = side.width;
  switch (side.style) {
    case BorderStyle::Dashed:
    case BorderStyle::Dotted: {
      const bool dotted = side.style == BorderStyle::Dotted;
      if (rounded) return paint_patterned_rounded_border(painter, rect, w0, side.color, radii, dotted, z);
      return paint_square_pattern_border(painter, rect, w0, side.color, z, dotted);
    }
    case BorderStyle::Double: {
      // Each line takes a third of the width, at least 1 px, and the inner ring starts two lines
      // in: width 6 gives lines from 0 to 2 and from 4 to 6.
      const float t = std::max(round_half_away(w0 / 3), 1.0f);
      const float g = 2 * t;
      const PaintRect inner{rect.x + g, rect.y + g, std::max(rect.width - 2 * g, 0.0f),
                            std::max(rect.height - 2 * g, 0.0f)};
      if (rounded) {
        Radii inner_radii{};
        for (std::size_t i = 0; i < 4; ++i) inner_radii[i] = std::max(radii[i] - g, 0.0f);
        stroke_rounded_ring(painter, rect, t, side.color, radii, z);
        stroke_rounded_ring(painter, inner, t, side.color, inner_radii, z);
      } else {
        fill_square_ring(painter, rect, t, side.color, z);
        fill_square_ring(painter, inner, t, side.color, z);
      }
      return;
    }
    default:
      if (rounded) return stroke_rounded_ring(painter, rect, w0, side.color, radii, z);
      return fill_square_ring(painter, rect, w0, side.color, z);
  }
}

// Equal solid widths on a rounded box with a colour per side.
void paint_multicolour_rounded_border(zog::draw::Painter& painter, const PaintedBorder& sides, const Radii& radii,
                                      const PaintRect& rect, std::int32_t z) {
  const float w0 = sides.top.width;
  const float half = std::max(std::min(rect.width, rect.height) / 2, 0.0f);
  const bool ellipse = std::ranges::all_of(radii, [&](float r) { return std::fabs(r - half) <= 0.5f; });
  const std::array<const PaintedBorderSide*, 4> order{&sides.top, &sides.right, &sides.bottom, &sides.left};
  if (ellipse) {
    const Vec2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const float rx = rect.width / 2, ry = rect.height / 2;
    const float irx = std::max(rx - w0, 0.0f), iry = std::max(ry - w0, 0.0f);
    // Each side has the quarter turn centred on it, in the sequence of the order array: the top,
    // at -kPi / 2, runs from -3 * kPi / 4 to -kPi / 4.
    const std::array<std::array<float, 2>, 4> ranges{{{-3 * kPi / 4, -kPi / 4},
                                                       {-kPi / 4, kPi / 4},
                                                       {kPi / 4, 3 * kPi / 4},
                                                       {3 * kPi / 4, 5 * kPi / 4}}};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto [a0, a1] = ranges[i];
      PaintPath wedge;
      const auto outer = arc_points(centre, rx, ry, a0, a1, kWedgeSegments);
      // Runs backwards from a1 to a0, so the outline goes on from the end of the outer arc without
      // crossing the ring. When the width uses up both radii, these points fall on the centre and
      // the piece becomes a sector.
      const auto inner = arc_points(centre, irx, iry, a1, a0, kWedgeSegments);
      wedge.move_to(outer.front().x, outer.front().y);
      for (std::size_t k = 1; k < outer.size(); ++k) wedge.line_to(outer[k].x, outer[k].y);
      for (const Vec2 point : inner) wedge.line_to(point.x, point.y);
      wedge.close();
      painter.fill_path_clipped(std::move(wedge), order[i]->color, z);
    }
    return;
  }
  if (std::ranges::all_of(order, [&](const PaintedBorderSide* s) { return s->color == sides.top.color; })) {
    return stroke_rounded_ring(painter, rect, w0, sides.top.color, radii, z);
  }
  const float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  // Margin by which each quadrant reaches past the box, so the clip cuts the ring along the two
  // centre lines and not at its outer edge.
  const float e = w0 + 2;
  const float x = rect.x, y = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
  const std::array<PaintRect, 4> quadrants{PaintRect{x - e, y - e, cx - x + e, cy - y + e},
                                           PaintRect{cx, y - e, right - cx + e, cy - y + e},
                                           PaintRect{cx, cy, right - cx + e, bottom - cy + e},
                                           PaintRect{x - e, cy, cx - x + e, bottom - cy + e}};
  for (std::size_t i = 0; i < 4; ++i) {
    painter.push_clip_rect(quadrants[i]);
    // The full ring is stroked each time and the clip keeps one quarter. The quadrants start at
    // the top left and go clockwise, taking the top, right, bottom and left colours in turn.
    stroke_rounded_ring(painter, rect, w0, order[i]->color, radii, z);
    painter.pop_clip();
  }
}

PaintedBorderSide painted_side(const css::Border& border) {
  return {border.width, border.style, rgba8_to_paint_color(border.color)};
}

// A blurred inset shadow imitated by rings of falling weight inside the hole.
// One strip of an inset shadow. Under rounded corners it is cut to them by its own geometry: a plain fill is not cut
// by a rounded clip inside a scroll layer, and the shadow must never show outside the box.
void fill_inset_strip(zog::draw::Painter& painter, const PaintRect& strip, PaintColor color,
                      const std::optional<RoundedRect>& corners, std::int32_t z) {
  if (!corners) {
    painter.fill_rect_clipped(strip, SolidBrush{color}, z);
    return;
  }
  if (!(strip.width > 0.0f) || !(strip.height > 0.0f)) return;
  PaintPath path;
  path.move_to(strip.x, strip.y);
  path.line_to(strip.x + strip.width, strip.y);
  path.line_to(strip.x + strip.width, strip.y + strip.height);
  path.line_to(strip.x, strip.y + strip.height);
  path.close();
  painter.fill_path(std::move(path), color, z, corners);
}

void paint_inset_blur_rings(zog::draw::Painter& painter, const PaintedBoxShadow& shadow, const PaintRect& hole,
                            const std::optional<RoundedRect>& corners, std::int32_t z) {
  const float b = shadow.blur;
  // One and a half rings per px of blur, held within 6 to 30: blur 10 gives 15, blur 2 gives 6 and
  // blur 40 gives 30.
  const int steps = std::clamp(static_cast<int>(std::ceil(1.5f * b)), 6, 30);
  const float s = b / static_cast<float>(steps);
  for (int i = 0; i < steps; ++i) {
    const float inset = static_cast<float>(i) * s;
    const float t = std::clamp((s / 2 + inset) / b, 0.0f, 1.0f);
    // Falls smoothly from 1 at the edge of the hole to 0 at depth b, taken at the middle of the
    // ring: t = 0.5 gives 2 * 0.25 = 0.5.
    const float weight = (2 * t + 1) * (1 - t) * (1 - t);
    // The weight keeps falling with depth, so the remaining rings would be fainter still.
    if (shadow.color.a * weight < 0.003f) break;
    const PaintColor c{shadow.color.r * weight, shadow.color.g * weight, shadow.color.b * weight,
                       shadow.color.a * weight};
    const float l = std::max(hole.width - 2 * inset, 0.0f);
    const float m = std::max(hole.height - 2 * inset, 0.0f);
    if (!(l > 0.0f) || !(m > 0.0f)) break;
    const float x = hole.x + inset, y = hole.y + inset;
    // The side strips fit between the top and bottom ones; overlapping translucent strips would
    // show darker corners.
    const float side_height = std::max(m - 2 * s, 0.0f);
    fill_inset_strip(painter, {x, y, l, s}, c, corners, z);
    fill_inset_strip(painter, {x, y + m - s, l, s}, c, corners, z);
    fill_inset_strip(painter, {x, y + s, s, side_height}, c, corners, z);
    fill_inset_strip(painter, {x + l - s, y + s, s, side_height}, c, corners, z);
  }
}

void paint_inset_shadow(zog::draw::Painter& painter, const PaintedBoxShadow& shadow, const Radii& radii,
                        const PaintRect& rect, std::int32_t z) {
  std::optional<RoundedRect> corners;
  if (any_positive(radii)) {
    corners = RoundedRect{rect, radii};
    painter.push_clip_rounded_rect(*corners);
  } else {
    painter.push_clip_rect(rect);
  }
  // The hole is the box moved by the offset and shrunk by the spread on each side. A 100 by 60 box
  // at the origin with offset 4, 4 and spread 2 has its hole at 6, 6, sized 96 by 56.
  const PaintRect hole{rect.x + shadow.offset_x + shadow.spread, rect.y + shadow.offset_y + shadow.spread,
                       std::max(rect.width - 2 * shadow.spread, 0.0f), std::max(rect.height - 2 * shadow.spread, 0.0f)};
  const float right = rect.x + rect.width, bottom = rect.y + rect.height;
  // The bands fill the box around the hole, the upper and lower ones across the full width and the
  // side ones level with the hole. In the example the top and left bands are 6 px thick, and the
  // other two are clamped to 0 because the hole reaches past the box.
  const std::array<PaintRect, 4> bands{
      PaintRect{rect.x, rect.y, rect.width, std::max(hole.y - rect.y, 0.0f)},
      PaintRect{rect.x, hole.y + hole.height, rect.width, std::max(bottom - (hole.y + hole.height), 0.0f)},
      PaintRect{rect.x, hole.y, std::max(hole.x - rect.x, 0.0f), hole.height},
      PaintRect{hole.x + hole.width, hole.y, std::max(right - (hole.x + hole.width), 0.0f), hole.height}};
  // A smaller blur counts as a sharp edge, which also keeps the rings from dividing by a blur of
  // 0.
  const bool blurred = shadow.blur >= 0.5f;
  for (const PaintRect& band : bands) {
    if (blurred && !(band.width > 0.0f || band.height > 0.0f)) continue;
    fill_inset_strip(painter, band, shadow.color, corners, z);
  }
  if (blurred) paint_inset_blur_rings(painter, shadow, hole, corners, z);
  painter.pop_clip();
}

void paint_outer_shadow(zog::draw::Painter& painter, const PaintedBoxShadow& shadow, const Radii& radii,
                        const PaintRect& rect, std::int32_t z) {
  if (shadow.blur <= 0.5f) {
    const float hidden = -shadow.spread;
    // A sharp shadow shrunk by at least as much as it is moved is taken to lie beneath the box:
    // spread -5 with offset 3, 4 draws nothing.
    if (hidden >= std::fabs(shadow.offset_x) && hidden >= std::fabs(shadow.offset_y)) return;
    if (shadow.spread > 0.0f && std::fabs(shadow.offset_x) <= 0.01f && std::fabs(shadow.offset_y) <= 0.01f) {
      // The band from the box's edge out by the spread. Strokes are centred on their path, so the path runs
      // half the spread outside the box; its outer edge then has the radii grown by the whole spread.
      const float half = shadow.spread / 2;
      Radii grown{};
      for (std::size_t i = 0; i < 4; ++i) grown[i] = radii[i] + half;
      const PaintRect ring{rect.x - half, rect.y - half, rect.width + 2 * half, rect.height + 2 * half};
      painter.stroke_rounded_rect_clipped(RoundedRect{ring, grown}, shadow.spread, SolidBrush{shadow.color}, z);
      return;
    }
  }
  // The command is appended directly rather than through a painter method, so the current
  // transform and rounded clip have to be recorded with it here.
  painter.commands.emplace_back(zog::draw::ShadowRect{RoundedRect{rect, radii}, shadow.color,
                                                      Vec2{shadow.offset_x, shadow.offset_y}, shadow.spread,
                                                      shadow.blur, z, painter.current_transform(),
                                                      painter.local_clip_rounded_rect()});
}

}  // namespace

void paint_border_resolved(zog::draw::Painter& painter, const PaintedBorder& given, const Radii& radii,
                           const PaintRect& rect, std::int32_t z) {
  // A hidden side is no side at all: layout gave it no width, so painting it would cover the padding.
  auto visible = [](PaintedBorderSide side) {
    // The width goes to 0 along with the style, so one hidden side among visible ones fails the
    // equality tests below and the border is drawn side by side.
    return side.style == BorderStyle::Hidden ? PaintedBorderSide{0.0f, BorderStyle::None, side.color} : side;
  };
  const PaintedBorder sides{visible(given.top), visible(given.right), visible(given.bottom), visible(given.left)};
  const std::int32_t zz = saturating_z(z, 1);
  const bool rounded = any_positive(radii);
  const std::array<const PaintedBorderSide*, 4> all{&sides.top, &sides.right, &sides.bottom, &sides.left};
  const PaintedBorderSide& top = sides.top;
  const bool same_width = std::ranges::all_of(all, [&](auto* s) { return s->width == top.width; });
  const bool same_style = std::ranges::all_of(all, [&](auto* s) { return s->style == top.style; });
  const bool same_colour = std::ranges::all_of(all, [&](auto* s) { return s->color == top.color; });
  if (same_width && same_style && same_colour && top.style != BorderStyle::None && top.width > 0.0f) {
    return paint_uniform_border(painter, top, radii, rounded, rect, zz);
  }
  if (same_style && same_width && top.width > 0.0f && rounded && top.style == BorderStyle::Solid) {
    return paint_multicolour_rounded_border(painter, sides, radii, rect, zz);
  }
  auto side = [&](const PaintedBorderSide& s, const PaintRect& r) {
    paint_border_side(painter, s.width, s.style != BorderStyle::None, s.color, r, zz);
  };
  // The remaining cases get plain bands whatever the visible style, and the radii are not used.
  // Top and bottom span the full width and the sides the full height, so two bands share each
  // corner and the order of these calls matters there.
  side(sides.top, {rect.x, rect.y, rect.width, sides.top.width});
  side(sides.right, {rect.x + rect.width - sides.right.width, rect.y, sides.right.width, rect.height});
  side(sides.bottom, {rect.x, rect.y + rect.height - sides.bottom.width, rect.width, sides.bottom.width});
  side(sides.left, {rect.x, rect.y, sides.left.width, rect.height});
}

void paint_border(zog::draw::Painter& painter, const css::Sides<css::Border>& sides, const CornerLengths& radii,
                  const PaintRect& rect, std::int32_t z) {
  const PaintedBorder painted{painted_side(sides.top), painted_side(sides.right), painted_side(sides.bottom),
                              painted_side(sides.left)};
  paint_border_resolved(painter, painted, resolve_border_radii(radii, rect.width, rect.height), rect, z);
}

void paint_outline_resolved(zog::draw::Painter& painter, float width, BorderStyle style, PaintColor color,
                            float offset, const Radii& box_radii, const Radii& outline_radii, const PaintRect& rect,
                            std::int32_t z) {
  if (!(width > 0.0f) || style == BorderStyle::None) return;
  // The outline lies outside the border box, `offset` away from it: `d` is its centre line, where a stroke goes;
  // the strips and patterned sides are drawn inside its outer edge, `width` further out than its inner one.
  const float d = width / 2 + offset;
  const float outer = width + offset;
  const PaintRect outline{rect.x - outer, rect.y - outer, std::max(rect.width + 2 * outer, 0.0f),
                          std::max(rect.height + 2 * outer, 0.0f)};
  const std::int32_t z1 = saturating_z(z, 1);
  if (style == BorderStyle::Dashed || style == BorderStyle::Dotted || style == BorderStyle::Double) {
    const PaintedBorderSide side{width, style, color};
    // A pattern is drawn as a border of the outer rectangle, hence with outline_radii and not
    // box_radii. The border code applies saturating_z once more to z1.
    return paint_border_resolved(painter, PaintedBorder::all(side), outline_radii, outline, z1);
  }
  if (any_positive(box_radii)) {
    Radii grown{};
    // A curve d further out than the box's edge has radii larger by d. A negative offset can make
    // d negative, so the result is held at 0.
    for (std::size_t i = 0; i < 4; ++i) grown[i] = std::max(box_radii[i] + d, 0.0f);
    const PaintRect centre{rect.x - d, rect.y - d, std::max(rect.width + 2 * d, 0.0f),
                           std::max(rect.height + 2 * d, 0.0f)};
    painter.stroke_rounded_rect_clipped(RoundedRect{centre, grown}, width, SolidBrush{color}, z1);
    return;
  }
  const float side_height = std::max(outline.height - 2 * width, 0.0f);
  const SolidBrush brush{color};
  painter.fill_rect_clipped({outline.x, outline.y, outline.width, width}, brush, z1);
  painter.fill_rect_clipped({outline.x, outline.y + outline.height - width, outline.width, width}, brush, z1);
  painter.fill_rect_clipped({outline.x, outline.y + width, width, side_height}, brush, z1);
  painter.fill_rect_clipped({outline.x + outline.width - width, outline.y + width, width, side_height}, brush, z1);
}

void paint_outline(zog::draw::Painter& painter, float width, BorderStyle style, const css::Color& color, float offset,
                   const CornerLengths& radii, const PaintRect& rect, std::int32_t z) {
  if (!(width > 0.0f) || style == BorderStyle::None) return;
  const float d = width / 2 + offset;
  const float outline_width = std::max(rect.width + 2 * d, 0.0f);
  const float outline_height = std::max(rect.height + 2 * d, 0.0f);
  paint_outline_resolved(painter, width, style, rgba8_to_paint_color(color), offset,
                         resolve_border_radii(radii, rect.width, rect.height),
                         resolve_border_radii(radii, outline_width, outline_height), rect, z);
}

void paint_box_shadows_resolved(zog::draw::Painter& painter, std::span<const PaintedBoxShadow> shadows,
                                const Radii& radii, const PaintRect& rect, std::int32_t z,
                                const std::optional<RoundedRect>& inset_box) {
  // The first shadow of the list is on top (CSS Backgrounds 3): they are drawn last to first.
  for (const PaintedBoxShadow& shadow : std::views::reverse(shadows)) {
    if (shadow.inset) {
      // An inset shadow lies inside the padding box when one is given, otherwise inside the whole
      // box with its outer radii.
      const RoundedRect inside = inset_box.value_or(RoundedRect{rect, radii});
      paint_inset_shadow(painter, shadow, inside.radii, inside.rect, saturating_z(z, 1));
    } else {
      paint_outer_shadow(painter, shadow, radii, rect, saturating_z(z, -1));
    }
  }
}

void paint_box_shadows(zog::draw::Painter& painter, std::span<const css::BoxShadow> shadows,
                       const CornerLengths& radii, const PaintRect& rect, std::int32_t z,
                       const std::optional<PaintRect>& padding) {
  std::vector<PaintedBoxShadow> painted;
  painted.reserve(shadows.size());
  for (const css::BoxShadow& s : shadows) {
    painted.push_back({s.offset_x, s.offset_y, s.blur, s.spread, rgba8_to_paint_color(s.color), s.inset});
  }
  const Radii outer = resolve_border_radii(radii, rect.width, rect.height);
  std::optional<RoundedRect> inset_box;
  if (padding) {
    // The padding edge's corners: each outer radius less the wider of the two borders meeting there.
    const float left = padding->x - rect.x;
    const float top = padding->y - rect.y;
    const float right = rect.x + rect.width - (padding->x + padding->width);
    const float bottom = rect.y + rect.height - (padding->y + padding->height);
    const auto inner = [](float r, float a, float b) { return std::max(r - std::max(a, b), 0.0f); };
    // An outer radius of 10 between a left border of 4 and a top border of 6 leaves 4; a border
    // wider than the radius leaves a square corner.
    inset_box = RoundedRect{*padding, {inner(outer[0], left, top), inner(outer[1], right, top),
                                       inner(outer[2], right, bottom), inner(outer[3], left, bottom)}};
  }
  paint_box_shadows_resolved(painter, painted, outer, rect, z, inset_box);
}

}  // namespace morva::scene
