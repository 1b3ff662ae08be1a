// One window's renderer: draws a frame's display list through an intermediate target of the surface format, which
// is then copied onto the frame's texture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/text_prep.h"

namespace zog::draw {

class Renderer {
 public:
  // A renderer for a surface of `surface_format`, with the offscreen format chosen for it.
  Renderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format);

  // Device pixels per logical pixel; a value that is not positive and finite stores 1.0.
  void set_scale_factor(float scale);
  [[nodiscard]] float scale_factor() const { return scale_factor_; }

  // Draws the list (in logical pixels) into `target`, a texture of the surface format whose size is the list's
  // (a side of 0 counts as 1), and submits the work. A plan or upload failure abandons the frame before anything
  // is submitted and is returned.
  [[nodiscard]] morva::base::Result<void> render_frame(WGPUTexture target, const DisplayList& list,
                                                       std::optional<PaintColor> clear_color = std::nullopt,
                                                       std::span<const GpuTextRun> text = {});

  [[nodiscard]] PassManager& pass_manager() { return *pass_manager_; }
  [[nodiscard]] ResourcePool& pool() { return pool_; }

 private:
  WGPUDevice device_;
  WGPUQueue queue_;
  WGPUTextureFormat surface_format_;
  std::unique_ptr<PassManager> pass_manager_;
  ResourcePool pool_;
  std::optional<PooledTarget> intermediate_;
  float scale_factor_ = 1.0f;
};

}  // namespace zog::draw
