/*
 * Chooses the pass for a group's effect by unpacking two nested variants: first whether the effect
 * is a filter at all, then which filter it is. A caller can ask first whether glyph coverage is
 * needed and then pass that texture in with the layer. Failures from the mask passes travel back
 * through the result.
 */
#include "zog-draw/gpu/effects/group_effect.h"

#include <algorithm>

#include "morva-base/overloaded.h"

namespace zog::draw {

bool needs_glyph_coverage(const GroupEffect& effect) {
  const auto* filter = std::get_if<LayerFilter>(&effect);
  if (filter == nullptr) return false;
  const auto* stack = std::get_if<MaskStackFilter>(filter);
  return stack != nullptr &&
         std::ranges::any_of(stack->layers, [](const MaskLayer& layer) { return layer.text_clipped != 0; });
}

morva::base::Result<std::optional<FilterOutput>> apply_group_effect(PassManager& passes, WGPUCommandEncoder encoder,
                                                                    WGPUQueue queue, WGPUTextureView layer,
                                                                    std::uint32_t width, std::uint32_t height,
                                                                    const GroupEffect& effect, Vec2 origin,
                                                                    WGPUTextureView glyph_coverage) {
  using Out = morva::base::Result<std::optional<FilterOutput>>;
  const auto* filter = std::get_if<LayerFilter>(&effect);
  // An empty optional inside a successful result means that no pass was needed, which callers must
  // tell apart from an error.
  if (filter == nullptr) return Out(std::nullopt);
  // Every lambda spells out the same return type because the visit needs one common type; a filter
  // kind without a matching lambda does not compile.
  return std::visit(
      morva::base::Overloaded{
          [&](const BlurFilter& blur) -> Out {
            // A negative amount is raised to zero, so -3 runs the pass with 0.
            return Out(passes.blur_filter(encoder, queue, layer, width, height, std::max(blur.amount, 0.0f)));
          },
          [&](const ColorMatrixFilter& matrix) -> Out {
            return Out(passes.colour_filter(encoder, queue, layer, width, height, matrix));
          },
          [&](const DropShadowFilter& shadow) -> Out {
            return Out(passes.drop_shadow_filter(encoder, queue, layer, width, height, shadow));
          },
          [&](const MaskFilter& mask) -> Out {
            // Mask passes can fail, so the output is unwrapped first and an error returns from the
            // lambda. They also take the origin, which the other filters do not need.
            MORVA_TRY_ASSIGN(FilterOutput out, passes.mask_filter(encoder, queue, layer, width, height, mask, origin));
            return Out(std::move(out));
          },
          [&](const MaskStackFilter& stack) -> Out {
            MORVA_TRY_ASSIGN(FilterOutput out, passes.mask_group(encoder, queue, layer, width, height, stack,
                                                                 glyph_coverage, origin));
            return Out(std::move(out));
          },
      },
      *filter);
}

}  // namespace zog::draw
