// Canvas text: a text and its TextStyle turned into one path of placed glyph outlines (shaped by HarfBuzz, in
// bidi visual order, with per-cluster font fallback) and the metrics measureText answers.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "zog-draw/canvas2d/records.h"
#include "zog-draw/canvas2d/text/fonts.h"

namespace zog::draw::canvas2d {

inline constexpr std::size_t kMaxTextBytes = 65536;
inline constexpr std::size_t kMaxTextFamilies = 64;
inline constexpr std::size_t kMaxTextCommands = 262144;

// One glyph of a shaped text: its face, its id in that face, the size it is drawn at and its origin on the
// baseline, in canvas pixels relative to the anchor, y downward.
struct PlacedGlyph {
  std::uint32_t face = 0;
  std::uint32_t glyph = 0;
  double size = 0;
  double x = 0;
  double y = 0;
};

// What a shaped text carries besides its advance: the outlines as one path (measureText, and text drawn under
// any transform), or the placed glyphs alone (text drawn from cached glyph coverage).
enum class TextOutput : std::uint8_t { Outlines, Glyphs };

struct CanvasText {
  PathCommands path;  // canvas pixels relative to the anchor, y downward (Outlines)
  std::vector<PlacedGlyph> glyphs;  // in visual order (Glyphs)
  // With Glyphs, the actual bounding box is not worked out (it needs the outlines) and reads 0.
  Metrics metrics;
};

// The error names are "QuotaExceededError", "InvalidStateError" and "SyntaxError".
[[nodiscard]] std::expected<CanvasText, std::string_view> rasterize_canvas_text(
    CanvasFonts& fonts, std::string_view text, const TextStyle& style, TextOutput output = TextOutput::Outlines);

// The outline of one glyph with its origin at (x, y), y downward; empty when the face does not load.
[[nodiscard]] PathCommands glyph_outline(CanvasFonts& fonts, const PlacedGlyph& glyph);
// The same outline fitted to the pixel grid vertically (FreeType's light hinting), for a glyph drawn unscaled with
// its origin on a whole pixel row, as the browser draws such text; a face with variation axes, or a glyph FreeType
// gives no outline, keeps its design outline. Narrowed across by `squeeze` about its origin, it is the outline hinted
// at the full size and then narrowed, as the browser narrows text to a maximum width.
[[nodiscard]] PathCommands hinted_glyph_outline(CanvasFonts& fonts, const PlacedGlyph& glyph, double squeeze = 1);

// The font database's width step (1 ultra-condensed .. 5 normal .. 9 ultra-expanded) of a stretch keyword.
[[nodiscard]] std::uint8_t canvas_font_stretch(std::string_view keyword);
// The OpenType features a font-variant-caps keyword switches on, as four-letter tags.
[[nodiscard]] std::vector<std::string_view> canvas_caps_features(std::string_view keyword);

}  // namespace zog::draw::canvas2d
