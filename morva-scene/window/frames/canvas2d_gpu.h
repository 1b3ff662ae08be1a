// The GPU step of one 2D canvas in the frame: its target is brought up to date from its retained surface, by
// replaying the rectangles the page queued (fills, strokes and clears under any affine transform, with exact
// per-pixel coverage) or, once the surface is bitmap-backed, by writing the CPU bitmap's changed rows; the
// bitmap is then registered with the renderer under the canvas's image key: as it stands when the renderer's
// targets blend sRGB-encoded values, else made linear first.
//
// A frame without changes submits nothing. All queued rectangles of a canvas go in one storage buffer and one
// render pass, consecutive ones of one pipeline in one draw, in one submission with the linear pass.
#pragma once

#include <cstdint>
#include <span>

#include "morva-scene/page/runtime/canvas_gpu_state.h"
#include "zog-draw/geometry/canvas_bitmap.h"
#include "zog-draw/geometry/computations.h"

namespace zog::draw {
class Renderer;
}

namespace morva::js {
struct CanvasEntry;
struct CanvasRealmState;
}  // namespace morva::js

namespace morva::scene {

// The image key of a canvas: its canvas id with bit 62 set, so that canvas images never meet other image ids.
[[nodiscard]] constexpr std::uint64_t canvas_image_key(std::uint64_t canvas_id) {
  return canvas_id | (std::uint64_t{1} << 62);
}

// The shader modules and the four pipelines ("canvas2d source over", "canvas2d clear", "canvas2d opaque
// clear", "canvas2d linear output").
[[nodiscard]] Canvas2dPrograms make_canvas2d_programs(WGPUDevice device);

// Records into `encoder` the render pass "canvas2d ordered bitmap writes" of `ops` on the target's bitmap
// texture, in their order; `clear_first` starts it from transparent black (opaque black for a target without
// alpha), else it keeps the texture's contents. No ops still clears.
void encode_rect_replay(WGPUDevice device, WGPUQueue queue, WGPUCommandEncoder encoder,
                        const Canvas2dPrograms& programs, const CanvasGpuTarget& target,
                        std::span<const zog::draw::CanvasRectOp> ops, bool clear_first);

// Records the pass "canvas2d linear composition": the target's bitmap as its linear texture, in the rows of `band`
// alone (the rest of the linear texture kept as it is) unless the band is every row.
void encode_linear_composition(WGPUDevice device, WGPUCommandEncoder encoder, const Canvas2dPrograms& programs,
                               const CanvasGpuTarget& target, zog::draw::CanvasRowBand band);

// What the frame step hands the 2D step.
struct Canvas2dFrame {
  js::CanvasRealmState& realm;
  Canvas2dGpuState& gpu;
  zog::draw::Renderer& renderer;
  std::uint32_t max_texture_side = 0;
};

// The 2D step for one canvas: whether an image was registered under its key this frame. Refusals are logged as
// warnings and leave the surface's queue and flags for the next frame.
[[nodiscard]] bool run_canvas2d_step(Canvas2dFrame& frame, const js::CanvasEntry& entry);

}  // namespace morva::scene
