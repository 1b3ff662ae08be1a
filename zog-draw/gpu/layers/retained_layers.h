// Retained layers: opacity groups, effect groups and scroll tiles are each rendered into a texture of their own,
// kept by 64-bit layer id together with a key describing everything it was drawn from. A layer that comes back with
// an equal key reuses its texture without drawing. The cache holds at most its byte budget, evicting the least
// recently used layers that the current frame has not used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/gpu/gpu_object.h"
#include "zog-draw/gpu/layers/tile_bins.h"
#include "zog-draw/gpu/pass_manager.h"

namespace zog::draw {

class Renderer;
class RetainedLayers;

// Counters of one frame, zeroed when the next frame starts.
struct LayerCacheStats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::uint64_t bypassed = 0;
  std::uint64_t rasterized_pixels = 0;
  std::uint64_t reused_pixels = 0;
  std::uint64_t evictions = 0;

  friend bool operator==(const LayerCacheStats&, const LayerCacheStats&) = default;
};

// Everything a layer texture was drawn from. Floats compare exactly (NaN never equals).
struct LayerCacheKey {
  DrawList commands;  // without hit regions and transform scopes, translations relative to the layer
  GroupEffect effect;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float scale = 1;
  std::optional<std::uint64_t> font_generation;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> layers;  // texture key, insertion stamp this frame
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> images;  // resolved path, modification time
  const void* text_provider = nullptr;

  [[nodiscard]] bool equals(const LayerCacheKey& other) const;
};

// Bytes per pixel of a layer format: 8 for rgba16float, 4 for the 8-bit RGBA and BGRA formats.
[[nodiscard]] std::uint64_t layer_bytes_per_pixel(WGPUTextureFormat format);

// The cache key of a layer's (already rebased) commands, or none when the layer cannot be cached: it holds retained
// content, scroll-layer scopes, group scopes or backdrop filters, names a layer not drawn in this frame (`used`
// answers the insertion stamp of a layer used this frame), or draws an image file whose modification time cannot
// be read.
[[nodiscard]] std::optional<LayerCacheKey> make_layer_key(const DrawList& commands, Vec2 origin,
                                                          const GroupEffect& effect, std::uint32_t width,
                                                          std::uint32_t height, float scale, LayerText text,
                                                          const RetainedLayers& cache);

// What to render into a layer.
struct LayerRequest {
  PaintRect rect;  // logical
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  DrawList commands;
  GroupEffect effect = OpacityEffect{1};
  LayerText text;
  float scale = 1;
  std::optional<std::uint64_t> fixed_id;
  // The part of the layer the frame shows, in its device pixels; none for all of it. A layer kept from before whose
  // commands changed in part is brought up to date there only, and the rest of the change is drawn once a frame
  // shows it.
  std::optional<ScissorRect> shown;
};

class RetainedLayers {
 public:
  static constexpr std::uint64_t kDefaultBudget = 33554432;  // 32 MiB
  static constexpr std::uint64_t kGrownBudgetLimit = 134217728;  // 128 MiB
  static constexpr std::size_t kMaxCommands = 4096;
  static constexpr std::uint64_t kMinCost = 4096;
  static constexpr std::uint64_t kFirstUnnamedId = 0x7000000000000000;

  struct Entry {
    LayerCacheKey key;
    GpuTexture texture;
    std::uint64_t bytes = 0;
    std::uint64_t cost = 0;
    std::uint64_t inserted = 0;
    std::uint64_t last_use = 0;
    // Pixels of the texture not yet drawn from `key` (its device pixels): they were out of view when it changed.
    std::optional<ScissorRect> stale;
  };

  // Start of a frame: grows the budget from the last frame's peak costs when auto-grow is on, zeroes the counters
  // and forgets which layers the last frame used.
  void begin_frame();
  // Drops every entry; the counters stay.
  void clear();

  // The cached texture of layer `id` when its entry's key equals `key` and none of its stale pixels lies in
  // `shown` (none: all of the layer) (a hit: counted, marked used this frame); null otherwise, counted as a miss
  // when the layer is cacheable (`key` present) or as bypassed when it is not.
  [[nodiscard]] WGPUTexture lookup(std::uint64_t id, const std::optional<LayerCacheKey>& key, std::uint32_t width,
                                   std::uint32_t height, const std::optional<ScissorRect>& shown = std::nullopt);
  // Keeps a rendered layer's texture (a new reference) when the budget allows, evicting the least recently used
  // layers that this frame has not used. Answers whether it was kept.
  bool insert(std::uint64_t id, LayerCacheKey key, WGPUTexture texture, WGPUTextureFormat format);
  // Marks the pixels of layer `id` not yet drawn from its key; none when every pixel is.
  void set_stale(std::uint64_t id, std::optional<ScissorRect> stale);

  // Counts `pixels` of a missed layer as kept from its last texture rather than drawn again.
  void note_kept_pixels(std::uint64_t pixels) {
    stats_.rasterized_pixels -= std::min(pixels, stats_.rasterized_pixels);
    stats_.reused_pixels += pixels;
  }

  // The insertion stamp under which layer `id` was used in this frame, if it was.
  [[nodiscard]] std::optional<std::uint64_t> used_stamp(std::uint64_t id) const;

  [[nodiscard]] const LayerCacheStats& stats() const { return stats_; }
  [[nodiscard]] std::uint64_t resident_bytes() const { return resident_bytes_; }
  [[nodiscard]] std::uint64_t budget_usage_bytes() const { return budget_usage_bytes_; }
  [[nodiscard]] std::uint64_t budget() const { return budget_; }
  void set_budget(std::uint64_t bytes) { budget_ = bytes; }
  void set_auto_grow(bool on) { auto_grow_ = on; }
  [[nodiscard]] const Entry* entry(std::uint64_t id) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  // Renders the layer, or reuses its cached texture, and registers it under its id in the renderer's
  // external-texture table; returns the id. With HDR offscreen in effect the layer is rgba16float. Upload and mask
  // failures are returned and nothing is registered or cached.
  [[nodiscard]] static morva::base::Result<std::uint64_t> render_group(Renderer& renderer,
                                                                       const LayerRequest& request);

 private:
  void raise_peak(std::uint64_t id, std::uint64_t cost);

  LayerCacheStats stats_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_map<std::uint64_t, std::uint64_t> used_this_frame_;
  std::uint64_t resident_bytes_ = 0;
  std::uint64_t budget_usage_bytes_ = 0;
  std::uint64_t use_clock_ = 0;
  std::uint64_t insertion_clock_ = 0;
  std::unordered_map<std::uint64_t, std::uint64_t> peak_costs_;
  std::uint64_t budget_ = kDefaultBudget;
  bool auto_grow_ = false;
};

// The part of a layer's texture, drawn from `before`, that drawing it from `now` changes, in the layer's device
// pixels: where the commands between the lists' longest equal beginning and end reach (empty when none draws on the
// layer). None when it cannot be told and the layer is drawn whole: anything but the commands differs, a changed
// command's reach is unknown (text at `text_scale` without a back end, composited textures), or a clip opens in the
// changed run and closes outside it.
[[nodiscard]] std::optional<ScissorRect> layer_damage(const LayerCacheKey& before, const LayerCacheKey& now,
                                                      float text_scale, LayerText text);

// Of a layer's rebased commands drawn again within `damage` (its device pixels; the layer at `origin`, logical, drawn
// at `scale`), those that can reach it: drawings placed wholly outside it and clips (with all they hold) that miss it
// are left out; scopes, drawings whose reach is not known and composited pictures stay.
[[nodiscard]] DrawList commands_reaching(const DrawList& commands, const ScissorRect& damage, Vec2 origin,
                                         float scale, float text_scale, LayerText text);

// The layer's commands moved into its own space: clip rectangles become device rectangles relative to the layer
// (mapped through the transform in force, which the commands then no longer need), device clips lose the layer's
// device origin. Shapes, composited textures and texture quads keep their places: the layer's viewport offset
// moves them as it draws.
[[nodiscard]] DrawList rebase_layer_commands(const DrawList& commands, const PaintRect& rect, float scale);

}  // namespace zog::draw
