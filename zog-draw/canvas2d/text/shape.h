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

struct CanvasText {
  PathCommands path;  // canvas pixels relative to the anchor, y downward
  Metrics metrics;
};

// The error names are "QuotaExceededError", "InvalidStateError" and "SyntaxError".
[[nodiscard]] std::expected<CanvasText, std::string_view> rasterize_canvas_text(CanvasFonts& fonts,
                                                                              std::string_view text,
                                                                              const TextStyle& style);

// The font database's width step (1 ultra-condensed .. 5 normal .. 9 ultra-expanded) of a stretch keyword.
[[nodiscard]] std::uint8_t canvas_font_stretch(std::string_view keyword);
// The OpenType features a font-variant-caps keyword switches on, as four-letter tags.
[[nodiscard]] std::vector<std::string_view> canvas_caps_features(std::string_view keyword);

}  // namespace zog::draw::canvas2d
