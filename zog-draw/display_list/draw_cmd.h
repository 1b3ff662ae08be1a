// The display list: every drawing is first recorded as an ordered list of `DrawCmd` values, read afterwards by the
// renderer, the hit index and the scroll scenes. A `DrawCmd` is a variant whose index is the command's kind number,
// so the order of the alternatives below is part of the format.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zog-draw/paint_color.h"

namespace zog::draw {

class TextProvider;

struct Vec2 {
  float x = 0;
  float y = 0;

  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct PaintRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  friend bool operator==(const PaintRect&, const PaintRect&) = default;
};

// Radii in the order top-left, top-right, bottom-right, bottom-left.
struct RoundedRect {
  PaintRect rect;
  std::array<float, 4> radii{};

  friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Transform2D {
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float e = 0;
  float f = 0;

  [[nodiscard]] Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // This transform applied after `m`: the product a push records.
  [[nodiscard]] Transform2D multiply(const Transform2D& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
  }
  // The point mapped back through the transform; none when the determinant's magnitude is below 1e-12.
  [[nodiscard]] std::optional<Vec2> inverse_apply(Vec2 p) const;
  [[nodiscard]] Transform2D translated_by(float dx, float dy) const {
    Transform2D t = *this;
    t.e += dx;
    t.f += dy;
    return t;
  }

  friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

struct BrushStop {
  float offset = 0;
  PaintColor color;

  friend bool operator==(const BrushStop&, const BrushStop&) = default;
};

struct SolidBrush {
  PaintColor color;
  friend bool operator==(const SolidBrush&, const SolidBrush&) = default;
};
struct LinearGradientBrush {
  Vec2 start;
  Vec2 end;
  std::vector<BrushStop> stops;
  friend bool operator==(const LinearGradientBrush&, const LinearGradientBrush&) = default;
};
struct RadialGradientBrush {
  float radius = 0;
  Vec2 center;
  std::vector<BrushStop> stops;
  friend bool operator==(const RadialGradientBrush&, const RadialGradientBrush&) = default;
};
// The start angle is in radians.
struct ConicGradientBrush {
  float start_angle = 0;
  Vec2 center;
  std::vector<BrushStop> stops;
  friend bool operator==(const ConicGradientBrush&, const ConicGradientBrush&) = default;
};
// Kinds 0 solid, 1 linear, 2 radial, 3 conic: the variant index.
using Brush = std::variant<SolidBrush, LinearGradientBrush, RadialGradientBrush, ConicGradientBrush>;

struct TextRun {
  std::string text;
  std::optional<std::string> family;
  Vec2 origin;  // start of the baseline
  PaintColor color;
  float size = 0;
  float optical_size = 0;  // 0 or less: the size drives the optical-size axis
  float weight = 400;
  bool italic = false;
  // The fonts the run's family is found in (a nested document's own web fonts); none: the painter's.
  std::shared_ptr<const TextProvider> fonts;

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct SvgStyle {
  std::optional<PaintColor> fill;
  std::optional<PaintColor> stroke;
  std::optional<float> stroke_width;

  friend bool operator==(const SvgStyle&, const SvgStyle&) = default;
};

enum class PathVerb : std::uint32_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CubicTo = 3, Close = 4 };

// MoveTo and LineTo use points[0]; QuadTo the control and the end; CubicTo all three.
struct PathCmd {
  PathVerb verb = PathVerb::MoveTo;
  std::array<Vec2, 3> points{};

  [[nodiscard]] int point_count() const;
  // Only the points the verb uses are compared.
  friend bool operator==(const PathCmd& l, const PathCmd& r);
};

struct PaintPath {
  std::vector<PathCmd> commands;
  bool even_odd = false;  // false fills by the non-zero rule

  void move_to(float x, float y) { commands.push_back({PathVerb::MoveTo, {Vec2{x, y}}}); }
  void line_to(float x, float y) { commands.push_back({PathVerb::LineTo, {Vec2{x, y}}}); }
  void quad_to(Vec2 c, Vec2 p) { commands.push_back({PathVerb::QuadTo, {c, p}}); }
  void cubic_to(Vec2 c1, Vec2 c2, Vec2 p) { commands.push_back({PathVerb::CubicTo, {c1, c2, p}}); }
  void close() { commands.push_back({PathVerb::Close, {}}); }

  friend bool operator==(const PaintPath&, const PaintPath&) = default;
};

// Layer filters, in declaration order.
struct BlurFilter {
  float amount = 0;  // logical pixels
  friend bool operator==(const BlurFilter&, const BlurFilter&) = default;
};
// Four rows of four, then the bias row: a 4 x 5 matrix on straight sRGB colour.
struct ColorMatrixFilter {
  std::array<float, 20> values{};
  friend bool operator==(const ColorMatrixFilter&, const ColorMatrixFilter&) = default;
};
struct DropShadowFilter {
  Vec2 offset;
  float blur = 0;
  std::uint32_t color = 0;  // packed 8-bit RGBA, red in the low byte
  friend bool operator==(const DropShadowFilter&, const DropShadowFilter&) = default;
};
struct MaskPlacement {
  Transform2D inverse_transform;  // layout space to mask space
  PaintRect painting_rect;
  PaintRect tile_rect;
  Vec2 tile_step;
  bool repeat_x = false;
  bool repeat_y = false;
  bool flip_y = false;
  friend bool operator==(const MaskPlacement&, const MaskPlacement&) = default;
};
// An absent placement means an untransformed mask covering the area exactly.
struct MaskFilter {
  std::uint64_t texture_id = 0;
  PaintRect area;
  std::optional<MaskPlacement> placement;
  bool luminance = false;
  friend bool operator==(const MaskFilter&, const MaskFilter&) = default;
};
struct MaskLayer {
  MaskFilter mask;
  std::uint8_t composite = 0;  // compositing with the layers beneath
  std::uint8_t text_clipped = 0;
  friend bool operator==(const MaskLayer&, const MaskLayer&) = default;
};
struct MaskStackFilter {
  std::vector<MaskLayer> layers;
  friend bool operator==(const MaskStackFilter&, const MaskStackFilter&) = default;
};
using LayerFilter = std::variant<BlurFilter, ColorMatrixFilter, DropShadowFilter, MaskFilter, MaskStackFilter>;

struct ScrollScene;
// Scroll key to the scroll offset to use in a frame.
using ScrollOffsets = std::map<std::string, Vec2>;

// Kinds 0 to 29. z is the stacking key (larger draws above); transform is the transform current at recording;
// rclip the rounded clip in force; dclip the device-space clip on top of the painter's clip stack.
struct RetainedScene {
  Transform2D transform;
  std::shared_ptr<const ScrollScene> scene;
  std::shared_ptr<const ScrollOffsets> offsets;
  // The same scene id, equal transforms and equal offset maps.
  friend bool operator==(const RetainedScene& l, const RetainedScene& r);
};
struct BeginScrollLayer {
  Vec2 origin;  // translation of the transform after the scroll translation was pushed
  std::string layer_id;
  std::string scroll_key;
  Vec2 offset;
  Vec2 scale;
  std::array<float, 4> outer_linear{1, 0, 0, 1};  // a, b, c, d before the push
  friend bool operator==(const BeginScrollLayer&, const BeginScrollLayer&) = default;
};
struct EndScrollLayer {
  friend bool operator==(const EndScrollLayer&, const EndScrollLayer&) = default;
};
struct PushRoundedClip {
  std::array<float, 4> radii{};  // device pixels
  friend bool operator==(const PushRoundedClip&, const PushRoundedClip&) = default;
};
struct TextureQuad {
  std::int32_t z = 0;
  std::optional<RoundedRect> rclip;
  PaintRect dest;  // device pixels
  std::uint64_t texture_id = 0;
  std::array<float, 4> tex_coords{0, 0, 1, 1};  // left, top, right, bottom
  friend bool operator==(const TextureQuad&, const TextureQuad&) = default;
};
struct FillRect {
  std::int32_t z = 0;
  PaintRect rect;
  Transform2D transform;
  Brush brush;
  friend bool operator==(const FillRect&, const FillRect&) = default;
};
struct FillRoundedRect {
  std::int32_t z = 0;
  RoundedRect rrect;
  Transform2D transform;
  Brush brush;
  friend bool operator==(const FillRoundedRect&, const FillRoundedRect&) = default;
};
struct StrokeRect {
  float width = 0;
  std::int32_t z = 0;
  PaintRect rect;
  Transform2D transform;
  Brush brush;
  friend bool operator==(const StrokeRect&, const StrokeRect&) = default;
};
struct StrokeRoundedRect {
  float width = 0;
  std::int32_t z = 0;
  RoundedRect rrect;
  Transform2D transform;
  Brush brush;
  friend bool operator==(const StrokeRoundedRect&, const StrokeRoundedRect&) = default;
};
struct DrawText {
  bool flag = false;
  std::int32_t z = 0;
  Transform2D transform;
  std::uint64_t word = 0;
  std::optional<Brush> brush;  // absent: the glyphs take the run's colour
  TextRun run;
  friend bool operator==(const DrawText&, const DrawText&) = default;
};
struct FillEllipse {
  std::int32_t z = 0;
  Vec2 center;
  Vec2 radii;
  Transform2D transform;
  Brush brush;
  friend bool operator==(const FillEllipse&, const FillEllipse&) = default;
};
struct FillPath {
  std::int32_t z = 0;
  std::optional<RoundedRect> rclip;
  PaintColor color;
  Transform2D transform;
  PaintPath path;
  friend bool operator==(const FillPath&, const FillPath&) = default;
};
struct StrokePath {
  float width = 0;
  std::int32_t z = 0;
  std::optional<RoundedRect> rclip;
  PaintColor color;
  Transform2D transform;
  PaintPath path;
  friend bool operator==(const StrokePath&, const StrokePath&) = default;
};
struct ShadowRect {
  RoundedRect box;
  PaintColor color;
  Vec2 offset;
  float spread = 0;
  float blur = 0;
  std::int32_t z = 0;
  Transform2D transform;
  std::optional<RoundedRect> rclip;
  friend bool operator==(const ShadowRect&, const ShadowRect&) = default;
};
struct HitRect {
  std::uint32_t region_id = 0;
  std::int32_t z = 0;
  Transform2D transform;
  PaintRect rect;
  friend bool operator==(const HitRect&, const HitRect&) = default;
};
struct HitRoundedRect {
  std::uint32_t region_id = 0;
  std::int32_t z = 0;
  Transform2D transform;
  RoundedRect rrect;
  friend bool operator==(const HitRoundedRect&, const HitRoundedRect&) = default;
};
struct HitEllipse {
  std::uint32_t region_id = 0;
  std::int32_t z = 0;
  Vec2 center;
  Vec2 radii;
  Transform2D transform;
  friend bool operator==(const HitEllipse&, const HitEllipse&) = default;
};
struct DrawSvg {
  std::int32_t z = 0;
  Vec2 origin;
  Vec2 size;
  Transform2D transform;
  std::optional<SvgStyle> style;
  std::filesystem::path path;
  friend bool operator==(const DrawSvg&, const DrawSvg&) = default;
};
struct DrawImage {
  std::uint8_t fit = 0;
  std::int32_t z = 0;
  Vec2 origin;
  Vec2 size;
  Transform2D transform;
  std::filesystem::path path;
  friend bool operator==(const DrawImage&, const DrawImage&) = default;
};
struct DrawTextLine {
  std::int32_t z = 0;
  Transform2D transform;
  std::uint64_t word = 0;
  std::string text;
  std::string second_text;  // carried, not drawn
  std::optional<std::string> family;
  std::optional<float> max_width;
  Vec2 origin;
  PaintColor color;
  std::optional<PaintColor> decoration_color;
  float size = 0;
  float weight = 400;
  bool underline = false;
  bool italic = false;
  friend bool operator==(const DrawTextLine&, const DrawTextLine&) = default;
};
struct PushClip {
  PaintRect rect;  // in the space of the transform in force
  friend bool operator==(const PushClip&, const PushClip&) = default;
};
struct PopClip {
  friend bool operator==(const PopClip&, const PopClip&) = default;
};
struct PushTransform {
  Transform2D transform;  // already the product with the transform in force
  friend bool operator==(const PushTransform&, const PushTransform&) = default;
};
struct PopTransform {
  friend bool operator==(const PopTransform&, const PopTransform&) = default;
};
struct PushOpacity {
  float opacity = 1;
  friend bool operator==(const PushOpacity&, const PushOpacity&) = default;
};
struct PopOpacity {
  friend bool operator==(const PopOpacity&, const PopOpacity&) = default;
};
struct PushFilter {
  LayerFilter filter;
  friend bool operator==(const PushFilter&, const PushFilter&) = default;
};
struct PopFilter {
  friend bool operator==(const PopFilter&, const PopFilter&) = default;
};
struct BackdropFilter {
  std::vector<LayerFilter> filters;
  PaintRect rect;
  Transform2D transform;
  std::optional<PaintRect> dclip;
  std::int32_t z = 0;
  friend bool operator==(const BackdropFilter&, const BackdropFilter&) = default;
};
struct CompositeTexture {
  bool premultiplied = false;
  std::int32_t z = 0;
  float opacity = 1;
  std::optional<PaintRect> dclip;
  std::optional<RoundedRect> rclip;
  PaintRect rect;
  std::uint64_t texture_id = 0;
  Transform2D transform;
  friend bool operator==(const CompositeTexture&, const CompositeTexture&) = default;
};

using DrawCmd =
    std::variant<RetainedScene, BeginScrollLayer, EndScrollLayer, PushRoundedClip, TextureQuad, FillRect,
                 FillRoundedRect, StrokeRect, StrokeRoundedRect, DrawText, FillEllipse, FillPath, StrokePath,
                 ShadowRect, HitRect, HitRoundedRect, HitEllipse, DrawSvg, DrawImage, DrawTextLine, PushClip, PopClip,
                 PushTransform, PopTransform, PushOpacity, PopOpacity, PushFilter, PopFilter, BackdropFilter,
                 CompositeTexture>;
static_assert(std::variant_size_v<DrawCmd> == 30);

using DrawList = std::vector<DrawCmd>;

// What `Painter::finish` hands to the renderer and what the hit index is built from.
struct DisplayList {
  DrawList commands;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A scroll container's content, retained and drawn again by `RetainedScene` with live scroll offsets.
// Immutable once created; commands are shared by every command and hit-index entry that names the scene.
struct ScrollScene {
  std::shared_ptr<const DrawList> commands;
  std::uint64_t id = 0;
  Transform2D base_transform;  // current when the content was recorded
};

// A fresh scene id from the process-wide counter.
[[nodiscard]] std::uint64_t next_scroll_scene_id();

[[nodiscard]] inline std::uint32_t kind_of(const DrawCmd& cmd) { return static_cast<std::uint32_t>(cmd.index()); }

// Whether the command is one of `Kinds`.
template <typename... Kinds>
[[nodiscard]] bool holds_any_of(const DrawCmd& cmd) {
  return (std::holds_alternative<Kinds>(cmd) || ...);
}

// The classes of commands the renderer, the layers and the scroll scenes tell apart.

// Hit regions: they feed the hit index and draw nothing.
[[nodiscard]] inline bool is_hit_region(const DrawCmd& cmd) {
  return holds_any_of<HitRect, HitRoundedRect, HitEllipse>(cmd);
}
// A scroll container's content, retained or recorded in place: the frame's scroll content is tiled.
[[nodiscard]] inline bool begins_scroll_content(const DrawCmd& cmd) {
  return holds_any_of<RetainedScene, BeginScrollLayer>(cmd);
}
// A retained scene or either end of a scroll layer.
[[nodiscard]] inline bool is_scroll_scope(const DrawCmd& cmd) {
  return begins_scroll_content(cmd) || std::holds_alternative<EndScrollLayer>(cmd);
}
[[nodiscard]] inline bool is_transform_scope(const DrawCmd& cmd) {
  return holds_any_of<PushTransform, PopTransform>(cmd);
}
// Either end of an opacity or filter group, which draws its content into a layer of its own.
[[nodiscard]] inline bool is_group_scope(const DrawCmd& cmd) {
  return holds_any_of<PushOpacity, PopOpacity, PushFilter, PopFilter>(cmd);
}
[[nodiscard]] inline bool closes_group(const DrawCmd& cmd) { return holds_any_of<PopOpacity, PopFilter>(cmd); }
// What the compositor draws itself: group scopes, backdrop filters and texture composites.
[[nodiscard]] inline bool is_composited(const DrawCmd& cmd) {
  return is_group_scope(cmd) || holds_any_of<BackdropFilter, CompositeTexture>(cmd);
}
[[nodiscard]] inline bool draws_text(const DrawCmd& cmd) { return holds_any_of<DrawText, DrawTextLine>(cmd); }
// Commands that put pixels on the target: shapes, text, images, textures and the composited draws.
[[nodiscard]] inline bool draws_pixels(const DrawCmd& cmd) {
  return holds_any_of<TextureQuad, FillRect, FillRoundedRect, StrokeRect, StrokeRoundedRect, DrawText, FillEllipse,
                      FillPath, StrokePath, ShadowRect, DrawSvg, DrawImage, DrawTextLine, BackdropFilter,
                      CompositeTexture>(cmd);
}

// The stacking key: none for the scope commands (kinds 0-3 and 20-27), otherwise the command's z.
[[nodiscard]] std::optional<std::int32_t> z_key(const DrawCmd& cmd);

// The transform a drawing command carries; none for kinds without one (0-4, 20-27).
[[nodiscard]] const Transform2D* command_transform(const DrawCmd& cmd);
[[nodiscard]] Transform2D* command_transform(DrawCmd& cmd);

// Element by element, stopping at the first difference; lists of different lengths differ.
[[nodiscard]] bool draw_lists_equal(const DrawList& l, const DrawList& r);

// The smallest rectangle holding every point of the path, control points included; none without points.
[[nodiscard]] std::optional<PaintRect> path_bounds(const PaintPath& path);

// The number of characters of UTF-8 text (each ill-formed sequence counts as one).
[[nodiscard]] std::size_t char_count(std::string_view text);

// A packed 8-bit colour (red in bits 0-7, alpha in bits 24-31) as premultiplied linear colour.
[[nodiscard]] PaintColor srgba8_to_linear_premul(std::uint32_t packed);

}  // namespace zog::draw
