// What the GPU renderer needs of a recorded frame beyond its draw commands: retained recordings put back in place
// for the frame's scroll offsets, and the glyphs of every text run, shaped and rasterised at the frame's scale.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// The list with every retained recording replaced by its commands, placed for the recording command's transform
// and live scroll offsets (recordings inside recordings too), so the renderer sees plain commands only. Given
// the frame's rectangle (logical pixels), text runs that lie wholly above or below it are left out (not inside
// a filter, which may carry them into view): the copy follows what the frame shows, not the document's length.
[[nodiscard]] zog::draw::DrawList compose_retained_scenes(const zog::draw::DrawList& commands,
                                                          std::optional<zog::draw::PaintRect> frame = std::nullopt);

// The list as the GPU renderer draws it at `scale` device pixels per logical pixel: retained recordings composed
// (for `frame`, as compose_retained_scenes does), and the transform scopes that clips are mapped through scaled to
// device pixels, since the renderer turns each clip into a scissor rectangle of the target. Drawing commands keep
// their own logical transforms.
[[nodiscard]] zog::draw::DrawList prepare_for_gpu(const zog::draw::DrawList& commands, float scale,
                                                  std::optional<zog::draw::PaintRect> frame = std::nullopt);

// The painter's target in logical pixels: what a frame recorded into it can show.
[[nodiscard]] zog::draw::PaintRect logical_frame(const zog::draw::Painter& painter);

// One GPU text run per `DrawText` of a composed list, in list order, carrying the z, clip and opacity in force
// where the text was recorded. Glyph positions are logical pixels; `scale` is the frame's device pixels per
// logical pixel. A run the shaper gives no glyphs for is left out, and so is a run that lies wholly above or
// below its clip (the frame's visible rectangle, or a scroll container's): it is neither shaped nor rasterised,
// so the work and memory of a frame follow what it shows, not the length of the document.
[[nodiscard]] std::vector<zog::draw::GpuTextRun> gpu_text_runs(const zog::draw::DrawList& composed,
                                                              zog::draw::TextRunShaper& shaper,
                                                              const zog::draw::TextProvider& provider, float scale);

}  // namespace morva::scene
