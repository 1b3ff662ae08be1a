// What the GPU renderer needs of a recorded frame beyond its draw commands: retained recordings put back in place
// for the frame's scroll offsets, and the glyphs of every text run, shaped and rasterised at the frame's scale.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/layers/tile_bins.h"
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

// Whether the renderer may be handed the list with its retained recordings as they are, to draw each from tiles
// kept in the recording's own coordinates and placed at the live offsets when composited, so that a frame that
// changed nothing, or only moved scroll offsets, renders no tile it already has: at one device pixel per logical
// pixel (where the renderer's tile space and the recording's coincide), and with no scroll layer outside a
// recording, whose text would otherwise be drawn twice (in its tiles and with the frame's own text runs).
[[nodiscard]] bool draws_scenes_from_tiles(const zog::draw::DrawList& commands, float scale);

// The list without its retained recordings: what the frame's own text runs are taken from when the recordings are
// drawn from tiles, which draw their text themselves.
[[nodiscard]] zog::draw::DrawList without_retained_scenes(const zog::draw::DrawList& commands);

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

// A recorded frame as a window's renderer is handed it: the commands (the retained recordings left as they are
// when `draws_scenes_from_tiles`, put in place otherwise), the frame's own text runs, and how text inside tiles is
// made, placed as the frame's own runs are. Nothing is made when the painter has no text provider.
struct GpuFrameInput {
  zog::draw::DrawList commands;
  std::vector<zog::draw::GpuTextRun> text;
  bool tiled = false;
  zog::draw::LayerTextRuns tile_runs;
  const zog::draw::TextProvider* provider = nullptr;
  zog::draw::TextRunShaper* shaper = nullptr;

  // What the renderer draws text inside layers with: nothing unless the recordings are drawn from tiles. Points
  // into this input, which outlives the frame's drawing.
  [[nodiscard]] zog::draw::LayerText layer_text() const;
};
[[nodiscard]] GpuFrameInput gpu_frame_input(const zog::draw::Painter& painter, zog::draw::TextRunShaper& shaper);

}  // namespace morva::scene
