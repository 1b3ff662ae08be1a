// The web fonts a page declares: one source per @font-face rule (woff2 first, then woff, then any), resolved
// to an absolute URL, one rule kept per family, weight and style.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morva-scene/loader/page_stylesheets.h"

namespace morva::scene {

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };
enum class FontDisplay : std::uint8_t { Auto, Block, Swap, Fallback, Optional };

struct FontFaceRule {
  std::string family;
  std::string url;
  std::uint16_t weight = 400;
  std::uint16_t weight_min = 400;
  std::uint16_t weight_max = 400;
  FontStyle style = FontStyle::Normal;
  FontDisplay display = FontDisplay::Auto;

  friend bool operator==(const FontFaceRule&, const FontFaceRule&) = default;
};

[[nodiscard]] std::vector<FontFaceRule> parse_font_faces(const std::vector<PageStyleSheet>& sheets,
                                                         std::string_view page_url);

}  // namespace morva::scene
