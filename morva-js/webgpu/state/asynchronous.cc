/*
 * Turns finished GPU work into JSON records when the page polls. Requests wait in `host.pending`;
 * a poll drives the device, handles a loss, settles each request from its channel, composes the
 * canvas frame and then hands out what may leave, keeping the rest in order.
 * `has_pending_gpu_work` tells whether another poll is worthwhile.
 */
#include "morva-js/webgpu/state/asynchronous.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/devices.h"

namespace morva::js {

using base::json::Json;

namespace {

using Status = PendingGpuRequest::Status;
using Kind = PendingGpuRequest::Kind;

// Returns a copied list, so the caller can destroy devices without walking `token_map` at the same
// time. Sorting makes the order of the lost records independent of the map's order.
std::vector<GpuToken> live_device_tokens(WebGpuHost& host) {
  std::vector<GpuToken> devices;
  for (const auto& [token, handle] : host.token_map) {
    const DeviceRecord* record = host.objects.get<DeviceRecord>(handle);
    if (record && record->alive) devices.push_back(token);
  }
  std::sort(devices.begin(), devices.end());
  return devices;
}

void settle(PendingGpuRequest& request, const std::optional<std::string>& poll_error, bool device_lost) {
  if (request.status != Status::Pending) return;
  if (poll_error) {
    // Work on a lost device will not run any more, so waiting for it counts as done; other kinds
    // of request fail with the poll's error.
    if (request.kind == Kind::QueueWorkDone && device_lost) {
      request.status = Status::Succeeded;
    } else {
      request.status = Status::Failed;
      request.failure = *poll_error;
    }
    return;
  }
  // A request without a channel, or with nothing received yet, stays pending.
  if (!request.receiver) return;
  const std::optional<gpu::CompletionMessage> outcome = gpu::try_receive_completion(*request.receiver);
  if (!outcome) return;
  if (const auto* failed = std::get_if<gpu::CompletionFailed>(&*outcome)) {
    request.status = Status::Failed;
    request.failure = failed->message;
  } else {
    request.status = Status::Succeeded;
  }
}

Json completion_record(const PendingGpuRequest& request) {
  Json record = Json::object();
  record["request"] = request.request_id;
  record["ok"] = request.status == Status::Succeeded;
  record["error"] = request.status == Status::Succeeded ? Json(nullptr) : Json(request.failure);
  // Filled in on success too; it names an error only when "ok" is false.
  record["name"] = request.cancelled ? "AbortError" : "OperationError";
  return record;
}

}  // namespace

std::uint64_t enqueue_completion(WebGpuHost& host, PendingGpuRequest request) {
  // The id is assigned here and replaces whatever the caller had put in the request.
  request.request_id = host.next_request_id++;
  const std::uint64_t id = request.request_id;
  host.pending.push_back(std::move(request));
  return id;
}

Json poll_completions(WebGpuHost& host) {
  Json records = Json::array();
  std::optional<std::string> poll_error;
  if (host.logical_device) {
    if (auto polled = gpu::poll_device(host.logical_device->instance()); !polled) poll_error = polled.error();
  }
  // Read after the poll, so a loss signalled during it is reported in this same call.
  const std::optional<std::string> lost =
      host.logical_device ? gpu::device_lost_message(host.logical_device->lost()) : std::nullopt;
  if (lost) {
    for (const GpuToken device : live_device_tokens(host)) {
      // A lost device's pictures are not kept.
      release_canvases_of_device(host, device);
      (void)destroy_device(host, device);
      Json record = Json::object();
      record["lost"] = true;
      record["device"] = device;
      record["reason"] = "unknown";
      record["message"] = *lost;
      records.push_back(std::move(record));
    }
  }
  for (PendingGpuRequest& request : host.pending) settle(request, poll_error, lost.has_value());
  // Composed before the queued records are drained, so a record queued by composing still leaves
  // with this answer.
  compose_canvas_frame(host);
  for (const std::string& queued : host.queued_records) records.push_back(parse_json_argument(queued, nullptr));
  host.queued_records.clear();

  std::vector<PendingGpuRequest> requests = std::exchange(host.pending, {});
  std::vector<GpuToken> blocked;
  for (PendingGpuRequest& request : requests) {
    const bool device_blocked = std::find(blocked.begin(), blocked.end(), request.device) != blocked.end();
    // Example: device 5 has a map still pending, then a finished work-done notice. The map blocks
    // device 5, so the notice goes back to the list behind it, while a finished notice of device 7
    // leaves now. Finished maps are not held back.
    if (request.status == Status::Pending || (request.kind == Kind::QueueWorkDone && device_blocked)) {
      if (request.status == Status::Pending) blocked.push_back(request.device);
      host.pending.push_back(std::move(request));
      continue;
    }
    // A cancelled map must not touch the buffer, whose state may by now belong to a newer request.
    if (request.kind == Kind::BufferMap && !request.cancelled) {
      if (BufferRecord* buffer = resolve_record<BufferRecord>(host, request.target)) {
        buffer->map_state = request.status == Status::Succeeded ? MapState::Mapped : MapState::Unmapped;
        if (buffer->map_state == MapState::Unmapped) buffer->map_mode = 0;
      }
    }
    records.push_back(completion_record(request));
  }
  return records;
}

bool has_pending_gpu_work(WebGpuHost& host) {
  const gpu::LogicalDevice* logical = host.logical_device.get();
  if (logical && logical->account().governance->owner_has_pending_submissions(logical->account().owner)) return true;
  if (has_pending_canvas_frames(host)) return true;
  if (!host.queued_records.empty() || !host.pending.empty()) return true;
  // A loss that has not been reported yet counts as work: while a live device record remains, the
  // page must poll once more to receive it.
  if (logical && gpu::device_lost_message(logical->lost())) {
    for (const auto& [token, handle] : host.token_map) {
      const DeviceRecord* record = host.objects.get<DeviceRecord>(handle);
      if (record && record->alive) return true;
    }
  }
  return false;
}

}  // namespace morva::js
