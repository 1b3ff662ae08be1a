/*
 * Renders a list of commands into a texture and keeps it for later frames under a key built from
 * what it was drawn from. `render_layer` rebases the commands to the layer's origin, builds the
 * key and asks `lookup`; a hit is registered with the renderer at once. On a miss `layer_damage`
 * compares the old key with the new one, so that a small change is drawn over the kept texture,
 * and `insert` stores the result. `begin_frame` must come before a frame's layers: entries used
 * since then are shielded from eviction, and their stamps let an outer layer notice a redrawn
 * inner one.
 */
#include "zog-draw/gpu/layers/retained_layers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include "zog-draw/gpu/asset_paths.h"
#include "zog-draw/gpu/effects/group_effect.h"
#include "zog-draw/gpu/frame_upload.h"
#include "zog-draw/gpu/image_draws.h"
#include "zog-draw/gpu/renderer.h"

namespace zog::draw {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool is_scope_or_retained(const DrawCmd& cmd) {
  return is_scroll_scope(cmd) || is_group_scope(cmd) || std::holds_alternative<BackdropFilter>(cmd);
}

// The file's modification time as seconds and nanoseconds, or none when it cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> modification_time(const std::filesystem::path& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto since = time.time_since_epoch();
  // Flooring keeps the nanoseconds between 0 and 999,999,999 for times before the epoch too: -0.25
  // s becomes -1 s and 750,000,000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  return std::pair{static_cast<std::int64_t>(seconds.count()),
                   static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds)
                                                 .count())};
}

PaintRect moved(const PaintRect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

}  // namespace

// Finds the pixels in which two versions of a layer can differ, by stripping the equal commands at
// both ends and joining the reach of what is left in either list. No value means the layer must be
// drawn whole; a 0x0 rectangle means the change shows nowhere. The old list counts as much as the
// new, since the place a drawing has left must be drawn again.
std::optional<ScissorRect> layer_damage(const LayerCacheKey& before, const LayerCacheKey& now, float text_scale,
                                        LayerText text) {
  // Each of these can alter pixels anywhere in the layer while the commands compare equal, so no
  // smaller area can be named.
  if (before.width != now.width || before.height != now.height || !(before.scale == now.scale) ||
      before.font_generation != now.font_generation || before.text_provider != now.text_provider ||
      before.layers != now.layers || before.images != now.images || !(before.effect == now.effect)) {
    return std::nullopt;
  }
  const DrawList& old_list = before.commands;
  const DrawList& new_list = now.commands;
  std::size_t head = 0;
  while (head < old_list.size() && head < new_list.size() && old_list[head] == new_list[head]) ++head;
  // The tail stops at the head, so no command is counted twice. From A B C to A X C, head and tail
  // are 1 and the runs are B and X; from A A to A A A, head is 2, tail is 0 and the run is the one
  // added A.
  std::size_t tail = 0;
  while (tail < old_list.size() - head && tail < new_list.size() - head &&
         old_list[old_list.size() - 1 - tail] == new_list[new_list.size() - 1 - tail]) {
    ++tail;
  }
  const float scale = now.scale;
  float left = std::numeric_limits<float>::infinity();
  float top = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();
  // The changed run of each list is drawn again where it reaches; the commands around it are equal in both and,
  // with the run's clips balanced, drawn under equal clips.
  for (const DrawList* list : {&old_list, &new_list}) {
    int open_clips = 0;
    for (std::size_t i = head; i < list->size() - tail; ++i) {
      const DrawCmd& cmd = (*list)[i];
      if (holds_any_of<PushClip, PushRoundedClip>(cmd)) {
        ++open_clips;
        continue;
      }
      if (std::holds_alternative<PopClip>(cmd)) {
        // This pop closes a clip opened before the run, so the equal commands after it could be
        // drawn under different clips.
        if (--open_clips < 0) return std::nullopt;
        continue;
      }
      if (!draws_pixels(cmd) || holds_any_of<CompositeTexture, BackdropFilter>(cmd)) return std::nullopt;
      const std::optional<PaintRect> reach = device_reach(cmd, scale, text_scale, text);
      if (!reach) return std::nullopt;
      if (!(reach->width > 0) || !(reach->height > 0)) continue;
      // Two pixels more for edge smoothing.
      left = std::min(left, reach->x - 2);
      top = std::min(top, reach->y - 2);
      right = std::max(right, reach->x + reach->width + 2);
      bottom = std::max(bottom, reach->y + reach->height + 2);
    }
    if (open_clips != 0) return std::nullopt;
  }
  // Covers an empty run and one whose drawings have no area, where the infinite start values were
  // never narrowed.
  if (!(right > left) || !(bottom > top)) return ScissorRect{0, 0, 0, 0};
  return scissor_from_rect(left, top, right - left, bottom - top, now.width, now.height)
      .value_or(ScissorRect{0, 0, 0, 0});
}

bool LayerCacheKey::equals(const LayerCacheKey& other) const {
  return width == other.width && height == other.height && scale == other.scale &&
         font_generation == other.font_generation && text_provider == other.text_provider &&
         layers == other.layers && images == other.images && effect == other.effect &&
         draw_lists_equal(commands, other.commands);
}

std::uint64_t layer_bytes_per_pixel(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA16Float ? 8 : 4;
}

// Builds the key from commands taken relative to the layer's origin, so that a layer scrolled as a
// whole still matches. No value means the result must not be reused: a scope or backdrop filter is
// in the list, an inner texture has no stamp in this frame, or an image file's time cannot be
// read.
std::optional<LayerCacheKey> make_layer_key(const DrawList& commands, Vec2 origin, const GroupEffect& effect,
                                            std::uint32_t width, std::uint32_t height, float scale, LayerText text,
                                            const RetainedLayers& cache) {
  LayerCacheKey key;
  key.effect = effect;
  key.width = width;
  key.height = height;
  key.scale = scale;
  bool text_drawn = false;
  key.commands.reserve(commands.size());
  for (const DrawCmd& cmd : commands) {
    if (is_scope_or_retained(cmd)) return std::nullopt;
    // Neither draws: rebasing has used up the transform scopes, and leaving hit regions out lets
    // them change without a redraw.
    if (is_hit_region(cmd) || is_transform_scope(cmd)) continue;
    std::uint64_t texture_key = 0;
    bool names_layer = false;
    if (const auto* quad = std::get_if<TextureQuad>(&cmd)) {
      texture_key = quad->texture_id;
      names_layer = true;
    } else if (const auto* composite = std::get_if<CompositeTexture>(&cmd)) {
      texture_key = composite->texture_id;
      names_layer = true;
    }
    if (names_layer) {
      // The stamp changes each time the inner layer is stored anew, so a redraw inside makes the
      // outer key differ though the texture id is the same. An id that is not a cached layer used
      // in this frame has no stamp.
      const auto stamp = cache.used_stamp(texture_key);
      if (!stamp) return std::nullopt;
      key.layers.emplace_back(texture_key, *stamp);
    }
    std::filesystem::path image;
    if (const auto* svg = std::get_if<DrawSvg>(&cmd)) image = svg->path;
    if (const auto* raster = std::get_if<DrawImage>(&cmd)) image = raster->path;
    if (!image.empty()) {
      const std::filesystem::path resolved = resolve_asset_path(image);
      const auto time = modification_time(resolved);
      if (!time) return std::nullopt;
      key.images.emplace_back(resolved.string(), time->first, time->second);
    }
    if (draws_text(cmd)) text_drawn = true;

    DrawCmd normalised = cmd;
    // A composite that is only translated has the shift folded into its rectangle, so equal places
    // compare equal however they are split: rect.x 10 with shift 95 and origin 100 becomes rect.x
    // 5 with shift 0.
    if (auto* composite = std::get_if<CompositeTexture>(&normalised);
        composite != nullptr && composite->transform.a == 1 && composite->transform.b == 0 &&
        composite->transform.c == 0 && composite->transform.d == 1) {
      composite->rect = moved(composite->rect, composite->transform.e - origin.x, composite->transform.f - origin.y);
      composite->transform.e = 0;
      composite->transform.f = 0;
    } else if (auto* quad = std::get_if<TextureQuad>(&normalised)) {
      // A quad's destination is in device pixels, so the logical origin is scaled first: 100 at
      // scale 2 takes off 200.
      quad->dest = moved(quad->dest, -origin.x * scale, -origin.y * scale);
    } else if (Transform2D* t = command_transform(normalised)) {
      t->e -= origin.x;
      t->f -= origin.y;
    }
    key.commands.push_back(std::move(normalised));
  }
  // Fonts enter the key only when text is drawn, so a font change leaves layers without text
  // valid.
  if (text_drawn && text.provider != nullptr) {
    key.font_generation = text.provider->font_generation();
    key.text_provider = text.provider;
  }
  return key;
}

// Picks the commands for a partial redraw. Keeping a drawing that misses the damage only costs
// time, as the scissor cuts it away, but dropping one that reaches it would leave a hole, so a
// drawing of unknown reach is kept.
DrawList commands_reaching(const DrawList& commands, const ScissorRect& damage, Vec2 origin, float scale,
                           float text_scale, LayerText text) {
  // Two pixels of edge smoothing on either side, as the damage itself was grown.
  const float left = static_cast<float>(damage.x) - 2;
  const float top = static_cast<float>(damage.y) - 2;
  const float right = static_cast<float>(damage.x + damage.width) + 2;
  const float bottom = static_cast<float>(damage.y + damage.height) + 2;
  const auto misses = [&](const PaintRect& r) {
    return !(r.x < right && r.x + r.width > left && r.y < bottom && r.y + r.height > top);
  };
  DrawList out;
  out.reserve(commands.size());
  // The depth of clips opened inside a clip that misses the damage, which is left out with all it holds.
  std::size_t skipped_clips = 0;
  for (const DrawCmd& cmd : commands) {
    if (skipped_clips > 0) {
      if (std::holds_alternative<PushClip>(cmd)) ++skipped_clips;
      if (std::holds_alternative<PopClip>(cmd)) --skipped_clips;
      continue;
    }
    if (const auto* clip = std::get_if<PushClip>(&cmd); clip != nullptr && misses(clip->rect)) {
      skipped_clips = 1;
      continue;
    }
    // Drawings placed wholly outside the damage would be cut away by its scissor; those whose reach is not known
    // here, and the pictures composited from outside the list, stay.
    if (draws_pixels(cmd) && !holds_any_of<CompositeTexture, BackdropFilter>(cmd)) {
      if (const std::optional<PaintRect> reach = device_reach(cmd, scale, text_scale, text);
          reach && misses(PaintRect{reach->x - origin.x * scale, reach->y - origin.y * scale, reach->width,
                                    reach->height})) {
        continue;
      }
    }
    out.push_back(cmd);
  }
  return out;
}

// Prepares a list for drawing into a texture whose pixel 0 is the corner of `rect`. The transform
// scopes serve only to map the `PushClip` rectangles into layer pixels and are then dropped;
// drawings keep their own transforms and are moved by the scroll offset that `render_layer` sets.
DrawList rebase_layer_commands(const DrawList& commands, const PaintRect& rect, float scale) {
  DrawList out;
  out.reserve(commands.size());
  // The identity at the bottom is never popped, so `back()` is valid even after an unmatched pop.
  std::vector<Transform2D> transforms{Transform2D{}};
  const float ox = rect.x * scale;
  const float oy = rect.y * scale;
  for (const DrawCmd& cmd : commands) {
    if (const auto* push = std::get_if<PushTransform>(&cmd)) {
      transforms.push_back(push->transform);
      continue;
    }
    if (std::holds_alternative<PopTransform>(cmd)) {
      if (transforms.size() > 1) transforms.pop_back();
      continue;
    }
    DrawCmd copy = cmd;
    if (auto* clip = std::get_if<PushClip>(&copy)) {
      const PaintRect b = map_rect_bounds(transforms.back(), clip->rect);
      // At scale 2 and rect.x 10, a clip from x 25 with width 8 becomes 30 with width 16.
      clip->rect = {(b.x - rect.x) * scale, (b.y - rect.y) * scale, b.width * scale, b.height * scale};
    } else if (auto* quad = std::get_if<TextureQuad>(&copy)) {
      // The quad's corners go through the layer's viewport offset as every placed shape does; only its rounded
      // clip, tested against the layer's own pixels, loses the origin here.
      if (quad->rclip) quad->rclip->rect = moved(quad->rclip->rect, -ox, -oy);
    } else if (auto* composite = std::get_if<CompositeTexture>(&copy)) {
      if (composite->dclip) composite->dclip = moved(*composite->dclip, -ox, -oy);
      if (composite->rclip) composite->rclip->rect = moved(composite->rclip->rect, -ox, -oy);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// ---- The cache.

void RetainedLayers::raise_peak(std::uint64_t id, std::uint64_t cost) {
  if (!auto_grow_) return;
  std::uint64_t& peak = peak_costs_[id];
  peak = std::max(peak, cost);
}

// Sizes a growing budget to what the past frame asked for plus a quarter, up to the limit: peaks
// that sum to 80 million bytes ask for 100 million. The outer max means it never shrinks here;
// `clear` brings it back to the default.
void RetainedLayers::begin_frame() {
  if (auto_grow_) {
    std::uint64_t sum = 0;
    for (const auto& [id, cost] : peak_costs_) sum = saturating_add(sum, cost);
    budget_ = std::max(budget_, std::min(saturating_add(sum, sum / 4), kGrownBudgetLimit));
  }
  peak_costs_.clear();
  used_this_frame_.clear();
  stats_ = {};
}

// The clocks run on, so a stamp handed out before the clear is not given to a later entry. A
// budget that does not grow by itself is kept.
void RetainedLayers::clear() {
  peak_costs_.clear();
  if (auto_grow_) budget_ = kDefaultBudget;
  entries_.clear();
  used_this_frame_.clear();
  resident_bytes_ = 0;
  budget_usage_bytes_ = 0;
}

std::optional<std::uint64_t> RetainedLayers::used_stamp(std::uint64_t id) const {
  const auto found = used_this_frame_.find(id);
  if (found == used_this_frame_.end()) return std::nullopt;
  return found->second;
}

void RetainedLayers::set_stale(std::uint64_t id, std::optional<ScissorRect> stale) {
  // An id that is not resident is ignored. `insert` builds a new entry, so the mark has to be set
  // after it.
  if (const auto found = entries_.find(id); found != entries_.end()) found->second.stale = stale;
}

const RetainedLayers::Entry* RetainedLayers::entry(std::uint64_t id) const {
  const auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

// Counts the call as a hit, miss or bypass, and on a hit returns a texture that the cache still
// owns. Null tells the caller to draw, with the whole area booked as rasterized in advance;
// `render_layer` reports afterwards what a partial redraw kept.
WGPUTexture RetainedLayers::lookup(std::uint64_t id, const std::optional<LayerCacheKey>& key, std::uint32_t width,
                                   std::uint32_t height, const std::optional<ScissorRect>& shown) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (key) {
    const auto found = entries_.find(id);
    const auto stale_shown = [&](const Entry& entry) {
      // Stale pixels spoil a hit only where the frame shows them; without `shown` the whole layer
      // counts as shown.
      return entry.stale && (!shown || pixel_intersection(*entry.stale, *shown).has_value());
    };
    if (found != entries_.end() && found->second.key.equals(*key) && !stale_shown(found->second)) {
      Entry& hit = found->second;
      raise_peak(id, hit.cost);
      hit.last_use = ++use_clock_;
      used_this_frame_[id] = hit.inserted;
      ++stats_.hits;
      stats_.reused_pixels += pixels;
      return hit.texture.get();
    }
    ++stats_.misses;
  } else {
    ++stats_.bypassed;
  }
  stats_.rasterized_pixels += pixels;
  return nullptr;
}

// Takes a layer into the cache, evicting the least recently used ones to make room. False means it
// was not kept: its cost is above the budget, or the entries still in the way were used in this
// frame. An older entry of the same id is gone in either case.
bool RetainedLayers::insert(std::uint64_t id, LayerCacheKey key, WGPUTexture texture, WGPUTextureFormat format) {
  const std::uint64_t bytes = std::uint64_t{key.width} * key.height * layer_bytes_per_pixel(format);
  const std::uint64_t cost = std::max(bytes, kMinCost);
  if (const auto old = entries_.find(id); old != entries_.end()) {
    resident_bytes_ -= old->second.bytes;
    budget_usage_bytes_ -= old->second.cost;
    entries_.erase(old);
  }
  // If the insert fails below, the id has no stamp, and an outer layer naming it is not cached
  // either.
  used_this_frame_.erase(id);
  // Recorded before the refusals, so that a layer too large for a growing budget raises that of
  // the next frame.
  raise_peak(id, cost);
  if (cost > budget_) return false;
  while (budget_usage_bytes_ + cost > budget_) {
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (used_this_frame_.contains(it->first)) continue;
      if (victim == entries_.end() || it->second.last_use < victim->second.last_use) victim = it;
    }
    if (victim == entries_.end()) return false;
    resident_bytes_ -= victim->second.bytes;
    budget_usage_bytes_ -= victim->second.cost;
    entries_.erase(victim);
    ++stats_.evictions;
  }
  ++use_clock_;
  ++insertion_clock_;
  Entry& entry = entries_[id];
  entry.key = std::move(key);
  // The cache takes a reference of its own, so the caller may go on using its handle or move it
  // away.
  entry.texture = share_texture(texture);
  entry.bytes = bytes;
  entry.cost = cost;
  entry.inserted = insertion_clock_;
  entry.last_use = use_clock_;
  used_this_frame_[id] = insertion_clock_;
  resident_bytes_ += bytes;
  budget_usage_bytes_ += cost;
  return true;
}

// ---- Rendering.

namespace {

// Serves a layer from the cache or draws it, whole or in part, with an encoder of its own that is
// submitted before returning, so the texture is drawn in queue order before later work samples it.
// The pass manager's offset, scale and shadows change on the way; offset and scale are put back,
// and the shadows are left empty.
morva::base::Result<std::uint64_t> render_layer(Renderer& renderer, PassManager& passes,
                                                const LayerRequest& request) {
  const DrawList commands = rebase_layer_commands(request.commands, request.rect, request.scale);
  const std::uint64_t id = request.fixed_id ? *request.fixed_id : renderer.take_unnamed_layer_id();
  RetainedLayers& cache = renderer.layer_cache();
  std::optional<LayerCacheKey> key;
  // Very long lists and a zero budget go without a key, which makes `lookup` count a bypass and
  // the layer be drawn whole.
  if (commands.size() <= RetainedLayers::kMaxCommands && cache.budget() != 0) {
    key = make_layer_key(commands, {request.rect.x, request.rect.y}, request.effect, request.width,
                         request.height, request.scale, request.text, cache);
  }
  if (WGPUTexture hit = cache.lookup(id, key, request.width, request.height, request.shown)) {
    renderer.set_external_texture(id, share_texture(hit), passes.draws_linear());
    return id;
  }

  const WGPUTextureFormat format = passes.surface_format();
  // A layer whose commands changed in part is drawn again there only, over the texture it keeps from before. Its
  // own texture is drawn into directly, which an effect drawing a texture of its own or glyph coverage rules out.
  // Of what changed, and what an earlier change left stale, only the part the frame shows is drawn now; the rest
  // stays stale until a frame shows it.
  std::optional<ScissorRect> damage;
  std::optional<ScissorRect> stale;
  GpuTexture kept;
  if (const RetainedLayers::Entry* old = key ? cache.entry(id) : nullptr;
      old != nullptr && old->texture && wgpuTextureGetFormat(old->texture.get()) == format &&
      !std::holds_alternative<LayerFilter>(request.effect) && !needs_glyph_coverage(request.effect)) {
    damage = layer_damage(old->key, *key, renderer.scale_factor(), request.text);
    if (damage) {
      kept = share_texture(old->texture.get());
      // An earlier change left undrawn is still missing from the texture, so it is joined to the
      // new damage.
      if (old->stale) damage = pixel_bounds_union(*damage, *old->stale);
      if (request.shown) {
        // The remainder is taken before the damage is cut down to what is shown. If a change spans
        // rows 0 to 100 and rows 0 to 60 are shown, rows 60 to 100 stay stale.
        stale = pixel_remainder(*damage, *request.shown);
        damage = pixel_intersection(*damage, *request.shown).value_or(ScissorRect{});
      }
    }
  }
  const std::uint64_t whole_pixels = std::uint64_t{request.width} * request.height;
  const std::uint64_t damaged_pixels = damage ? std::uint64_t{damage->width} * damage->height : whole_pixels;
  if (damage) cache.note_kept_pixels(whole_pixels - damaged_pixels);
  // A layer drawn in part uploads and draws only what reaches its damage.
  DrawList reaching;
  if (damage) {
    reaching = commands_reaching(commands, *damage, {request.rect.x, request.rect.y}, request.scale,
                                 renderer.scale_factor(), request.text);
  }
  const DrawList& drawn = damage ? reaching : commands;

  ResourcePool& pool = renderer.pool();
  WGPUQueue queue = renderer.queue();
  MORVA_TRY_ASSIGN(UploadedGeometry geometry, upload_unified_geometry(pool, queue, drawn, request.scale));
  std::vector<GpuTextRun> text;
  if (request.text.usable()) {
    text = request.text.runs != nullptr && *request.text.runs
               ? (*request.text.runs)(drawn, renderer.scale_factor())
               : shape_ordered_text(drawn, *request.text.shaper, *request.text.provider, renderer.scale_factor());
  }
  // The views the layer's draws sample stay alive until its commands are submitted below.
  std::vector<ImageView> keep_alive;
  FrameImages sources{renderer.image_cache(), renderer.svg_icons(), queue, keep_alive};
  const std::vector<TexturedDraw> textured = collect_textured_draws(drawn, request.scale, sources, passes);
  const std::vector<EffectGroup> backdrops = collect_backdrop_groups(drawn);

  const TextureRequest layer_request{format, request.width, request.height,
                                     WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment |
                                         WGPUTextureUsage_CopySrc};
  GpuTexture layer = kept ? std::move(kept) : create_texture(renderer.device(), "effect-group-layer", layer_request);
  const GpuTextureView layer_view = default_view(layer.get());
  GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(renderer.device(), nullptr));

  const std::array<float, 2> saved_offset = passes.scroll_offset();
  const std::array<float, 2> saved_scale = passes.logical_scale_pair();
  // The negative origin moves the layer's corner to pixel 0: content at logical 130 in a layer
  // that starts at 100 lands at 30 before scaling.
  passes.set_scroll_offset(-request.rect.x, -request.rect.y);
  passes.set_logical_scale(request.scale, 1.0f);
  passes.set_shadow_instances(geometry.geometry.shadows);
  FrameOptions options;
  // Backdrop filters read what lies behind them, which only the offscreen mode keeps.
  options.direct = backdrops.empty();
  const FrameTarget target{layer_view.get(), request.width, request.height, damage};
  if (damaged_pixels > 0) {
    passes.render_unified(encoder.get(), pool, target, geometry, options, queue, text, textured, backdrops);
  }

  GpuTexture coverage;
  GpuTextureView coverage_view;
  std::optional<UploadedGeometry> no_geometry;
  // The same text runs are drawn in white into a second texture, which hands the effect the
  // glyphs' coverage apart from their colours.
  if (needs_glyph_coverage(request.effect)) {
    coverage = create_texture(renderer.device(), "mask-text-coverage", layer_request);
    coverage_view = default_view(coverage.get());
    std::vector<GpuTextRun> white = text;
    for (GpuTextRun& run : white) {
      for (GpuGlyph& glyph : run.glyphs) glyph.color = {1, 1, 1, 1};
    }
    passes.set_shadow_instances({});
    auto empty = upload_unified_geometry(pool, queue, {}, request.scale);
    if (empty) {
      no_geometry = std::move(*empty);
      FrameOptions direct;
      direct.direct = true;
      passes.render_unified(encoder.get(), pool, {coverage_view.get(), request.width, request.height},
                            *no_geometry, direct, queue, white);
    }
  }
  // These are put back before the effect can fail and return, so that way out leaves them restored
  // as well.
  passes.set_scroll_offset(saved_offset[0], saved_offset[1]);
  passes.set_logical_scale(saved_scale[0], saved_scale[1]);
  passes.set_shadow_instances({});

  auto effected = apply_group_effect(passes, encoder.get(), queue, layer_view.get(), request.width,
                                     request.height, request.effect, {request.rect.x, request.rect.y},
                                     coverage_view.get());
  const auto release = [&] {
    geometry.release(pool);
    if (no_geometry) no_geometry->release(pool);
  };
  // The encoder is dropped without being finished, so none of its drawing reaches the queue and a
  // kept texture still matches its cached entry.
  if (!effected) {
    release();
    return std::unexpected(std::move(effected.error()));
  }
  GpuCommandBuffer buffer(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = buffer.get();
  wgpuQueueSubmit(queue, 1, &handle);
  // The uploads go back to the pool only after the submit, since the recorded commands read them.
  release();

  GpuTexture result = *effected ? std::move((*effected)->texture) : std::move(layer);
  FrameRecord& record = renderer.frame_record();
  ++record.layers_rendered;
  record.layer_commands += drawn.size();
  record.redrawn_layers.push_back({id, damage});
  if (damage) {
    record.layer_damaged_pixels += damaged_pixels;
    ++record.layers_drawn_in_part;
  }
  // `stale` is set only when the layer was stored. The cache has its own reference by then, which
  // leaves `result` free to be moved to the renderer next.
  if (key && cache.insert(id, std::move(*key), result.get(), format)) cache.set_stale(id, stale);
  renderer.set_external_texture(id, std::move(result), passes.draws_linear());
  return id;
}

}  // namespace

morva::base::Result<std::uint64_t> RetainedLayers::render_group(Renderer& renderer, const LayerRequest& request) {
  if (!renderer.offscreen_format_active()) return render_layer(renderer, renderer.pass_manager(), request);
  // Layers are drawn in rgba16float by a pass manager of their own, which sees the renderer's textures while it
  // draws; the layer itself is registered with the renderer.
  PassManager& hdr = renderer.hdr_group_passes();
  // The copy lets this layer sample textures registered earlier, inner layers among them. It is
  // cleared on failure too, since the result is held and not returned early.
  hdr.copy_external_textures_from(renderer.pass_manager());
  auto result = render_layer(renderer, hdr, request);
  hdr.clear_external_textures();
  return result;
}

}  // namespace zog::draw
