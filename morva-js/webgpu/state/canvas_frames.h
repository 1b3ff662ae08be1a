// The two frame slots of a WebGPU canvas: the pictures composed from its current texture, each an rgba16float
// texture of the logical device holding premultiplied linear colour. One slot is shown while the other is
// composed; a composed frame is settled by polling its error checks and its completion signal, never by waiting.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::js {

struct GpuCanvasContext;

// What a composition in flight waits on.
struct PendingCanvasFrame {
  // The conversion drew into the frame texture and submitted the work.
  bool produced = false;
  // Fires when the queue's work up to the composition is done; only when an image was produced.
  std::optional<gpu::CompletionReceiver> signal;
  // The signal's "pending completion callbacks" unit, held until the frame settles.
  gpu::GpuBudgetLease held;
  // The error scopes opened around the composition, read without blocking; gone once they answered.
  std::optional<gpu::DeferredCapture> checks;
  std::vector<gpu::CapturedError> errors;
};

struct CanvasFrame {
  // The slot's frame texture: made by the first composition into the slot, reused afterwards.
  bool native_present = false;
  gpu::ResourceHandle native_handle;
  // None while idle.
  std::optional<PendingCanvasFrame> pending;
  // The composition count that filled the slot.
  std::uint64_t sequence = 0;
};

using CanvasFrames = std::array<CanvasFrame, 2>;

// What one settling pass found: whether the shown frame changed, and the errors of the frames that failed.
struct AdvancedCanvasFrames {
  bool presented_changed = false;
  std::vector<gpu::CapturedError> errors;
};

// Polls both slots once: a frame whose checks and signal are all in, without errors, becomes the shown one
// unless a newer one is shown already; a failed frame's texture is released (when a logical device is given).
[[nodiscard]] AdvancedCanvasFrames advance_canvas_frames(GpuCanvasContext& context, gpu::LogicalDevice* device);

// Releases both frame textures (when a logical device is given) and resets the frames, the shown frame, the last
// composition, the counters and the liveness marker. Pending checks and signals are dropped unpolled.
void release_canvas_frames(GpuCanvasContext& context, gpu::LogicalDevice* device);

// The shown slot's frame texture, when a frame is shown.
[[nodiscard]] std::optional<gpu::ResourceHandle> presented_frame_texture(const GpuCanvasContext& context);

}  // namespace morva::js
