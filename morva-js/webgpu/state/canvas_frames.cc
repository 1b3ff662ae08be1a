/*
 * Moves the composed frames of a canvas from pending to shown without waiting. Each pass visits
 * both slots: the error checks are polled first, then the completion signal, and an answer that is
 * not in yet leaves the slot pending for a later pass. A frame with errors or without an image
 * loses its texture, and its errors go to the caller. The context's presented index names the
 * shown slot, and the sequence numbers decide whether a settled frame may take its place.
 */
#include "morva-js/webgpu/state/canvas_frames.h"

#include <memory>
#include <string>
#include <variant>

#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

namespace {

// The slot goes idle without its texture: a frame that failed is never shown.
void fail_frame(CanvasFrame& frame, gpu::LogicalDevice* device, std::vector<gpu::CapturedError> errors,
                AdvancedCanvasFrames& answer) {
  // Handle and flag go together: presented_frame_texture tests the flag, so a removed handle is
  // not given out even while this slot is still the shown one.
  if (frame.native_present && device) device->table().remove(frame.native_handle);
  frame.native_present = false;
  frame.pending.reset();
  for (gpu::CapturedError& error : errors) answer.errors.push_back(std::move(error));
}

}  // namespace

AdvancedCanvasFrames advance_canvas_frames(GpuCanvasContext& context, gpu::LogicalDevice* device) {
  AdvancedCanvasFrames answer;
  for (std::size_t slot = 0; slot < context.frames.size(); ++slot) {
    CanvasFrame& frame = context.frames[slot];
    if (!frame.pending) continue;
    PendingCanvasFrame& pending = *frame.pending;
    if (pending.checks) {
      std::optional<std::vector<gpu::CapturedError>> found = pending.checks->poll();
      if (!found) continue;
      for (gpu::CapturedError& error : *found) pending.errors.push_back(std::move(error));
      pending.checks.reset();
    }
    if (!pending.errors.empty()) {
      // The errors are moved into a by-value parameter, so they outlive the reset of the pending
      // frame they came from.
      fail_frame(frame, device, std::move(pending.errors), answer);
      continue;
    }
    if (!pending.produced || !pending.signal) {
      fail_frame(frame, device, {{"canvas capture produced no image", "internal"}}, answer);
      continue;
    }
    const std::optional<gpu::CompletionMessage> done = gpu::try_receive_completion(*pending.signal);
    if (!done) continue;
    if (const auto* failed = std::get_if<gpu::CompletionFailed>(&*done)) {
      fail_frame(frame, device, {{failed->message, "internal"}}, answer);
      continue;
    }
    frame.pending.reset();
    // Frames may settle out of order: an older one never replaces a newer one on show.
    if (context.presented && *context.presented != slot &&
        context.frames[*context.presented].sequence >= frame.sequence) {
      // With slot 0 shown at sequence 7, slot 1 settling at sequence 6 ends here: idle, its
      // texture kept.
      continue;
    }
    if (context.presented != slot) {
      context.presented = slot;
      answer.presented_changed = true;
    }
  }
  return answer;
}

void release_canvas_frames(GpuCanvasContext& context, gpu::LogicalDevice* device) {
  for (CanvasFrame& frame : context.frames) {
    if (frame.native_present && device) device->table().remove(frame.native_handle);
  }
  context.frames = {};
  context.presented.reset();
  context.last_composed.reset();
  context.liveness = std::make_shared<int>(0);
  context.composed_count = 0;
  context.skipped_count = 0;
}

std::optional<gpu::ResourceHandle> presented_frame_texture(const GpuCanvasContext& context) {
  if (!context.presented) return std::nullopt;
  const CanvasFrame& frame = context.frames[*context.presented];
  if (!frame.native_present) return std::nullopt;
  return frame.native_handle;
}

}  // namespace morva::js
