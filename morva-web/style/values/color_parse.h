// Colour values: the one colour reader of the engine. Everything a CSS colour can say is brought down to
// four sRGB bytes here; no colour space or interpolation setting survives, and currentcolor is not a colour
// (callers that accept it test for the keyword first).
//
// Kept on purpose: the a98-rgb, prophoto-rgb, rec2020 and xyz spaces of color() are taken as sRGB, and the
// interpolation space of color-mix() is only validated, the blend always being premultiplied sRGB.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "morva-css/syntax/color4.h"
#include "morva-css/values/color.h"

namespace morva::web {

// The colour `text` names (trimmed of white space; text after the first colour is not examined), or
// nothing. color-mix() nested deeper than 128 levels gives nothing.
[[nodiscard]] std::optional<css::Color> parse_color(std::string_view text);

// One colour argument of color-mix(): the colour and its weight as a fraction in [0, 1], if written.
struct MixComponent {
  css::Color color;
  std::optional<float> weight;
};
[[nodiscard]] std::optional<MixComponent> parse_mix_component(std::string_view text);

// The blend of two color-mix() components, in premultiplied gamma-encoded sRGB.
[[nodiscard]] css::Color mix_colors(const MixComponent& first, const MixComponent& second);

// CIE Lab (D50) to gamma-encoded sRGB red, green and blue, unclamped (nominally 0 to 1).
[[nodiscard]] std::array<float, 3> lab_to_srgb(double lightness, double a, double b);

// A parsed colour as 8-bit sRGB; nothing for currentcolor.
[[nodiscard]] std::optional<css::Color> color_from_parsed(const css::ParsedColor& parsed);

}  // namespace morva::web
