// Shaping one byte range of a text into a run of positioned glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zog-text/shaping/font_face.h"

namespace zog::text {

// One shaped run. Lengths are in the units of the size it was shaped at.
struct LayoutRun {
  std::vector<std::uint16_t> glyphs;
  // Pen position before the glyph plus its x offset; the y offset negated (positive is downward).
  std::vector<std::pair<float, float>> positions;
  std::vector<float> advances;
  // Byte offset of each glyph's cluster relative to the run's start.
  std::vector<std::uint32_t> clusters;
  std::size_t start = 0;
  std::size_t end = 0;
  float size = 0;
  float width = 0;
  bool right_to_left = false;
  std::uint8_t script_class = 11;
  // The four-letter script tag the shaper detected, "Zzzz" when none.
  std::string script = "Zzzz";
};

// The script class of a four-letter script tag: Arab 0, Beng 1, Deva 2, Gujr 3, Guru 4, Hebr 5, Knda 6,
// Latn 7, Mlym 8, Taml 9, Telu 10, Zzzz 11, any other 12.
[[nodiscard]] std::uint8_t script_class_for_tag(std::string_view tag);

// The settings a layout run is shaped with: wght 400, opsz the size clamped to [17, 96], ital 0, slnt 0.
[[nodiscard]] std::vector<VariationSetting> default_variation_settings(float size);

// Shapes `slice` (the bytes [start, end) of the caller's text) with the face at `size`. Settings apply only to
// axes the face has; the shaper guesses direction, script and language, with default features.
[[nodiscard]] LayoutRun shape_text(std::string_view slice, std::size_t start, std::size_t end, const FontFace& face,
                                   float size, std::span<const VariationSetting> settings);

// Shapes [start, end) of `text` with the default settings.
[[nodiscard]] LayoutRun shape_run(std::string_view text, std::size_t start, std::size_t end, const FontFace& face,
                                  float size);

}  // namespace zog::text
