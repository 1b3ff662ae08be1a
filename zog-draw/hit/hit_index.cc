/*
 * Answers which region of a display list lies under a point. HitIndex::build walks the commands
 * once, turning drawing and hit commands into regions that carry their own copy of the active
 * clips, a transform, a z and a recording order, and keeps retained scenes as separate entries.
 * hit_test maps the point back through each transform, tests the shape in its local space and
 * keeps the highest z, the later order winning a tie. Scenes are searched through indexes of their
 * own, with their orders shifted into the outer sequence. The position within the shape is worked
 * out last, for the winner alone.
 */
#include "zog-draw/hit/hit_index.h"

#include <algorithm>
#include <cmath>

#include "morva-base/overloaded.h"
#include "zog-draw/hit/scroll_scene.h"

namespace zog::draw {
namespace {

// All four edges count as inside, so a point on the shared edge of two adjacent rectangles is in
// both and z and order decide between them.
bool in_rect(Vec2 p, const PaintRect& r) {
  return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

// The point must lie in every clip, each tested in the space of its own transform. An empty list
// lets every point through, and a clip whose transform gives no inverse lets none through.
bool inside_clips(Vec2 point, const std::vector<HitClip>& clips) {
  for (const HitClip& clip : clips) {
    const auto local = clip.transform.inverse_apply(point);
    if (!local || !in_rect(*local, clip.rect)) return false;
  }
  return true;
}

bool shape_contains(const HitShape& shape, Vec2 p) {
  return std::visit(
      morva::base::Overloaded{
          [&](const HitRectShape& s) { return in_rect(p, s.rect); },
          [&](const HitPathBoundsShape& s) { return in_rect(p, s.rect); },
          [&](const HitTextLineShape& s) { return in_rect(p, s.rect); },
          [&](const HitRoundedRectShape& s) { return point_in_rounded_rect(p, s.rrect); },
          [&](const HitShadowBoxShape& s) { return point_in_rounded_rect(p, s.rrect); },
          [&](const HitEllipseShape& s) {
            // The floor on the radii avoids a division by zero, and the limit just above 1 below
            // accepts points on the outline despite rounding.
            const float nx = (p.x - s.center.x) / std::max(s.radii.x, 1e-6f);
            const float ny = (p.y - s.center.y) / std::max(s.radii.y, 1e-6f);
            return nx * nx + ny * ny <= 1.00001f;
          },
          [&](const HitStrokedRectShape& s) {
            const float w = s.width;
            const float h = w / 2;
            const PaintRect& r = s.rect;
            // The stroke is centred on the edge. For a 100 x 50 rectangle at the origin with width
            // 4, outer spans -2 to 102 across and inner spans 2 to 98, so x = 0 at mid-height hits
            // and x = 50 misses.
            const PaintRect outer{r.x - h, r.y - h, r.width + w, r.height + w};
            const PaintRect inner{r.x + h, r.y + h, std::max(0.0f, r.width - w), std::max(0.0f, r.height - w)};
            return in_rect(p, outer) && !in_rect(p, inner);
          },
          [&](const HitStrokedRoundedRectShape& s) {
            const float w = s.width;
            const float h = w / 2;
            const PaintRect& r = s.rrect.rect;
            RoundedRect inner{{r.x + h, r.y + h, std::max(0.0f, r.width - w), std::max(0.0f, r.height - w)}, {}};
            // The radii shrink by the same inset as the sides, which keeps the inner corners
            // concentric with the outer ones. A radius of h or less becomes a square corner.
            for (int i = 0; i < 4; ++i) inner.radii[i] = std::max(0.0f, s.rrect.radii[i] - h);
            return point_in_rounded_rect(p, s.rrect) && !point_in_rounded_rect(p, inner);
          },
          [&](const HitTextShape&) { return false; },
      },
      shape);
}

// Whether `candidate` (z, order) replaces `best`: a higher z, or an equal z recorded later.
bool beats(std::int32_t z, std::uint64_t order, const std::optional<HitResult>& best) {
  return !best || z > best->z || (z == best->z && order > best->order);
}

float normalized_axis(float p, float origin, float extent) {
  // An extent of almost nothing has no meaningful fraction and would divide by about zero, so it
  // answers 0. Otherwise p = 30 with origin 10 and extent 40 gives 0.5.
  if (std::fabs(extent) <= 1e-6f) return 0;
  return std::clamp((p - origin) / extent, 0.0f, 1.0f);
}

// Expects the point in the same space hit_test received it. Without an inverse, both positions are
// left as they were. Stroked shapes get a local point but no normalized one, and text shapes get
// neither.
void fill_local_position(HitResult& result, Vec2 point) {
  const auto local = result.transform.inverse_apply(point);
  if (!local) return;
  const Vec2 p = *local;
  auto rect_answer = [&](const PaintRect& r, bool normalise) {
    result.local_point = Vec2{p.x - r.x, p.y - r.y};
    if (normalise) {
      result.normalized = Vec2{normalized_axis(p.x, r.x, r.width), normalized_axis(p.y, r.y, r.height)};
    }
  };
  std::visit(morva::base::Overloaded{
                 [&](const HitRectShape& s) { rect_answer(s.rect, true); },
                 [&](const HitPathBoundsShape& s) { rect_answer(s.rect, true); },
                 [&](const HitTextLineShape& s) { rect_answer(s.rect, true); },
                 [&](const HitRoundedRectShape& s) { rect_answer(s.rrect.rect, true); },
                 [&](const HitShadowBoxShape& s) { rect_answer(s.rrect.rect, true); },
                 [&](const HitStrokedRectShape& s) { rect_answer(s.rect, false); },
                 [&](const HitStrokedRoundedRectShape& s) { rect_answer(s.rrect.rect, false); },
                 [&](const HitEllipseShape& s) {
                   // Measured from the centre, unlike the other shapes, which measure from the top
                   // left corner of their rectangle.
                   result.local_point = Vec2{p.x - s.center.x, p.y - s.center.y};
                   // The centre maps to 0.5 and the outline to 0 and 1: with centre 50 and radius
                   // 20, x = 60 gives 10 / 40 + 0.5 = 0.75. A radius near zero answers 0.5. The
                   // result is not clamped, so rounding can carry it slightly past either end.
                   const float u = std::fabs(s.radii.x) <= 1e-6f ? 0.5f : (p.x - s.center.x) / (2 * s.radii.x) + 0.5f;
                   const float v = std::fabs(s.radii.y) <= 1e-6f ? 0.5f : (p.y - s.center.y) / (2 * s.radii.y) + 0.5f;
                   result.normalized = Vec2{u, v};
                 },
                 [&](const HitTextShape&) {},
             },
             result.shape);
}

// The region a command makes, without its clips and order: shape, region id, z and source kind.
struct RegionParts {
  HitShape shape;
  // Set only by the HitRect, HitRoundedRect and HitEllipse commands; painted shapes leave it
  // empty.
  std::optional<std::uint32_t> region_id;
  std::int32_t z = 0;
  // Numbers the kind of command, not the shape: filled and stroked paths share 6, and the three
  // explicit hit commands share 8 with the background region.
  std::uint8_t source_kind = 0;
  Transform2D transform;
};

// The transform comes from the command itself, not from the stack build keeps. The generic lambda
// at the end takes every command type not named before it, so a newly added type makes no region
// until it gets a case here.
std::optional<RegionParts> region_of(const DrawCmd& cmd) {
  using R = std::optional<RegionParts>;
  return std::visit(
      morva::base::Overloaded{
          [](const FillRect& c) -> R { return RegionParts{HitRectShape{c.rect}, {}, c.z, 0, c.transform}; },
          [](const FillRoundedRect& c) -> R {
            return RegionParts{HitRoundedRectShape{c.rrect}, {}, c.z, 1, c.transform};
          },
          [](const FillEllipse& c) -> R {
            return RegionParts{HitEllipseShape{c.center, c.radii}, {}, c.z, 2, c.transform};
          },
          [](const DrawText& c) -> R { return RegionParts{HitTextShape{c.run}, {}, c.z, 3, c.transform}; },
          [](const StrokeRect& c) -> R {
            return RegionParts{HitStrokedRectShape{c.rect, c.width}, {}, c.z, 4, c.transform};
          },
          [](const StrokeRoundedRect& c) -> R {
            return RegionParts{HitStrokedRoundedRectShape{c.rrect, c.width}, {}, c.z, 5, c.transform};
          },
          [](const FillPath& c) -> R {
            const auto bounds = path_bounds(c.path);
            // A path without bounds has nothing to hit, so it makes no region and uses up no order
            // number.
            if (!bounds) return std::nullopt;
            return RegionParts{HitPathBoundsShape{*bounds}, {}, c.z, 6, c.transform};
          },
          [](const StrokePath& c) -> R {
            const auto bounds = path_bounds(c.path);
            if (!bounds) return std::nullopt;
            // Grows the bounds by half the stroke on each side, 3 for a width of 6; a negative
            // width counts as 0.
            const float h = std::max(0.0f, c.width) / 2;
            const PaintRect grown{bounds->x - h, bounds->y - h, bounds->width + 2 * h, bounds->height + 2 * h};
            return RegionParts{HitPathBoundsShape{grown}, {}, c.z, 6, c.transform};
          },
          [](const ShadowRect& c) -> R { return RegionParts{HitShadowBoxShape{c.box}, {}, c.z, 7, c.transform}; },
          [](const HitRect& c) -> R { return RegionParts{HitRectShape{c.rect}, c.region_id, c.z, 8, c.transform}; },
          [](const HitRoundedRect& c) -> R {
            return RegionParts{HitRoundedRectShape{c.rrect}, c.region_id, c.z, 8, c.transform};
          },
          [](const HitEllipse& c) -> R {
            return RegionParts{HitEllipseShape{c.center, c.radii}, c.region_id, c.z, 8, c.transform};
          },
          [](const DrawTextLine& c) -> R {
            // Without a maximum width the line's length is estimated from its character count. The
            // factor is 0.55 of the size up to weight 400 and grows with the weight: at 700 it is
            // 300 / 500 * 0.08 + 0.55 = 0.598, so ten characters at size 20 come to 119.6.
            const float w = c.max_width ? *c.max_width
                                        : (std::max(0.0f, c.weight - 400) / 500 * 0.08f + 0.55f) * c.size *
                                              static_cast<float>(char_count(c.text));
            // The origin lies one size below the top of the box: size 20 at y = 100 covers y from
            // 80 to 104.
            const PaintRect rect{c.origin.x, c.origin.y - c.size, w, c.size * 1.2f};
            // Text lines sit above the boxes painted for them.
            const std::int32_t z =
                c.z > std::numeric_limits<std::int32_t>::max() - 11 ? std::numeric_limits<std::int32_t>::max()
                                                                    : c.z + 11;
            // The raised z saturates because signed overflow is undefined. A line at z 5 is stored
            // at 16, so it beats boxes up to z 15 and loses to a box at 16 only if that was
            // recorded later.
            return RegionParts{HitTextLineShape{c.text, rect}, {}, z, 9, c.transform};
          },
          [](const auto&) -> R { return std::nullopt; },
      },
      cmd);
}

}  // namespace

bool point_in_rounded_rect(Vec2 p, const RoundedRect& rrect) {
  const PaintRect& r = rrect.rect;
  const float dx = p.x - r.x;
  const float dy = p.y - r.y;
  const float w = r.width;
  const float h = r.height;
  if (dx < 0 || dy < 0 || dx > w || dy > h) return false;
  // Capping at half of each side keeps neighbouring corners from overlapping, so at most one of
  // the tests below applies to a point.
  auto limit = [&](float radius) { return std::min({radius, w / 2, h / 2}); };
  auto in_corner = [](float r, float ox, float oy) {  // distances from the corner's edges
    // Compares squared distances from the centre of the corner's circle, with a little slack for
    // rounding. For radius 10, offsets (3, 3) give 49 + 49 = 98, inside; (1, 1) give 81 + 81 =
    // 162, outside.
    return r * r + 0.00001f >= (r - ox) * (r - ox) + (r - oy) * (r - oy);
  };
  const float tl = limit(rrect.radii[0]), tr = limit(rrect.radii[1]);
  const float br = limit(rrect.radii[2]), bl = limit(rrect.radii[3]);
  // Radii run clockwise from the top left. A zero radius never passes its strict comparisons, so a
  // square corner falls through to true.
  if (dx < tl && dy < tl) return in_corner(tl, dx, dy);
  if (dy < tr && dx > w - tr) return in_corner(tr, w - dx, dy);
  if (dx > w - br && dy > h - br) return in_corner(br, w - dx, h - dy);
  if (dx < bl && dy > h - bl) return in_corner(bl, dx, h - dy);
  return true;
}

HitIndex HitIndex::build(const DisplayList& list) {
  HitIndex index;
  index.width = list.width;
  index.height = list.height;
  std::uint64_t order = 0;
  // Starts with an identity entry that pops never remove, so back() is valid even when the list
  // has more pops than pushes.
  std::vector<Transform2D> transforms{Transform2D{}};
  std::vector<HitClip> clips;

  for (const DrawCmd& cmd : list.commands) {
    if (const auto* push = std::get_if<PushTransform>(&cmd)) {
      // Stacked as it is, not combined with the entry beneath, so a clip reads it as the complete
      // mapping from its space to the space of the tested point.
      transforms.push_back(push->transform);
    } else if (std::holds_alternative<PopTransform>(cmd)) {
      if (transforms.size() > 1) transforms.pop_back();
    } else if (const auto* clip = std::get_if<PushClip>(&cmd)) {
      // Stores the transform current at the push; later transform changes do not move the clip.
      clips.push_back(HitClip{clip->rect, transforms.back()});
    } else if (std::holds_alternative<PopClip>(cmd)) {
      if (!clips.empty()) clips.pop_back();
    } else if (const auto* scene = std::get_if<RetainedScene>(&cmd)) {
      index.scenes.push_back(HitSceneEntry{clips, scene->scene, scene->offsets,
                                           std::make_shared<HitSubIndexCell>(), scene->transform, order});
      // Reserves one order number per scene command, so that later outer regions rank above the
      // scene's at equal z. A scene of five drawing commands met at order 3 takes 3 to 7, and the
      // next region gets 8.
      order += scene->scene && scene->scene->commands ? scene->scene->commands->size() : 0;
    } else if (auto parts = region_of(cmd)) {
      index.regions.push_back(HitRegion{clips, std::move(parts->shape), parts->region_id, order, parts->transform,
                                        parts->z, parts->source_kind});
      ++order;
    }
  }
  // The fallback covers the list's whole area at the lowest z and without clips. It must come
  // last: holding the highest order, it even wins over a region at that same lowest z. A point
  // beyond the area that hits nothing else gets no result.
  index.regions.push_back(HitRegion{{},
                                    HitRectShape{PaintRect{0, 0, static_cast<float>(list.width),
                                                           static_cast<float>(list.height)}},
                                    kBackgroundRegionId,
                                    order,
                                    Transform2D{},
                                    std::numeric_limits<std::int32_t>::min(),
                                    8});
  // Needed only for scenes, so a list without them avoids the cost.
  if (!index.scenes.empty()) index.flattened = flatten_display_list(list.commands);
  return index;
}

std::optional<HitResult> HitIndex::hit_test(Vec2 point) const {
  std::optional<HitResult> best;
  // Regions are stored in recording order, not by z, so the first match settles nothing and the
  // loop runs to the end.
  for (const HitRegion& region : regions) {
    if (!inside_clips(point, region.clips)) continue;
    const auto local = region.transform.inverse_apply(point);
    if (!local || !shape_contains(region.shape, *local)) continue;
    if (!beats(region.z, region.order, best)) continue;
    best = HitResult{region.region_id, region.shape,   region.order, region.transform, std::nullopt,
                     std::nullopt,     region.z,       region.source_kind};
  }
  for (const HitSceneEntry& entry : scenes) {
    if (!entry.scene || !inside_clips(point, entry.clips)) continue;
    // Must run before the dereference below, which relies on it to have filled the entry's
    // sub-index. The point goes in unconverted, so the sub-index has to answer in this index's
    // coordinates.
    build_scene_sub_index(*this, entry);
    auto answer = entry.sub_index->index->hit_test(point);
    // A scene's own background does not hide the regions of the outer list.
    if (!answer || answer->region_id == kBackgroundRegionId) continue;
    // The scene numbers its regions from zero, so its order must be shifted before it is compared:
    // order 2 in a scene with base 3 counts as 5.
    answer->order += entry.base_order;
    if (!beats(answer->z, answer->order, best)) continue;
    // The inner hit_test has already filled these. Clearing them means the final step alone
    // decides which positions the winner carries.
    answer->local_point.reset();
    answer->normalized.reset();
    best = std::move(answer);
  }
  if (best) fill_local_position(*best, point);
  return best;
}

}  // namespace zog::draw
