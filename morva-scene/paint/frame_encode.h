// What the GPU renderer needs of a recorded frame beyond its draw commands: retained recordings put back in place
// for the frame's scroll offsets, and the glyphs of every text run, shaped and rasterised at the frame's scale.
#pragma once

#include <memory>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// The list with every retained recording replaced by its commands, placed for the recording command's transform
// and live scroll offsets (recordings inside recordings too), so the renderer sees plain commands only.
[[nodiscard]] zog::draw::DrawList compose_retained_scenes(const zog::draw::DrawList& commands);

// The list as the GPU renderer draws it at `scale` device pixels per logical pixel: retained recordings composed,
// and the transform scopes that clips are mapped through scaled to device pixels, since the renderer turns each
// clip into a scissor rectangle of the target. Drawing commands keep their own logical transforms.
[[nodiscard]] zog::draw::DrawList prepare_for_gpu(const zog::draw::DrawList& commands, float scale);

// One GPU text run per `DrawText` of a composed list, in list order, carrying the z, clip and opacity in force
// where the text was recorded. Glyph positions are logical pixels; `scale` is the frame's device pixels per
// logical pixel. A run the shaper gives no glyphs for is left out.
[[nodiscard]] std::vector<zog::draw::GpuTextRun> gpu_text_runs(const zog::draw::DrawList& composed,
                                                              zog::draw::TextRunShaper& shaper,
                                                              const zog::draw::TextProvider& provider, float scale);

}  // namespace morva::scene
