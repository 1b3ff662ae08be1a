/*
 * Keeps one viewport per canvas key and draws the requested ones into textures that the 2D
 * renderer shows by image id. A key's first request creates its viewport, connects its data source
 * if it names one, and sets the scene up from the request's JSON. Later changes come from the
 * servers' messages, which apply_pending_messages takes from the registry, and from orbit and
 * zoom. Playback commands go the other way, out to the servers. Viewports stay in the map until
 * reset, even when their canvas is no longer requested.
 */
#include "engine-3d/service/canvas3d_engine.h"

#include <spdlog/logger.h>

#include <algorithm>

#include "engine-3d/scene/scene_messages.h"
#include "morva-base/log.h"
#include "morva-base/shell_slots.h"
#include "zog-draw/gpu/pass_manager.h"

namespace engine3d {
namespace {

using morva::scene::Canvas3dCommand;
using morva::scene::Canvas3dRequest;

// The speed matters to SetSpeed alone; the other commands ignore it.
CommandAction command_action(Canvas3dCommand command, double speed) {
  switch (command) {
    case Canvas3dCommand::Pause: return {PauseAction{}};
    case Canvas3dCommand::Play: return {PlayAction{}};
    case Canvas3dCommand::Reset: return {ResetAction{}};
    case Canvas3dCommand::Step: return {StepAction{}};
    case Canvas3dCommand::SetSpeed: return {SetSpeedAction{speed}};
  }
  // Reached only by a value outside the enumerators, which then pauses.
  return {PauseAction{}};
}

// The fallback stands in both for an absent text and for one that `read` refuses, so the caller
// cannot tell the two apart.
template <class T, class Read>
T read_or(const std::optional<std::string>& text, Read read, T fallback) {
  if (!text) return fallback;
  auto value = read(*text);
  return value ? std::move(*value) : fallback;
}

}  // namespace

CanvasDescription describe_request(const Canvas3dRequest& request) {
  CanvasDescription out;
  out.objects = read_or(request.objects_json, read_object_list, std::vector<Object3DSpec>{});
  out.lights = read_or(request.lights_json, read_light_list, std::vector<Light3DSpec>{});
  // Assigned only after a successful read; otherwise the description keeps its default
  // environment.
  if (request.environment_json) {
    if (auto environment = read_environment(*request.environment_json)) out.environment = std::move(*environment);
  }
  out.auto_rotate = request.auto_rotate;
  out.orbit = request.orbit;
  out.pan = request.pan;
  out.zoom = request.zoom;
  out.camera_position = request.camera_position;
  out.camera_target = request.camera_target;
  out.fov = request.fov;
  out.near = request.near;
  out.far = request.far;
  out.orthographic = request.orthographic;
  return out;
}

Canvas3dEngine::Canvas3dEngine(std::function<void()> wake) : sources_(std::move(wake)) {}

void Canvas3dEngine::render_requests(const morva::scene::Canvas3dFrame& frame, std::vector<Canvas3dRequest> requests) {
  if (requests.empty()) return;
  WGPUCommandEncoderDescriptor descriptor{};
  descriptor.label = zog::draw::wgpu_string("canvas3d-encoder");
  // One encoder takes the work of all the requests, so the canvases reach the queue in a single
  // submit.
  const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(frame.device, &descriptor));
  const auto package_root = morva::base::current_package_root();
  for (const Canvas3dRequest& request : requests) {
    // operator[] leaves a null pointer under a new key, which the next line fills before the slot
    // is used.
    auto& slot = viewports_[request.key];
    if (!slot) slot = std::make_unique<Canvas3dViewport>(frame.device, frame.queue, frame.surface_format);
    // Checked by key and not by URL: a later request with another URL for the same key does not
    // reconnect.
    if (request.data_source_url && !sources_.contains(request.key)) {
      morva::base::logger("morva_scene::ir_renderer::runner::render_frame_overlays")
          .info("canvas3d: connecting data source for {}: {}", request.key, *request.data_source_url);
      sources_.start(request.key, *request.data_source_url, request.data_source_reconnect);
    }
    // The JSON texts are read only while the viewport is not set up, so edits to them in later
    // requests do not reach it.
    if (!slot->initialised()) slot->set_up(describe_request(request), package_root);
    if (slot->render_frame(encoder.get(), request.rect.width, request.rect.height, frame.scale_factor) ==
        FrameOutcome::Skipped) {
      continue;
    }
    // The 2D renderer holds the canvas's texture under its image id; a new texture (the first, or one of a new
    // size) replaces it, and a texture drawn again in place needs nothing.
    const std::uint64_t image_id = morva::scene::canvas3d_image_id(request.key);
    WGPUTexture texture = slot->color_texture();
    if (frame.textures != nullptr && frame.textures->external_texture(image_id) != texture) {
      // The GpuTexture below takes over one reference; this adds it, so the viewport keeps its
      // own.
      wgpuTextureAddRef(texture);
      frame.textures->set_external_texture(image_id, zog::draw::GpuTexture(texture));
    }
  }
  const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  WGPUCommandBuffer buffer = commands.get();
  wgpuQueueSubmit(frame.queue, 1, &buffer);
}

// True also when the drained canvases had no viewport and nothing was applied.
bool Canvas3dEngine::apply_pending_messages() {
  auto drained = sources_.drain();
  if (drained.empty()) return false;
  const auto package_root = morva::base::current_package_root();
  for (const auto& [canvas_id, messages] : drained) {
    const auto found = viewports_.find(canvas_id);
    // A canvas without a viewport drops its messages.
    if (found == viewports_.end()) continue;
    for (const SceneMessage& message : messages) apply_scene_message(*found->second, canvas_id, message, package_root);
  }
  return true;
}

// No viewport is touched here: playback changes on screen only through what the servers send back.
void Canvas3dEngine::send_command(Canvas3dCommand command, double speed) {
  sources_.send_to_all(SceneMessage{SceneCommand{command_action(command, speed)}});
}

bool Canvas3dEngine::has_viewport(std::string_view key) const { return viewports_.contains(std::string(key)); }

bool Canvas3dEngine::animating() const {
  return std::ranges::any_of(viewports_, [](const auto& entry) { return entry.second->auto_rotates(); });
}

// The map owns the viewport, so the pointer must not be kept across reset.
Canvas3dViewport* Canvas3dEngine::viewport(std::string_view key) {
  const auto found = viewports_.find(std::string(key));
  return found == viewports_.end() ? nullptr : found->second.get();
}

bool Canvas3dEngine::orbit(std::string_view key, float dx, float dy) {
  Canvas3dViewport* target = viewport(key);
  if (target == nullptr) return false;
  target->orbit(dx, dy);
  return true;
}

bool Canvas3dEngine::zoom(std::string_view key, float wheel_amount) {
  Canvas3dViewport* target = viewport(key);
  if (target == nullptr) return false;
  target->zoom(wheel_amount);
  return true;
}

void Canvas3dEngine::reset() {
  sources_.stop_all();
  viewports_.clear();
}

}  // namespace engine3d
