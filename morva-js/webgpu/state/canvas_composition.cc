/*
 * Turns canvas textures into frames the painter can show, in two steps that are apart in time.
 * compose_canvas starts a conversion into a free slot and leaves that slot pending;
 * compose_canvas_frame later settles pending slots, queues their errors and announces changed
 * pictures. webgpu_canvas_frame runs both for the painter, settling first, and hands out the shown
 * texture. The contexts in host.canvases hold the slots, while the textures live in the logical
 * device's table, so a stored handle has to be looked up again before use.
 */
#include "morva-js/webgpu/state/canvas_composition.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/readback.h"
#include "morva-js/webgpu/state/canvas.h"

namespace morva::js {

using base::json::Json;

namespace {

// The painter waits this long at most for the page's GPU work before it settles frames; a page that keeps the GPU
// busy longer shows its last settled frame instead.
constexpr auto kSubmissionWait = std::chrono::milliseconds(500);
constexpr auto kSubmissionPoll = std::chrono::milliseconds(1);

void notify(WebGpuHost& host, const std::string& canvas) {
  if (host.canvas_changed) host.canvas_changed(canvas);
}

Json configuration_of(const GpuCanvasContext& context) { return parse_json_argument(context.configuration, Json()); }

// The texture a slot may be composed into: idle, not shown, and its frame texture (if any) held by nothing but
// the table, so that a picture the painter still shows is never drawn over.
bool slot_is_free(const GpuCanvasContext& context, std::size_t slot, gpu::LogicalDevice& device) {
  const CanvasFrame& frame = context.frames[slot];
  if (context.presented == slot || frame.pending) return false;
  // A slot without a texture is free at once, as the conversion will make one.
  if (!frame.native_present) return true;
  const gpu::CanvasTexture* texture = device.table().get<gpu::CanvasTexture>(frame.native_handle);
  // One reference is the table's own; another can be a picture handed out by webgpu_canvas_frame.
  // A handle the table no longer knows counts as free too, because compose_canvas_into_frame
  // discards it.
  return texture == nullptr || texture->native.use_count() <= 1;
}

// Converts the canvas texture into the slot's frame texture (made on first use) under a capture whose results are
// read later, and leaves the slot pending on them.
void compose_canvas_into_frame(gpu::LogicalDevice& device, GpuToken device_token, const gpu::ResourceHandle& source,
                               CanvasFrame& frame, bool opaque, bool display_p3) {
  const gpu::CaptureScopes scopes = gpu::begin_capture(device, device_token);
  // The table may have dropped the texture since the slot was last used. Clearing the flag leaves
  // the target empty, so a new texture is made instead of drawing to a dead handle.
  if (frame.native_present && device.table().get<gpu::CanvasTexture>(frame.native_handle) == nullptr) {
    frame.native_present = false;
  }
  const std::optional<gpu::ResourceHandle> target = frame.native_present
                                                        ? std::optional(frame.native_handle)
                                                        : std::nullopt;
  const std::optional<gpu::ResourceHandle> made = gpu::convert_canvas_colors(device, source, target, opaque, display_p3);
  PendingCanvasFrame pending;
  pending.produced = made.has_value();
  if (made) {
    frame.native_present = true;
    frame.native_handle = *made;
    // Set up after the conversion, so that the signal covers its work as well.
    auto [signal, lease] = gpu::watch_submitted_work(device);
    pending.signal = std::move(signal);
    pending.held = std::move(lease);
  }
  // The capture is ended even when nothing was produced, and the frame still becomes pending, so
  // that the errors of a failed conversion reach compose_canvas_frame.
  pending.checks = gpu::end_capture_deferred(device, scopes);
  frame.pending = std::move(pending);
}

// Until the page's submissions are done, or the wait's bound.
void wait_for_submissions(gpu::LogicalDevice& device) {
  const gpu::BudgetAccount& account = device.account();
  const auto deadline = std::chrono::steady_clock::now() + kSubmissionWait;
  while (true) {
    (void)gpu::poll_device(device.instance());
    // Checked after a poll, so work that has already finished ends the wait without a sleep. A
    // missing native device ends it too, as there is nothing left to wait for.
    if (!device.device() || !account.governance->owner_has_pending_submissions(account.owner)) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kSubmissionPoll);
  }
}

}  // namespace

void compose_canvas(WebGpuHost& host, const std::string& canvas) {
  const auto found = host.canvases.find(canvas);
  if (found == host.canvases.end()) return;
  GpuCanvasContext& context = found->second;
  const Json configuration = configuration_of(context);
  const std::optional<GpuToken> device_token =
      configuration.is_object() ? unsigned_member(configuration, "device") : std::nullopt;
  if (!device_token || device_unusable(host, *device_token)) return;
  const std::optional<GpuToken> texture_token = current_texture_token(context);
  if (!texture_token) return;
  const TextureRecord* texture = resolve_record<TextureRecord>(host, *texture_token);
  // An acquire that failed its check left a record with valid false, and one whose creation failed
  // left no native texture; neither has anything to convert.
  if (!texture || !texture->valid || texture->destroyed || !texture->native) return;
  const bool opaque = text_member(configuration, "alphaMode") == "opaque";
  const bool display_p3 = text_member(configuration, "colorSpace") == "display-p3";
  gpu::LogicalDevice* device = host.logical_device.get();
  if (!device) return;

  // Token and revision together name a picture: a new texture changes the first, a submission or
  // write the second. After (7, 3) was taken up, another call with (7, 3) returns, while (7, 4)
  // goes on.
  const std::pair<GpuToken, std::uint64_t> picture{*texture_token, context.revision};
  if (context.last_composed == picture) return;
  context.last_composed = picture;
  std::optional<std::size_t> slot;
  for (std::size_t candidate = 0; candidate < context.frames.size() && !slot; ++candidate) {
    if (slot_is_free(context, candidate, *device)) slot = candidate;
  }
  if (!slot) {
    ++context.skipped_count;
    return;
  }
  CanvasFrame& frame = context.frames[*slot];
  // Each composition started gets a higher number than the one before, whichever slot it uses,
  // which puts the frames in order.
  frame.sequence = ++context.composed_count;
  compose_canvas_into_frame(*device, *device_token, *texture->native, frame, opaque, display_p3);
}

void compose_canvas_frame(WebGpuHost& host) {
  if (!host.logical_device) return;
  std::vector<std::string> changed;
  for (auto& [canvas, context] : host.canvases) {
    AdvancedCanvasFrames advanced = advance_canvas_frames(context, host.logical_device.get());
    // Only noted here; the notifier runs after the loop, so it cannot disturb the walk over the
    // map.
    if (advanced.presented_changed) changed.push_back(canvas);
    if (advanced.errors.empty()) continue;
    const Json configuration = configuration_of(context);
    const Json device =
        configuration.is_object() && configuration.contains("device") ? configuration.at("device") : Json();
    for (const gpu::CapturedError& error : advanced.errors) {
      // Each error becomes its own record, with the device as the configuration gives it, or null
      // if it names none.
      Json record = Json::object();
      record["device"] = device;
      record["canvasError"] = Json{{"kind", error.kind}, {"message", error.message}};
      host.queued_records.push_back(base::json::to_text(record));
    }
  }
  for (const std::string& canvas : changed) notify(host, canvas);
}

void release_canvas_texture(WebGpuHost& host, const std::string& canvas) {
  const auto found = host.canvases.find(canvas);
  if (found == host.canvases.end()) return;
  GpuCanvasContext& context = found->second;
  // The retained texture belongs to no frame any more, so releasing the frames would not reach it
  // and it is removed from the table here.
  if (context.retained_texture && host.logical_device) host.logical_device->table().remove(*context.retained_texture);
  context.retained_texture.reset();
  release_canvas_frames(context, host.logical_device.get());
}

bool has_pending_canvas_frames(const WebGpuHost& host) {
  for (const auto& [canvas, context] : host.canvases) {
    for (const CanvasFrame& frame : context.frames) {
      if (frame.pending) return true;
    }
  }
  return false;
}

void notify_all_canvases(WebGpuHost& host) {
  std::vector<std::string> canvases;
  canvases.reserve(host.canvases.size());
  for (const auto& [canvas, context] : host.canvases) canvases.push_back(canvas);
  for (const std::string& canvas : canvases) notify(host, canvas);
}

void retain_canvas_frames(WebGpuHost& host, GpuToken device) {
  gpu::LogicalDevice* logical = host.logical_device.get();
  if (!logical) return;
  for (auto& [canvas, context] : host.canvases) {
    // A canvas that already retains a texture is left alone, so a second call does not replace the
    // kept picture.
    if (context.retained_texture || canvas_device_token(context) != device) continue;
    (void)gpu::poll_device(logical->instance());
    (void)advance_canvas_frames(context, logical);
    // Asked for after the poll and the advance, so a frame that has just finished can be the one
    // that is kept.
    const std::optional<gpu::ResourceHandle> shown = presented_frame_texture(context);
    if (shown && logical->table().detach_owner(*shown, device)) {
      context.retained_texture = *shown;
      for (CanvasFrame& frame : context.frames) {
        // The frame gives up its claim, so that releasing the frames below does not take the
        // texture the canvas now retains. If the detach failed, nothing is retained and the shown
        // frame goes with the others.
        if (frame.native_present && frame.native_handle == *shown) frame.native_present = false;
      }
    }
    release_canvas_frames(context, logical);
  }
}

void release_canvases_of_device(WebGpuHost& host, GpuToken device) {
  std::vector<std::string> canvases;
  for (const auto& [canvas, context] : host.canvases) {
    if (canvas_device_token(context) == device) canvases.push_back(canvas);
  }
  // Only textures and frames go; the contexts stay in the map with their configuration.
  for (const std::string& canvas : canvases) release_canvas_texture(host, canvas);
}

std::optional<WebGpuCanvasPicture> webgpu_canvas_frame(WebGpuHost& host, const Json& snapshot) {
  (void)canvas_context_operation(host, "sync", snapshot, Json());
  // Waiting comes after the sync, which may drop outdated frames, and before settling, so that
  // work finished in the meantime counts in this frame.
  if (host.logical_device) wait_for_submissions(*host.logical_device);
  compose_canvas_frame(host);
  const std::optional<std::string> id = snapshot.is_object() ? text_member(snapshot, "id") : std::nullopt;
  // Checked only now, so the frames of the other canvases are settled even when the snapshot has
  // no id.
  if (!id) return std::nullopt;
  compose_canvas(host, *id);
  const auto found = host.canvases.find(*id);
  gpu::LogicalDevice* device = host.logical_device.get();
  if (found == host.canvases.end() || !device) return std::nullopt;
  const GpuCanvasContext& context = found->second;
  // The composition started above is still pending and does not change what is shown, so the
  // answer is a frame settled earlier; the new one can appear after a later settle.
  const std::optional<gpu::ResourceHandle> shown =
      context.retained_texture ? context.retained_texture : presented_frame_texture(context);
  if (!shown) return std::nullopt;
  const gpu::CanvasTexture* texture = device->table().get<gpu::CanvasTexture>(*shown);
  if (!texture || !texture->native) return std::nullopt;
  // The copy of native holds a reference, which keeps slot_is_free from giving this frame's slot
  // out while the painter has the picture.
  return WebGpuCanvasPicture{texture->native, texture->format, texture->width, texture->height, context.liveness};
}

}  // namespace morva::js
