/*
 * Reads one CSS colour from a token stream into a ParsedColor. The first token decides the route:
 * an identifier is currentcolor or a name from the table, a hash holds hex digits, and a function
 * name selects a reader that runs on the function's contents. The readers first collect typed
 * components with read_arguments, then test each type against what its position admits, and last
 * scale and clamp the values to floats. A `none` component ends up as an absent channel, while a
 * syntax or type error makes the whole result absent.
 */
#include "morva-css/syntax/color4.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morva-base/text.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-css/values/hex_digit.h"

namespace morva::css {
namespace {

struct NamedColor {
  // Must be in lower case, because named_color lowers its input before comparing.
  std::string_view name;
  std::uint32_t rgb;  // 0xRRGGBB
};

// CSS Color 4, "Named colors", in code-point order so that a lookup can bisect.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff},        {"antiquewhite", 0xfaebd7},     {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},       {"azure", 0xf0ffff},            {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},           {"black", 0x000000},            {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},             {"blueviolet", 0x8a2be2},       {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},        {"cadetblue", 0x5f9ea0},        {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},        {"coral", 0xff7f50},            {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},         {"crimson", 0xdc143c},          {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},         {"darkcyan", 0x008b8b},         {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},         {"darkgreen", 0x006400},        {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},        {"darkmagenta", 0x8b008b},      {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},       {"darkorchid", 0x9932cc},       {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},       {"darkseagreen", 0x8fbc8f},     {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},    {"darkslategrey", 0x2f4f4f},    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},       {"deeppink", 0xff1493},         {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},          {"dimgrey", 0x696969},          {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},        {"floralwhite", 0xfffaf0},      {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},          {"gainsboro", 0xdcdcdc},        {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},             {"goldenrod", 0xdaa520},        {"gray", 0x808080},
    {"green", 0x008000},            {"greenyellow", 0xadff2f},      {"grey", 0x808080},
    {"honeydew", 0xf0fff0},         {"hotpink", 0xff69b4},          {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},           {"ivory", 0xfffff0},            {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},         {"lavenderblush", 0xfff0f5},    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},     {"lightblue", 0xadd8e6},        {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},        {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},       {"lightgrey", 0xd3d3d3},        {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},      {"lightseagreen", 0x20b2aa},    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},   {"lightslategrey", 0x778899},   {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},      {"lime", 0x00ff00},             {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},            {"magenta", 0xff00ff},          {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},       {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},     {"mediumseagreen", 0x3cb371},   {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},     {"mintcream", 0xf5fffa},        {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},         {"navajowhite", 0xffdead},      {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},          {"olive", 0x808000},            {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},           {"orangered", 0xff4500},        {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},    {"palegreen", 0x98fb98},        {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},    {"papayawhip", 0xffefd5},       {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},             {"pink", 0xffc0cb},             {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},       {"purple", 0x800080},           {"rebeccapurple", 0x663399},
    {"red", 0xff0000},              {"rosybrown", 0xbc8f8f},        {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},      {"salmon", 0xfa8072},           {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},         {"seashell", 0xfff5ee},         {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},           {"skyblue", 0x87ceeb},          {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},        {"slategrey", 0x708090},        {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},      {"steelblue", 0x4682b4},        {"tan", 0xd2b48c},
    {"teal", 0x008080},             {"thistle", 0xd8bfd8},          {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},        {"violet", 0xee82ee},           {"wheat", 0xf5deb3},
    {"white", 0xffffff},            {"whitesmoke", 0xf5f5f5},       {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};
// Catches a row lost or added by accident. The order check below it guards the binary search,
// which would silently miss names in an unsorted table.
static_assert(std::size(kNamedColors) == 148);
static_assert(std::ranges::is_sorted(kNamedColors, {}, &NamedColor::name));

// Sizes the stack buffer in named_color, so it must grow if a longer name is ever added to the
// table.
constexpr std::size_t kLongestColorName = 20;  // "lightgoldenrodyellow"

// ---- Components ----

// One component as written: a number, a percentage (in percent), an angle (in degrees) or `none`.
struct Component {
  // The enumerator values double as bit positions in the type masks below.
  enum class Type : std::uint8_t { Number, Percentage, Angle, None };
  // None is the default, so a plain Component{} is what `none` reads as.
  Type type = Type::None;
  double value = 0.0;
};

// CSS Values 4 angle units, ASCII case-insensitive like every CSS unit; the factor to degrees.
std::optional<double> degrees_per_unit(std::string_view unit) {
  // With these factors 100grad becomes 90 and 0.5turn becomes 180. Any other unit, such as px,
  // gives no value and so fails the component.
  if (base::equals_ignoring_ascii_case(unit, "deg")) return 1.0;
  if (base::equals_ignoring_ascii_case(unit, "grad")) return 0.9;
  if (base::equals_ignoring_ascii_case(unit, "rad")) return 180.0 / std::numbers::pi;
  if (base::equals_ignoring_ascii_case(unit, "turn")) return 360.0;
  return std::nullopt;
}

// Takes exactly one token, also when it fails, so a caller cannot try the same token again as
// something else. A number without a unit stays a Number even where a hue is expected; the
// position decides later what it means.
std::optional<Component> read_component(TokenStream& in) {
  const Token token = in.next();
  switch (token.kind) {
    case TokenKind::Number: return Component{Component::Type::Number, token.number};
    case TokenKind::Percentage: return Component{Component::Type::Percentage, token.number};
    case TokenKind::Dimension:
      // Angles are the one kind of dimension accepted, and they are converted here so that later
      // code deals in degrees alone.
      if (const auto factor = degrees_per_unit(token.value)) {
        return Component{Component::Type::Angle, token.number * *factor};
      }
      return std::nullopt;
    case TokenKind::Ident:
      if (token.is_ident("none")) return Component{};
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The arguments of a colour function: three components and the alpha, if written.
struct Arguments {
  std::array<Component, 3> channels;
  // Absent when no alpha was written, which is different from a written `none`: the first means
  // opaque, the second an absent alpha.
  std::optional<Component> alpha;
  bool legacy = false;  // the comma-separated form of rgb() and hsl()
};

// Reads "a b c [/ alpha]" or, where the function has a legacy form, "a, b, c[, alpha]", and nothing else.
// The legacy form is chosen by a comma after the first component and admits no `none`.
std::optional<Arguments> read_arguments(TokenStream& in, bool has_legacy_form) {
  Arguments args;
  auto first = read_component(in);
  if (!first) return std::nullopt;
  args.channels[0] = *first;
  // Peeking leaves the comma in place for the loop, which takes one comma before each remaining
  // component. When the first component is `none` the other branch runs and trips over the comma,
  // so rgb(none, 0, 0) is refused.
  if (has_legacy_form && first->type != Component::Type::None && in.peek().is(TokenKind::Comma)) {
    args.legacy = true;
    for (std::size_t i = 1; i < 3; ++i) {
      if (!in.next().is(TokenKind::Comma)) return std::nullopt;
      auto component = read_component(in);
      if (!component || component->type == Component::Type::None) return std::nullopt;
      args.channels[i] = *component;
    }
    // After the third component just a comma or the end may follow, so rgb(1, 2, 3 / 0.5) fails
    // here.
    const Token after = in.next();
    if (after.is(TokenKind::Comma)) {
      args.alpha = read_component(in);
      if (!args.alpha || args.alpha->type == Component::Type::None) return std::nullopt;
    } else if (!after.is(TokenKind::EndOfInput)) {
      return std::nullopt;
    }
  } else {
    for (std::size_t i = 1; i < 3; ++i) {
      auto component = read_component(in);
      if (!component) return std::nullopt;
      args.channels[i] = *component;
    }
    // The separator before alpha has to match the form: rgb(1 2 3, 0.5) is refused, as the comma
    // is neither a slash nor the end.
    const Token after = in.next();
    if (after.is_delim('/')) {
      args.alpha = read_component(in);
      if (!args.alpha) return std::nullopt;
    } else if (!after.is(TokenKind::EndOfInput)) {
      return std::nullopt;
    }
  }
  // Matters after an alpha, where more tokens could still follow, as in rgb(1 2 3 / 0.5 7).
  if (!in.at_end()) return std::nullopt;
  return args;
}

// Which component types a position admits.
constexpr unsigned kNumber = 1u << static_cast<unsigned>(Component::Type::Number);
constexpr unsigned kPercentage = 1u << static_cast<unsigned>(Component::Type::Percentage);
constexpr unsigned kAngle = 1u << static_cast<unsigned>(Component::Type::Angle);
constexpr unsigned kNone = 1u << static_cast<unsigned>(Component::Type::None);

// Tests the bit of the component's type: kNumber | kPercentage is 1 | 2 = 3, and an angle tests
// bit 4, so it is refused.
bool admits(const Component& c, unsigned types) { return (types & (1u << static_cast<unsigned>(c.type))) != 0; }

float clamp_to(double value, double low, double high) {
  return static_cast<float>(std::clamp(value, low, high));
}

// A component scaled so that 100% is `percent_reference`, then clamped to [low, high]; absent when `none`.
std::optional<float> scaled(const Component& c, double percent_reference, double low, double high) {
  // `none` is kept apart from 0, so that whoever uses the colour can still tell the two apart.
  if (c.type == Component::Type::None) return std::nullopt;
  // The reference applies to percentages alone: with a reference of 125, 40% becomes 50 while a
  // plain 40 stays 40.
  const double value = c.type == Component::Type::Percentage ? c.value / 100.0 * percent_reference : c.value;
  return clamp_to(value, low, high);
}

// Passed as a clamp bound where a channel has no limit on that side.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Degrees in [0, 360); a hue that is not finite reads as 0.
std::optional<float> hue(const Component& c) {
  if (c.type == Component::Type::None) return std::nullopt;
  // Has to come before fmod, which gives NaN for an infinite hue.
  if (!std::isfinite(c.value)) return 0.0f;
  // fmod is exact; value - 360 * floor(value / 360) loses the remainder (even its sign) once the hue is
  // too large for the quotient to be held exactly.
  double degrees = std::fmod(c.value, 360.0);
  // fmod keeps the sign of its first argument, so -30 comes out as -30 and becomes 330 here, while
  // 750 is already 30.
  if (degrees < 0.0) degrees += 360.0;
  auto result = static_cast<float>(degrees);
  // Narrowing to float can round up to the excluded end: 359.9999999 becomes 360.0f. A tiny
  // negative hue gets there too, once 360 is added to it.
  if (result >= 360.0f) result = 0.0f;
  return result;
}

// An unwritten alpha is opaque, `none` stays absent, and the rest is clamped: 50% gives 0.5 and
// 1.7 gives 1.
std::optional<float> alpha(const std::optional<Component>& c) {
  if (!c) return 1.0f;
  return scaled(*c, 1.0, 0.0, 1.0);
}

// Rounds half away from zero after clamping, as the legacy rgb() bytes are read.
std::optional<float> rgb_channel(const Component& c) {
  if (c.type == Component::Type::None) return std::nullopt;
  // Percentages refer to 255, so 50% is 127.5 and rounds to 128; a channel of 300 is clamped to
  // 255.
  const double value = c.type == Component::Type::Percentage ? c.value / 100.0 * 255.0 : c.value;
  return static_cast<float>(std::round(std::clamp(value, 0.0, 255.0)));
}

// Serves both rgb() and rgba(), which accept the same arguments, with or without alpha.
std::optional<ParsedColor> rgb(TokenStream& in) {
  const auto args = read_arguments(in, true);
  if (!args) return std::nullopt;
  // Angles are in neither mask, so rgb(10deg 0 0) fails. read_arguments has already refused `none`
  // in the legacy form, and the mask agrees with it.
  const unsigned allowed = kNumber | kPercentage | (args->legacy ? 0 : kNone);
  for (const Component& c : args->channels) {
    if (!admits(c, allowed)) return std::nullopt;
  }
  // The legacy form takes all numbers or all percentages.
  if (args->legacy && (args->channels[0].type != args->channels[1].type ||
                       args->channels[1].type != args->channels[2].type)) {
    // rgb(10%, 20, 30) ends here, while rgb(10% 20 30) may mix the two types.
    return std::nullopt;
  }
  if (args->alpha && !admits(*args->alpha, kNumber | kPercentage | kNone)) return std::nullopt;
  ParsedColor color{.kind = ParsedColor::Kind::Rgb};
  // The channels stay on the 0 to 255 scale, unlike the fractions that hsl(), hwb() and color()
  // store.
  for (std::size_t i = 0; i < 3; ++i) color.channels[i] = rgb_channel(args->channels[i]);
  color.alpha = alpha(args->alpha);
  return color;
}

// hsl() and hwb(): a hue, then two percentages (numbers too in the modern form, 100 meaning 100%).
std::optional<ParsedColor> hue_based(TokenStream& in, ParsedColor::Kind kind) {
  // Only hsl() may use commas; for hwb() a comma after the hue is read as a component and fails.
  const auto args = read_arguments(in, kind == ParsedColor::Kind::Hsl);
  if (!args) return std::nullopt;
  const unsigned none = args->legacy ? 0 : kNone;
  if (!admits(args->channels[0], kNumber | kAngle | none)) return std::nullopt;
  // The legacy form insists on percentages: hsl(120, 50, 50) is refused, hsl(120 50 50) is
  // accepted.
  const unsigned fraction_types = args->legacy ? kPercentage : (kPercentage | kNumber | kNone);
  if (!admits(args->channels[1], fraction_types) || !admits(args->channels[2], fraction_types)) {
    return std::nullopt;
  }
  if (args->alpha && !admits(*args->alpha, kNumber | kPercentage | kNone)) return std::nullopt;
  ParsedColor color{.kind = kind};
  color.channels[0] = hue(args->channels[0]);
  for (std::size_t i = 1; i < 3; ++i) {
    Component c = args->channels[i];
    // Relabels a copy so that scaled divides by 100: 50 becomes 0.5. Left as a Number, it would be
    // clamped to 1 instead.
    if (c.type == Component::Type::Number) c.type = Component::Type::Percentage;
    color.channels[i] = scaled(c, 1.0, 0.0, 1.0);
  }
  color.alpha = alpha(args->alpha);
  return color;
}

// lab(), lch(), oklab(), oklch(): lightness, then either two axes or chroma and hue.
struct LabLike {
  ParsedColor::Kind kind;
  double lightness_reference;  // what 100% lightness is, also the upper clamp
  double axis_reference;       // what 100% of a, b or chroma is
  // When set, the second channel is a chroma and the third a hue; otherwise both are signed axes.
  bool polar;
};

std::optional<ParsedColor> lab_like(TokenStream& in, const LabLike& form) {
  const auto args = read_arguments(in, false);
  if (!args) return std::nullopt;
  const unsigned linear = kNumber | kPercentage | kNone;
  if (!admits(args->channels[0], linear) || !admits(args->channels[1], linear)) return std::nullopt;
  // A hue takes no percentage, so the third position has its own mask in the polar forms.
  if (!admits(args->channels[2], form.polar ? (kNumber | kAngle | kNone) : linear)) return std::nullopt;
  if (args->alpha && !admits(*args->alpha, kNumber | kPercentage | kNone)) return std::nullopt;
  ParsedColor color{.kind = form.kind};
  // 50% lightness is stored as 50 with a reference of 100 and as 0.5 with a reference of 1.
  color.channels[0] = scaled(args->channels[0], form.lightness_reference, 0.0, form.lightness_reference);
  if (form.polar) {
    // A negative chroma becomes 0, and there is no upper limit.
    color.channels[1] = scaled(args->channels[1], form.axis_reference, 0.0, kUnbounded);
    color.channels[2] = hue(args->channels[2]);
  } else {
    // Axes keep their sign and have no limit: -50% with a reference of 125 gives -62.5.
    color.channels[1] = scaled(args->channels[1], form.axis_reference, -kUnbounded, kUnbounded);
    color.channels[2] = scaled(args->channels[2], form.axis_reference, -kUnbounded, kUnbounded);
  }
  color.alpha = alpha(args->alpha);
  return color;
}

// Gives no value for an unknown name or for a token that is not an identifier, and that fails the
// whole color() function.
std::optional<PredefinedColorSpace> predefined_space(const Token& token) {
  static constexpr std::pair<std::string_view, PredefinedColorSpace> kSpaces[] = {
      {"srgb", PredefinedColorSpace::Srgb},         {"srgb-linear", PredefinedColorSpace::SrgbLinear},
      {"display-p3", PredefinedColorSpace::DisplayP3}, {"a98-rgb", PredefinedColorSpace::A98Rgb},
      {"prophoto-rgb", PredefinedColorSpace::ProphotoRgb}, {"rec2020", PredefinedColorSpace::Rec2020},
      {"xyz", PredefinedColorSpace::Xyz},           {"xyz-d50", PredefinedColorSpace::XyzD50},
      {"xyz-d65", PredefinedColorSpace::XyzD65},
  };
  for (const auto& [name, space] : kSpaces) {
    if (token.is_ident(name)) return space;
  }
  return std::nullopt;
}

std::optional<ParsedColor> color_function(TokenStream& in) {
  // The colour space must be taken off the stream first, since read_arguments expects the first
  // component next.
  const auto space = predefined_space(in.next());
  if (!space) return std::nullopt;
  const auto args = read_arguments(in, false);
  if (!args) return std::nullopt;
  for (const Component& c : args->channels) {
    if (!admits(c, kNumber | kPercentage | kNone)) return std::nullopt;
  }
  if (args->alpha && !admits(*args->alpha, kNumber | kPercentage | kNone)) return std::nullopt;
  ParsedColor color{.kind = ParsedColor::Kind::ColorFunction, .space = *space};
  // Values outside 0 to 1 are kept, so 120% is stored as 1.2; of the four values just alpha is
  // clamped.
  for (std::size_t i = 0; i < 3; ++i) color.channels[i] = scaled(args->channels[i], 1.0, -kUnbounded, kUnbounded);
  color.alpha = alpha(args->alpha);
  return color;
}

// Keeps the channels as 0 to 255, so #f00, red and rgb(255 0 0) give the same channels. Alpha
// alone becomes a fraction: a byte of 51 gives 0.2.
ParsedColor from_bytes(Color c) {
  return ParsedColor{.kind = ParsedColor::Kind::Rgb,
                     .channels = {float(c.r), float(c.g), float(c.b)},
                     .alpha = static_cast<float>(c.a) / 255.0f};
}

// The reader of a colour function's contents, by the function's name.
using FunctionReader = std::optional<ParsedColor> (*)(TokenStream&);

// Returns null for an unknown function, which lets the caller refuse it before entering its block.
// The lambdas capture nothing, so they convert to plain function pointers and fit in a constexpr
// table.
FunctionReader function_reader(const Token& function) {
  struct Entry {
    std::string_view name;
    FunctionReader read;
  };
  static constexpr Entry kFunctions[] = {
      {"rgb", rgb},
      {"rgba", rgb},
      {"hsl", [](TokenStream& in) { return hue_based(in, ParsedColor::Kind::Hsl); }},
      {"hsla", [](TokenStream& in) { return hue_based(in, ParsedColor::Kind::Hsl); }},
      {"hwb", [](TokenStream& in) { return hue_based(in, ParsedColor::Kind::Hwb); }},
      {"lab", [](TokenStream& in) { return lab_like(in, {ParsedColor::Kind::Lab, 100.0, 125.0, false}); }},
      {"lch", [](TokenStream& in) { return lab_like(in, {ParsedColor::Kind::Lch, 100.0, 150.0, true}); }},
      {"oklab", [](TokenStream& in) { return lab_like(in, {ParsedColor::Kind::Oklab, 1.0, 0.4, false}); }},
      {"oklch", [](TokenStream& in) { return lab_like(in, {ParsedColor::Kind::Oklch, 1.0, 0.4, true}); }},
      {"color", color_function},
  };
  for (const Entry& entry : kFunctions) {
    if (function.is_function(entry.name)) return entry.read;
  }
  return nullptr;
}

}  // namespace

std::optional<Color> named_color(std::string_view name) {
  // Handled apart from the table, whose 0xRRGGBB entries have no room for an alpha.
  if (base::equals_ignoring_ascii_case(name, "transparent")) return Color::transparent();
  // Must come before the copy, which writes name.size() characters into the fixed buffer. No
  // longer name could match anyway.
  if (name.size() > kLongestColorName) return std::nullopt;
  char lowered[kLongestColorName];
  std::ranges::transform(name, lowered, base::ascii_lower);
  const std::string_view key(lowered, name.size());
  // The search returns the first name not less than the key, so the result still needs the
  // equality test: "blu" lands on "blue".
  const auto* it = std::ranges::lower_bound(kNamedColors, key, {}, &NamedColor::name);
  if (it == std::end(kNamedColors) || it->name != key) return std::nullopt;
  // Each cast keeps the low eight bits of the shifted value: 0xff7f50 gives 0xff, 0x7f and 0x50.
  return Color::rgba(static_cast<std::uint8_t>(it->rgb >> 16), static_cast<std::uint8_t>(it->rgb >> 8),
                     static_cast<std::uint8_t>(it->rgb));
}

std::optional<Color> hex_color(std::string_view digits) {
  const std::size_t n = digits.size();
  // Also bounds the loop below, which fills at most the eight entries of `values`.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  std::uint8_t values[8];
  for (std::size_t i = 0; i < n; ++i) {
    const auto value = hex_digit_value(static_cast<unsigned char>(digits[i]));
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  // The last entry is alpha, which stays at 255 when the text has three or six digits.
  std::uint8_t channels[4] = {0, 0, 0, 255};
  const bool short_form = n <= 4;
  for (std::size_t i = 0; i < (short_form ? n : n / 2); ++i) {
    // Multiplying by 17 repeats a digit: 8 becomes 0x88, or 136. In the long form the pair "80" is
    // 8 * 16 + 0 = 128.
    channels[i] = short_form ? static_cast<std::uint8_t>(values[i] * 17)
                             : static_cast<std::uint8_t>(values[2 * i] * 16 + values[2 * i + 1]);
  }
  return Color::rgba(channels[0], channels[1], channels[2], channels[3]);
}

std::optional<ParsedColor> read_color4(TokenStream& stream) {
  const Token token = stream.next();
  switch (token.kind) {
    case TokenKind::Ident:
      // Recorded as a kind of its own, since its value depends on where the colour is used and no
      // table entry can hold it.
      if (token.is_ident("currentcolor")) return ParsedColor{.kind = ParsedColor::Kind::CurrentColor};
      if (const auto named = named_color(token.value)) return from_bytes(*named);
      return std::nullopt;
    case TokenKind::Hash:
      if (const auto hex = hex_color(token.value)) return from_bytes(*hex);
      return std::nullopt;
    case TokenKind::Function: {
      const FunctionReader read = function_reader(token);
      if (read == nullptr) return std::nullopt;
      // The reader runs on the function's contents, so the end of input that read_arguments asks
      // for is the end of the block and not of the whole text.
      return stream.parse_nested_block(read);
    }
    default: return std::nullopt;
  }
}

std::optional<ParsedColor> parse_color4(std::string_view text) {
  TokenStream stream(text);
  return read_color4(stream);
}

}  // namespace morva::css
