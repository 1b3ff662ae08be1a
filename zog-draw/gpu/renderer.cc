#include "zog-draw/gpu/renderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/gpu/asset_paths.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/gpu/frame_upload.h"
#include "zog-draw/gpu/image_draws.h"
#include "zog-draw/gpu/layers/opacity_groups.h"
#include "zog-draw/gpu/layers/scroll_tiles.h"
#include "zog-draw/gpu/layers/tile_bins.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/text/text_run_cache.h"

namespace zog::draw {

namespace {

constexpr std::uint64_t kTileIdleFrames = 119;

// A glyph bitmap as a mask of the text program: coverage becomes the colour channels with alpha 0, colour glyphs
// pass as they are. Null for a bitmap without its pixels.
std::shared_ptr<const GlyphMask> glyph_mask(const GlyphBitmap& bitmap) {
  const std::size_t pixels = std::size_t{bitmap.width} * bitmap.height;
  if (pixels == 0 || bitmap.pixels.size() < pixels * bitmap.bytes_per_pixel()) return nullptr;
  auto mask = std::make_shared<GlyphMask>();
  mask->width = bitmap.width;
  mask->height = bitmap.height;
  if (bitmap.format == GlyphFormat::Color) {
    mask->rgba.assign(bitmap.pixels.begin(), bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(pixels * 4));
  } else {
    mask->rgba.reserve(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t c = bitmap.pixels[i];
      mask->rgba.insert(mask->rgba.end(), {c, c, c, 0});
    }
  }
  return mask;
}

// The painter's glyph records (text shaped while recording), one run each.
void add_glyph_records(const Painter& painter, std::vector<GpuTextRun>& runs) {
  for (const GlyphRecord& record : painter.glyphs) {
    if (!record.bitmap || record.width != record.bitmap->width || record.height != record.bitmap->height) continue;
    auto mask = glyph_mask(*record.bitmap);
    if (!mask) continue;
    GpuTextRun run;
    run.z = static_cast<float>(record.z);
    run.glyphs.push_back({std::move(mask), record.x, record.y, record.color});
    runs.push_back(std::move(run));
  }
}

}  // namespace

float text_axis_scale(const Transform2D& t) {
  const float u = std::sqrt(t.a * t.a + t.b * t.b);
  const float v = std::sqrt(t.c * t.c + t.d * t.d);
  if (!std::isfinite(u) || !std::isfinite(v)) return 1.0f;
  if (u > 0 && v > 0) return (u + v) / 2;
  return std::max({u, v, 1.0f});
}

std::vector<GpuTextRun> shape_ordered_text(const DrawList& commands, TextRunShaper& shaper,
                                           const TextProvider& provider, float scale_factor) {
  std::vector<GpuTextRun> runs;
  if (std::ranges::none_of(commands, [](const DrawCmd& c) { return std::holds_alternative<DrawText>(c); })) {
    return runs;
  }
  const float s = sanitized_scale(scale_factor);
  for (const ScopedDraw& item : sort_commands_by_z(commands)) {
    const auto* text = std::get_if<DrawText>(&commands[item.index]);
    if (text == nullptr) continue;
    const TextRun& run = text->run;
    const Transform2D& t = text->transform;
    const float logical = std::max(text_axis_scale(t) * run.size, 1.0f);
    PaintColor color = run.color;
    if (text->brush) {
      if (const auto* solid = std::get_if<SolidBrush>(&*text->brush)) color = solid->color;
    }
    if (item.opacity < 0.999f) color = {color.r * item.opacity, color.g * item.opacity, color.b * item.opacity,
                                        color.a * item.opacity};
    const TextRunKey key{run.text,  run.family, std::max(s * logical, 1.0f), logical,
                         run.color, run.weight, static_cast<std::uint8_t>(run.italic ? 1 : 0)};
    const bool snap = logical <= 15;
    const auto snapped = [&](float v) { return snap ? std::round(v * s) / s : v; };
    GpuTextRun out;
    out.z = static_cast<float>(item.z);
    out.clip = item.clip;
    const ShapedRun shaped = shaper.get_or_shape(key, run.fonts ? *run.fonts : provider);
    for (const ShapedGlyph& glyph : *shaped) {
      if (!glyph.bitmap) continue;
      auto mask = glyph_mask(*glyph.bitmap);
      if (!mask) continue;
      const Vec2 origin = t.apply(run.origin);
      out.glyphs.push_back({std::move(mask), snapped(origin.x + glyph.offset_x / s),
                            snapped(origin.y + glyph.offset_y / s), color});
    }
    if (!out.glyphs.empty()) runs.push_back(std::move(out));
  }
  return runs;
}

namespace {

}  // namespace

void KeyedCaches::begin_frame() {
  ++frame_number;
  std::erase_if(tile_ids, [&](const auto& entry) {
    const std::uint64_t last = entry.second.last_used;
    return (frame_number > last ? frame_number - last : 0) > kTileIdleFrames;
  });
}

RendererSettings RendererSettings::from_environment() { return {.image_depth_tested = !image_depth_disabled()}; }

Renderer::Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format, RendererSettings settings)
    : device_(device),
      queue_(queue),
      surface_format_(surface_format),
      pass_manager_(PassManager::create(device, surface_format, choose_offscreen_format(surface_format),
                                        /*high_dynamic_range=*/false, settings.image_depth_tested)),
      pool_(device),
      image_cache_(device),
      svg_icons_(device),
      settings_(settings) {}

WGPUTexture Renderer::webview_texture(std::size_t index) const {
  const auto found = webview_textures_.find(index);
  return found == webview_textures_.end() ? nullptr : found->second.get();
}

void Renderer::set_scale_factor(float scale) {
  const float s = sanitized_scale(scale);
  if (std::fabs(scale_factor_ - s) > 1.1920929e-7f) clear_layer_caches();
  scale_factor_ = s;
}

void Renderer::clear_layer_caches() {
  // Retained layers are the only scale-dependent textures; they live in the layer cache and, for the frame that
  // draws them, in the external-texture table under their layer ids.
  layer_cache_.clear();
  pass_manager_->forget_unnamed_external_textures();
  // The next frame's layers are all drawn again: it is drawn whole.
  drawn_frame_.reset();
}

void Renderer::set_canvas_texture(std::uint64_t key, GpuTexture texture, std::shared_ptr<const void> holder,
                                  std::weak_ptr<const void> owner) {
  pass_manager_->set_external_texture(key, share_texture(texture.get()));
  if (hdr_group_pass_manager_) hdr_group_pass_manager_->set_external_texture(key, share_texture(texture.get()));
  canvas_images_[key] = CanvasImage{std::move(texture), std::move(holder), std::move(owner)};
}

bool Renderer::shows_canvas_texture(std::uint64_t key, WGPUTexture texture,
                                    const std::shared_ptr<const void>& owner) const {
  const auto found = canvas_images_.find(key);
  return found != canvas_images_.end() && found->second.texture.get() == texture &&
         found->second.owner.lock() == owner && pass_manager_->external_texture(key) == texture;
}

void Renderer::register_canvas_images(PassManager& passes) const {
  for (const auto& [key, image] : canvas_images_) passes.set_external_texture(key, share_texture(image.texture.get()));
}

void Renderer::note_linear_images() {
  if (!offscreen_format_active_) require_hdr_offscreen();
}

bool Renderer::blends_encoded_values() const {
  // The high-dynamic-range groups' pass manager blends encoded values whenever high-dynamic-range offscreen
  // targets are asked for; without that it blends linear ones.
  const GammaFlags& flags = pass_manager_->flags();
  return flags.surface && flags.offscreen && hdr_offscreen_requested_;
}

void Renderer::remove_image(std::uint64_t key) {
  pass_manager_->remove_external_texture(key);
  if (hdr_group_pass_manager_) hdr_group_pass_manager_->remove_external_texture(key);
  canvas_images_.erase(key);
}

void Renderer::sweep_orphan_images() {
  std::vector<std::uint64_t> orphans;
  for (const auto& [key, image] : canvas_images_) {
    if (image.owner.expired()) orphans.push_back(key);
  }
  for (const std::uint64_t key : orphans) remove_image(key);
}

void Renderer::set_hdr_offscreen(bool on) {
  if (on == hdr_offscreen_requested_) return;
  hdr_offscreen_requested_ = on;
  hdr_group_pass_manager_.reset();
  rebuild_pass_manager();
}

void Renderer::require_hdr_offscreen() {
  if (!hdr_offscreen_requested_) hdr_offscreen_required_ = true;
  if (!offscreen_format_active_) rebuild_pass_manager();
}

void Renderer::rebuild_pass_manager() {
  offscreen_format_active_ = hdr_offscreen_requested_ || hdr_offscreen_required_;
  const WGPUTextureFormat offscreen =
      offscreen_format_active_ ? WGPUTextureFormat_RGBA16Float : choose_offscreen_format(surface_format_);
  std::unique_ptr<PassManager> rebuilt =
      PassManager::create(device_, surface_format_, offscreen, hdr_offscreen_requested_, settings_.image_depth_tested);
  const std::array<float, 2> offset = pass_manager_->scroll_offset();
  rebuilt->set_scroll_offset(offset[0], offset[1]);
  pass_manager_ = std::move(rebuilt);
  register_canvas_images(*pass_manager_);
  clear_layer_caches();
  keyed_caches_ = {};
}

PassManager& Renderer::hdr_group_passes() {
  if (!hdr_group_pass_manager_) {
    hdr_group_pass_manager_ = PassManager::create(device_, WGPUTextureFormat_RGBA16Float,
                                                  WGPUTextureFormat_RGBA16Float, hdr_offscreen_requested_,
                                                  settings_.image_depth_tested);
    // Creating it published its own offscreen flag; the frame's pass manager is the one glyphs are drawn for.
    publish_offscreen_gamma(pass_manager_->flags().offscreen);
    register_canvas_images(*hdr_group_pass_manager_);
  }
  return *hdr_group_pass_manager_;
}

RendererMemory Renderer::memory() const {
  RendererMemory memory;
  memory.layer_cache = layer_cache_.resident_bytes();
  memory.pool = pool_.free_bytes();
  for (const auto* slot : {&intermediate_, &scrim_stencil_, &smaa_edges_, &smaa_weights_}) {
    if (*slot) memory.frame_targets += texture_bytes((*slot)->request);
  }
  return memory;
}

void Renderer::upload_generated_masks(std::span<const GeneratedMaskRecord> masks) {
  for (const GeneratedMaskRecord& mask : masks) {
    if (mask.width == 0 || mask.height == 0) continue;
    const std::size_t bytes = std::size_t{mask.width} * mask.height * 4;
    if (mask.pixels.size() < bytes) continue;
    GpuTexture texture = create_texture(device_, "generated-css-mask",
                                        {WGPUTextureFormat_RGBA8UnormSrgb, mask.width, mask.height,
                                         WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    write_texture_rgba(queue_, std::span(mask.pixels).first(bytes), texture.get(), mask.width * 4, mask.width,
                       mask.height);
    pass_manager_->set_external_texture(mask.mask_id, std::move(texture));
  }
}

void Renderer::upload_url_masks(std::span<const UrlMaskRecord> masks) {
  for (const UrlMaskRecord& mask : masks) {
    const std::filesystem::path path = resolve_asset_path(mask.path);
    if (const auto image = image_cache_.get_ready(path)) {
      GpuTexture texture(image->texture->get());
      wgpuTextureAddRef(texture.get());
      pass_manager_->set_external_texture(mask.mask_id, std::move(texture));
      continue;
    }
    (void)image_cache_.request(path);
    GpuTexture placeholder = create_texture(device_, "pending-url-mask",
                                            {WGPUTextureFormat_RGBA8UnormSrgb, 1, 1,
                                             WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
    static constexpr std::uint8_t kTransparent[4] = {0, 0, 0, 0};
    write_texture_rgba(queue_, kTransparent, placeholder.get(), 4, 1, 1);
    pass_manager_->set_external_texture(mask.mask_id, std::move(placeholder));
  }
}

void Renderer::begin_frame_caches() {
  keyed_caches_.begin_frame();
  layer_cache_.begin_frame();
  next_unnamed_layer_id_ = RetainedLayers::kFirstUnnamedId;
  frame_record_ = {};
  pass_manager_->forget_unnamed_external_textures();
}

morva::base::Result<void> Renderer::render_frame(WGPUTexture target, const DisplayList& list,
                                                 std::optional<PaintColor> clear_color,
                                                 std::span<const GpuTextRun> text, LayerText layer_text,
                                                 std::span<const WebviewFrameRecord> webview_frames) {
  if (first_frame_done_->load()) start_remaining_pipelines();
  // Every frame starts the layer caches' frame, so unnamed layers take the ids of the last frame's and can reuse
  // their textures, and the last frame's unnamed textures are let go.
  begin_frame_caches();
  auto encoded = encode_frame(target, {&list.commands, list.width, list.height, clear_color, text, nullptr, layer_text,
                                       webview_frames});
  watch_first_frame();
  return encoded;
}

morva::base::Result<void> Renderer::render_frame(WGPUTexture target, Painter painter) {
  if (first_frame_done_->load()) start_remaining_pipelines();
  pass_manager_->set_logical_scale(scale_factor_, 1.0f);
  (void)image_cache_.poll(queue_);  // before the masks look their images up
  upload_generated_masks(painter.generated_masks);
  upload_url_masks(painter.url_masks);
  begin_frame_caches();
  std::vector<GpuTextRun> glyphs;
  add_glyph_records(painter, glyphs);
  if (painter.text_provider) {
    // A painter without a shaper of its own draws through the process-wide run cache.
    static CachedRunShaper cached_shaper;
    TextRunShaper& shaper = painter.run_shaper ? *painter.run_shaper : cached_shaper;
    std::vector<GpuTextRun> ordered =
        shape_ordered_text(painter.commands, shaper, *painter.text_provider, scale_factor_);
    std::ranges::move(ordered, std::back_inserter(glyphs));
  }
  const std::uint32_t width = painter.target_width != 0 ? painter.target_width : painter.width;
  const std::uint32_t height = painter.target_height != 0 ? painter.target_height : painter.height;
  auto encoded = encode_frame(target, {&painter.commands, width, height, painter.clear_color, glyphs, &painter,
                                       LayerText{painter.run_shaper.get(), painter.text_provider.get()}});
  watch_first_frame();
  return encoded;
}

void Renderer::start_remaining_pipelines() {
  pass_manager_->start_remaining_pipelines();
  if (hdr_group_pass_manager_) hdr_group_pass_manager_->start_remaining_pipelines();
}

void Renderer::watch_first_frame() {
  if (first_frame_watched_) return;
  first_frame_watched_ = true;
  // The flag outlives the renderer until the library calls back.
  (void)wgpuQueueOnSubmittedWorkDone(
      queue_, {.mode = WGPUCallbackMode_AllowSpontaneous,
               .callback =
                   [](WGPUQueueWorkDoneStatus, WGPUStringView, void* userdata, void*) {
                     const std::unique_ptr<std::shared_ptr<std::atomic<bool>>> done(
                         static_cast<std::shared_ptr<std::atomic<bool>>*>(userdata));
                     (*done)->store(true);
                   },
               .userdata1 = new std::shared_ptr<std::atomic<bool>>(first_frame_done_)});
}

void Renderer::add_painter_images(const Painter& painter, std::vector<TexturedDraw>& draws) {
  std::vector<const ImageRecord*> images;
  for (const ImageRecord& record : painter.images) images.push_back(&record);
  std::ranges::stable_sort(images, {}, &ImageRecord::z);
  for (const ImageRecord* record : images) {
    const std::filesystem::path path = resolve_asset_path(record->path);
    auto image = image_cache_.get_view(path);
    if (!image) {
      // Shown by a later frame, once its decode has finished.
      (void)image_cache_.request(path);
      continue;
    }
    auto draw = fitted_image_draw(*image, record->rect, record->mode, record->transform);
    frame_images_.push_back(std::move(*image));
    if (!draw) continue;
    draw->z = static_cast<float>(record->z);
    draw->opacity = record->opacity;
    draw->clip = record->device_clip;
    if (record->rounded_clip) draw->rounded_clip = record->rounded_clip;
    draws.push_back(*draw);
  }
  FrameImages sources{image_cache_, svg_icons_, queue_, frame_images_};
  for (const IconRecord& icon : painter.icons) {
    auto draw = svg_icon_draw(sources, icon.path, icon.rect, icon.transform, icon.style, scale_factor_);
    if (!draw) continue;
    draw->z = static_cast<float>(icon.z);
    draw->opacity = icon.opacity;
    draw->clip = icon.device_clip;
    if (icon.rounded_clip) draw->rounded_clip = icon.rounded_clip;
    draws.push_back(*draw);
  }
  add_webview_frames(painter.webview_frames, draws);
}

void Renderer::add_webview_frames(std::span<const WebviewFrameRecord> frames, std::vector<TexturedDraw>& draws) {
  // A web view that is gone takes its texture with it.
  std::erase_if(webview_textures_, [&](const auto& entry) { return entry.first >= frames.size(); });
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const WebviewFrameRecord& frame = frames[i];
    if (frame.pixel_width == 0 || frame.pixel_height == 0) continue;
    const std::size_t bytes = std::size_t{frame.pixel_width} * frame.pixel_height * 4;
    const bool has_pixels = frame.pixels.size() >= bytes;
    WGPUTexture texture = webview_texture(i);
    const bool fits = texture != nullptr && wgpuTextureGetWidth(texture) == frame.pixel_width &&
                      wgpuTextureGetHeight(texture) == frame.pixel_height;
    if (!fits && has_pixels) {
      webview_textures_.insert_or_assign(
          i, create_texture(device_, "webview-frame-texture",
                            {WGPUTextureFormat_RGBA8UnormSrgb, frame.pixel_width, frame.pixel_height,
                             WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding}));
    }
    texture = webview_texture(i);
    if (texture == nullptr) continue;
    if (has_pixels) {
      write_texture_rgba(queue_, std::span(frame.pixels).first(bytes), texture, frame.pixel_width * 4,
                         frame.pixel_width, frame.pixel_height);
    }
    TexturedDraw draw;
    draw.view = frame_images_.emplace_back(ImageView{default_view(texture), nullptr, frame.pixel_width,
                                                     frame.pixel_height})
                    .view.get();
    const Vec2 origin = frame.transform.apply({frame.rect.x, frame.rect.y});
    draw.corners = quad_corners({}, {origin.x, origin.y, frame.rect.width, frame.rect.height});
    draw.z = static_cast<float>(frame.z);
    draw.clip = frame.device_clip;
    draws.push_back(draw);
  }
}

void Renderer::ensure_target(std::optional<PooledTarget>& slot, const TextureRequest& request) {
  if (slot && slot->request == request) return;
  if (slot) pool_.release_target(std::move(*slot));
  slot = pool_.acquire_target(request);
}

namespace {

// Whether one of the fills drawn before the list's first scope (so under no clip, transform or opacity) is of one
// opaque colour and covers `damage` whole: the opaque pass then writes every pixel of the damage.
bool opaque_fill_covers(const DrawList& commands, const ScissorRect& damage, float scale) {
  for (const DrawCmd& command : commands) {
    if (!draws_pixels(command)) return false;
    const auto* fill = std::get_if<FillRect>(&command);
    if (fill == nullptr || !(fill->transform == Transform2D{})) continue;
    const auto* brush = std::get_if<SolidBrush>(&fill->brush);
    if (brush == nullptr || brush->color.a < 1.0f) continue;
    const PaintRect& r = fill->rect;
    if (r.x * scale <= static_cast<float>(damage.x) && r.y * scale <= static_cast<float>(damage.y) &&
        (r.x + r.width) * scale >= static_cast<float>(damage.x + damage.width) &&
        (r.y + r.height) * scale >= static_cast<float>(damage.y + damage.height)) {
      return true;
    }
  }
  return false;
}

}  // namespace

morva::base::Result<void> Renderer::encode_frame(WGPUTexture target, const FrameInputs& inputs) {
  // What the intermediate target shows is set aside: a frame abandoned before it draws leaves none, and the next
  // frame is drawn whole (its layers may have been drawn again meanwhile).
  std::optional<DrawnFrame> last_frame = std::exchange(drawn_frame_, std::nullopt);
  // Images whose decodes finished since the last frame are uploaded before anything asks for them; a frame that
  // shows them may draw them where an equal command drew nothing before.
  if (image_cache_.poll(queue_) > 0) last_frame.reset();
  frame_images_.clear();  // what an abandoned frame held
  const std::uint32_t width = std::max<std::uint32_t>(inputs.width, 1);
  const std::uint32_t height = std::max<std::uint32_t>(inputs.height, 1);
  // Commands are in logical pixels; the viewport scales them to the device pixels of the target.
  pass_manager_->set_logical_scale(scale_factor_, 1.0f);
  const float geometry_scale = std::max(scale_factor_, 1e-4f);
  // Scroll content becomes layer draws of its tiles, then group scopes become layer composites; each step copies
  // the list only when it has something to replace.
  const DrawList* commands = inputs.commands;
  DrawList tiled;
  DrawList flattened;
  if (std::ranges::any_of(*commands, begins_scroll_content)) {
    MORVA_TRY_ASSIGN(tiled, ScrollTiles::commit(*this, *commands, width, height, inputs.layer_text));
    commands = &tiled;
  }
  if (std::ranges::any_of(*commands, is_group_scope)) {
    MORVA_TRY_ASSIGN(flattened, OpacityGroups::build(*commands, *this, width, height, inputs.layer_text));
    commands = &flattened;
  }
  frame_record_.frame_commands = commands->size();
  frame_record_.layers = layer_cache_.stats();
  MORVA_TRY_ASSIGN(UploadedGeometry geometry, upload_unified_geometry(pool_, queue_, *commands, geometry_scale));
  pass_manager_->set_shadow_instances(geometry.geometry.shadows);
  FrameImages sources{image_cache_, svg_icons_, queue_, frame_images_};
  std::vector<TexturedDraw> textured = collect_textured_draws(*commands, geometry_scale, sources, *pass_manager_);
  std::vector<EffectGroup> effects = collect_backdrop_groups(*commands);
  if (inputs.painter == nullptr && !inputs.webview_frames.empty()) add_webview_frames(inputs.webview_frames, textured);
  if (inputs.painter != nullptr) {
    add_painter_images(*inputs.painter, textured);
    for (const BackdropBlurRecord& record : inputs.painter->backdrop_blurs) {
      if (!record.filters) continue;
      effects.push_back({record.rect, record.transform, static_cast<float>(record.z), record.device_clip,
                         *record.filters});
    }
    std::ranges::stable_sort(effects, {}, &EffectGroup::z);
  }

  const TextureRequest intermediate_request{surface_format_, width, height,
                                            WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst |
                                                WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment};
  if (!intermediate_ || !(intermediate_->request == intermediate_request)) last_frame.reset();
  ensure_target(intermediate_, intermediate_request);
  const PaintColor clear = inputs.clear_color.value_or(PaintColor{});
  // Only what changed since the last frame is drawn again into the intermediate target, which keeps the rest.
  drawn_frame_ = std::move(last_frame);
  const ScissorRect damage = effects.empty() ? frame_damage(inputs, *commands, width, height)
                                             : ScissorRect{0, 0, width, height};
  drawn_frame_.reset();
  frame_record_.damaged_pixels = std::uint64_t{damage.width} * damage.height;
  frame_record_.drawn_whole = damage == ScissorRect{0, 0, width, height};
  GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device_, nullptr));
  const GpuTextureView target_view = default_view(target);
  FrameOptions options;
  options.clear = {clear.r, clear.g, clear.b, clear.a};
  const std::array<float, 2> scroll = pass_manager_->scroll_offset();
  options.damage_covered = scroll[0] == 0 && scroll[1] == 0 && opaque_fill_covers(*commands, damage, geometry_scale);
  const FrameTarget frame{intermediate_->view.get(), width, height, damage};
  if (damage.width > 0 && damage.height > 0) {
    pass_manager_->render_unified(encoder.get(), pool_, frame, geometry, options, queue_, inputs.text, textured,
                                  effects);
  }

  if (inputs.painter != nullptr) {
    for (const ScrimRecord& scrim : inputs.painter->scrims) {
      if (!scrim.hole) {
        pass_manager_->draw_scrim(encoder.get(), queue_, frame, scrim.rect, scrim.color);
        continue;
      }
      ensure_target(scrim_stencil_,
                    {WGPUTextureFormat_Depth24PlusStencil8, width, height, WGPUTextureUsage_RenderAttachment});
      pass_manager_->draw_cut_out_scrim(encoder.get(), queue_, frame, scrim_stencil_->view.get(), *scrim.hole,
                                        scrim.color);
    }
    for (const OverlayRecord& overlay : inputs.painter->overlays) {
      pass_manager_->draw_overlay(encoder.get(), queue_, frame, overlay.rect, overlay.color);
    }
  }
  // The frame's side lists and its own text are not compared: a frame that drew any is followed by a whole one.
  const bool side_lists = !inputs.text.empty() || !inputs.webview_frames.empty() || !effects.empty() ||
                          (inputs.painter != nullptr &&
                           (!inputs.painter->images.empty() || !inputs.painter->scrims.empty() ||
                            !inputs.painter->overlays.empty() || !inputs.painter->webview_frames.empty() ||
                            !inputs.painter->backdrop_blurs.empty()));
  if (side_lists) {
    drawn_frame_.reset();
  } else {
    drawn_frame_ = DrawnFrame{*commands, clear, width, height};
  }
  // The frame's texture comes from the swap chain without the last frame's pixels: it is written whole.
  resolve_to_surface(encoder.get(), target, target_view.get(), width, height);
  GpuCommandBuffer recorded(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = recorded.get();
  wgpuQueueSubmit(queue_, 1, &handle);
  geometry.release(pool_);
  pass_manager_->end_frame_upkeep();
  frame_images_.clear();
  return {};
}

namespace {

// A command's reach on the target in device pixels, grown by two pixels for edge smoothing; none when it cannot be
// told (text, scopes).
std::optional<PaintRect> smoothed_reach(const DrawCmd& cmd, float scale) {
  if (!std::holds_alternative<TextureQuad>(cmd) && !draws_pixels(cmd)) return std::nullopt;
  const std::optional<PaintRect> reach = device_reach(cmd, scale, scale, {});
  if (!reach) return std::nullopt;
  return PaintRect{reach->x - 2, reach->y - 2, reach->width + 4, reach->height + 4};
}

// Where `quad` shows the part `damage` of its `width` x `height` texture, in device pixels grown by two for
// filtering; none when the quad's texture coordinates cannot place it.
std::optional<PaintRect> quad_part(const TextureQuad& quad, const ScissorRect& damage, std::uint32_t width,
                                   std::uint32_t height) {
  const auto [u0, v0, u1, v1] = quad.tex_coords;
  if (!(u1 > u0) || !(v1 > v0) || width == 0 || height == 0) return std::nullopt;
  const auto place = [](float texel, std::uint32_t size, float t0, float t1, float at, float extent) {
    return at + (texel / static_cast<float>(size) - t0) / (t1 - t0) * extent;
  };
  const float x0 = place(static_cast<float>(damage.x), width, u0, u1, quad.dest.x, quad.dest.width);
  const float x1 = place(static_cast<float>(damage.x + damage.width), width, u0, u1, quad.dest.x, quad.dest.width);
  const float y0 = place(static_cast<float>(damage.y), height, v0, v1, quad.dest.y, quad.dest.height);
  const float y1 = place(static_cast<float>(damage.y + damage.height), height, v0, v1, quad.dest.y,
                         quad.dest.height);
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return std::nullopt;
  const float left = std::max(x0 - 2, quad.dest.x);
  const float top = std::max(y0 - 2, quad.dest.y);
  const float right = std::min(x1 + 2, quad.dest.x + quad.dest.width);
  const float bottom = std::min(y1 + 2, quad.dest.y + quad.dest.height);
  if (!(right > left) || !(bottom > top)) return PaintRect{quad.dest.x, quad.dest.y, 0, 0};
  return PaintRect{left, top, right - left, bottom - top};
}

}  // namespace

ScissorRect Renderer::frame_damage(const FrameInputs& inputs, const DrawList& commands, std::uint32_t width,
                                   std::uint32_t height) const {
  const ScissorRect whole{0, 0, width, height};
  if (!drawn_frame_ || drawn_frame_->width != width || drawn_frame_->height != height) return whole;
  const PaintColor clear = inputs.clear_color.value_or(PaintColor{});
  if (!(clear == drawn_frame_->clear_color)) return whole;
  const DrawList& before = drawn_frame_->commands;
  if (before.size() != commands.size()) return whole;
  const std::vector<FrameRecord::RedrawnLayer>& redrawn = frame_record_.redrawn_layers;
  float left = std::numeric_limits<float>::infinity();
  float top = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  float bottom = -std::numeric_limits<float>::infinity();
  // Each reach counts for the part of it on the target, so that content moved far out of view adds nothing.
  const auto add = [&](const PaintRect& r) {
    const float x0 = std::max(r.x, 0.0f);
    const float y0 = std::max(r.y, 0.0f);
    const float x1 = std::min(r.x + r.width, static_cast<float>(width));
    const float y1 = std::min(r.y + r.height, static_cast<float>(height));
    if (!(x1 > x0) || !(y1 > y0)) return;
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  };
  // Transform scopes in force that are not the identity: a change under one is not placed here.
  std::vector<bool> moved_scopes;
  std::size_t moved_depth = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const DrawCmd& now = commands[i];
    if (const auto* push = std::get_if<PushTransform>(&now)) {
      moved_scopes.push_back(!(push->transform == Transform2D{}));
      moved_depth += moved_scopes.back() ? 1 : 0;
    } else if (std::holds_alternative<PopTransform>(now) && !moved_scopes.empty()) {
      moved_depth -= moved_scopes.back() ? 1 : 0;
      moved_scopes.pop_back();
    }
    bool changed = !(now == before[i]);
    if (!changed) {
      // An equal layer draw shows other pixels when its layer was drawn again, or when its texture is not a
      // cached layer's (a canvas's picture, say) and so may have changed without a trace in the list.
      if (const auto* quad = std::get_if<TextureQuad>(&now)) {
        const RetainedLayers::Entry* layer = layer_cache_.entry(quad->texture_id);
        changed = layer == nullptr;
        for (const FrameRecord::RedrawnLayer& drawn : redrawn) {
          if (changed || drawn.id != quad->texture_id) continue;
          // A layer whose change lies wholly out of view drew nothing again.
          if (drawn.damage && (drawn.damage->width == 0 || drawn.damage->height == 0)) continue;
          // A layer drawn again in part changed where the quad shows its damage.
          const std::optional<PaintRect> shown =
              drawn.damage ? quad_part(*quad, *drawn.damage, layer->key.width, layer->key.height) : std::nullopt;
          if (!shown) {
            changed = true;
          } else if (moved_depth > 0) {
            return whole;
          } else {
            add(*shown);
          }
        }
      } else if (holds_any_of<DrawImage, DrawSvg, CompositeTexture, BackdropFilter>(now)) {
        changed = true;  // their pictures live outside the list
      }
    }
    if (!changed) continue;
    if (moved_depth > 0) return whole;
    // A clip that changes shows what it holds elsewhere: within its old and its new rectangle (the commands it
    // holds are compared on their own). Other scopes that change move everything inside them. Drawings that
    // change are drawn again where they were and where they are.
    const auto* clip_now = std::get_if<PushClip>(&now);
    const auto* clip_before = std::get_if<PushClip>(&before[i]);
    if (clip_now != nullptr && clip_before != nullptr) {
      for (const PaintRect& r : {clip_now->rect, clip_before->rect}) {
        add(PaintRect{r.x * scale_factor_ - 1, r.y * scale_factor_ - 1, r.width * scale_factor_ + 2,
                      r.height * scale_factor_ + 2});
      }
      continue;
    }
    if (!draws_pixels(now) || !draws_pixels(before[i])) return whole;
    const std::optional<PaintRect> old_reach = smoothed_reach(before[i], scale_factor_);
    const std::optional<PaintRect> new_reach = smoothed_reach(now, scale_factor_);
    if (!old_reach || !new_reach) return whole;
    add(*old_reach);
    add(*new_reach);
  }
  if (!(right > left) || !(bottom > top)) return {0, 0, 0, 0};
  const auto clamp_to = [](float v, std::uint32_t limit) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  const std::uint32_t x0 = clamp_to(std::floor(left), width);
  const std::uint32_t y0 = clamp_to(std::floor(top), height);
  const std::uint32_t x1 = clamp_to(std::ceil(right), width);
  const std::uint32_t y1 = clamp_to(std::ceil(bottom), height);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::resolve_to_surface(WGPUCommandEncoder encoder, WGPUTexture surface, WGPUTextureView surface_view,
                                  std::uint32_t width, std::uint32_t height) {
  if (!intermediate_) morva::base::invariant_failed("intermediate texture must be allocated before blitting");
  if (smaa_enabled_) {
    const TextureRequest request{WGPUTextureFormat_RGBA8Unorm, width, height,
                                 WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding};
    ensure_target(smaa_edges_, request);
    ensure_target(smaa_weights_, request);
    pass_manager_->smaa_resolve(encoder, queue_, intermediate_->view.get(), smaa_edges_->view.get(),
                                smaa_weights_->view.get(), {surface_view, width, height});
    return;
  }
  // A frame texture that takes copies gets the intermediate target's bytes copied over, which a software driver
  // does row by row instead of running a draw over every pixel.
  if ((wgpuTextureGetUsage(surface) & WGPUTextureUsage_CopyDst) != 0 &&
      wgpuTextureGetFormat(surface) == surface_format_ && wgpuTextureGetWidth(surface) == width &&
      wgpuTextureGetHeight(surface) == height) {
    WGPUTexelCopyTextureInfo source{};
    source.texture = intermediate_->texture.get();
    source.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyTextureInfo destination = source;
    destination.texture = surface;
    const WGPUExtent3D size{width, height, 1};
    wgpuCommandEncoderCopyTextureToTexture(encoder, &source, &destination, &size);
    return;
  }
  pass_manager_->blit(encoder, intermediate_->view.get(), surface_view);
}

morva::base::Result<void> Renderer::warm_up() {
  if (warmed_up_) return {};
  warmed_up_ = true;
  // Small, but with room for every draw apart: the routines a driver compiles do not depend on the size.
  constexpr std::uint32_t kSide = 32;
  const PaintColor opaque{0.2f, 0.4f, 0.6f, 1.0f};
  const PaintColor translucent{0.5f, 0.1f, 0.1f, 0.5f};

  // A page's content is drawn into tiles as a layer is: one pass straight into a texture of the surface format,
  // here with an opaque and a translucent solid and a glyph.
  DrawList layer_commands;
  layer_commands.emplace_back(FillRect{.rect = {0, 0, 16, 8}, .brush = SolidBrush{opaque}});
  layer_commands.emplace_back(
      FillRoundedRect{.z = 1, .rrect = {{2.5f, 10.5f, 12, 6}, {3, 3, 3, 3}}, .brush = SolidBrush{translucent}});
  auto mask = std::make_shared<GlyphMask>();
  mask->width = 2;
  mask->height = 2;
  mask->rgba = {255, 255, 255, 0, 128, 128, 128, 0, 64, 64, 64, 0, 255, 255, 255, 0};
  GpuTextRun run;
  run.z = 2;
  run.glyphs.push_back({std::move(mask), 4, 24, PaintColor{0, 0, 0, 1}});
  const std::array layer_text{std::move(run)};

  begin_frame_caches();
  GpuTexture layer = create_texture(device_, "warm-up-layer",
                                    {surface_format_, kSide, kSide,
                                     WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment |
                                         WGPUTextureUsage_CopySrc});
  {
    MORVA_TRY_ASSIGN(UploadedGeometry geometry, upload_unified_geometry(pool_, queue_, layer_commands, 1.0f));
    const GpuTextureView view = default_view(layer.get());
    GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device_, nullptr));
    pass_manager_->set_logical_scale(1.0f, 1.0f);
    pass_manager_->set_shadow_instances(geometry.geometry.shadows);
    FrameOptions options;
    options.direct = true;
    pass_manager_->render_unified(encoder.get(), pool_, {view.get(), kSide, kSide}, geometry, options, queue_,
                                  layer_text, {}, {});
    GpuCommandBuffer recorded(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    const WGPUCommandBuffer handle = recorded.get();
    wgpuQueueSubmit(queue_, 1, &handle);
    geometry.release(pool_);
    pass_manager_->end_frame_upkeep();
  }

  // Then the frame as a page's is: an opaque solid and the tile placed over it, composited and resolved onto a
  // target of the surface format. The tile's key is one of the frame's own, so the next frame lets it go.
  constexpr std::uint64_t kLayerKey = PassManager::kUnnamedTextureKeys;
  pass_manager_->set_external_texture(kLayerKey, std::move(layer), pass_manager_->draws_linear());
  DrawList commands;
  commands.emplace_back(FillRect{.rect = {0, 0, kSide, kSide}, .brush = SolidBrush{opaque}});
  commands.emplace_back(TextureQuad{.z = 1, .dest = {0, 0, kSide, kSide}, .texture_id = kLayerKey});
  const GpuTexture target = create_texture(
      device_, "warm-up-target",
      {surface_format_, kSide, kSide, WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
  return encode_frame(target.get(), {&commands, kSide, kSide, PaintColor{1, 1, 1, 1}});
}

}  // namespace zog::draw
