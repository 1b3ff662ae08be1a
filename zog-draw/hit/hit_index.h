// The painter's answer to hit testing: every filled, stroked or text command and every hit-region command of a
// display list becomes a region with the clips and transform in force, and the topmost region holding a point wins.
// Retained scroll scenes are tested through sub-indexes built on first use for their live scroll offsets.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

// The region id of the background region that covers the whole target.
inline constexpr std::uint32_t kBackgroundRegionId = 0xFFFFFFFF;

struct HitClip {
  PaintRect rect;
  Transform2D transform;  // in force when its PushClip was met
};

// Shape kinds 0 to 8: the variant index.
struct HitRectShape {
  PaintRect rect;
};
struct HitRoundedRectShape {
  RoundedRect rrect;
};
struct HitEllipseShape {
  Vec2 center;
  Vec2 radii;
};
struct HitStrokedRectShape {
  PaintRect rect;
  float width = 0;
};
struct HitStrokedRoundedRectShape {
  RoundedRect rrect;
  float width = 0;
};
struct HitPathBoundsShape {
  PaintRect rect;
};
struct HitTextShape {
  TextRun run;
};
struct HitShadowBoxShape {
  RoundedRect rrect;
};
struct HitTextLineShape {
  std::string text;
  PaintRect rect;
};
using HitShape = std::variant<HitRectShape, HitRoundedRectShape, HitEllipseShape, HitStrokedRectShape,
                              HitStrokedRoundedRectShape, HitPathBoundsShape, HitTextShape, HitShadowBoxShape,
                              HitTextLineShape>;

struct HitRegion {
  std::vector<HitClip> clips;  // outermost first
  HitShape shape;
  std::optional<std::uint32_t> region_id;
  std::uint64_t order = 0;
  Transform2D transform;
  std::int32_t z = 0;
  std::uint8_t source_kind = 0;
};

struct HitResult {
  std::optional<std::uint32_t> region_id;
  HitShape shape;
  std::uint64_t order = 0;
  Transform2D transform;
  std::optional<Vec2> local_point;  // relative to the shape's origin
  std::optional<Vec2> normalized;   // u, v
  std::int32_t z = 0;
  std::uint8_t source_kind = 0;
};

class HitIndex;

// Built at most once, by the first hit test that reaches its scene entry; shared by every copy of the entry.
struct HitSubIndexCell {
  std::once_flag once;
  std::unique_ptr<HitIndex> index;
};

struct HitSceneEntry {
  std::vector<HitClip> clips;
  std::shared_ptr<const ScrollScene> scene;
  std::shared_ptr<const ScrollOffsets> offsets;
  std::shared_ptr<HitSubIndexCell> sub_index;
  Transform2D transform;
  std::uint64_t base_order = 0;
};

class HitIndex {
 public:
  [[nodiscard]] static HitIndex build(const DisplayList& list);

  // The topmost region holding the point (logical pixels); none when the point is outside every region and the
  // target.
  [[nodiscard]] std::optional<HitResult> hit_test(Vec2 point) const;

  std::vector<HitRegion> regions;
  std::vector<HitSceneEntry> scenes;
  DrawList flattened;  // empty when the list holds no retained scene
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Whether the point lies inside the rounded rectangle (edges included).
[[nodiscard]] bool point_in_rounded_rect(Vec2 p, const RoundedRect& rrect);

}  // namespace zog::draw
