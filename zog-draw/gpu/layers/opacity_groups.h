// Flattening a command list's group scopes: every outermost opacity or effect group is rendered into a layer of its
// own (inner groups first, inside their parent's layer) and replaced by one external-texture command drawing it.
#pragma once

#include <cstdint>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/layers/tile_bins.h"

namespace zog::draw {

class Renderer;

// The device pixels per logical pixel layers are rendered at: scale factor times zoom (each 1 unless positive and
// finite, the product at least 0.0001) in logical coordinates, else 1.
[[nodiscard]] float layer_scale(float scale_factor, float zoom, bool logical_coordinates);

// A layer's pixel rectangle for content bounds (logical) at scale E, clamped to the width x height target.
struct LayerPlacement {
  PaintRect rect;  // logical
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
[[nodiscard]] std::optional<LayerPlacement> place_layer(const PaintRect& bounds, float scale, std::uint32_t width,
                                                        std::uint32_t height);

class OpacityGroups {
 public:
  // The list without group scopes. Hit regions inside groups are kept, also those of groups that draw nothing
  // (opacity 0, no drawing, nothing inside the target). Scope faults and layer failures are returned.
  [[nodiscard]] static morva::base::Result<DrawList> build(const DrawList& commands, Renderer& renderer,
                                                           std::uint32_t width, std::uint32_t height,
                                                           LayerText text = {});
};

}  // namespace zog::draw
