// Where the engine's overlay scrollbars lie on a scroll container: the tracks and thumbs of both bars, fitted
// between rounded corners. Painting and the input handler's scrollbar hit tests share these rectangles.
#pragma once

#include <array>
#include <optional>

#include "morva-css/values/keywords.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

// What the geometry reads of a container. The origin is where its viewport box starts.
struct ScrollContainerGeometry {
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float scroll_left = 0.0f;
  float scroll_top = 0.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float content_width = 0.0f;
  float content_height = 0.0f;
  css::OverflowKind overflow_x = css::OverflowKind::Auto;
  css::OverflowKind overflow_y = css::OverflowKind::Auto;
};

// One bar, its rectangles relative to the container's origin.
struct ScrollbarGeometry {
  bool shown = false;
  zog::draw::PaintRect track;
  zog::draw::PaintRect thumb;

  friend bool operator==(const ScrollbarGeometry&, const ScrollbarGeometry&) = default;
};

// The bar 6 px thick 4 px inside the right edge, its track 4 px short of both ends, the thumb at least 24 px.
[[nodiscard]] ScrollbarGeometry scrollbar_geometry_vertical(const ScrollContainerGeometry& container);
// The same along the bottom edge.
[[nodiscard]] ScrollbarGeometry scrollbar_geometry_horizontal(const ScrollContainerGeometry& container);

struct ThumbSpan {
  float start = 0.0f;
  float length = 0.0f;

  friend bool operator==(const ThumbSpan&, const ThumbSpan&) = default;
};

// The thumb refitted into the track cut to [lowest start, highest end], at the same fraction of its travel;
// none when nothing of the track is left.
[[nodiscard]] std::optional<ThumbSpan> thumb_in_track(float track_start, float track_length, float thumb_start,
                                                      float thumb_length, float lowest_start, float highest_end);

struct ScrollbarThumbs {
  std::optional<zog::draw::PaintRect> vertical;
  std::optional<zog::draw::PaintRect> horizontal;
};

// The thumbs to paint, kept clear of the corner radii (top-left, top-right, bottom-right, bottom-left), in the
// container's parent coordinates.
[[nodiscard]] ScrollbarThumbs scrollbar_thumbs(const ScrollContainerGeometry& container,
                                               const std::array<float, 4>& radii);

}  // namespace morva::scene
