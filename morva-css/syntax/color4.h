// The CSS Color Module Level 4 reader: named colours, currentcolor, hex notations and the colour functions
// rgb(), rgba(), hsl(), hsla() (legacy comma and modern space forms), hwb(), lab(), lch(), oklab(), oklch()
// and color() with the predefined spaces. It reports each form as written, with the component ranges of
// CSS Color 4 applied; turning a parsed colour into bytes is the caller's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-css/values/color.h"

namespace morva::css {

class TokenStream;

enum class PredefinedColorSpace : std::uint8_t {
  Srgb, SrgbLinear, DisplayP3, A98Rgb, ProphotoRgb, Rec2020, Xyz, XyzD50, XyzD65
};

// One colour as read. A component written as `none` is absent. An alpha left out is 1.
//
// Components by kind, in order:
// - Rgb (also hex, named colours and transparent): red, green, blue as whole numbers 0 to 255 (numbers and
//   percentages × 255 rounded half away from zero, then clamped).
// - Hsl: hue in degrees in [0, 360), saturation and lightness as fractions in [0, 1].
// - Hwb: hue, whiteness and blackness as for Hsl.
// - Lab: lightness 0 to 100, a, b (100% is 125). Lch: lightness, chroma (≥ 0, 100% is 150), hue.
// - Oklab: lightness 0 to 1, a, b (100% is 0.4). Oklch: lightness, chroma (≥ 0, 100% is 0.4), hue.
// - ColorFunction: the three channels of `space` as written (100% is 1), unclamped.
// - CurrentColor: no components.
// Alpha is clamped to [0, 1].
struct ParsedColor {
  enum class Kind : std::uint8_t { CurrentColor, Rgb, Hsl, Hwb, Lab, Lch, Oklab, Oklch, ColorFunction };

  Kind kind = Kind::Rgb;
  PredefinedColorSpace space = PredefinedColorSpace::Srgb;  // ColorFunction only
  std::array<std::optional<float>, 3> channels{};
  std::optional<float> alpha = 1.0f;

  friend bool operator==(const ParsedColor&, const ParsedColor&) = default;
};

// Reads one colour, the next component value of `stream`; nothing (the stream then stands anywhere past the
// point it started from) when the value is not a colour. What follows the colour is not examined.
[[nodiscard]] std::optional<ParsedColor> read_color4(TokenStream& stream);

// The first colour of `text`; text after it is not examined.
[[nodiscard]] std::optional<ParsedColor> parse_color4(std::string_view text);

// The named colours of CSS Color 4 (148 names) and "transparent", ASCII case-insensitive.
[[nodiscard]] std::optional<Color> named_color(std::string_view name);

// The digits of a hex colour (without "#"): 3, 4, 6 or 8 hexadecimal digits.
[[nodiscard]] std::optional<Color> hex_color(std::string_view digits);

}  // namespace morva::css
