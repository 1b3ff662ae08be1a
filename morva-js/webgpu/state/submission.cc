/*
 * Runs the two operations a queue token accepts: submitting command buffers and asking to hear
 * when submitted work is done. A submission is checked in two layers, first the JavaScript-side
 * records in submit, then the encoder entries of the logical device's table in submit_buffers, and
 * only then are commands handed to the native queue. Afterwards the listed buffers are marked
 * unusable, and a successful submission is noted on the pending requests and the canvas. A
 * work-done request is queued in the host and answered later.
 */
#include "morva-js/webgpu/state/submission.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/commands.h"

namespace morva::js {

using base::json::Json;

namespace {

// A listed command buffer's entry, also after a failed action invalidated its token: a buffer whose finish
// failed still says it is invalid, not that it is unknown.
CommandBufferRecord* listed_buffer(WebGpuHost& host, GpuToken token) {
  const auto found = host.token_map.find(token);
  return found == host.token_map.end() ? nullptr : host.objects.get<CommandBufferRecord>(found->second);
}

Json work_done(WebGpuHost& host, GpuToken token, const QueueRecord& queue) {
  PendingGpuRequest request;
  request.kind = PendingGpuRequest::Kind::QueueWorkDone;
  request.target = token;
  request.device = queue.device;
  // Without a logical device there is no work to watch, so the request is queued as already
  // succeeded.
  if (host.logical_device) {
    auto [receiver, lease] = gpu::watch_submitted_work(*host.logical_device);
    request.receiver = std::move(receiver);
    request.held_lease = std::move(lease);
  } else {
    request.status = PendingGpuRequest::Status::Succeeded;
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["request"] = enqueue_completion(host, std::move(request));
  return answer;
}

// Every listed record goes (a failed submission leaves nothing to retry).
void remove_records(gpu::LogicalDevice& logical, const std::vector<gpu::ResourceHandle>& handles) {
  for (const gpu::ResourceHandle& handle : handles) logical.table().remove(handle);
}

// Needs host.logical_device set and each token naming a record with a native handle, since both
// are dereferenced unchecked; submit establishes this. Gives nothing on success, otherwise the
// error text.
std::optional<std::string> submit_buffers(WebGpuHost& host, const std::vector<GpuToken>& tokens) {
  gpu::LogicalDevice& logical = *host.logical_device;
  std::vector<gpu::ResourceHandle> handles;
  for (const GpuToken token : tokens) handles.push_back(*listed_buffer(host, token)->native);
  // The whole list is checked before any encoder is spent, so a bad last buffer means none of the
  // earlier ones is submitted.
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const std::optional<std::string> failed = [&]() -> std::optional<std::string> {
      // Only the handles before position i are searched, so a buffer never matches itself: for A,
      // B, A the check fails at i = 2.
      if (std::find(handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(i), handles[i]) !=
          handles.begin() + static_cast<std::ptrdiff_t>(i)) {
        return "duplicate command buffer in submission";
      }
      const gpu::CommandEncoder* record = logical.table().get<gpu::CommandEncoder>(handles[i]);
      if (!record || !record->state) return "invalid command buffer";
      if (!std::holds_alternative<gpu::EncoderFinished>(record->state->stage)) {
        return "command buffer is not finished or already submitted";
      }
      return std::nullopt;
    }();
    if (failed) {
      remove_records(logical, handles);
      return failed;
    }
  }
  auto submission = gpu::charge_submission(logical);
  // The handles are not removed on this exit; the consuming loop in submit removes them.
  if (!submission) return submission.error().text();
  std::vector<gpu::NativeCommandBuffer> commands;
  std::vector<gpu::GpuBudgetLease> leases;
  leases.push_back(*std::move(submission));
  for (const gpu::ResourceHandle& handle : handles) {
    gpu::CommandEncoder* record = logical.table().get<gpu::CommandEncoder>(handle);
    // The exchange takes the commands and leases out of the encoder and leaves it spent. This must
    // come before remove_records, which drops the entries that hold them.
    auto finished = std::get<gpu::EncoderFinished>(std::exchange(record->state->stage, gpu::EncoderSpent{}));
    commands.push_back(std::move(finished.commands));
    for (gpu::GpuBudgetLease& lease : finished.leases) leases.push_back(std::move(lease));
  }
  // A validation failure is kept rather than returned at once, so the leases are handed on and the
  // records removed in either case.
  const std::optional<std::string> failed = in_validation_scope(logical, [&] {
    if (logical.queue()) gpu::submit(logical.queue(), commands);
  });
  // The submission and its commands stay charged until the GPU has run them.
  gpu::on_submitted_work_done(logical, std::move(leases));
  remove_records(logical, handles);
  return failed;
}

// The requests still waiting on the device count the submission; an installed observer hears of every pending one.
void note_pending_submission(WebGpuHost& host, GpuToken device) {
  std::vector<std::uint64_t> pending;
  for (PendingGpuRequest& request : host.pending) {
    // The id is gathered for each entry, whatever its device or status; the condition below limits
    // only the counter. Calling the observer after this loop, on copied ids, keeps a change to
    // host.pending from breaking the iteration.
    pending.push_back(request.request_id);
    if (request.device == device && request.status == PendingGpuRequest::Status::Pending && !request.cancelled) {
      ++request.submissions_seen;
    }
  }
  if (!host.pending_observer) return;
  for (const std::uint64_t id : pending) host.pending_observer(id);
}

Json submit(WebGpuHost& host, const QueueRecord& queue, const Json& args) {
  if (!device_alive(host, queue.device)) return failure_record("device is destroyed");
  const Json& listed = arg_member(args, "buffers");
  if (!listed.is_array()) return failure_record("command buffers required");
  std::optional<std::string> error;
  std::vector<GpuToken> tokens;
  // Stops at the first unacceptable item, so tokens is complete only when error is still empty.
  for (const Json& item : listed) {
    const std::optional<std::uint64_t> token = json_unsigned(item);
    const CommandBufferRecord* buffer = token ? listed_buffer(host, *token) : nullptr;
    if (!buffer) {
      error = "invalid command buffer";
    } else if (buffer->device != queue.device) {
      error = "command buffer belongs to another device";
    } else if (!buffer->usable || !buffer->native) {
      error = "command buffer is invalid or already submitted";
    } else {
      tokens.push_back(*token);
      continue;
    }
    break;
  }
  if (!error && !host.logical_device) error = "GPU unavailable";
  if (!error) error = submit_buffers(host, tokens);
  // Listed, a command buffer is consumed whatever the outcome.
  for (const Json& item : listed) {
    const std::optional<std::uint64_t> token = json_unsigned(item);
    CommandBufferRecord* buffer = token ? listed_buffer(host, *token) : nullptr;
    if (!buffer) continue;
    // Clearing usable in the same step means a token listed twice is removed only once by this
    // loop.
    if (std::exchange(buffer->usable, false) && host.logical_device && buffer->native) {
      host.logical_device->table().remove(*buffer->native);
    }
  }
  if (error) return failure_record(*error);
  note_pending_submission(host, queue.device);
  note_canvas_submission(host, queue.device);
  return Json{{"ok", true}};
}

}  // namespace

Json queue_action(WebGpuHost& host, GpuToken token, std::string_view name, const Json& args) {
  const QueueRecord* queue = resolve_record<QueueRecord>(host, token);
  if (!queue) return failure_record("invalid queue");
  // A copy, so the handlers hold no reference into the host's objects while they change the host.
  const QueueRecord copy = *queue;
  if (name == "done") return work_done(host, token, copy);
  if (name == "submit") return submit(host, copy, args);
  return failure_record("invalid queue operation");
}

}  // namespace morva::js
