// The GPU objects the 2D renderer draws with for one pair of colour formats (the window surface's and the
// offscreen targets'), and the unified pass that records a frame's solid geometry into a target, directly or
// through an offscreen target and the compositor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The 32-byte uniform block of every program that places geometry.
struct ViewportUniform {
  float scale[2] = {1, 1};
  float translate[2] = {-1, 1};
  float scroll_offset[2] = {0, 0};
  float pad[2] = {0, 0};
};
static_assert(sizeof(ViewportUniform) == 32);

struct SolidFamily {
  GpuRenderPipeline pipeline;
  GpuBindGroupLayout viewport_layout;
  GpuBindGroupLayout z_layout;
};

struct TexturedFamily {
  GpuRenderPipeline pipeline;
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
};

struct FrameOptions {
  WGPUColor clear{0, 0, 0, 0};
  bool load = false;    // direct mode: keep the target's colour and depth
  bool direct = false;  // one pass straight into the target, else offscreen and composite
};

class PassManager {
 public:
  // Everything for a surface format and an offscreen format; publishes the offscreen gamma flag.
  [[nodiscard]] static std::unique_ptr<PassManager> create(WGPUDevice device, WGPUTextureFormat surface_format,
                                                           WGPUTextureFormat offscreen_format,
                                                           bool high_dynamic_range);

  [[nodiscard]] WGPUTextureFormat surface_format() const { return surface_format_; }
  [[nodiscard]] WGPUTextureFormat offscreen_format() const { return offscreen_format_; }
  [[nodiscard]] const GammaFlags& flags() const { return flags_; }
  [[nodiscard]] const TexturedFamily& image_family(bool offscreen) const { return image_[offscreen ? 1 : 0]; }
  [[nodiscard]] const TexturedFamily& text_family(bool offscreen) const { return text_[offscreen ? 1 : 0]; }

  // The scale of logical pixels; a value that is not a positive finite float counts as 1.
  void set_logical_scale(float x, float y) { logical_scale_ = {x, y}; }
  void set_scroll_offset(float x, float y) { scroll_offset_ = {x, y}; }

  // Copies `source` (a texture of the surface format's size) one to one into `target`, in a pass of its own.
  void blit(WGPUCommandEncoder encoder, WGPUTextureView source, WGPUTextureView target);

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
                      std::span<const GpuTextRun> text = {});

 private:
  PassManager() = default;
  void ensure_depth_target(ResourcePool& pool, std::uint32_t width, std::uint32_t height);
  struct TextDraw {
    float z = 0;
    ClipEntry clip;
    std::uint32_t page = 0;
    GpuBuffer vertices;
    GpuBuffer indices;
    std::uint32_t index_count = 0;
    GpuBuffer z_buffer;
    GpuBindGroup z_group;
  };
  struct PreparedText {
    std::vector<PooledTarget> pages;
    std::vector<GpuBindGroup> page_groups;
    std::vector<TextDraw> draws;
  };
  [[nodiscard]] PreparedText prepare_text(ResourcePool& pool, WGPUQueue queue, std::span<const GpuTextRun> runs,
                                          const UploadedGeometry& geometry, float scale, bool offscreen);
  void draw_frame(WGPURenderPassEncoder pass, const UploadedGeometry& geometry, const PreparedText& text,
                  bool offscreen, const FrameTarget& target, WGPUBuffer shadows);

  WGPUDevice device_ = nullptr;
  WGPUTextureFormat surface_format_ = WGPUTextureFormat_Undefined;
  WGPUTextureFormat offscreen_format_ = WGPUTextureFormat_Undefined;
  GammaFlags flags_;
  // offscreen with depth writes, surface with depth writes, offscreen without, surface without
  std::array<SolidFamily, 4> solid_;
  GpuRenderPipeline blit_pipeline_;
  GpuBindGroupLayout blit_layout_;
  GpuSampler blit_sampler_;
  GpuRenderPipeline compositor_pipeline_;
  GpuBindGroupLayout compositor_layout_;
  GpuSampler compositor_sampler_;
  std::array<SolidFamily, 2> shadow_;    // offscreen, surface (z layout unused)
  std::array<TexturedFamily, 2> text_;   // surface, offscreen
  std::array<TexturedFamily, 2> image_;  // surface, offscreen
  GpuBuffer viewport_uniform_;
  GpuBuffer z_index_uniform_;
  std::optional<PooledTarget> depth_target_;
  std::unordered_map<std::uint64_t, GpuTextureView> registered_images_;
  std::unordered_map<std::uint64_t, GpuTexture> image_textures_;
  std::unordered_map<std::uint64_t, std::weak_ptr<const void>> derived_images_;
  std::unordered_set<std::uint64_t> pending_uploads_;
  std::vector<ShadowInstance> pending_shadows_;
  std::array<float, 2> logical_scale_{1, 1};
  std::array<float, 2> scroll_offset_{0, 0};
};

}  // namespace zog::draw
