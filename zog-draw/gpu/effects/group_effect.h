// The pass a group's effect runs over the group's rendered layer: blur, colour matrix, drop shadow, a mask or a
// stack of mask layers. An opacity group needs no pass: its opacity is applied when the layer is drawn.
#pragma once

#include <cstdint>
#include <optional>

#include "morva-base/error.h"
#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/gpu/pass_manager.h"

namespace zog::draw {

// Whether the effect is a mask stack with a text-clipped layer, which needs the layer's glyph coverage.
[[nodiscard]] bool needs_glyph_coverage(const GroupEffect& effect);

// The effect applied to `layer` (W x H device pixels, its top-left corner at `origin` in layout pixels): none for
// an opacity, else the pass's new texture. Mask failures ("mask texture is not registered", "mask group has no
// layers", "text-clipped mask has no glyph coverage") are returned and nothing is drawn.
[[nodiscard]] morva::base::Result<std::optional<FilterOutput>> apply_group_effect(
    PassManager& passes, WGPUCommandEncoder encoder, WGPUQueue queue, WGPUTextureView layer, std::uint32_t width,
    std::uint32_t height, const GroupEffect& effect, Vec2 origin, WGPUTextureView glyph_coverage = nullptr);

}  // namespace zog::draw
