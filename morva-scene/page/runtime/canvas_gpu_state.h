// What a page keeps on the GPU for its 2D canvases between frames: one texture per canvas, remade only when the
// canvas changes size, and the counts the frame step keeps of its GPU work.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "zog-draw/gpu/gpu_object.h"

namespace morva::scene {

struct CanvasGpuTarget {
  // The canvas's picture as its surface holds it: premultiplied sRGB bytes, "rgba8unorm".
  zog::draw::GpuTexture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Keeps the texture alive for the renderer while it shows it (also after the target is dropped).
  std::shared_ptr<const void> holder;
  // The surface the renderer was last given the texture for: a reset surface is a new owner.
  std::weak_ptr<const void> shown_for;
};

struct Canvas2dGpuState {
  std::map<std::uint64_t, CanvasGpuTarget> targets;  // by canvas id
  // Counted over the page's life: textures filled from a surface's bitmap, and the rows written.
  std::uint64_t uploads = 0;
  std::uint64_t uploaded_rows = 0;
};

}  // namespace morva::scene
