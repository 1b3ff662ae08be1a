// One face of a font file: its design metrics, read with FreeType, and the immutable HarfBuzz face and font
// that shape text with it. Copies share everything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "zog-text/shaping/font_data.h"

struct hb_font_t;

namespace zog::text {

// The message of a face made from bytes that are not a font (or hold no face at the index).
inline constexpr std::string_view kInvalidFontData = "invalid font data";

struct ScaledMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float size = 0;
};

// One (axis tag, value) pair for a variable font.
struct VariationSetting {
  std::array<char, 4> tag{};
  float value = 0;

  friend bool operator==(const VariationSetting&, const VariationSetting&) = default;
};

// A glyph's inked box at a pixel size, grid-fitted outward to whole pixels as the rasteriser covers it: pixels
// from the pen position, y downward (a top above the baseline is negative).
struct GlyphInkBox {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  friend bool operator==(const GlyphInkBox&, const GlyphInkBox&) = default;
};

class FontFace {
 public:
  // Fails with "invalid font data" when the bytes hold no face at `face_index`.
  [[nodiscard]] static morva::base::Result<FontFace> create(std::shared_ptr<const FontData> data,
                                                            std::uint32_t face_index);
  [[nodiscard]] static morva::base::Result<FontFace> from_bytes(std::vector<std::uint8_t> bytes,
                                                                std::uint32_t face_index);

  // Design units; descent is a positive distance below the baseline.
  [[nodiscard]] std::optional<float> cap_height() const;
  [[nodiscard]] std::optional<float> x_height() const;
  [[nodiscard]] float ascent() const;
  [[nodiscard]] float descent() const;
  [[nodiscard]] float line_gap() const;
  [[nodiscard]] std::uint16_t units_per_em() const;
  [[nodiscard]] const std::shared_ptr<const FontData>& data() const;
  [[nodiscard]] std::uint32_t face_index() const;

  // Metrics at `size`: each design value times size / units per em (times 1 when units per em is 0).
  [[nodiscard]] ScaledMetrics scaled_metrics(float size) const;
  // size / units per em, or 1 when units per em is 0.
  [[nodiscard]] float scale_for(float size) const;

  // The nominal glyph of a character (0 when the face has none).
  [[nodiscard]] std::uint32_t glyph_for_char(char32_t c) const;
  // The hinted box of each glyph at `size` pixels; none for a glyph with no outline (a space, a bitmap-only
  // glyph) or one the face cannot load.
  [[nodiscard]] std::vector<std::optional<GlyphInkBox>> glyph_ink_boxes(std::span<const std::uint16_t> glyphs,
                                                                        float size) const;
  // The glyph's outline at `size` pixels with FreeType's light hinting, which fits it to the pixel grid vertically
  // only: commands of an opcode (0 move, 1 line, 2 quadratic, 3 cubic, 4 close) and their points, in pixels from
  // the pen position, y downward. Empty for a glyph with no outline or one the face cannot load.
  [[nodiscard]] std::vector<std::vector<double>> hinted_outline(std::uint32_t glyph, float size) const;
  // Whether the face has variation axes.
  [[nodiscard]] bool has_variations() const;
  // Faces made from the same shared bytes and index are the same face.
  [[nodiscard]] bool same_face(const FontFace& other) const;

  // The shaping font at the face's design scale; immutable, shared by every thread.
  [[nodiscard]] hb_font_t* hb_font() const;

 private:
  struct Core;
  explicit FontFace(std::shared_ptr<const Core> core) : core_(std::move(core)) {}
  std::shared_ptr<const Core> core_;
};

// The face of the system's user-interface font: the best weight-400 upright face of the system font
// database among the user-interface families ("invalid font data" when none is installed).
[[nodiscard]] morva::base::Result<FontFace> load_system_ui_font();

}  // namespace zog::text
