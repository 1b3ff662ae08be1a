/*
 * Answers questions about recorded commands, such as equality, stacking key, carried transform and
 * path bounds. The stacking key and transform come from visiting the variant and testing at
 * compile time which fields the alternative has. Path comparison and path bounds both use the
 * verb's point count to skip unused points. The only mutable state shared between calls is the
 * atomic scene id counter.
 */
#include "zog-draw/display_list/draw_cmd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

#include "morva-base/utf8.h"

namespace zog::draw {

std::optional<Vec2> Transform2D::inverse_apply(Vec2 p) const {
  const float det = a * d - b * c;
  // Written as a negated comparison so that a NaN determinant is rejected too.
  if (!(std::fabs(det) >= 1e-12f)) return std::nullopt;
  const float px = p.x - e;
  const float py = p.y - f;
  // With a = d = 2, e = 10 and the rest 0, the point (14, 6) gives px 4, py 6 and det 4, and maps
  // back to (2, 3).
  return Vec2{(d * px - c * py) / det, (a * py - b * px) / det};
}

int PathCmd::point_count() const {
  switch (verb) {
    case PathVerb::MoveTo:
    case PathVerb::LineTo:
      return 1;
    case PathVerb::QuadTo:
      return 2;
    case PathVerb::CubicTo:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

bool operator==(const PathCmd& l, const PathCmd& r) {
  if (l.verb != r.verb) return false;
  for (int i = 0; i < l.point_count(); ++i) {
    if (!(l.points[i] == r.points[i])) return false;
  }
  return true;
}

bool operator==(const RetainedScene& l, const RetainedScene& r) {
  // A scene's identity is its id, not its contents: two handles to scenes of one id are the same scene.
  const std::uint64_t lid = l.scene ? l.scene->id : 0;
  const std::uint64_t rid = r.scene ? r.scene->id : 0;
  // A null scene reads as id 0, which is also a scene's default id, so nullness is compared
  // separately.
  if (lid != rid || (l.scene == nullptr) != (r.scene == nullptr)) return false;
  if (!(l.transform == r.transform)) return false;
  // Absent offsets compare equal to an empty map.
  static const ScrollOffsets kEmpty;
  const ScrollOffsets& lo = l.offsets ? *l.offsets : kEmpty;
  const ScrollOffsets& ro = r.offsets ? *r.offsets : kEmpty;
  return lo == ro;
}

std::uint64_t next_scroll_scene_id() {
  // Ids start at 1, apart from the 0 that stands for no scene. Relaxed order is enough because
  // only uniqueness matters.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

template <typename T>
concept HasZ = requires(const T& t) {
  { t.z } -> std::convertible_to<std::int32_t>;
};
template <typename T>
concept HasTransform = requires(T& t) {
  { t.transform } -> std::convertible_to<Transform2D>;
};

}  // namespace

std::optional<std::int32_t> z_key(const DrawCmd& cmd) {
  return std::visit(
      [](const auto& c) -> std::optional<std::int32_t> {
        if constexpr (HasZ<std::decay_t<decltype(c)>>) return c.z;
        return std::nullopt;
      },
      cmd);
}

const Transform2D* command_transform(const DrawCmd& cmd) {
  return std::visit(
      [](const auto& c) -> const Transform2D* {
        using T = std::decay_t<decltype(c)>;
        // Both excluded kinds have a transform field but are scope commands, which are reported as
        // carrying none.
        if constexpr (HasTransform<T> && !std::is_same_v<T, RetainedScene> && !std::is_same_v<T, PushTransform>) {
          return &c.transform;
        }
        return nullptr;
      },
      cmd);
}

Transform2D* command_transform(DrawCmd& cmd) {
  return const_cast<Transform2D*>(command_transform(static_cast<const DrawCmd&>(cmd)));
}

bool draw_lists_equal(const DrawList& l, const DrawList& r) {
  if (l.size() != r.size()) return false;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (!(l[i] == r[i])) return false;
  }
  return true;
}

std::optional<PaintRect> path_bounds(const PaintPath& path) {
  bool any = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const PathCmd& cmd : path.commands) {
    for (int i = 0; i < cmd.point_count(); ++i) {
      const Vec2 p = cmd.points[i];
      // The first point seeds the box; starting from zero would pull the origin in. Points (5, 5)
      // and (8, 9) give x 5, y 5, width 3, height 4.
      if (!any) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        any = true;
      }
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  if (!any) return std::nullopt;
  return PaintRect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += morva::base::decode_utf8_at(text, at).length) ++count;
  return count;
}

PaintColor srgba8_to_linear_premul(std::uint32_t packed) {
  auto channel = [](std::uint32_t byte) {
    float c = static_cast<float>(byte) / 255.0f;
    if (c <= 0.04045f) {
      c = c * 0.07739938f;
    } else {
      c = std::pow(std::fma(c, 0.9478673f, 0.0521327f), 2.4f);
    }
    return std::clamp(c, 0.0f, 1.0f);
  };
  const float r = channel(packed & 0xFF);
  const float g = channel((packed >> 8) & 0xFF);
  const float b = channel((packed >> 16) & 0xFF);
  const float alpha = std::min(1.0f, static_cast<float>(packed >> 24) / 255.0f);
  // Alpha is not gamma-decoded, and it multiplies the channels after their decoding: 0x800000FF
  // has red 1 and alpha 128/255, giving about (0.502, 0, 0, 0.502).
  return {r * alpha, g * alpha, b * alpha, alpha};
}

}  // namespace zog::draw
