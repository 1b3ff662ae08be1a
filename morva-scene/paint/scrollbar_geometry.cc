/*
 * Reduces each direction of a scroll container to one axis and works out its overlay bar there.
 * The vertical and horizontal functions first ask bar_shown, then let thumb_along place the thumb,
 * and turn the result into rectangles relative to the container. scrollbar_thumbs starts from
 * those rectangles, refits each thumb between the rounded corners and only then adds the
 * container's origin. Everything is arithmetic on the arguments, with no state kept between calls.
 */
#include "morva-scene/paint/scrollbar_geometry.h"

#include <algorithm>

namespace morva::scene {
namespace {

constexpr float kThickness = 6.0f;
constexpr float kEdgeInset = 10.0f;  // from the far edge to the bar's near side: 4 px gap plus the bar
constexpr float kTrackInset = 4.0f;
constexpr float kMinThumb = 24.0f;
constexpr float kMinAcross = 10.0f;
constexpr float kMinAlong = 32.0f;

// One bar along an axis of `viewport` px showing `content` px, with `across` px of room the other way.
struct Axis {
  float viewport = 0.0f;
  float across = 0.0f;
  float content = 0.0f;
  float offset = 0.0f;
  css::OverflowKind overflow = css::OverflowKind::Auto;
};

bool bar_shown(const Axis& axis) {
  // Auto needs content longer than the viewport, while Scroll shows a bar even with nothing to
  // scroll; any other overflow kind shows none.
  const bool wanted = (axis.overflow == css::OverflowKind::Auto && axis.viewport < axis.content) ||
                      (axis.overflow == css::OverflowKind::Scroll && axis.viewport > 0.0f);
  return wanted && axis.across >= kMinAcross && axis.viewport >= kMinAlong;
}

// The thumb's start and length along the track, relative to the container's edge.
ThumbSpan thumb_along(const Axis& axis) {
  // bar_shown has to pass first: its 32 px minimum less two 4 px insets leaves 24 px of track,
  // just enough for the shortest thumb, and keeps the divisor below above zero.
  const float track = axis.viewport - 2 * kTrackInset;
  const float share = std::clamp(axis.viewport / std::max(axis.content, axis.viewport), 0.0f, 1.0f);
  // A 200 px viewport over 800 px of content has a 192 px track and a 48 px thumb with 144 px of
  // travel; offset 300 of 600 puts its start at 4 + 72 = 76.
  const float length = std::min(track, std::max(share * track, kMinThumb));
  const float travel = std::max(track - length, 0.0f);
  const float range = std::max(axis.content - axis.viewport, 0.0f);
  const float fraction = range > 0.0f ? std::clamp(axis.offset / range, 0.0f, 1.0f) : 0.0f;
  return {kTrackInset + travel * fraction, length};
}

}  // namespace

ScrollbarGeometry scrollbar_geometry_vertical(const ScrollContainerGeometry& c) {
  const Axis axis{c.viewport_height, c.viewport_width, c.content_height, c.scroll_top, c.overflow_y};
  if (!bar_shown(axis)) return {};
  const float x = c.viewport_width - kEdgeInset;
  const ThumbSpan thumb = thumb_along(axis);
  return {true, {x, kTrackInset, kThickness, c.viewport_height - 2 * kTrackInset},
          {x, thumb.start, kThickness, thumb.length}};
}

ScrollbarGeometry scrollbar_geometry_horizontal(const ScrollContainerGeometry& c) {
  const Axis axis{c.viewport_width, c.viewport_height, c.content_width, c.scroll_left, c.overflow_x};
  if (!bar_shown(axis)) return {};
  const float y = c.viewport_height - kEdgeInset;
  const ThumbSpan thumb = thumb_along(axis);
  return {true, {kTrackInset, y, c.viewport_width - 2 * kTrackInset, kThickness},
          {thumb.start, y, thumb.length, kThickness}};
}

std::optional<ThumbSpan> thumb_in_track(float track_start, float track_length, float thumb_start,
                                        float thumb_length, float lowest_start, float highest_end) {
  const float start = std::max(track_start, lowest_start);
  const float end = std::min(track_start + track_length, highest_end);
  const float room = end - start;
  if (!(room > 0.0f)) return std::nullopt;
  const float length = std::min(thumb_length, room);
  // The fraction is taken from the uncut track. Track 4 to 196 with a 48 px thumb at 76 is half
  // way; cut to start at 20, the thumb moves to 20 + 128 / 2 = 84.
  const float travel = track_length - thumb_length;
  const float fraction = travel > 0.0f ? std::clamp((thumb_start - track_start) / travel, 0.0f, 1.0f) : 0.0f;
  return ThumbSpan{start + std::max(room - length, 0.0f) * fraction, length};
}

ScrollbarThumbs scrollbar_thumbs(const ScrollContainerGeometry& c, const std::array<float, 4>& radii) {
  ScrollbarThumbs out;
  if (const ScrollbarGeometry bar = scrollbar_geometry_vertical(c); bar.shown) {
    const float half = bar.thumb.width / 2;
    // Half the bar's thickness is forgiven: a radius of 12 cuts the track at 9, and one up to 7
    // changes nothing because the track starts at 4 anyway.
    const float lowest = std::max(radii[1] - half, 0.0f);
    const float highest = c.viewport_height - std::max(radii[2] - half, 0.0f);
    if (const auto fit =
            thumb_in_track(bar.track.y, bar.track.height, bar.thumb.y, bar.thumb.height, lowest, highest)) {
      out.vertical = zog::draw::PaintRect{bar.thumb.x + c.origin_x, fit->start + c.origin_y, bar.thumb.width,
                                          fit->length};
    }
  }
  if (const ScrollbarGeometry bar = scrollbar_geometry_horizontal(c); bar.shown) {
    const float half = bar.thumb.height / 2;
    const float lowest = std::max(radii[3] - half, 0.0f);
    const float highest = c.viewport_width - std::max(radii[2] - half, 0.0f);
    if (const auto fit =
            thumb_in_track(bar.track.x, bar.track.width, bar.thumb.x, bar.thumb.width, lowest, highest)) {
      out.horizontal = zog::draw::PaintRect{fit->start + c.origin_x, bar.thumb.y + c.origin_y, fit->length,
                                            bar.thumb.height};
    }
  }
  return out;
}

}  // namespace morva::scene
