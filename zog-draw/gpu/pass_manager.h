// The GPU objects the 2D renderer draws with for one pair of colour formats (the window surface's and the
// offscreen targets'), and the unified pass that records a frame's solid geometry into a target, directly or
// through an offscreen target and the compositor.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/computations.h"
#include "zog-draw/gpu/frame_upload.h"
#include "zog-draw/gpu/gpu_object.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/text_prep.h"

namespace zog::draw {

// Whether each kind of target blends sRGB-encoded values (as CSS blending does) rather than linear ones.
struct GammaFlags {
  bool surface = false;
  bool offscreen = false;

  friend bool operator==(const GammaFlags&, const GammaFlags&) = default;
};

[[nodiscard]] bool is_float_format(WGPUTextureFormat format);

// A scale or zoom as the renderer uses it: the value when it is positive and finite, else 1.
[[nodiscard]] inline float sanitized_scale(float value) { return std::isfinite(value) && value > 0 ? value : 1.0f; }

// The flags for a surface format S and offscreen format O. With the high-dynamic-range option the offscreen flag is
// true and the surface flag true unless S is sRGB; without it an sRGB or float S gives false/false, otherwise the
// surface flag is true and the offscreen flag true unless O is float.
[[nodiscard]] GammaFlags gamma_flags(WGPUTextureFormat surface, WGPUTextureFormat offscreen, bool high_dynamic_range);

// Rgba8UnormSrgb for an sRGB surface, else Rgba8Unorm (both always renderable).
[[nodiscard]] WGPUTextureFormat choose_offscreen_format(WGPUTextureFormat surface);

// The compositor program with its plain return replaced: decode an sRGB offscreen for a linear surface, encode for a
// gamma surface otherwise (a no-op where the spaces agree).
[[nodiscard]] std::string compositor_source(const GammaFlags& flags);
// The compositor's own GAMMA_BLEND: a linear offscreen drawn onto a gamma surface.
[[nodiscard]] bool compositor_gamma(const GammaFlags& flags);

// Publishes the offscreen flag process-wide for glyph rasterisation; a change drops every shaped run, whose
// coverage was computed for the other space. Returns whether the flag changed.
bool publish_offscreen_gamma(bool flag);
[[nodiscard]] bool offscreen_gamma();

// ZOG_IMAGE_NO_DEPTH, read on every call: on for "1" or "true" in any ASCII case.
[[nodiscard]] bool image_depth_disabled();

// The scissor of a float rectangle in a W x H target; none when nothing may be drawn (an empty target, a value
// that is not finite, a non-positive size, or no overlap with the target).
struct ScissorRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};
[[nodiscard]] std::optional<ScissorRect> scissor_from_rect(float x, float y, float w, float h,
                                                           std::uint32_t target_width, std::uint32_t target_height);
// Rectangles of pixels: the pixels in both (none when they do not overlap), the smallest rectangle holding both (an
// empty one holds nothing), and one holding the pixels of `a` outside `b` (none when `b` covers them all).
[[nodiscard]] std::optional<ScissorRect> pixel_intersection(const ScissorRect& a, const ScissorRect& b);
[[nodiscard]] ScissorRect pixel_bounds_union(const ScissorRect& a, const ScissorRect& b);
[[nodiscard]] std::optional<ScissorRect> pixel_remainder(const ScissorRect& a, const ScissorRect& b);

// The 32-byte uniform block of every program that places geometry.
struct ViewportUniform {
  float scale[2] = {1, 1};
  float translate[2] = {-1, 1};
  float scroll_offset[2] = {0, 0};
  float pad[2] = {0, 0};
};
static_assert(sizeof(ViewportUniform) == 32);

// A render pipeline compiled on the GPU library's worker threads. A slot is either compiling (or compiled) or left
// to start later, holding what its compile needs; asking it for its pipeline starts a compile left to start later
// and waits for that compile alone.
class PipelineSlot {
 public:
  struct State;
  PipelineSlot() = default;
  explicit PipelineSlot(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // The pipeline, once compiled; none for an empty slot or a failed compile.
  [[nodiscard]] WGPURenderPipeline get() const;
  explicit operator bool() const { return get() != nullptr; }
  // Starts the compile of a slot left to start later; does nothing to one compiling or compiled.
  void start() const;
  // Whether its compile has started (a slot made compiling has).
  [[nodiscard]] bool started() const;

 private:
  std::shared_ptr<State> state_;
};

struct SolidFamily {
  PipelineSlot pipeline;
  // Unified-pass families only: the program for triangles of one colour each.
  PipelineSlot flat_pipeline;
  GpuBindGroupLayout viewport_layout;
  GpuBindGroupLayout z_layout;
};

struct TexturedFamily {
  PipelineSlot pipeline;
  // Image family only: the program for textures without a rounded clip whose samples are not linear (the page's
  // tiles and layers), which leaves out the per-pixel work of the general one.
  PipelineSlot plain_pipeline;
  // Image family only: the program for linear textures without a rounded clip drawn whole, one texel to a device
  // pixel (`texel_exact`).
  PipelineSlot texel_pipeline;
  GpuBindGroupLayout viewport_layout;
  GpuBindGroupLayout z_layout;
  GpuBindGroupLayout texture_layout;
  GpuBindGroupLayout params_layout;  // image family only
  GpuSampler sampler;
  bool depth_tested = true;
};

// Where a frame is drawn.
struct FrameTarget {
  WGPUTextureView view = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The part of the target a frame draws again, in device pixels; none: all of it. Outside it the target keeps
  // what the last frame left there.
  std::optional<ScissorRect> damage;
};

// A texture drawn as a quad by the unified pass: an image, an SVG icon's raster, or a composited texture (a
// retained layer, a canvas, a mask). At equal z they draw after text, in this order.
enum class TexturedKind : std::uint8_t { Image, Svg, Composite };

struct TexturedDraw {
  TexturedKind kind = TexturedKind::Image;
  WGPUTextureView view = nullptr;  // must stay alive until the frame is submitted
  std::array<Vec2, 4> corners{};   // layout pixels: top-left, top-right, bottom-right, bottom-left of the texture
  std::array<float, 4> tex_coords{0, 0, 1, 1};  // left, top, right, bottom
  float z = 0;
  float opacity = 1;
  bool premultiplied = false;  // the texture holds premultiplied colour
  bool source_linear = true;   // sampling gives linear values (an sRGB or float texture)
  std::array<std::uint32_t, 2> texture_size{0, 0};  // texels; 0 when not known
  ClipEntry clip;              // scissor, device pixels
  std::optional<RoundedRect> rounded_clip;  // device pixels
  // Composites: what the texture belongs to. The resources cached for the draw go once it is gone.
  std::weak_ptr<const void> source;
};

// A backdrop effect group: what lies behind the rectangle, run through its effects in order (blur, colour matrix,
// drop shadow) and drawn back inside it. Drawn in offscreen mode only.
struct EffectGroup {
  PaintRect rect;  // layout pixels, placed by the transform
  Transform2D transform;
  float z = 0;
  ClipEntry clip;  // device pixels
  std::vector<LayerFilter> effects;
};

// The result of a filter pass: a new texture of the surface format.
struct FilterOutput {
  GpuTexture texture;
  GpuTextureView view;
};

// The 112-byte parameter block of the mask filter program: the working area (layout position and size of the
// target), the mask's placement, and whether the pass outputs the coverage itself.
struct MaskParams {
  float surface_origin[2] = {0, 0};
  float surface_size[2] = {0, 0};
  float inverse_x[4] = {1, 0, 0, 0};
  float inverse_y[4] = {0, 1, 0, 0};
  float paint_rect[4] = {0, 0, 0, 0};
  float tile_rect[4] = {0, 0, 0, 0};
  float tile_step[2] = {0, 0};
  std::uint32_t extra_flags[2] = {0, 0};
  std::uint32_t flags[4] = {0, 0, 0, 0};  // luminance, repeat x, repeat y, flip y
};
static_assert(sizeof(MaskParams) == 112);
// Without a placement the mask covers its area exactly, untransformed and not repeated.
[[nodiscard]] MaskParams mask_params(const MaskFilter& mask, Vec2 origin, Vec2 size, bool output_coverage);

// The 48-byte parameter block of the image program.
struct ImageParams {
  float opacity = 1;
  float premultiplied_input = 0;
  float clip_enabled = 0;
  float source_linear = 1;
  float clip_rect[4] = {0, 0, 0, 0};
  float clip_radii[4] = {0, 0, 0, 0};

  friend bool operator==(const ImageParams&, const ImageParams&) = default;
};
static_assert(sizeof(ImageParams) == 48);
[[nodiscard]] ImageParams image_params(const TexturedDraw& draw);
// Whether a linear texture without a rounded clip is drawn whole and upright with each texel on one device pixel
// (corners in layout pixels, placed at (corner + scroll) × scale): its texel program then gives the general
// program's colours.
[[nodiscard]] bool texel_exact(const TexturedDraw& draw, float scale, std::array<float, 2> scroll);

// A vertex of the scrim and overlay meshes: position (layout pixels), colour as recorded, depth.
struct ScreenVertex {
  float x = 0;
  float y = 0;
  float color[4] = {0, 0, 0, 0};
  float depth = 0;
};
static_assert(sizeof(ScreenVertex) == 28);

struct ScreenMesh {
  std::vector<ScreenVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// The quad (x, y), (x + w, y), (x + w, y + h), (x, y + h) with indices 0, 1, 2, 0, 2, 3.
[[nodiscard]] ScreenMesh quad_mesh(const PaintRect& rect, const PaintColor& color, float depth);
// The hole of a cut-out scrim as a triangle fan: the centre, then each corner's 33 arc points (a single point for
// a radius of 0 or less; radii clamped to half the hole's width and height), counter-clockwise from top-left.
[[nodiscard]] ScreenMesh scrim_hole_fan(const RoundedRect& hole, const PaintColor& color, float depth);

struct FrameOptions {
  WGPUColor clear{0, 0, 0, 0};
  bool load = false;    // direct mode: keep the target's colour and depth
  bool direct = false;  // one pass straight into the target, else offscreen and composite
  // Offscreen mode: an opaque fill covers the target's damage whole, so that every colour the clear would give it is
  // drawn over; the clear resets the damage's depth alone.
  bool damage_covered = false;
};

class PassManager {
 public:
  // Everything for a surface format and an offscreen format; publishes the offscreen gamma flag. The image
  // pipelines test depth unless `image_depth_tested` is false. It is the maker's to give (from its
  // `RendererSettings`), never read here: a manager is often made on a worker, where the environment is not read.
  // Its pipelines compile on the GPU library's worker threads: those a page's first frame draws with start at once,
  // the others when `start_remaining_pipelines` is called or when one is first drawn with. A program is parsed when
  // the first pipeline drawing with it starts compiling.
  [[nodiscard]] static std::unique_ptr<PassManager> create(WGPUDevice device, WGPUTextureFormat surface_format,
                                                           WGPUTextureFormat offscreen_format,
                                                           bool high_dynamic_range, bool image_depth_tested);
  // Starts the compiles left to start later; later calls do nothing. The renderer calls it once the GPU has done
  // its first frame, so that they neither delay the first frame's compiles nor compete with its drawing for the
  // processor.
  void start_remaining_pipelines();

  [[nodiscard]] WGPUTextureFormat surface_format() const { return surface_format_; }
  [[nodiscard]] WGPUTextureFormat offscreen_format() const { return offscreen_format_; }
  [[nodiscard]] const GammaFlags& flags() const { return flags_; }
  // Whether a texture of the surface format that this manager drew (a layer, a filter's output) samples as linear
  // values. A float target that blends encoded values holds encoded ones, whatever its format suggests.
  [[nodiscard]] bool draws_linear() const { return !flags_.surface; }
  [[nodiscard]] const TexturedFamily& image_family(bool offscreen) const { return image_[offscreen ? 1 : 0]; }
  [[nodiscard]] const TexturedFamily& text_family(bool offscreen) const { return text_[offscreen ? 1 : 0]; }

  // The scale of logical pixels; a value that is not a positive finite float counts as 1.
  void set_logical_scale(float x, float y) { logical_scale_ = {x, y}; }
  void set_scroll_offset(float x, float y) { scroll_offset_ = {x, y}; }
  // The product of the two scale values (each 1 unless positive and finite), at least 0.0001.
  [[nodiscard]] float logical_scale() const;

  // Copies `source` (a texture of the surface format's size) one to one into `target`, in a pass of its own.
  void blit(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target);

  // Scrims and overlays, each in passes of their own over what the target holds, in layout pixels at the logical
  // scale. An empty rectangle draws nothing. A cut-out scrim colours everything but its hole, marking the hole
  // in `stencil` (a Depth24PlusStencil8 target of the target's size).
  void draw_overlay(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target, const PaintRect& rect,
                    const PaintColor& color);
  void draw_scrim(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target, const PaintRect& rect,
                  const PaintColor& color);
  void draw_cut_out_scrim(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                          WGPUTextureView stencil, const RoundedRect& hole, const PaintColor& color);

  // Copies `source` onto the target through the three edge-smoothing passes; `edges` and `weights` are Rgba8Unorm
  // render targets of the target's size.
  void smaa_resolve(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source, WGPUTextureView edges,
                    WGPUTextureView weights, const FrameTarget& target);

  // Registered image textures, by 64-bit image id. `source` is the image the texture was made from: once its last
  // holder drops it, the next upkeep forgets the texture.
  void register_image_texture(std::uint64_t id, GpuTexture texture, std::weak_ptr<const void> source);
  void mark_pending_upload(std::uint64_t id) { pending_uploads_.insert(id); }
  [[nodiscard]] WGPUTextureView image_view(std::uint64_t id) const;
  [[nodiscard]] bool knows_image(std::uint64_t id) const;
  // Forgets one image everywhere; an unknown id changes nothing.
  void remove_image(std::uint64_t id);
  // Forgets every image whose source is gone (an empty reference counts as gone).
  void purge_dropped_images();
  // The upkeep after every frame.
  void end_frame_upkeep();

  // The shadow instances of the next recording (an empty list when it draws none).
  void set_shadow_instances(std::span<const ShadowInstance> instances) {
    pending_shadows_.assign(instances.begin(), instances.end());
  }
  [[nodiscard]] const std::vector<ShadowInstance>& pending_shadows() const { return pending_shadows_; }

  // Records the frame's geometry and text into the target: opaque solids first, then translucent solids and text
  // batches by z (a stable sort, so at equal z solids come before text).
  void render_unified(WGPUCommandEncoder encoder, ResourcePool& pool, const FrameTarget& target,
                      const UploadedGeometry& geometry, const FrameOptions& options, WGPUQueue queue,
                      std::span<const GpuTextRun> text = {}, std::span<const TexturedDraw> textured = {},
                      std::span<const EffectGroup> effects = {});

  // Filter passes over a W x H texture, each drawing a new texture of the surface format. The blur amount and the
  // drop shadow's offset are in layout pixels, scaled by the logical scale.
  [[nodiscard]] FilterOutput blur_filter(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                         std::uint32_t width, std::uint32_t height, float amount);
  [[nodiscard]] FilterOutput colour_filter(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                           std::uint32_t width, std::uint32_t height,
                                           const ColorMatrixFilter& filter);
  [[nodiscard]] FilterOutput drop_shadow_filter(WGPUCommandEncoder encoder, WGPUQueue queue,
                                                WGPUTextureView source, std::uint32_t width, std::uint32_t height,
                                                const DropShadowFilter& filter);
  // The source masked by a mask texture registered under the mask's id; "mask texture is not registered" when
  // there is none. `origin` is the layout position of the working area's top-left corner.
  [[nodiscard]] morva::base::Result<FilterOutput> mask_filter(WGPUCommandEncoder encoder, WGPUQueue queue,
                                                              WGPUTextureView source, std::uint32_t width,
                                                              std::uint32_t height, const MaskFilter& mask,
                                                              Vec2 origin = {});
  // The source masked by the layers' coverages combined by their operations, the first layer on top. Fails with
  // "mask group has no layers", "text-clipped mask has no glyph coverage" (a text-clipped layer without
  // `glyph_coverage`) or a layer's lookup failure.
  [[nodiscard]] morva::base::Result<FilterOutput> mask_group(WGPUCommandEncoder encoder, WGPUQueue queue,
                                                             WGPUTextureView source, std::uint32_t width,
                                                             std::uint32_t height, const MaskStackFilter& layers,
                                                             WGPUTextureView glyph_coverage = nullptr,
                                                             Vec2 origin = {});

  // Textures by 64-bit key that composite commands (layer draws, external textures) and masks name. Keys from
  // kUnnamedTextureKeys up are a frame's own (unnamed layers, scroll tiles) and are forgotten at the next frame.
  static constexpr std::uint64_t kUnnamedTextureKeys = 0x7000000000000000;
  // `linear` says whether sampling it gives linear values; without it the texture's format says so (an sRGB or a
  // float format). A texture a pass manager drew is registered with that manager's `draws_linear()`.
  void set_external_texture(std::uint64_t key, GpuTexture texture, std::optional<bool> linear = std::nullopt);
  // Whether sampling the texture under `key` gives linear values (false when there is none).
  [[nodiscard]] bool external_linear(std::uint64_t key) const;
  // What owns the texture under `key` (empty when there is none): composite draws of it hold it weakly.
  [[nodiscard]] std::weak_ptr<const void> external_owner(std::uint64_t key) const;

  // The composite caches of one mode (direct or offscreen): kept vertex batches and per-draw slots, and how many
  // slot parts (z, texture binding, parameters, whole slots) the last recording had to build.
  struct CompositeCacheStats {
    std::size_t buffers = 0;
    std::size_t slots = 0;
    std::size_t rebuilt = 0;
  };
  [[nodiscard]] CompositeCacheStats composite_cache(bool offscreen) const;
  [[nodiscard]] WGPUTextureView external_view(std::uint64_t key) const;
  [[nodiscard]] WGPUTexture external_texture(std::uint64_t key) const;
  void forget_unnamed_external_textures();
  void remove_external_texture(std::uint64_t key) { external_textures_.erase(key); }
  // Every registered external texture dropped.
  void clear_external_textures() { external_textures_.clear(); }
  // The external-texture table of `other` copied in (the textures are shared, not duplicated).
  void copy_external_textures_from(const PassManager& other) { external_textures_ = other.external_textures_; }
  [[nodiscard]] std::size_t external_texture_count() const { return external_textures_.size(); }
  // The scroll offset added to every placed point (layers draw their own area with it moved to the origin).
  [[nodiscard]] std::array<float, 2> scroll_offset() const { return scroll_offset_; }
  [[nodiscard]] std::array<float, 2> logical_scale_pair() const { return logical_scale_; }

 private:
  // Sets the pass's scissored part of its target to `clear`, replacing what it held.
  void clear_damage(WGPURenderPassEncoder pass, WGPUQueue queue, WGPURenderPipeline pipeline, WGPUBuffer colour_buffer,
                    const WGPUColor& clear);
  // The manager itself, its pipeline slots gathered into `slots_`.
  [[nodiscard]] static std::unique_ptr<PassManager> build(WGPUDevice device, WGPUTextureFormat surface_format,
                                                          WGPUTextureFormat offscreen_format, bool high_dynamic_range,
                                                          bool image_depth_tested);
  PassManager() = default;
  void ensure_depth_target(ResourcePool& pool, std::uint32_t width, std::uint32_t height);
  // One pass drawing a mesh with a screen pipeline; `stencil` (with its reference and whether the pass clears it)
  // when the pipeline tests or writes the scrim stencil.
  struct ScreenPass {
    const char* pass_label;
    const char* vertex_label;
    const char* index_label;
    const char* group_label;
    const SolidFamily* family;
    WGPUTextureView stencil = nullptr;
    std::uint32_t reference = 0;
    bool clear_stencil = false;
  };
  void write_screen_viewport(WGPUQueue queue, const FrameTarget& target);
  // A scrim's or overlay's rectangle (its size floored at 0; nothing when empty) in a pass of its own.
  void draw_plain_quad(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target, const PaintRect& rect,
                       const PaintColor& color, float depth, const ScreenPass& pass);
  void draw_screen_mesh(WGPUCommandEncoder encoder, WGPUQueue queue, const FrameTarget& target,
                        const ScreenMesh& mesh, const ScreenPass& pass);
  struct TextDraw {
    float z = 0;
    ClipEntry clip;
    std::uint32_t page = 0;
    // In the prepared text's shared buffers.
    std::uint32_t first_index = 0;
    std::int32_t base_vertex = 0;
    std::uint32_t index_count = 0;
    GpuBindGroup z_group;  // its z in the prepared text's z buffer
  };
  // The bindings of a textured draw. A composite's are kept from frame to frame by its position among the frame's
  // composites and rebuilt only where its inputs changed; an image's live for one call.
  struct CompositeSlot {
    GpuBuffer indices;
    GpuBuffer z_buffer;
    GpuBindGroup z_group;
    GpuBindGroup texture_group;
    GpuBuffer params;
    GpuBindGroup params_group;
    float z = 0;
    WGPUTextureView view = nullptr;
    ImageParams values;
    std::weak_ptr<const void> source;
  };
  struct CompositeCache {
    std::vector<std::pair<GpuBuffer, std::uint64_t>> buffers;  // vertex batches with their sizes
    std::size_t buffers_used = 0;                              // also the number of the next batch
    std::vector<std::shared_ptr<CompositeSlot>> slots;
    std::size_t slots_used = 0;  // also the number of the next slot
    std::size_t rebuilt = 0;
  };
  // A textured draw ready to record: its bindings (a slot of its own for an image, a kept one for a composite)
  // and its four vertices in `batch` from `base_vertex` on.
  struct PreparedTextured {
    std::shared_ptr<CompositeSlot> slot;
    GpuBuffer vertices;  // an image's own vertices
    WGPUBuffer batch = nullptr;
    std::int32_t base_vertex = 0;

    [[nodiscard]] bool ready() const { return slot != nullptr; }
  };
  // Brings the slot's bindings up to date with the draw, building what changed; returns how many parts it built.
  std::size_t update_slot(WGPUQueue queue, CompositeSlot& slot, const TexturedDraw& draw, bool offscreen);
  struct PreparedTexturedSet {
    std::vector<PreparedTextured> draws;
    GpuBuffer transient_batch;  // a batch the cache does not keep
  };
  void prepare_composites(WGPUQueue queue, std::span<const TexturedDraw> draws, bool offscreen,
                          PreparedTexturedSet& prepared);
  void prune_composite_caches();
  void trim_composite_caches();
  enum class DrawKind : std::uint8_t { Effect, Solid, Text, Textured };
  struct DrawEntry {
    float z;
    DrawKind kind;
    std::size_t index;
  };
  [[nodiscard]] PreparedTexturedSet prepare_textured(WGPUQueue queue, std::span<const TexturedDraw> draws,
                                                     bool offscreen);
  struct PreparedText {
    std::vector<PooledTarget> pages;
    std::vector<GpuBindGroup> page_groups;
    std::vector<TextDraw> draws;
    GpuBuffer vertices;  // every draw's
    GpuBuffer indices;
    GpuBuffer z_buffer;
  };
  [[nodiscard]] PreparedText prepare_text(ResourcePool& pool, WGPUQueue queue, std::span<const GpuTextRun> runs,
                                          const UploadedGeometry& geometry, float scale, bool offscreen);
  [[nodiscard]] std::vector<DrawEntry> sorted_entries(const UploadedGeometry& geometry, const PreparedText& text,
                                                      std::span<const TexturedDraw> textured,
                                                      std::span<const PreparedTextured> prepared_textured,
                                                      std::span<const EffectGroup> effects) const;
  void draw_opaque(WGPURenderPassEncoder pass, const UploadedGeometry& geometry, bool offscreen,
                   const FrameTarget& target);
  void draw_shadows(WGPURenderPassEncoder pass, bool offscreen, WGPUBuffer shadows);
  void draw_entries(WGPURenderPassEncoder pass, std::span<const DrawEntry> entries, const UploadedGeometry& geometry,
                    const PreparedText& text, std::span<const TexturedDraw> textured,
                    std::span<const PreparedTextured> prepared_textured, bool offscreen, const FrameTarget& target);
  // The group's effects over the backdrop copy, in order; none when no effect produced a result; a mask's failure
  // when one cannot be applied.
  [[nodiscard]] morva::base::Result<std::optional<FilterOutput>> apply_effects(WGPUCommandEncoder encoder,
                                                                               WGPUQueue queue,
                                                                               const EffectGroup& group,
                                                                               WGPUTextureView backdrop,
                                                                               std::uint32_t width,
                                                                               std::uint32_t height);
  [[nodiscard]] FilterOutput masked(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView source,
                                    WGPUTextureView mask, const MaskParams& params, const char* output_label,
                                    const char* pass_label, std::uint32_t width, std::uint32_t height);
  [[nodiscard]] FilterOutput composite_masks(WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView accumulated,
                                             WGPUTextureView next, std::uint32_t operation, const char* output_label,
                                             std::uint32_t width, std::uint32_t height);
  // Draws `source` back into the current offscreen pass inside the group's quad.
  void draw_backdrop(WGPURenderPassEncoder pass, WGPUQueue queue, const EffectGroup& group, WGPUTextureView source,
                     const FrameTarget& target);
  // One full-target filter pass into a new texture of the surface format.
  [[nodiscard]] FilterOutput filter_pass(WGPUCommandEncoder encoder, const char* output_label, const char* pass_label,
                                         WGPURenderPipeline pipeline, WGPUBindGroup group, std::uint32_t width,
                                         std::uint32_t height);

  WGPUDevice device_ = nullptr;
  WGPUTextureFormat surface_format_ = WGPUTextureFormat_Undefined;
  WGPUTextureFormat offscreen_format_ = WGPUTextureFormat_Undefined;
  GammaFlags flags_;
  // offscreen with depth writes, surface with depth writes, offscreen without, surface without
  std::array<SolidFamily, 4> solid_;
  PipelineSlot blit_pipeline_;
  GpuBindGroupLayout blit_layout_;
  GpuSampler blit_sampler_;
  PipelineSlot compositor_pipeline_;
  GpuBindGroupLayout compositor_layout_;
  GpuSampler compositor_sampler_;
  std::array<SolidFamily, 2> shadow_;    // offscreen, surface (z layout unused)
  SolidFamily overlay_;                  // the solid program straight onto the surface; z layouts unused here
  SolidFamily scrim_;
  SolidFamily scrim_stencil_mask_;       // writes the stencil reference inside a hole, no colour
  SolidFamily scrim_stencil_;            // draws where the stencil equals the reference
  SolidFamily shadow_composite_;         // z_layout holds the destination copy's layout
  TexturedFamily shadow_blur_;           // texture_layout: source, sampler and parameters
  TexturedFamily color_filter_;
  TexturedFamily drop_shadow_filter_;
  TexturedFamily mask_filter_;            // the composite pipeline shares its layout and sampler
  PipelineSlot mask_composite_pipeline_;
  TexturedFamily backdrop_blur_;         // viewport_layout, texture_layout: backdrop, sampler and parameters
  std::array<TexturedFamily, 2> text_;   // surface, offscreen
  std::array<TexturedFamily, 2> image_;  // surface, offscreen
  GpuBindGroupLayout smaa_edge_layout_;
  GpuBindGroupLayout smaa_blend_layout_;
  GpuBindGroupLayout smaa_resolve_layout_;
  GpuSampler smaa_sampler_;
  PipelineSlot smaa_edge_pipeline_;
  PipelineSlot smaa_blend_pipeline_;
  PipelineSlot smaa_resolve_pipeline_;
  GpuBuffer smaa_params_;
  GpuBuffer viewport_uniform_;
  GpuBuffer screen_viewport_uniform_;  // scrims and overlays: no scroll offset
  GpuBuffer z_index_uniform_;
  std::optional<PooledTarget> depth_target_;
  // The offscreen target of the window's frames, kept from one frame to the next so that a frame drawn for its
  // damaged part only keeps the rest; and the program that clears that part to the frame's clear colour.
  std::optional<PooledTarget> frame_offscreen_;
  PipelineSlot damage_clear_pipeline_;
  PipelineSlot damage_depth_clear_pipeline_;
  GpuBindGroupLayout damage_clear_layout_;
  GpuBuffer damage_clear_colour_;
  PipelineSlot direct_damage_clear_pipeline_;
  GpuBuffer direct_damage_clear_colour_;
  std::unordered_map<std::uint64_t, GpuTextureView> registered_images_;
  std::unordered_map<std::uint64_t, GpuTexture> image_textures_;
  std::unordered_map<std::uint64_t, std::weak_ptr<const void>> derived_images_;
  std::unordered_set<std::uint64_t> pending_uploads_;
  std::vector<ShadowInstance> pending_shadows_;
  struct ExternalTexture {
    GpuTexture texture;
    GpuTextureView view;
    bool linear = false;
  };
  std::unordered_map<std::uint64_t, std::shared_ptr<const ExternalTexture>> external_textures_;
  std::array<CompositeCache, 2> composite_caches_;  // direct, offscreen
  // Every pipeline slot of the manager, for `start_remaining_pipelines`.
  std::vector<PipelineSlot> slots_;
  bool remaining_started_ = false;
  std::array<float, 2> logical_scale_{1, 1};
  std::array<float, 2> scroll_offset_{0, 0};
};

}  // namespace zog::draw
