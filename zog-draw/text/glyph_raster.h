// Glyph rasterisation: a text run cut into font pieces, shaped, and every glyph rendered by FreeType into the
// 4-byte-a-pixel bitmaps the renderer uploads as they are, placed from the run's origin on the baseline.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "zog-draw/text/text_provider.h"
#include "zog-text/shaping/font_face.h"

struct FT_FaceRec_;

namespace zog::draw {

// A rendered glyph: coverage (a mask, drawn in the run's colour) or colour pixels used as they are.
struct GlyphRaster {
  enum class Kind : std::uint8_t { Mask, Color };
  Kind kind = Kind::Mask;
  // Mask: red, green and blue coverage and a fourth byte 0. Color: RGBA as the rasteriser produced it.
  std::vector<std::uint8_t> data;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Masks: 0 for 8-bit channels; every mask made here is 8-bit.
  std::uint8_t format = 0;
};

struct RasterGlyph {
  GlyphRaster bitmap;
  // The bitmap's top-left corner in device pixels from the run's origin on the baseline, y downward.
  float x = 0;
  float y = 0;
};

// What the rasteriser produced for one glyph: left and top are the offsets of the top-left corner from the
// glyph origin, top measured upward.
struct GlyphImage {
  enum class Content : std::uint8_t { Mask, SubpixelMask, Color };
  Content content = Content::Mask;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Mask: 1 byte a pixel; subpixel mask and colour: 4.
  std::vector<std::uint8_t> data;
};

// How a run is rendered. High density (grayscale, emboldened) when the logical size is positive and finite and
// the device size is at least 1.5 times it; otherwise per-channel coverage without emboldening.
struct GlyphRenderSettings {
  bool high_density = false;
  // Pixels added to the outline: 0.1 x min(scale, 4) at high density, else 0.
  float embolden = 0;
  // max(size, 1).
  float em = 1;
};
[[nodiscard]] GlyphRenderSettings glyph_render_settings(const TextRunRequest& request);

// The image as the renderer's bitmap. Grayscale masks go through the coverage curve; a plain mask drawn without
// grayscale gets per-channel coverage spread from its row neighbours. A mask whose data does not match its size
// gives an empty mask.
[[nodiscard]] GlyphRaster glyph_image_to_bitmap(const GlyphImage& image, bool grayscale);

// Calls `use` with FreeType's face for `font` sized to `em` pixels with the variation settings applied (axes the
// face lacks are ignored), holding the lock that every use of the process's FreeType faces takes. The face is
// null when FreeType cannot open the font or size it. Faces stay open for the process, one per font file in use.
void with_sized_face(const zog::text::FontFace& font, float em, std::span<const zog::text::VariationSetting> settings,
                     const std::function<void(FT_FaceRec_*)>& use);

// One glyph of a face handed out by `with_sized_face`, hinted vertically only, its outline emboldened by
// `embolden` pixels and moved `shift_x` pixels right of the pen position (a part of a pixel, for glyphs placed
// between pixels; bitmap glyphs are not moved); `color` loads colour glyphs where the face has them. A face without
// outlines (colour emoji) comes at its nearest strike: with `em` (the size the face was asked for) its bitmaps are
// scaled to that size. None for a glyph without ink or one that fails.
[[nodiscard]] std::optional<GlyphImage> render_glyph_image(FT_FaceRec_* face, std::uint32_t glyph, float embolden,
                                                           bool color, float shift_x = 0.0f, float em = 0.0f);

// The grayscale images of one glyph for each pen shift (parts of a pixel), as `render_glyph_image` gives them
// without emboldening, from one hinted load of its outline; an entry is none where that image would be.
[[nodiscard]] std::vector<std::optional<GlyphImage>> render_shifted_glyph_images(FT_FaceRec_* face,
                                                                                std::uint32_t glyph,
                                                                                std::span<const float> shifts,
                                                                                float em = 0.0f);

// The run's glyphs in text order of its pieces and shaper order within each. Empty for a provider that does not
// expose its faces. A face FreeType cannot open (a damaged web font) draws nothing; a glyph it cannot render is
// skipped and its advance still counts.
[[nodiscard]] std::vector<RasterGlyph> rasterize_run(const TextProvider& provider, const TextRunRequest& request);

}  // namespace zog::draw
