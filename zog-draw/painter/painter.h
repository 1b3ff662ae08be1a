// The recorder every producer of 2D output draws into for one frame. It keeps the ordered display list with the
// transform, clip and opacity stacks that commands are recorded under, and side lists for work the renderer does
// outside the ordered list. Clip-aware operations cull or cut their shapes at recording time, so clipped-away
// shapes never reach tessellation; the primitive recorders append as given.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

class TextProvider;

enum class GlyphFormat : std::uint8_t { Coverage = 0, Color = 1 };

// A glyph bitmap, rows packed: one byte per pixel for coverage, four (RGBA) for colour glyphs.
struct GlyphBitmap {
  GlyphFormat format = GlyphFormat::Coverage;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  [[nodiscard]] std::uint32_t bytes_per_pixel() const { return format == GlyphFormat::Color ? 4 : 1; }
};

// One glyph of a shaped run, placed relative to the run's origin in device pixels.
struct ShapedGlyph {
  // A raster of the glyph with its pen position moved right by a part of a pixel, and its left edge from the
  // run's origin as `offset_x` gives the unmoved one's.
  struct Shifted {
    std::shared_ptr<const GlyphBitmap> bitmap;
    float offset_x = 0;
  };
  std::shared_ptr<const GlyphBitmap> bitmap;
  float offset_x = 0;
  float offset_y = 0;
  // The glyph's pen position from the run's origin, and its rasters moved a quarter, a half and three quarters of
  // a pixel right; without them (`shifted[0].bitmap` empty) the glyph is only drawn on whole pixels.
  float pen_x = 0;
  std::array<Shifted, 3> shifted{};
};

// Where a glyph lands when its run starts `run_x` device pixels from the left: the raster whose shift is nearest
// to the pen position's part of a pixel (in quarters, rounding up from an eighth below), and that raster's left
// edge, a whole device pixel. A glyph without shifted rasters is rounded to the nearest whole pixel.
struct GlyphPlacement {
  const std::shared_ptr<const GlyphBitmap>* bitmap = nullptr;
  float x = 0;
};
[[nodiscard]] GlyphPlacement place_glyph(const ShapedGlyph& glyph, float run_x);

// What a run is shaped and rasterised under.
struct TextRunKey {
  std::string text;
  std::optional<std::string> family;
  float device_size = 0;
  float logical_size = 0;
  PaintColor color;
  float weight = 400;
  std::uint8_t style = 0;  // 0 normal, otherwise italic
};

// A run's shaped glyphs, shared with the shaper's cache and never changed once made: a drawer or a bounds query
// holds the run without copying its glyphs or touching their bitmaps' counts.
using ShapedRun = std::shared_ptr<const std::vector<ShapedGlyph>>;

// Shapes and rasterises runs, with a cache of its own (the shaped-text cache implements it). The answer is never
// null; a run without glyphs is an empty vector.
class TextRunShaper {
 public:
  virtual ~TextRunShaper() = default;
  [[nodiscard]] virtual ShapedRun get_or_shape(const TextRunKey& key, const TextProvider& provider) = 0;
};

struct GlyphRecord {
  std::shared_ptr<const GlyphBitmap> bitmap;  // shared with the cache, or a cropped copy
  GlyphFormat format = GlyphFormat::Coverage;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float x = 0;  // top-left, logical pixels
  float y = 0;
  PaintColor color;
  std::int32_t z = 0;
};

struct IconRecord {
  std::filesystem::path path;
  Transform2D transform;
  PaintRect rect;
  Brush tint;
  std::int32_t z = 0;
  float opacity = 1;
  std::optional<PaintRect> device_clip;
  std::optional<RoundedRect> rounded_clip;
  // The colours the icon is drawn with; none keeps the asset's own.
  std::optional<SvgStyle> style;
};

struct ImageRecord {
  std::filesystem::path path;
  Transform2D transform;
  PaintRect rect;
  std::uint8_t mode = 0;  // passed through to the renderer
  std::int32_t z = 0;
  float opacity = 1;
  std::optional<PaintRect> device_clip;
  std::optional<RoundedRect> rounded_clip;
};

struct BackdropBlurRecord {
  PaintRect rect;
  std::shared_ptr<const std::vector<LayerFilter>> filters;
  Transform2D transform;
  std::optional<PaintRect> device_clip;
  std::int32_t z = 0;
};

struct WebviewFrameRecord {
  std::vector<std::uint8_t> pixels;  // 4 bytes per pixel, rows packed
  PaintRect rect;
  Transform2D transform;
  std::optional<PaintRect> device_clip;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  std::uint32_t z = 0;
};

struct OverlayRecord {
  PaintRect rect;
  PaintColor color;
};

// A plain scrim, or one with a rounded hole cut out.
struct ScrimRecord {
  PaintColor color;
  PaintRect rect;
  std::optional<RoundedRect> hole;
};

struct GeneratedMaskRecord {
  std::vector<std::uint8_t> pixels;  // RGBA
  std::uint64_t mask_id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct UrlMaskRecord {
  std::filesystem::path path;
  std::uint64_t mask_id = 0;
};

// A device-space clip shape parallel to the clip rectangles: kind 0 a plain rectangle, kind 1 a rounded one.
struct ClipShape {
  std::uint32_t kind = 0;
  PaintRect rect;
  std::array<float, 4> radii{};
};

// The lengths of the side lists, in the order glyphs, icons, images, web-view frames, backdrop blurs,
// generated masks, url masks, overlays, scrims.
using ContentCounts = std::array<std::uint64_t, 9>;

// Their intersection, or none when it is empty. A NaN operand of a min or max loses to the other operand.
[[nodiscard]] std::optional<PaintRect> intersect_rects(const PaintRect& a, const PaintRect& b);

// The run's width through the provider's advances; without one, 0.55 × size per character.
[[nodiscard]] float measure_text_width(const TextProvider* provider, std::string_view text, float size);

class Painter {
 public:
  // width and height in device pixels; the scale factor is stored as given.
  Painter(float scale_factor, std::uint32_t width, std::uint32_t height);

  Painter(Painter&&) = default;
  Painter& operator=(Painter&&) = default;
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // ---- Primitive recorders: append without culling.
  [[nodiscard]] const Transform2D& current_transform() const { return transforms.back(); }
  void push_transform(const Transform2D& m);
  // Keeps the root entry; an extra pop still records its command.
  void pop_transform();
  void fill_rect(const PaintRect& rect, Brush brush, std::int32_t z);
  void fill_rounded_rect(const RoundedRect& rrect, Brush brush, std::int32_t z);
  void stroke_rounded_rect(const RoundedRect& rrect, float width, Brush brush, std::int32_t z);
  void fill_ellipse(Vec2 center, Vec2 radii, Brush brush, std::int32_t z);
  void fill_path(PaintPath path, PaintColor color, std::int32_t z, std::optional<RoundedRect> rclip);

  // ---- Scroll layers.
  void begin_scroll_layer(std::string layer_id, std::string scroll_key, Vec2 offset, Vec2 scale);
  void begin_keyed_scroll_layer(const std::string& id, Vec2 offset);
  // Stops the program with "unbalanced scroll layer" when no layer is open.
  void end_scroll_layer();

  // ---- Clip queries.
  [[nodiscard]] std::optional<PaintRect> local_clip_rect() const;
  [[nodiscard]] std::optional<RoundedRect> local_clip_rounded_rect() const;

  // ---- Clip, opacity and layer bookkeeping.
  [[nodiscard]] bool has_open_layers() const { return opacity_depth != 0 || scroll_depth != 0; }
  [[nodiscard]] ContentCounts content_counts() const;
  // The length of every list a recording appends to, and the depths it pushes: a place to take a recording back to.
  struct Mark {
    std::size_t commands, transforms, glyphs, icons, images, backdrop_blurs, webview_frames, clip_rects,
        clip_shapes, overlays, scrims, opacities, generated_masks, url_masks;
    std::uint64_t clip_depth, opacity_depth, scroll_depth;
  };
  [[nodiscard]] Mark mark() const;
  // Takes back everything recorded since `at`. What was recorded since must only have appended and pushed, and
  // popped no more than it pushed: cutting every list back to its length then leaves the painter as it was.
  void truncate_to(const Mark& at);
  void push_clip_rect(const PaintRect& rect);
  void push_clip_rect_entry(const PaintRect& rect);
  void push_clip_rounded_rect(const RoundedRect& rrect);
  void pop_clip();
  void push_opacity(float value);
  void pop_opacity();
  void add_hit_region(std::uint32_t id, const PaintRect& rect, std::uint32_t z);
  void draw_retained_scene(std::shared_ptr<const ScrollScene> scene, const ScrollOffsets& offsets);
  void draw_external_texture(const PaintRect& rect, std::uint64_t key, std::uint32_t z, std::uint8_t flag);

  // ---- Clip-aware drawing: dropped shapes record nothing.
  void fill_rect_clipped(const PaintRect& rect, Brush brush, std::int32_t z);
  void fill_rounded_rect_clipped(const RoundedRect& rrect, Brush brush, std::int32_t z);
  void stroke_rounded_rect_clipped(const RoundedRect& rrect, float width, Brush brush, std::int32_t z);
  void fill_circle_clipped(Vec2 center, float r, Brush brush, std::int32_t z);
  void fill_ellipse_clipped(Vec2 center, Vec2 radii, Brush brush, std::int32_t z);
  void fill_path_clipped(PaintPath path, PaintColor color, std::int32_t z);
  void stroke_path_clipped(PaintPath path, float width, PaintColor color, std::int32_t z);
  void draw_rounded_box(const RoundedRect& rrect, std::optional<Brush> fill, bool has_border, float border_width,
                        std::optional<Brush> border, std::int32_t z);
  void draw_snapped_rounded_box(const RoundedRect& rrect, std::optional<Brush> fill, float border_width,
                                std::optional<Brush> border, std::int32_t z);
  void draw_ellipse_box(Vec2 center, Vec2 radii, std::optional<Brush> fill, float border_width,
                        std::optional<Brush> border, std::int32_t z);

  // ---- Images and frames.
  // Inside a scroll layer records `DrawImage`; otherwise culls against the local clip and appends to `images`.
  void draw_image(std::filesystem::path path, Vec2 origin, Vec2 size, std::uint8_t fit, std::int32_t z);
  void draw_webview_frame(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                          const PaintRect& rect, std::uint32_t z);

  // ---- Text.
  void draw_text_run(Vec2 position, std::string text, float size, float weight, std::uint8_t style,
                     std::optional<std::string> family, PaintColor color, std::int32_t z);
  void draw_text_run_plain(Vec2 position, std::string text, float size, float weight, PaintColor color,
                           std::int32_t z);
  void draw_text_run_brush(Vec2 position, std::string text, float size, float weight, std::uint8_t style,
                           std::optional<std::string> family, Brush brush, std::int32_t z);

  // Ends the recorder: the display list with the target size.
  [[nodiscard]] DisplayList finish() &&;

  // ---- State, owned by the painter; the renderer reads the side lists after `finish`.
  DrawList commands;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Transform2D> transforms;
  std::uint64_t clip_depth = 0;
  std::uint64_t opacity_depth = 0;
  std::uint64_t scroll_depth = 0;
  std::vector<GlyphRecord> glyphs;
  std::vector<IconRecord> icons;
  std::vector<ImageRecord> images;
  std::vector<BackdropBlurRecord> backdrop_blurs;
  std::vector<WebviewFrameRecord> webview_frames;
  std::vector<std::optional<PaintRect>> clip_rects;  // device pixels; the root entry holds none
  std::vector<ClipShape> clip_shapes;                // parallel to clip_rects
  std::vector<OverlayRecord> overlays;
  std::vector<ScrimRecord> scrims;
  std::vector<float> opacities;
  std::vector<GeneratedMaskRecord> generated_masks;
  std::vector<UrlMaskRecord> url_masks;
  std::uint32_t target_width = 0;
  std::uint32_t target_height = 0;
  std::shared_ptr<TextProvider> text_provider;
  // Text is shaped while recording only when both the provider and the shaper are set.
  std::shared_ptr<TextRunShaper> run_shaper;
  // While set, the text drawn finds its families here rather than in `text_provider` (a nested document with
  // web fonts of its own).
  std::shared_ptr<const TextProvider> run_fonts;
  std::optional<PaintColor> clear_color;
  float scale_factor = 1;

  // ---- Web page replay.
  // Tightly packed RGBA pixels stretched over (position, size), unless the local clip leaves nothing of it; the
  // record owns the pixels. Drawn with the frames of the web-view list, where a negative z counts as 0.
  void draw_rgba_image(std::vector<std::uint8_t> pixels, std::uint32_t pixel_width, std::uint32_t pixel_height,
                       Vec2 position, Vec2 size, std::int32_t z);
  // The canvas surface uploaded under `surface_id` over the rectangle, with the current transform and the
  // innermost device and rounded clips.
  void draw_canvas_surface(const PaintRect& rect, std::uint64_t surface_id, bool flag, std::int32_t z);
  // A backdrop blur: in order while a group or scroll layer is open (it must blur what that layer holds),
  // otherwise in the backdrop list the renderer works through before compositing.
  void add_backdrop_blur(const Transform2D& transform, std::vector<LayerFilter> effects, const PaintRect& rect,
                         std::optional<PaintRect> device_clip, std::int32_t z);
  // Already built commands appended after the last one.
  void append_commands(DrawList more);

 private:
  [[nodiscard]] float sanitized_scale() const;
  [[nodiscard]] std::optional<RoundedRect> innermost_rounded_clip() const;
  void shape_text_into_glyphs(Vec2 position, const std::string& text, float size, float weight, std::uint8_t style,
                              const std::optional<std::string>& family, PaintColor color, std::int32_t z);

 public:
  // ---- SVG icons.
  // The asset at `path` (resolved by the renderer) scaled into the rectangle: nothing when the rectangle lies
  // outside the local clip; recorded in order (`DrawSvg`) inside an opacity group or scroll layer, else
  // deferred to the icon list with the transform, opacity and clips in force.
  void draw_svg_icon(std::filesystem::path path, Vec2 position, Vec2 size, const SvgStyle& style, std::int32_t z);
};

}  // namespace zog::draw
