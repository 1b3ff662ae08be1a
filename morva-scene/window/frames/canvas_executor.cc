#include "morva-scene/window/frames/canvas_executor.h"

#include <spdlog/logger.h>

#include <set>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/dom_shim/canvas/canvas_context_natives.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/image/image_cache.h"

namespace morva::scene {
namespace {

spdlog::logger& executor_log() {
  static spdlog::logger& logger = base::logger("morva_scene::canvas_executor");
  return logger;
}

struct CanvasFrame {
  js::CanvasRealmState& state;
  Canvas2dGpuState& gpu;
  zog::draw::Renderer& renderer;
  std::uint32_t max_side = 0;
};

// The canvas's target of its size: the one it had, or a new texture (answered as fresh, so it is filled whole).
CanvasGpuTarget* target_for(CanvasFrame& frame, std::uint64_t canvas_id, std::uint32_t width, std::uint32_t height,
                            bool& fresh) {
  auto at = frame.gpu.targets.find(canvas_id);
  if (at != frame.gpu.targets.end() && at->second.width == width && at->second.height == height) {
    fresh = false;
    return &at->second;
  }
  zog::draw::GpuTexture texture = zog::draw::create_texture(
      frame.renderer.device(), "canvas2d persistent bitmap",
      {WGPUTextureFormat_RGBA8Unorm, width, height,
       WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding |
           WGPUTextureUsage_RenderAttachment});
  if (!texture) return nullptr;
  WGPUTexture raw = texture.get();
  wgpuTextureAddRef(raw);
  CanvasGpuTarget target{std::move(texture), width, height,
                         std::make_shared<const zog::draw::GpuTexture>(zog::draw::GpuTexture(raw))};
  fresh = true;
  return &(frame.gpu.targets[canvas_id] = std::move(target));
}

// Brings the canvas's texture up to date with its surface and registers it: whether it has an image this frame.
bool show_2d_canvas(CanvasFrame& frame, const js::CanvasEntry& entry) {
  const auto surface_at = frame.state.surfaces.find(entry.canvas_id);
  if (surface_at == frame.state.surfaces.end()) return false;
  js::CanvasSurface& surface = surface_at->second;
  const std::uint32_t width = surface.width;
  const std::uint32_t height = surface.height;
  if (width == 0 || height == 0 || js::retained_surface_bytes(frame.state) > js::kRetainedSurfaceBudget) {
    frame.gpu.targets.erase(entry.canvas_id);
    return false;
  }
  if (width > frame.max_side || height > frame.max_side) {
    executor_log().warn("Canvas 2D allocation rejected error={}", "Canvas 2D bitmap dimensions exceed native limits");
    frame.gpu.targets.erase(entry.canvas_id);
    return false;
  }
  bool fresh = false;
  CanvasGpuTarget* target = target_for(frame, entry.canvas_id, width, height, fresh);
  if (target == nullptr) return false;
  if (fresh || surface.upload_pending || surface.clear_pending) {
    // The bitmap holds every draw (the queued rectangles too); a surface not drawn yet is its blank picture.
    const std::size_t bytes = std::size_t{width} * height * 4;
    if (surface.bitmap && surface.bitmap->pixels.size() == bytes) {
      zog::draw::write_texture_rgba(frame.renderer.queue(), surface.bitmap->pixels, target->texture.get(), width * 4,
                                    width, height);
    } else {
      std::vector<std::uint8_t> blank(bytes, 0);
      if (!surface.alpha) {
        for (std::size_t i = 3; i < bytes; i += 4) blank[i] = 255;
      }
      zog::draw::write_texture_rgba(frame.renderer.queue(), blank, target->texture.get(), width * 4, width, height);
    }
    ++frame.gpu.uploads;
    frame.gpu.uploaded_rows += height;
    surface.upload_pending = false;
    surface.clear_pending = false;
    js::drain_queued_rects(frame.state, surface);
  }
  const std::uint64_t key = canvas_image_key(entry.canvas_id);
  // A renderer that rebuilt its tables, a new target or a reset surface is told again; one showing this texture
  // for this surface already is not.
  if (frame.renderer.pass_manager().external_texture(key) != target->texture.get() ||
      target->shown_for.lock() != surface.identity) {
    WGPUTexture raw = target->texture.get();
    wgpuTextureAddRef(raw);
    frame.renderer.set_canvas_texture(key, zog::draw::GpuTexture(raw), target->holder, surface.identity);
    target->shown_for = surface.identity;
  }
  return true;
}

}  // namespace

CanvasImageKeys execute_canvas2d_streams(WebPageRuntime& runtime, const std::vector<web::WebPaintCommand>& commands,
                                         zog::draw::Renderer& renderer) {
  CanvasImageKeys shown;
  auto realm = runtime.dom_shim.canvas_realm.borrow_mut();
  js::CanvasRealmState* state = js::canvas_state(*realm);
  if (state == nullptr) return shown;
  CanvasFrame frame{*state, runtime.canvas_gpu, renderer, zog::draw::device_max_texture_dimension(renderer.device())};
  std::set<std::uint64_t> registered;
  const bool showing = runtime.page_visible && !runtime.is_shut_down();
  for (const web::WebPaintCommand& command : commands) {
    if (!showing) break;
    if (web::command_as<web::paint_command::Canvas>(command) == nullptr) continue;
    const std::string node = std::to_string(command.node_id);
    // The element's attributes may have changed its size since the page last asked: sync it as a snapshot does.
    if (js::canvas_state_answer(*realm, node, "snapshot", "") == "null" && state->document) continue;
    const auto entry = state->entries.find(node);
    if (entry == state->entries.end() || entry->second.mode != js::CanvasMode::TwoD) continue;
    if (show_2d_canvas(frame, entry->second)) {
      registered.insert(entry->second.canvas_id);
      shown[command.node_id] = canvas_image_key(entry->second.canvas_id);
    }
  }
  for (const auto& [node, entry] : state->entries) {
    if (!registered.contains(entry.canvas_id)) {
      renderer.remove_image(canvas_image_key(entry.canvas_id));
      runtime.canvas_gpu.targets.erase(entry.canvas_id);
    }
  }
  renderer.sweep_orphan_images();
  return shown;
}

}  // namespace morva::scene
