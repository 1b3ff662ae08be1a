// The compositor plan: one walk over a command list that checks every scope balances and records each opacity or
// filter group with its nesting, command range, the transform and clip in force when it opened, and the device
// area its content covers.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

// A clip in device pixels; none means unclipped.
using ClipEntry = std::optional<PaintRect>;

struct OpacityEffect {
  float opacity = 1;  // clamped to 0..1
  friend bool operator==(const OpacityEffect&, const OpacityEffect&) = default;
};
// Opacity, or the pushed filter copied whole (a blur's negative amount becomes 0).
using GroupEffect = std::variant<OpacityEffect, LayerFilter>;

struct GroupRecord {
  std::optional<std::size_t> parent;
  GroupEffect effect;
  std::size_t start = 0;  // the command after the push
  std::size_t end = 0;    // the matching pop
  Transform2D transform;
  ClipEntry clip;
  std::optional<PaintRect> bounds;  // device pixels, none when empty
};

using CompositorPlan = std::vector<GroupRecord>;

// The bounding box of the command's local bounds mapped through its own transform; none for kinds without
// geometry.
[[nodiscard]] std::optional<PaintRect> device_bounds(const DrawCmd& cmd);

// The smallest rectangle holding both; an absent side yields the other.
[[nodiscard]] std::optional<PaintRect> union_rects(const std::optional<PaintRect>& a, const std::optional<PaintRect>& b);

// The axis-aligned bounding box of the rectangle's corners mapped through `t`.
[[nodiscard]] PaintRect map_rect_bounds(const Transform2D& t, const PaintRect& r);

// The plan, or the first scope fault in command order ("PopClip at command 3 has no matching PushClip").
[[nodiscard]] morva::base::Result<CompositorPlan> build_compositor_plan(const DrawList& commands);

}  // namespace zog::draw
