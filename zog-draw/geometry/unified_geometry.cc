/*
 * Turns a display list into vertex geometry plus the index ranges to draw it with.
 * sort_commands_by_z first resolves the push and pop commands into a clip and an opacity for each
 * draw and orders the draws by z. GeometryBuilder then takes them one at a time, and its shape
 * method puts the triangles into the opaque or the translucent list and records which indices
 * belong to which clip. Anything with a faded edge must go to the translucent list, even when its
 * colour is opaque. finish comes last and gives the result away.
 */
#include "zog-draw/geometry/unified_geometry.h"

#include <algorithm>
#include <cmath>

#include "morva-base/overloaded.h"
#include "zog-draw/geometry/gradients.h"
#include "zog-draw/geometry/path_tessellation.h"
#include "zog-draw/geometry/shapes.h"

namespace zog::draw {
namespace {

// Multiplies colour and alpha alike, so half opacity turns (1, 0, 0, 1) into (0.5, 0, 0, 0.5).
// Opacities from 0.999 up leave the colour untouched, the same threshold that decides below
// whether a colour counts as opaque.
PaintColor under(const PaintColor& c, float o) {
  if (o >= 0.999f) return c;
  return {c.r * o, c.g * o, c.b * o, c.a * o};
}

std::vector<BrushStop> stops_under(const std::vector<BrushStop>& stops, float o) {
  std::vector<BrushStop> out = stops;
  for (BrushStop& s : out) s.color = under(s.color, o);
  return out;
}

// One translucent stop is enough to make the whole gradient translucent. An empty list counts as
// opaque.
bool all_opaque(const std::vector<BrushStop>& stops) {
  return std::ranges::all_of(stops, [](const BrushStop& s) { return s.color.a >= 0.999f; });
}

// Pads the end stops without sorting or clamping, as plain rectangles take linear gradients.
std::vector<BrushStop> pad_unsorted(std::vector<BrushStop> stops) {
  if (stops.empty()) return stops;
  // Front and back mean list order, not lowest and highest offset. Stops at 0.2 and 0.8 become 0,
  // 0.2, 0.8, 1, while stops at 0.9 and 0.1 become 0, 0.9, 0.1, 1.
  if (stops.front().offset > 0) stops.insert(stops.begin(), BrushStop{0, stops.front().color});
  if (stops.back().offset < 1) stops.push_back(BrushStop{1, stops.back().color});
  return stops;
}

std::vector<Vec2> rect_corners(const PaintRect& r) {
  return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
}

// The rounded rectangle's outline as a polygon, cubic corners flattened.
std::vector<Vec2> rounded_rect_polygon(const RoundedRect& rrect) {
  const PaintPath path = rounded_rect_to_path(rrect);
  const float tolerance = tessellation_tolerance();
  std::vector<Vec2> points;
  for (const PathCmd& cmd : path.commands) {
    switch (cmd.verb) {
      case PathVerb::MoveTo:
      case PathVerb::LineTo:
        points.push_back(cmd.points[0]);
        break;
      case PathVerb::CubicTo:
        // The curve starts where the previous command ended, which is the last point stored; the
        // path opens with a MoveTo, so there is one. flatten_cubic takes that point by value, so
        // it stays valid while the same vector grows.
        flatten_cubic(points.back(), cmd.points[0], cmd.points[1], cmd.points[2], tolerance, points);
        break;
      case PathVerb::QuadTo:
        // rounded_rect_to_path emits lines and cubics only, so reaching this means that function
        // has changed.
        morva::base::invariant_failed("rounded rectangle path holds a quadratic curve");
      case PathVerb::Close:
        break;
    }
  }
  return points;
}

// Compares exactly: two absent clips are equal, and an absent clip differs from any rectangle.
bool clips_equal(const ClipEntry& a, const ClipEntry& b) { return a == b; }

// Collects the output for one display list. It keeps a reference to the commands, so the list must
// outlive the builder. Draws should arrive in z order, because ranges are recorded in the order of
// the calls and merged only with the one before.
class GeometryBuilder {
 public:
  GeometryBuilder(const DrawList& commands, float scale, CompositorPlan plan)
      : commands_(commands), feather_(feather_for_scale(scale)) {
    out_.plan = std::move(plan);
  }

  void draw(const ScopedDraw& item) {
    // Clip and opacity are set before the visit because the handlers and shape read them from the
    // members.
    clip_ = item.clip;
    opacity_ = item.opacity;
    std::visit(morva::base::Overloaded{
                   [&](const FillRect& c) { fill_rect(c); },
                   [&](const FillRoundedRect& c) { fill_rounded_rect(c); },
                   [&](const StrokeRect& c) {
                     // Rectangle strokes, square or rounded, are drawn for solid brushes only;
                     // another brush leaves no geometry.
                     const auto* solid = std::get_if<SolidBrush>(&c.brush);
                     if (!solid) return;
                     const PaintColor color = under(solid->color, opacity_);
                     // Widths up to 1.5 make rect_frame fade its outer edge to transparent, so
                     // such a frame needs blending even in an opaque colour. The limit here must
                     // match the one in rect_frame.
                     const bool opaque = color.a >= 0.999f && c.width > 1.5f;
                     shape(opaque, c.z, [&](GeometryList& l) {
                       rect_frame(l, c.rect, c.width, color, static_cast<float>(c.z), c.transform);
                     });
                   },
                   [&](const StrokeRoundedRect& c) {
                     const auto* solid = std::get_if<SolidBrush>(&c.brush);
                     if (!solid) return;
                     // Never opaque, since the feathered stroke ends in transparent vertices.
                     shape(false, c.z, [&](GeometryList& l) {
                       stroke_rounded_rect_feathered(l, c.rrect, c.width, under(solid->color, opacity_),
                                                     static_cast<float>(c.z), c.transform, feather_);
                     });
                   },
                   [&](const FillEllipse& c) { fill_ellipse(c); },
                   [&](const FillPath& c) {
                     const PaintColor color = under(c.color, opacity_);
                     // Path triangles get no feather, so the colour alone decides the list.
                     shape(color.a >= 0.999f, c.z, [&](GeometryList& l) {
                       // The command's own rclip cuts the triangles themselves, whereas the clip
                       // of the surrounding scope is only recorded with the index range by shape.
                       append_fill_path(l, c.path, color, static_cast<float>(c.z), c.transform, c.rclip);
                     });
                   },
                   [&](const StrokePath& c) {
                     const PaintColor color = under(c.color, opacity_);
                     shape(color.a >= 0.999f, c.z, [&](GeometryList& l) {
                       append_stroke_path(l, c.path, c.width, color, static_cast<float>(c.z), c.transform, c.rclip);
                     });
                   },
                   [&](const ShadowRect& c) {
                     // A shadow fades with the opacity in force, as everything its box draws does.
                     out_.shadows.push_back(box_shadow_instance(c.box, under(c.color, opacity_), c.offset, c.spread,
                                                                c.blur, c.z, c.transform, c.rclip));
                   },
                   [&](const DrawTextLine& c) { underline(c); },
                   // Text, images and texture composites are drawn by passes of their own.
                   [](const auto&) {},
               },
               commands_[item.index]);
  }

  // Callable only on an expiring builder, because it moves the result out. Padding waits until the
  // last shape is in, so the recorded ranges do not include the padding.
  UnifiedGeometry finish() && {
    out_.opaque.pad_indices();
    out_.translucent.pad_indices();
    return std::move(out_);
  }

 private:
  // Runs build on the chosen list and records the index ranges it added, found by comparing with a
  // mark taken beforehand. One shape may yield several ranges, each tied to its batch. A range
  // that directly continues the last record is joined to it: a record of 6 indices from 0 followed
  // by a range of 6 from 6 becomes 12 from 0.
  template <typename Build>
  void shape(bool opaque, std::int32_t z, Build build) {
    GeometryList& list = opaque ? out_.opaque : out_.translucent;
    const auto mark = list.mark();
    build(list);
    for (const IndexRange& range : list.ranges_since(mark)) {
      if (opaque) {
        auto& segments = out_.opaque_segments;
        // Only the last segment is tried, and its end must be exactly where the range begins, so a
        // joined segment covers no foreign indices. Segments hold no z, so shapes at different
        // depths may share one.
        if (!segments.empty() && clips_equal(segments.back().clip, clip_) && segments.back().batch == range.batch &&
            segments.back().first_index + segments.back().index_count == range.first_index) {
          segments.back().index_count += range.index_count;
        } else {
          segments.push_back({clip_, range.batch, range.first_index, range.index_count});
        }
      } else {
        auto& draws = out_.translucent_draws;
        // Translucent draws carry their z, so a new z starts a new draw even when clip, batch and
        // indices would allow joining.
        if (!draws.empty() && draws.back().z == z && clips_equal(draws.back().clip, clip_) &&
            draws.back().batch == range.batch &&
            draws.back().first_index + draws.back().index_count == range.first_index) {
          draws.back().index_count += range.index_count;
        } else {
          draws.push_back({clip_, z, range.batch, range.first_index, range.index_count});
        }
      }
    }
  }

  // Plain rectangles have no feathered edge, so with every brush they can go to the opaque list if
  // the colours allow it.
  void fill_rect(const FillRect& c) {
    const float z = static_cast<float>(c.z);
    std::visit(morva::base::Overloaded{
                   [&](const SolidBrush& b) {
                     const PaintColor color = under(b.color, opacity_);
                     shape(color.a >= 0.999f, c.z, [&](GeometryList& l) { rect_quad(l, c.rect, color, z, c.transform); });
                   },
                   [&](const LinearGradientBrush& b) {
                     // Opacity is applied before padding, so the added end stops copy colours that
                     // are already faded.
                     const auto stops = pad_unsorted(stops_under(b.stops, opacity_));
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       linear_gradient_polygon(l, rect_corners(c.rect), b.start, b.end, stops, z, c.transform);
                     });
                   },
                   [&](const RadialGradientBrush& b) {
                     const auto stops = stops_under(b.stops, opacity_);
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       // Empty radii make this a rounded rectangle with square corners, so both
                       // kinds of rectangle share one radial grid.
                       radial_gradient_grid(l, RoundedRect{c.rect, {}}, b.center, b.radius, stops, z, c.transform);
                     });
                   },
                   [&](const ConicGradientBrush& b) {
                     const auto stops = stops_under(b.stops, opacity_);
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       conic_gradient_fan(l, c.rect, b.center, b.start_angle, stops, z, c.transform);
                     });
                   },
               },
               c.brush);
  }

  // A solid fill has a transparent fringe and is therefore always translucent. The gradient fills
  // take no feather, so they are sorted by their stops like those of plain rectangles.
  void fill_rounded_rect(const FillRoundedRect& c) {
    const float z = static_cast<float>(c.z);
    std::visit(morva::base::Overloaded{
                   [&](const SolidBrush& b) {
                     shape(false, c.z, [&](GeometryList& l) {
                       fill_rounded_rect_feathered(l, c.rrect, under(b.color, opacity_), z, c.transform, feather_);
                     });
                   },
                   [&](const LinearGradientBrush& b) {
                     // Unlike plain rectangles, which use pad_unsorted, rounded ones pass their
                     // linear stops through prepare_stops, so the same brush may be treated
                     // differently on the two shapes.
                     const auto stops = prepare_stops(stops_under(b.stops, opacity_));
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       linear_gradient_polygon(l, rounded_rect_polygon(c.rrect), b.start, b.end, stops, z,
                                               c.transform);
                     });
                   },
                   [&](const RadialGradientBrush& b) {
                     const auto stops = stops_under(b.stops, opacity_);
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       radial_gradient_grid(l, c.rrect, b.center, b.radius, stops, z, c.transform);
                     });
                   },
                   [&](const ConicGradientBrush& b) {
                     const auto stops = stops_under(b.stops, opacity_);
                     shape(all_opaque(stops), c.z, [&](GeometryList& l) {
                       conic_gradient_grid(l, c.rrect, b.center, b.start_angle, stops, z, c.transform);
                     });
                   },
               },
               c.brush);
  }

  // Handles solid and radial brushes; linear and conic ones draw nothing. The radial case passes
  // the ellipse's own centre and radii and takes just the stops from the brush. Both are
  // feathered, hence translucent.
  void fill_ellipse(const FillEllipse& c) {
    const float z = static_cast<float>(c.z);
    if (const auto* solid = std::get_if<SolidBrush>(&c.brush)) {
      shape(false, c.z, [&](GeometryList& l) {
        fill_ellipse_feathered(l, c.center, c.radii, under(solid->color, opacity_), z, c.transform, feather_);
      });
    } else if (const auto* radial = std::get_if<RadialGradientBrush>(&c.brush)) {
      shape(false, c.z, [&](GeometryList& l) {
        radial_ellipse_rings(l, c.center, c.radii, stops_under(radial->stops, opacity_), z, c.transform, feather_);
      });
    }
  }

  void underline(const DrawTextLine& c) {
    const std::optional<PaintRect> rect = text_line_underline(c);
    if (!rect) return;
    // Without a decoration colour of its own, the line takes the text's colour.
    const PaintColor color = under(c.decoration_color.value_or(c.color), opacity_);
    shape(color.a >= 0.999f, c.z, [&](GeometryList& l) {
      rect_quad(l, *rect, color, static_cast<float>(c.z), c.transform);
    });
  }

  const DrawList& commands_;
  UnifiedGeometry out_;
  float feather_;
  // State of the draw in progress, overwritten at the start of each draw call.
  ClipEntry clip_;
  float opacity_ = 1;
};

}  // namespace

// Places the line a tenth of the text size below origin.y, 0.08 of the size thick but at least 1:
// size 16 gives 1.28, size 10 gives 1. A given max_width is used as the full width; otherwise the
// width is estimated from the character count, without measuring any glyphs.
std::optional<PaintRect> text_line_underline(const DrawTextLine& line) {
  if (!line.underline) return std::nullopt;
  const float thickness = std::max(0.08f * line.size, 1.0f);
  const float top = line.origin.y + 0.1f * line.size;
  float left = line.origin.x;
  float width = 0;
  if (line.max_width) {
    width = std::max(*line.max_width, 0.0f);
  } else {
    // Each character counts as half the text size, a little more for weights above 400. Ten
    // characters at size 16 and weight 700 give 0.548 * 16 * 10 = 87.68.
    const float w = (0.5f + 0.08f * std::max(line.weight - 400, 0.0f) / 500) * line.size *
                    static_cast<float>(char_count(line.text));
    // The estimated line is inset by a tenth of the size at both ends, so 87.68 becomes 84.48 in
    // the example above. Empty text has an estimate of 0 and keeps it, where the subtraction would
    // make the width negative.
    left = line.origin.x + 0.1f * line.size;
    width = w > 0.2f * line.size ? w - 0.2f * line.size : w;
  }
  return PaintRect{left, top, width, thickness};
}

// Half a device pixel in the painter's units: a scale of 2 gives 0.25. isnormal turns away zero,
// NaN, infinity and subnormal values, which fall back to the feather of scale 1.
float feather_for_scale(float scale_factor) {
  return std::isnormal(scale_factor) && scale_factor > 0 ? 0.5f / scale_factor : 0.5f;
}

// Replays the push and pop commands on three stacks and copies the clip and opacity in force into
// each draw, so the draws can then be reordered without their scopes. Each stack starts with a
// neutral entry that is not popped, so back() is valid even after surplus pops.
std::vector<ScopedDraw> sort_commands_by_z(const DrawList& commands) {
  std::vector<ScopedDraw> draws;
  std::vector<ClipEntry> clips{std::nullopt};
  std::vector<Transform2D> transforms{Transform2D{}};
  std::vector<float> opacities{1.0f};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const DrawCmd& cmd = commands[i];
    if (std::holds_alternative<RetainedScene>(cmd)) {
      morva::base::invariant_failed("retained scroll scene must be composed before GPU upload");
    }
    if (const auto* push = std::get_if<PushClip>(&cmd)) {
      // The rectangle is recorded in the space of the transform in force; scissors work in device space.
      const PaintRect mapped = map_rect_bounds(transforms.back(), push->rect);
      ClipEntry entry = mapped;
      // Intersects with the enclosing clip, so each entry is already the combined clip and a draw
      // needs only the top one. A clip from 50 to 150 inside one from 0 to 100 becomes 50 to 100.
      if (const auto& top = clips.back()) {
        const float left = std::max(mapped.x, top->x);
        const float topy = std::max(mapped.y, top->y);
        const float right = std::min(mapped.x + mapped.width, top->x + top->width);
        const float bottom = std::min(mapped.y + mapped.height, top->y + top->height);
        // Clips that do not overlap give an empty rectangle, not nullopt, because nullopt means
        // unclipped and would show everything.
        entry = right - left > 0 && bottom - topy > 0 ? PaintRect{left, topy, right - left, bottom - topy}
                                                     : PaintRect{0, 0, 0, 0};
      }
      clips.push_back(entry);
    } else if (std::holds_alternative<PopClip>(cmd)) {
      if (clips.size() > 1) clips.pop_back();
    } else if (const auto* transform = std::get_if<PushTransform>(&cmd)) {
      // The pushed transform replaces the current one without being multiplied by it. This stack
      // serves only to map clip rectangles; draws use the transform stored in their own command.
      transforms.push_back(transform->transform);
    } else if (std::holds_alternative<PopTransform>(cmd)) {
      if (transforms.size() > 1) transforms.pop_back();
    } else if (const auto* opacity = std::get_if<PushOpacity>(&cmd)) {
      // Nested opacities multiply: 0.5 inside 0.5 gives 0.25.
      opacities.push_back(std::clamp(opacity->opacity, 0.0f, 1.0f) * opacities.back());
    } else if (std::holds_alternative<PopOpacity>(cmd)) {
      if (opacities.size() > 1) opacities.pop_back();
    } else if (const auto z = z_key(cmd)) {
      // Stores the command's index, not a copy, so the result is only meaningful together with the
      // same list. Commands without a z key are left out.
      draws.push_back(ScopedDraw{i, *z, clips.back(), opacities.back()});
    }
  }
  // The sort must be stable so that draws with equal z keep their recorded order: z values 2, 1, 2
  // come out as commands 1, 0, 2.
  std::ranges::stable_sort(draws, [](const ScopedDraw& a, const ScopedDraw& b) { return a.z < b.z; });
  return draws;
}

// The compositor plan comes first, since it can fail and the builder needs it; the geometry is
// then built in z order.
morva::base::Result<UnifiedGeometry> build_unified_geometry(const DrawList& commands, float scale_factor) {
  MORVA_TRY_ASSIGN(CompositorPlan plan, build_compositor_plan(commands));
  GeometryBuilder builder(commands, scale_factor, std::move(plan));
  for (const ScopedDraw& item : sort_commands_by_z(commands)) builder.draw(item);
  return std::move(builder).finish();
}

}  // namespace zog::draw
