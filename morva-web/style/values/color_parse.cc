/*
 * Reduces CSS colours to four sRGB bytes. Text that looks like color-mix() is split into two
 * components, each read by the same recursive reader with a depth count; other text, or a mix that
 * fails, goes to css::parse_color4(), and the parsed colour is converted according to its kind.
 * Converters produce either linear or gamma-encoded channels, and each must end in the matching
 * helper so that the transfer function is applied exactly once. Absent channels count as 0 and an
 * absent alpha as opaque.
 */
#include "morva-web/style/values/color_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "morva-base/utf8.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::ParsedColor;
using css::PredefinedColorSpace;

// color-mix() arguments may themselves be color-mix(); deeper nesting than this is no colour.
constexpr int kMaxMixNesting = 128;

// [0, 1] to a byte: clamp, scale, round half up. NaN reads as 0.
std::uint8_t quantise(float value) {
  const float unit = std::fmin(std::fmax(value, 0.0f), 1.0f);  // fmax drops a NaN
  // The cast truncates, so adding 0.5 rounds: 0.5 becomes 127.5 + 0.5 = 128. An input of 1 gives
  // 255.5, which the clamp holds at 255.
  return static_cast<std::uint8_t>(std::clamp(unit * 255.0f + 0.5f, 0.0f, 255.0f));
}

// The sRGB transfer function, linear light to gamma-encoded.
double srgb_encode(double v) {
  // Out-of-gamut colours can arrive with negative channels. The linear branch takes them, so pow()
  // does not get a negative base, which would yield NaN. The exponent is 1/2.4 at float precision;
  // a double-precision one could shift results slightly.
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, static_cast<double>(0.41666666f)) - 0.055;
}

// Its inverse, gamma-encoded to linear light.
double srgb_decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Holds linear or gamma-encoded channels alike; the type does not say which, so check it before
// choosing linear_to_color() or encoded_to_color().
struct Rgb {
  double r, g, b;
};

// XYZ (D65) to linear sRGB.
Rgb xyz_d65_to_linear_srgb(double x, double y, double z) {
  return {3.24097 * x - 1.537383 * y - 0.498611 * z, -0.969244 * x + 1.875968 * y + 0.041555 * z,
          0.05563 * x - 0.203977 * y + 1.056972 * z};
}

// For channels that already carry the transfer function. Values outside 0 to 1 are clipped channel
// by channel in quantise().
css::Color encoded_to_color(Rgb encoded, std::optional<float> alpha) {
  return css::Color::rgba(quantise(static_cast<float>(encoded.r)), quantise(static_cast<float>(encoded.g)),
                          quantise(static_cast<float>(encoded.b)), quantise(alpha.value_or(1.0f)));
}

css::Color linear_to_color(Rgb linear, std::optional<float> alpha) {
  return encoded_to_color({srgb_encode(linear.r), srgb_encode(linear.g), srgb_encode(linear.b)}, alpha);
}

// The CSS Color 4 HSL algorithm on h3 = hue / 120.
float hue_channel(float m1, float m2, float x) {
  // One turn of wrapping is enough for a hue from 0 to 360, where the offsets of hue_channels()
  // put x between -1 and 4.
  if (x < 0.0f) x += 3.0f;
  if (x > 3.0f) x -= 3.0f;
  // Over one turn the channel rises for 60 degrees, stays at m2 until 180, falls until 240 and
  // then rests at m1. For hue 0, red has x = 1 and gets m2, while green (x = 0) and blue (x = -1,
  // wrapped to 2) get m1.
  if (2.0f * x < 1.0f) return m1 + (m2 - m1) * 2.0f * x;
  if (2.0f * x < 3.0f) return m2;
  if (x < 2.0f) return m1 + (m2 - m1) * (2.0f - x) * 2.0f;
  return m1;
}

std::array<float, 3> hue_channels(float hue, float m1, float m2) {
  const float h3 = hue / 360.0f * 3.0f;
  return {hue_channel(m1, m2, h3 + 1.0f), hue_channel(m1, m2, h3), hue_channel(m1, m2, h3 - 1.0f)};
}

css::Color from_hsl(const ParsedColor& c) {
  const float s = c.channels[1].value_or(0.0f);
  const float l = c.channels[2].value_or(0.0f);
  // m1 and m2 are the lowest and highest channel values. With saturation 1 and lightness 0.5, m2 =
  // 0.5 * 2 = 1 and m1 = 0; hue 120 then gives pure green. Saturation 0 makes both equal to the
  // lightness, a grey.
  const float m2 = l <= 0.5f ? l * (s + 1.0f) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  const auto rgb = hue_channels(c.channels[0].value_or(0.0f), m1, m2);
  return css::Color::rgba(quantise(rgb[0]), quantise(rgb[1]), quantise(rgb[2]), quantise(c.alpha.value_or(1.0f)));
}

css::Color from_hwb(const ParsedColor& c) {
  const float w = c.channels[1].value_or(0.0f);
  const float k = c.channels[2].value_or(0.0f);
  std::array<float, 3> rgb;
  // Whiteness and blackness that fill the whole range leave no room for the hue, and their ratio
  // sets a grey: 0.6 and 0.6 give 0.5. The sum is at least 1 here, so the division is sound.
  if (w + k >= 1.0f) {
    rgb.fill(w / (w + k));
  } else {
    rgb = hue_channels(c.channels[0].value_or(0.0f), 0.0f, 1.0f);
    // Squeezes the pure hue into the span between whiteness and 1 - blackness: with 0.2 for both,
    // a full channel becomes 0.6 + 0.2 = 0.8 and an empty one 0.2.
    for (float& channel : rgb) channel = channel * (1.0f - w - k) + w;
  }
  return css::Color::rgba(quantise(rgb[0]), quantise(rgb[1]), quantise(rgb[2]), quantise(c.alpha.value_or(1.0f)));
}

// The a and b axes of a Lab or OKLab colour; a polar one (LCH, OKLCH) holds chroma and hue in degrees.
std::pair<double, double> axes(const ParsedColor& c, bool polar) {
  const double first = c.channels[1].value_or(0.0f);
  const double second = c.channels[2].value_or(0.0f);
  if (!polar) return {first, second};
  // The factor is pi / 180 at float precision. Chroma 50 at hue 90 gives a near 0 and b near 50.
  const double radians = second * static_cast<double>(0.017453292f);
  return {first * std::cos(radians), first * std::sin(radians)};
}

// OKLab to linear sRGB with the matrices published with OKLab.
Rgb oklab_to_linear_srgb(double lightness, double a, double b) {
  // Cubing keeps the sign, so negative intermediate values need no special case. Lightness 1 with
  // a = b = 0 gives l = m = s = 1, and each matrix row then sums to about 1, which is white.
  const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3);
  const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3);
  const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3);
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

css::Color from_predefined(const ParsedColor& c) {
  const double r = c.channels[0].value_or(0.0f);
  const double g = c.channels[1].value_or(0.0f);
  const double b = c.channels[2].value_or(0.0f);
  switch (c.space) {
    case PredefinedColorSpace::SrgbLinear: return linear_to_color({r, g, b}, c.alpha);
    case PredefinedColorSpace::DisplayP3: {
      // Display P3 uses the same transfer curve as sRGB, so srgb_decode() fits. The channels must
      // be linear before the matrix to XYZ is applied.
      const double lr = srgb_decode(r);
      const double lg = srgb_decode(g);
      const double lb = srgb_decode(b);
      return linear_to_color(xyz_d65_to_linear_srgb(0.48657095 * lr + 0.2656677 * lg + 0.1982173 * lb,
                                                    0.22897457 * lr + 0.6917385 * lg + 0.079287 * lb,
                                                    0.0451134 * lg + 1.043944 * lb),
                             c.alpha);
    }
    default:
      // srgb, and (kept on purpose) a98-rgb, prophoto-rgb, rec2020 and the xyz spaces, whose channels are
      // taken as sRGB.
      return encoded_to_color({r, g, b}, c.alpha);
  }
}

// The first comma of `text` outside parentheses, or npos.
std::size_t top_level_comma(std::string_view text) {
  // Depth tracking keeps the commas of an argument such as 'rgb(1, 2, 3)' from ending it early.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      if (depth > 0) --depth;
    } else if (text[i] == ',' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Declared ahead because a mix component contains a colour, which may be another color-mix().
std::optional<css::Color> parse_color_nested(std::string_view text, int depth);

std::optional<MixComponent> parse_mix_component_nested(std::string_view text, int depth) {
  text = trim_white_space(text);
  if (text.ends_with('%')) {
    // The weight follows the colour after white space: "red 25%", also "red 25 %".
    const std::size_t number_end = trim_white_space(text.substr(0, text.size() - 1)).size();
    for (std::size_t end = number_end; end > 0;) {
      const base::Utf8Char before = base::decode_utf8_before(text, end);
      if (!before.valid || !base::is_unicode_white_space(before.code_point)) {
        end -= before.length;
        continue;
      }
      const std::string_view color_text = trim_white_space(text.substr(0, end - before.length));
      std::string_view number_text = text.substr(end);
      while (number_text.ends_with('%')) number_text.remove_suffix(1);
      number_text = trim_white_space(number_text);
      // With one side empty there is no usable weight, and the whole text is tried as a colour
      // below.
      if (color_text.empty() || number_text.empty()) break;
      const auto number = parse_f32(number_text);
      // A weight that is present but unreadable rejects the component instead of falling back to
      // an unweighted colour.
      if (!number) return std::nullopt;
      const auto color = parse_color_nested(color_text, depth);
      if (!color) return std::nullopt;
      return MixComponent{*color, std::fmin(std::fmax(*number / 100.0f, 0.0f), 1.0f)};
    }
  }
  const auto color = parse_color_nested(text, depth);
  if (!color) return std::nullopt;
  return MixComponent{*color, std::nullopt};
}

// `text` is the whole trimmed "color-mix( ... )".
std::optional<css::Color> color_mix(std::string_view text, int depth) {
  // The outermost mix has depth 0, so 128 levels pass and the next one stops the recursion.
  if (depth >= kMaxMixNesting) return std::nullopt;
  // 10 is the length of "color-mix(" and 11 adds the closing parenthesis. parse_color_nested() has
  // checked both, so the subtraction cannot wrap.
  const std::string_view inside = trim_white_space(text.substr(10, text.size() - 11));
  if (!inside.starts_with("in ")) return std::nullopt;
  const std::string_view arguments = trim_white_space(inside.substr(3));

  const std::size_t space_end = top_level_comma(arguments);
  if (space_end == std::string_view::npos) return std::nullopt;
  const std::string_view space = trim_white_space(arguments.substr(0, space_end));
  // The whole text before the comma must match, so a hue keyword after the space name is not
  // accepted.
  if (space != "srgb" && space != "lab" && space != "lch" && space != "oklab" && space != "oklch") {
    return std::nullopt;
  }
  const std::string_view components = arguments.substr(space_end + 1);
  const std::size_t first_end = top_level_comma(components);
  if (first_end == std::string_view::npos) return std::nullopt;
  const auto first = parse_mix_component_nested(components.substr(0, first_end), depth + 1);
  if (!first) return std::nullopt;
  const auto second = parse_mix_component_nested(components.substr(first_end + 1), depth + 1);
  if (!second) return std::nullopt;
  return mix_colors(*first, *second);
}

std::optional<css::Color> parse_color_nested(std::string_view text, int depth) {
  text = trim_white_space(text);
  if (text.size() > 10 && text.starts_with("color-mix(") && text.ends_with(')')) {
    if (const auto mixed = color_mix(text, depth)) return mixed;
  }
  const auto parsed = css::parse_color4(text);
  if (!parsed) return std::nullopt;
  return color_from_parsed(*parsed);
}

}  // namespace

std::optional<css::Color> parse_color(std::string_view text) { return parse_color_nested(text, 0); }

std::optional<MixComponent> parse_mix_component(std::string_view text) {
  return parse_mix_component_nested(text, 0);
}

css::Color mix_colors(const MixComponent& first, const MixComponent& second) {
  float w1 = 0.5f;
  float w2 = 0.5f;
  // Two written weights are used as they stand, while a single one leaves the remainder to the
  // other colour. Opaque red 25% with blue 25% gives alpha 0.5, and red 0.25 / 0.5 = 0.5, so both
  // bytes are 128.
  if (first.weight && second.weight) {
    w1 = *first.weight;
    w2 = *second.weight;
  } else if (first.weight) {
    w1 = *first.weight;
    w2 = 1.0f - w1;
  } else if (second.weight) {
    w2 = *second.weight;
    w1 = 1.0f - w2;
  }
  if (w1 + w2 <= 0.0f) return css::Color::transparent();
  const float a1 = static_cast<float>(first.color.a) / 255.0f;
  const float a2 = static_cast<float>(second.color.a) / 255.0f;
  const float alpha = w1 * a1 + w2 * a2;
  // Also protects the division by alpha in `channel`.
  if (alpha <= 0.0f) return css::Color::transparent();
  auto channel = [&](std::uint8_t c1, std::uint8_t c2) {
    // Weighting by alpha keeps a transparent colour from tinting the result: opaque red mixed
    // evenly with a transparent colour keeps red at 0.5 / 0.5 = 1 and only halves the alpha.
    return quantise((static_cast<float>(c1) / 255.0f * a1 * w1 + static_cast<float>(c2) / 255.0f * a2 * w2) / alpha);
  };
  return css::Color::rgba(channel(first.color.r, second.color.r), channel(first.color.g, second.color.g),
                          channel(first.color.b, second.color.b),
                          static_cast<std::uint8_t>(std::clamp(std::fmin(alpha, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f)));
}

std::array<float, 3> lab_to_srgb(double lightness, double a, double b) {
  constexpr double kEpsilon = 6.0 / 29.0;
  const double fy = (lightness + 16.0) / 116.0;
  const double fx = a / 500.0 + fy;
  const double fz = fy - b / 200.0;
  // Below 6/29 the cube gives way to a straight line, whose slope 0.1284... is 3 * (6/29)^2.
  auto inverse_f = [&](double t) { return t > kEpsilon ? t * t * t : (t - 4.0 / 29.0) * 0.12841854934601665; };
  // D50 XYZ.
  const double x = inverse_f(fx) * 0.96422;
  // Lightness 8 is the same threshold in other terms, as (8 + 16) / 116 = 6/29. Lightness 100
  // gives fy = 1 and y = 1.
  const double y = lightness > 8.0 ? fy * fy * fy : lightness * 27.0 / 24389.0;
  const double z = inverse_f(fz) * 0.82521;
  // Bradford adaptation to D65, then linear sRGB, then the transfer function.
  const double x65 = 0.9555095 * x - 0.0230733 * y + 0.06322588 * z;
  const double y65 = -0.0283276 * x + 1.0099416 * y + 0.02105568 * z;
  const double z65 = 0.0123299 * x - 0.0205361 * y + 1.3307139 * z;
  const Rgb linear = xyz_d65_to_linear_srgb(x65, y65, z65);
  return {static_cast<float>(srgb_encode(linear.r)), static_cast<float>(srgb_encode(linear.g)),
          static_cast<float>(srgb_encode(linear.b))};
}

std::optional<css::Color> color_from_parsed(const ParsedColor& c) {
  const auto channel = [&](std::size_t i) { return c.channels[i].value_or(0.0f); };
  switch (c.kind) {
    case ParsedColor::Kind::CurrentColor: return std::nullopt;
    case ParsedColor::Kind::Rgb:
      // The reader gives whole numbers 0 to 255.
      return css::Color::rgba(static_cast<std::uint8_t>(channel(0)), static_cast<std::uint8_t>(channel(1)),
                              static_cast<std::uint8_t>(channel(2)), quantise(c.alpha.value_or(1.0f)));
    case ParsedColor::Kind::Hsl: return from_hsl(c);
    case ParsedColor::Kind::Hwb: return from_hwb(c);
    case ParsedColor::Kind::Lab:
    case ParsedColor::Kind::Lch: {
      const auto [a, b] = axes(c, c.kind == ParsedColor::Kind::Lch);
      const auto rgb = lab_to_srgb(channel(0), a, b);
      // lab_to_srgb() has already applied the transfer function, so the encoded helper is the
      // right one; the OKLab matrices stop at linear light and need linear_to_color().
      return encoded_to_color({rgb[0], rgb[1], rgb[2]}, c.alpha);
    }
    case ParsedColor::Kind::Oklab:
    case ParsedColor::Kind::Oklch: {
      const auto [a, b] = axes(c, c.kind == ParsedColor::Kind::Oklch);
      return linear_to_color(oklab_to_linear_srgb(channel(0), a, b), c.alpha);
    }
    case ParsedColor::Kind::ColorFunction: return from_predefined(c);
  }
  // Reached only when the kind matches no case. The switch has no default label, which lets
  // compilers warn about an unhandled kind.
  return std::nullopt;
}

}  // namespace morva::web
