// Composition of WebGPU canvases: a canvas's current texture is converted into a free frame slot (premultiplied
// linear sRGB, rgba16float), composed frames are settled by polling, and the page's painter is given the picture
// to show. Composition never reports an error itself: what goes wrong on the GPU arrives later as a `canvasError`
// record of the completion poll, and everything else (no device, no current texture, an unchanged picture, no
// free slot) just composes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// Composes the canvas's current texture into a free frame slot, unless that picture was composed already. With
// both slots busy the composition is skipped and counted.
void compose_canvas(WebGpuHost& host, const std::string& canvas);

// Settles the pending frames of every canvas: failed frames become `canvasError` records for the next poll, and
// every canvas whose shown frame changed is told to the canvas-changed notifier.
void compose_canvas_frame(WebGpuHost& host);

// Releases the canvas's retained texture and its frames.
void release_canvas_texture(WebGpuHost& host, const std::string& canvas);

// Whether a frame of some canvas is still being composed.
[[nodiscard]] bool has_pending_canvas_frames(const WebGpuHost& host);

// Tells the canvas-changed notifier about every canvas.
void notify_all_canvases(WebGpuHost& host);

// Before a device's objects go: each of its canvases keeps its shown frame as its retained texture (no longer
// counted among the device's objects) and gives its other frames up.
void retain_canvas_frames(WebGpuHost& host, GpuToken device);

// A lost device's canvases lose their retained textures and frames.
void release_canvases_of_device(WebGpuHost& host, GpuToken device);

// What the painter shows for a WebGPU canvas: the frame texture and a weak reference to the canvas's liveness
// marker, which ends when the frames are reset (so the picture is dropped with them).
struct WebGpuCanvasPicture {
  gpu::NativeTexture texture;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::weak_ptr<const void> liveness;
};

// The painter's step for one WebGPU canvas in a frame, `snapshot` being the canvas element as it stands: syncs
// the context with it, waits for the page's GPU work in flight, settles the frames, composes the current texture
// and answers the retained texture, else the shown frame; none when there is nothing to show.
[[nodiscard]] std::optional<WebGpuCanvasPicture> webgpu_canvas_frame(WebGpuHost& host,
                                                                     const base::json::Json& snapshot);

}  // namespace morva::js
