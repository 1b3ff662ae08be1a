/*
 * Walks a draw list once with three stacks: clips, transforms and open effect groups. A push
 * appends its group's record straight away, so parents precede their children in the plan, and the
 * matching pop completes the record with its end and bounds. In between, each drawing command's
 * device box, cut by the current clip, widens the innermost open group; a popped group passes its
 * own area on to its parent. Any unbalanced scope ends the walk with an error instead of a plan.
 */
#include "zog-draw/geometry/compositor_plan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "morva-base/overloaded.h"

namespace zog::draw {
namespace {

// Moves every side outward by `by`: {10, 10, 20, 20} grown by 2 is {8, 8, 24, 24}. Callers clamp
// the amount at 0 so that a box is not shrunk.
PaintRect grow(const PaintRect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Intersection with NaN-tolerant min and max; none unless right >= left and bottom >= top.
std::optional<PaintRect> intersect(const PaintRect& a, const PaintRect& b) {
  const float left = std::fmax(a.x, b.x);
  const float top = std::fmax(a.y, b.y);
  const float right = std::fmin(a.x + a.width, b.x + b.width);
  const float bottom = std::fmin(a.y + a.height, b.y + b.height);
  // The negated comparisons also reject NaN, which remains only where both inputs had a NaN edge.
  // Rectangles that merely touch give a zero-sized result, not none.
  if (!(right >= left) || !(bottom >= top)) return std::nullopt;
  return PaintRect{left, top, right - left, bottom - top};
}

struct LocalBounds {
  PaintRect rect;
  Transform2D transform;
};

// An estimate without font metrics: each character counts as wide as the font size, so 5
// characters at size 16 give 80.
float text_box_width(std::string_view text, float size) { return static_cast<float>(char_count(text)) * size; }

// Boxes are in the command's own space, paired with the transform that takes them to the device.
// The last lambda answers none for every kind not named, so a new command with geometry needs its
// own case or it adds nothing to group bounds.
std::optional<LocalBounds> local_bounds(const DrawCmd& cmd) {
  using R = std::optional<LocalBounds>;
  return std::visit(
      morva::base::Overloaded{
          [](const TextureQuad& c) -> R { return LocalBounds{c.dest, Transform2D{}}; },
          [](const FillRect& c) -> R { return LocalBounds{c.rect, c.transform}; },
          [](const FillRoundedRect& c) -> R { return LocalBounds{c.rrect.rect, c.transform}; },
          [](const StrokeRect& c) -> R { return LocalBounds{grow(c.rect, std::max(c.width / 2, 0.0f)), c.transform}; },
          [](const StrokeRoundedRect& c) -> R {
            // Half the stroke width lies outside the outline, so a width of 4 grows the box by 2
            // on each side.
            return LocalBounds{grow(c.rrect.rect, std::max(c.width / 2, 0.0f)), c.transform};
          },
          [](const DrawText& c) -> R {
            const TextRun& r = c.run;
            // The origin sits on the baseline: the box reaches one size above it and a quarter
            // below. With size 16 and y 100 it runs from 84 to 104.
            return LocalBounds{{r.origin.x, r.origin.y - r.size, text_box_width(r.text, r.size), 1.25f * r.size},
                               c.transform};
          },
          [](const FillEllipse& c) -> R {
            return LocalBounds{{c.center.x - c.radii.x, c.center.y - c.radii.y, 2 * c.radii.x, 2 * c.radii.y},
                               c.transform};
          },
          [](const FillPath& c) -> R {
            const auto b = path_bounds(c.path);
            if (!b) return std::nullopt;
            return LocalBounds{*b, c.transform};
          },
          [](const StrokePath& c) -> R {
            const auto b = path_bounds(c.path);
            if (!b) return std::nullopt;
            return LocalBounds{grow(*b, std::max(c.width / 2, 0.0f)), c.transform};
          },
          [](const ShadowRect& c) -> R {
            const PaintRect& r = c.box.rect;
            const PaintRect moved{r.x + c.offset.x, r.y + c.offset.y, r.width, r.height};
            // Blur 10 with spread 4 grows the moved box by 19. Blur 4 with spread -10 would give
            // -4, so the clamp leaves the box at its moved size.
            return LocalBounds{grow(moved, std::max(1.5f * c.blur + c.spread, 0.0f)), c.transform};
          },
          [](const DrawSvg& c) -> R { return LocalBounds{{c.origin.x, c.origin.y, c.size.x, c.size.y}, c.transform}; },
          [](const DrawImage& c) -> R {
            return LocalBounds{{c.origin.x, c.origin.y, c.size.x, c.size.y}, c.transform};
          },
          [](const DrawTextLine& c) -> R {
            // A given maximum width is used as it is, even when the text is shorter.
            const float w = c.max_width ? *c.max_width : text_box_width(c.text, c.size);
            return LocalBounds{{c.origin.x, c.origin.y - c.size, w, 1.25f * c.size}, c.transform};
          },
          [](const BackdropFilter& c) -> R { return LocalBounds{c.rect, c.transform}; },
          [](const CompositeTexture& c) -> R { return LocalBounds{c.rect, c.transform}; },
          [](const auto&) -> R { return std::nullopt; },
      },
      cmd);
}

// The record is held as an index because the plan may reallocate as nested groups are appended.
// The running area stays none until something with geometry is drawn.
struct OpenGroup {
  std::size_t record = 0;
  std::optional<PaintRect> running;
};

std::string at(std::size_t i) { return std::to_string(i); }

}  // namespace

PaintRect map_rect_bounds(const Transform2D& t, const PaintRect& r) {
  // fmin and fmax pass over NaN, so the first real corner replaces these starting values. Taking
  // extremes of all four corners keeps the size positive under mirroring: x 10 to 30 negated gives
  // x -30 and width 20.
  float x0 = std::numeric_limits<float>::quiet_NaN(), y0 = x0, x1 = x0, y1 = x0;
  for (const Vec2 corner :
       {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x + r.width, r.y + r.height}, Vec2{r.x, r.y + r.height}}) {
    const Vec2 p = t.apply(corner);
    x0 = std::fmin(x0, p.x);
    y0 = std::fmin(y0, p.y);
    x1 = std::fmax(x1, p.x);
    y1 = std::fmax(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<PaintRect> device_bounds(const DrawCmd& cmd) {
  const auto local = local_bounds(cmd);
  if (!local) return std::nullopt;
  return map_rect_bounds(local->transform, local->rect);
}

std::optional<PaintRect> union_rects(const std::optional<PaintRect>& a, const std::optional<PaintRect>& b) {
  // None is the neutral value, so a union can be built up from nothing. A zero-sized rectangle is
  // not none and still stretches the result to its position.
  if (!a) return b;
  if (!b) return a;
  const float left = std::fmin(a->x, b->x);
  const float top = std::fmin(a->y, b->y);
  const float right = std::fmax(a->x + a->width, b->x + b->width);
  const float bottom = std::fmax(a->y + a->height, b->y + b->height);
  return PaintRect{left, top, right - left, bottom - top};
}

morva::base::Result<CompositorPlan> build_compositor_plan(const DrawList& commands) {
  using morva::base::fail;
  CompositorPlan plan;
  // The clip and transform stacks start with a base entry that is never popped, so back() is valid
  // throughout and a size of 1 means that no scope is open.
  std::vector<ClipEntry> clips{std::nullopt};
  std::vector<Transform2D> transforms{Transform2D{}};
  std::vector<OpenGroup> open;

  auto open_group = [&](GroupEffect effect, std::size_t i) {
    // The parent is read before this group goes onto the open stack, otherwise it would name
    // itself. The end is provisional until the pop overwrites it; transform and clip are copied as
    // they stand at the push.
    plan.push_back(GroupRecord{open.empty() ? std::nullopt : std::optional<std::size_t>(open.back().record),
                               std::move(effect), i + 1, i + 1, transforms.back(), clips.back(), std::nullopt});
    open.push_back(OpenGroup{plan.size() - 1, std::nullopt});
  };

  for (std::size_t i = 0; i < commands.size(); ++i) {
    const DrawCmd& cmd = commands[i];
    if (const auto* clip = std::get_if<PushClip>(&cmd)) {
      // Clips are kept as device boxes, so a rotated clip is widened to its bounding box.
      const PaintRect mapped = map_rect_bounds(transforms.back(), clip->rect);
      if (const auto& top = clips.back()) {
        // An empty intersection does not restrict: the group bounds may then be wider than what is drawn, never
        // narrower.
        clips.push_back(intersect(mapped, *top));
      } else {
        clips.emplace_back(mapped);
      }
    } else if (std::holds_alternative<PopClip>(cmd)) {
      if (clips.size() == 1) return fail("PopClip at command " + at(i) + " has no matching PushClip");
      clips.pop_back();
    } else if (const auto* push = std::get_if<PushTransform>(&cmd)) {
      // The pushed transform replaces the current one and is not multiplied with it; the pop
      // brings the previous one back.
      transforms.push_back(push->transform);
    } else if (std::holds_alternative<PopTransform>(cmd)) {
      if (transforms.size() == 1) return fail("PopTransform at command " + at(i) + " has no matching PushTransform");
      transforms.pop_back();
    } else if (const auto* opacity = std::get_if<PushOpacity>(&cmd)) {
      open_group(OpacityEffect{std::clamp(opacity->opacity, 0.0f, 1.0f)}, i);
    } else if (const auto* filter = std::get_if<PushFilter>(&cmd)) {
      LayerFilter copy = filter->filter;
      if (auto* blur = std::get_if<BlurFilter>(&copy)) blur->amount = std::max(blur->amount, 0.0f);
      open_group(std::move(copy), i);
    } else if (std::holds_alternative<PopOpacity>(cmd) || std::holds_alternative<PopFilter>(cmd)) {
      if (open.empty()) return fail("effect pop at command " + at(i) + " has no matching push");
      // The reference stays valid through this branch because nothing is appended to the plan
      // here.
      GroupRecord& record = plan[open.back().record];
      const bool is_opacity = std::holds_alternative<OpacityEffect>(record.effect);
      if (is_opacity != std::holds_alternative<PopOpacity>(cmd)) {
        return fail("mismatched effect pop at command " + at(i));
      }
      std::optional<PaintRect> bounds = open.back().running;
      open.pop_back();
      // The effect's reach is added before the parent sees the area, so the parent covers the
      // filtered result. A group without content stays none, whatever its filter.
      if (const auto* filter = std::get_if<LayerFilter>(&record.effect); filter && bounds) {
        if (const auto* blur = std::get_if<BlurFilter>(filter)) {
          bounds = grow(*bounds, std::max(6 * blur->amount, 0.0f));
        } else if (const auto* shadow = std::get_if<DropShadowFilter>(filter)) {
          const PaintRect moved{bounds->x + shadow->offset.x, bounds->y + shadow->offset.y, bounds->width,
                                bounds->height};
          // The shadow is drawn along with the content, so both areas count. For {0, 0, 10, 10},
          // offset (5, 5) and blur 1, the shadow box is {-1, -1, 22, 22}, which already holds the
          // content.
          bounds = union_rects(bounds, grow(moved, std::max(6 * shadow->blur, 0.0f)));
        }
      }
      record.end = i;
      record.bounds = bounds;
      if (!open.empty()) open.back().running = union_rects(open.back().running, bounds);
    } else if (!open.empty()) {
      auto bounds = device_bounds(cmd);
      // A command wholly outside the clip becomes none here and leaves the group's area unchanged.
      if (bounds && clips.back()) bounds = intersect(*bounds, *clips.back());
      open.back().running = union_rects(open.back().running, bounds);
    }
  }
  if (!open.empty()) {
    // Names the innermost open group by its start, one past the push: a push at command 2 reads
    // "before command 3".
    return fail("effect push before command " + at(plan[open.back().record].start) + " has no matching pop");
  }
  if (clips.size() > 1) return fail("display list has " + at(clips.size() - 1) + " unclosed clip scope(s)");
  if (transforms.size() > 1) {
    return fail("display list has " + at(transforms.size() - 1) + " unclosed transform scope(s)");
  }
  return plan;
}

}  // namespace zog::draw
