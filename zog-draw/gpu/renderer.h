// One window's renderer: draws a frame's display list, with the painter's side lists (images, web-view frames,
// glyphs, masks, scrims and overlays), through an intermediate target of the surface format, which is then copied
// onto the frame's texture.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/asset_paths.h"
#include "zog-draw/gpu/layers/retained_layers.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/renderer_settings.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/image/image_cache.h"
#include "zog-draw/image/svg_icons.h"
#include "zog-draw/painter/painter.h"

namespace zog::draw {

// The scale a transform gives text: the mean of its two axis lengths when both are positive, the larger (at least
// 1) when one is zero, 1 when either is not finite.
[[nodiscard]] float text_axis_scale(const Transform2D& transform);

// The list's text runs (kind 9) shaped through the run cache at the device scale, each glyph placed through the
// run's transform (snapped to whole device pixels up to an effective size of 15), with the clip, opacity and z of
// its recording place.
[[nodiscard]] std::vector<GpuTextRun> shape_ordered_text(const DrawList& commands, TextRunShaper& shaper,
                                                         const TextProvider& provider, float scale_factor);

struct CompiledScene;

// The scroll-tile caches' bookkeeping: tile keys to layer ids, forgotten once unused for 120 frames, and the
// compiled retained scenes by (scene id, font generation, scale).
struct KeyedCaches {
  struct TileEntry {
    std::uint64_t layer_id = 0;
    std::uint64_t last_used = 0;
  };
  std::unordered_map<std::string, TileEntry> tile_ids;
  std::map<std::tuple<std::uint64_t, std::uint64_t, float>, std::shared_ptr<const CompiledScene>> scenes;
  std::uint64_t frame_number = 0;
  std::uint64_t next_layer_id = 0;

  // Advances the frame number and forgets every tile last used more than 119 frames before it.
  void begin_frame();
};

// What one frame drew, read after it: the layer cache's counters, how many layers were drawn and how many commands
// they replayed, the layer draws the scroll tiles placed, and the commands the frame's own pass drew.
struct FrameRecord {
  LayerCacheStats layers;
  std::uint64_t layers_rendered = 0;
  std::uint64_t layer_commands = 0;
  std::uint64_t tile_draws = 0;
  std::uint64_t frame_commands = 0;
  // The layers drawn again in this frame: what they show changed wherever the frame places them, or only within
  // `damage` (the layer's own device pixels) for a layer drawn again in part over its kept texture.
  struct RedrawnLayer {
    std::uint64_t id = 0;
    std::optional<ScissorRect> damage;
  };
  std::vector<RedrawnLayer> redrawn_layers;
  // The device pixels of layers drawn again in part, and how many layers were.
  std::uint64_t layer_damaged_pixels = 0;
  std::uint64_t layers_drawn_in_part = 0;
  // The frame's own passes: the device pixels they drew again (all of the target for a whole frame), and whether
  // they drew all of it.
  std::uint64_t damaged_pixels = 0;
  bool drawn_whole = true;
};

// GPU memory the renderer holds, in bytes.
struct RendererMemory {
  std::uint64_t layer_cache = 0;   // retained layer textures
  std::uint64_t pool = 0;          // free pooled targets and buffers
  std::uint64_t frame_targets = 0;  // the intermediate and resolve targets kept between frames
};

class Renderer {
 public:
  // A renderer for a surface of `surface_format`, with the offscreen format chosen for it; every pass manager it
  // makes follows `settings`.
  Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format,
           RendererSettings settings = RendererSettings::from_environment());

  // Device pixels per logical pixel; a value that is not positive and finite stores 1.0. A real change (more than
  // 2^-23) drops the scale-dependent layer caches.
  void set_scale_factor(float scale);
  [[nodiscard]] float scale_factor() const { return scale_factor_; }
  // The page zoom and whether commands are in logical pixels; together with the scale factor they give the scale
  // layers and scroll tiles are rendered at.
  void set_zoom(float zoom) { zoom_ = zoom; }
  [[nodiscard]] float zoom() const { return zoom_; }
  void set_logical_coordinates(bool on) { logical_coordinates_ = on; }
  [[nodiscard]] bool logical_coordinates() const { return logical_coordinates_; }

  // High-dynamic-range offscreen: layers are then rendered in rgba16float. Switching it rebuilds the pass manager
  // and empties the layer caches; once required it stays on whatever is requested later.
  void set_hdr_offscreen(bool on);
  void require_hdr_offscreen();
  void rebuild_pass_manager();
  [[nodiscard]] bool offscreen_format_active() const { return offscreen_format_active_; }
  // The pass manager layers are drawn with while HDR offscreen is in effect, created on first use.
  [[nodiscard]] PassManager& hdr_group_passes();

  [[nodiscard]] RetainedLayers& layer_cache() { return layer_cache_; }
  // The id of the frame's next unnamed layer (the n-th of every frame gets the same id).
  [[nodiscard]] std::uint64_t take_unnamed_layer_id() { return next_unnamed_layer_id_++; }
  [[nodiscard]] FrameRecord& frame_record() { return frame_record_; }
  [[nodiscard]] RendererMemory memory() const;
  [[nodiscard]] WGPUDevice device() const { return device_; }
  [[nodiscard]] WGPUQueue queue() const { return queue_; }
  [[nodiscard]] WGPUTextureFormat surface_format() const { return surface_format_; }
  // Resolve the intermediate target onto the frame with the edge-smoothing passes instead of a plain copy.
  void set_smaa_enabled(bool enabled) { smaa_enabled_ = enabled; }

  // Draws the list (in logical pixels) into `target`, a texture of the surface format whose size is the list's
  // (a side of 0 counts as 1), and submits the work. A plan or upload failure abandons the frame before anything
  // is submitted and is returned.
  // Scroll containers and retained scenes are drawn from tiles and group scopes from layers first; their failures
  // abandon the frame too. `layer_text` shapes the text of layers and tiles. The frame-start housekeeping runs
  // first: textures registered under unnamed keys (from kUnnamedTextureKeys up) are the last frame's and go.
  [[nodiscard]] morva::base::Result<void> render_frame(WGPUTexture target, const DisplayList& list,
                                                       std::optional<PaintColor> clear_color = std::nullopt,
                                                       std::span<const GpuTextRun> text = {},
                                                       LayerText layer_text = {},
                                                       std::span<const WebviewFrameRecord> webview_frames = {});
  // Draws everything the painter recorded: its commands, then its side lists, with its clear colour, at its
  // target size (its width and height when that is not set). The painter is consumed.
  [[nodiscard]] morva::base::Result<void> render_frame(WGPUTexture target, Painter painter);
  // Starts the pass managers' compiles left to start later (see `PassManager::create`). Every frame drawn once the
  // GPU has finished the first frame's work calls it: until then they would share the processor with that work.
  void start_remaining_pipelines();

  // Image files by resolved asset path. Decodes run on the cache's workers; each frame first takes what they
  // finished (`poll_images`, also run by `render_frame(target, painter)`).
  std::size_t poll_images() { return image_cache_.poll(queue_); }
  [[nodiscard]] std::optional<ImageView> lookup_image(const std::filesystem::path& path) {
    return image_cache_.get_view(resolve_asset_path(path));
  }
  bool request_image(const std::filesystem::path& path) { return image_cache_.request(resolve_asset_path(path)); }
  // The texture of the index-th web-view frame, or null.
  [[nodiscard]] WGPUTexture webview_texture(std::size_t index) const;
  // Registers a texture that layer draws and external-texture commands name by `key`, replacing an older one;
  // `linear` as `PassManager::set_external_texture` takes it.
  void set_external_texture(std::uint64_t key, GpuTexture texture, std::optional<bool> linear = std::nullopt) {
    pass_manager_->set_external_texture(key, std::move(texture), linear);
  }
  // A canvas's picture under `key`: the texture, a holder that keeps what it was drawn from alive, and the token
  // of its owner (the canvas surface). Whatever the key held before goes. The picture is registered with every
  // pass manager that draws (the frame's and the high-dynamic-range groups'), also with those made later.
  void set_canvas_texture(std::uint64_t key, GpuTexture texture, std::shared_ptr<const void> holder,
                          std::weak_ptr<const void> owner);
  // Whether `key` holds this texture for this owner already (a registration would change nothing).
  [[nodiscard]] bool shows_canvas_texture(std::uint64_t key, WGPUTexture texture,
                                          const std::shared_ptr<const void>& owner) const;
  // Drops the image under `key` with what holds it; an unknown key is ignored.
  void remove_image(std::uint64_t key);
  // Drops every canvas image whose owner is gone.
  void sweep_orphan_images();
  [[nodiscard]] std::size_t canvas_image_count() const { return canvas_images_.size(); }
  // The frame holds linear external images (a canvas's premultiplied linear picture): offscreen targets that
  // are not 16-bit float are switched so, once.
  void note_linear_images();
  // Whether every target the frame draws into blends sRGB-encoded values: a premultiplied sRGB-encoded picture
  // is then already in their blend space and is drawn as it stands, with no conversion either way.
  [[nodiscard]] bool blends_encoded_values() const;

  // Whether images or masks asked for by the frames so far are still being decoded: they show once decoded, so
  // the caller should draw another frame.
  [[nodiscard]] bool has_pending_images() const { return image_cache_.has_pending(); }

  // Draws a small fixed frame into a target of its own, in the surface format, and submits it: the states nearly
  // every frame uses (opaque and translucent solids, a glyph, a textured quad, the composite and the resolve). A
  // software GPU driver compiles its drawing routines for a state the first time it draws with it, on its own
  // thread once the work is submitted; a warm-up run before the first frame is ready lets that happen while the
  // page is still loading. Keeps nothing a later frame draws differently for (pooled targets stay pooled). Done
  // once: later calls do nothing. A failure to encode is returned; nothing is submitted then.
  [[nodiscard]] morva::base::Result<void> warm_up();

  // Frame-start steps, also run by `render_frame(target, painter)`.
  void upload_generated_masks(std::span<const GeneratedMaskRecord> masks);
  // A mask whose image is not decoded yet is the transparent placeholder this frame; its load is requested.
  void upload_url_masks(std::span<const UrlMaskRecord> masks);
  void begin_frame_caches();
  void clear_layer_caches();

  [[nodiscard]] PassManager& pass_manager() { return *pass_manager_; }
  [[nodiscard]] ResourcePool& pool() { return pool_; }
  [[nodiscard]] ImageCache& image_cache() { return image_cache_; }
  [[nodiscard]] SvgIconCache& svg_icons() { return svg_icons_; }
  [[nodiscard]] KeyedCaches& keyed_caches() { return keyed_caches_; }

 private:
  struct FrameInputs {
    const DrawList* commands = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<PaintColor> clear_color;
    std::span<const GpuTextRun> text;
    const Painter* painter = nullptr;  // the side lists, when drawing a painter
    LayerText layer_text;
    // Pictures drawn over a list that comes without its painter (videos and camera pictures).
    std::span<const WebviewFrameRecord> webview_frames;
  };
  [[nodiscard]] morva::base::Result<void> encode_frame(WGPUTexture target, const FrameInputs& inputs);
  // After the first frame's submission: asks the library to set `first_frame_done_` once the GPU has done it.
  void watch_first_frame();
  // The side lists' images and web-view frames as textured draws.
  void add_painter_images(const Painter& painter, std::vector<TexturedDraw>& draws);
  void add_webview_frames(std::span<const WebviewFrameRecord> frames, std::vector<TexturedDraw>& draws);
  void resolve_to_surface(WGPUCommandEncoder encoder, WGPUTexture surface, WGPUTextureView surface_view,
                          std::uint32_t width, std::uint32_t height);
  void ensure_target(std::optional<PooledTarget>& slot, const TextureRequest& request);
  // What a frame drew into the intermediate target, for telling what the next frame changes.
  struct DrawnFrame {
    DrawList commands;
    PaintColor clear_color;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // The part of the intermediate target this frame must draw again (device pixels), from what the last frame
  // drew into it: empty when nothing changed, all of it when the two cannot be compared.
  [[nodiscard]] ScissorRect frame_damage(const FrameInputs& inputs, const DrawList& commands, std::uint32_t width,
                                         std::uint32_t height) const;
  // What the intermediate target shows, when a later frame may be compared with it.
  std::optional<DrawnFrame> drawn_frame_;

  WGPUDevice device_;
  WGPUQueue queue_;
  WGPUTextureFormat surface_format_;
  std::unique_ptr<PassManager> pass_manager_;
  ResourcePool pool_;
  ImageCache image_cache_;
  SvgIconCache svg_icons_;
  // The image and icon views the frame being encoded draws, released once it is submitted.
  std::vector<ImageView> frame_images_;
  std::unordered_map<std::size_t, GpuTexture> webview_textures_;
  KeyedCaches keyed_caches_;
  std::optional<PooledTarget> intermediate_;
  std::optional<PooledTarget> scrim_stencil_;
  std::optional<PooledTarget> smaa_edges_;
  std::optional<PooledTarget> smaa_weights_;
  float scale_factor_ = 1.0f;
  float zoom_ = 1.0f;
  bool logical_coordinates_ = true;
  bool smaa_enabled_ = false;
  RetainedLayers layer_cache_;
  std::uint64_t next_unnamed_layer_id_ = RetainedLayers::kFirstUnnamedId;
  FrameRecord frame_record_;
  bool offscreen_format_active_ = false;
  bool warmed_up_ = false;
  // Set by the library once the GPU has done the first frame's work; shared with its callback.
  std::shared_ptr<std::atomic<bool>> first_frame_done_ = std::make_shared<std::atomic<bool>>(false);
  bool first_frame_watched_ = false;
  RendererSettings settings_;
  bool hdr_offscreen_requested_ = false;
  bool hdr_offscreen_required_ = false;
  std::unique_ptr<PassManager> hdr_group_pass_manager_;
  struct CanvasImage {
    GpuTexture texture;
    std::shared_ptr<const void> holder;
    std::weak_ptr<const void> owner;
  };
  // Registers every canvas image's texture with `passes`.
  void register_canvas_images(PassManager& passes) const;
  std::unordered_map<std::uint64_t, CanvasImage> canvas_images_;
};

}  // namespace zog::draw
