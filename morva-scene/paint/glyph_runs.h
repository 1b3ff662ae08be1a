// Glyphs for the frame's text: runs shaped as the text provider measures them and rasterised in grayscale at
// their device size, a shaper the painter records glyphs with, and the painter's glyphs handed to the GPU
// renderer as its text runs.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "zog-draw/gpu/text_prep.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// The run's glyphs with their coverage bitmaps, placed from the start of the run's baseline in device pixels,
// in visual order; a glyph without ink (a space) has no bitmap. Empty for a provider that does not expose its
// faces, or for an empty text.
[[nodiscard]] std::vector<zog::draw::ShapedGlyph> shape_and_rasterize(const zog::draw::TextProvider& provider,
                                                                      const zog::draw::TextRunKey& key);

// Whether the text may hold a right-to-left character or a bidi control: all of them are at U+0590 or above,
// whose UTF-8 lead bytes are 0xD6 and up. Text without one is drawn left to right in its logical order.
[[nodiscard]] bool may_hold_right_to_left(std::string_view text);

// A shaper with a cache of whole runs (colour is not part of a raster), emptied whole when it is full.
class GlyphRunShaper final : public zog::draw::TextRunShaper {
 public:
  GlyphRunShaper();

  [[nodiscard]] zog::draw::ShapedRun get_or_shape(const zog::draw::TextRunKey& key,
                                                  const zog::draw::TextProvider& provider) override;
  [[nodiscard]] std::size_t cached_runs() const;

 private:
  struct Cache;
  std::shared_ptr<Cache> cache_;
};

// A glyph raster as the mask the text pipeline samples: coverage in the colour channels with alpha 0 (the
// pipeline tints it with the run's colour); colour glyphs stay as they are.
[[nodiscard]] std::shared_ptr<const zog::draw::GlyphMask> glyph_mask(const zog::draw::GlyphBitmap& bitmap);

// The painter's recorded glyphs as the renderer's text runs: each consecutive stretch of one order value is a
// run; coverage becomes the grey mask the text pipeline samples, colour glyphs stay as they are. The painter
// has already cut glyphs at their clips.
[[nodiscard]] std::vector<zog::draw::GpuTextRun> gpu_text_runs(std::span<const zog::draw::GlyphRecord> glyphs);

}  // namespace morva::scene
