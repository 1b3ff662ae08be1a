/*
 * Turns the declared text of the transform properties into fields of the computed style. The table
 * at the end pairs each property name with a function; five of the rows lead through one template
 * to apply_transform_property, which branches on the name. The transform property goes on to
 * TransformListReader, which cuts the text into functions, and its list reaches the style only
 * after is_finite has passed every entry. The translate, rotate and scale properties write fields
 * of their own and never touch that list. Text that cannot be read generally leaves the earlier
 * value of a field in place, while "none" clears it.
 */
#include "morva-web/style/apply/transform.h"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

using css::AngleUnit;
using css::LengthPercentage;
using css::TransformFunction;

// Pi / 180, the inverse of the 57.29578 in angle_degrees; std::tan takes radians, while angles are
// brought to degrees first.
constexpr float kRadiansPerDegree = 0.017453292f;

// Commas inside nested parentheses do not count: "f(1, 2) 3" has none at the top level, so
// split_arguments cuts it at white space.
bool has_top_level_comma(std::string_view text) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // The depth is unsigned, so a stray ")" at depth 0 must not lower it: it would wrap to a
      // huge value and hide every later comma.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      return true;
    }
  }
  return false;
}

// A function's arguments: at top-level commas when there is one, else at white space; trimmed, empty ones
// dropped.
std::vector<std::string_view> split_arguments(std::string_view arguments) {
  // One top-level comma switches the whole text to comma splitting: "1px 2px, 3px" gives "1px 2px"
  // and "3px", not three pieces.
  if (!has_top_level_comma(arguments)) return split_top_level_whitespace(arguments);
  std::vector<std::string_view> pieces = split_top_level_commas(arguments, CommaParts::Trimmed);
  // An argument text of just "," leaves no pieces, which is why callers test for an empty result
  // before they read pieces[0].
  std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
  return pieces;
}

// Trims first because the scaleX and scaleY arguments arrive uncut, with the spaces of "scaleX( 2
// )" still around the number.
std::optional<float> read_number(std::string_view text) { return parse_f32(trim_white_space(text)); }


// Reads one transform list. It holds only what lengths are resolved against, so read keeps its
// progress in local variables and a reader carries nothing from one text to the next.
class TransformListReader {
 public:
  TransformListReader(float font_size, Viewport viewport) : font_size_(font_size), viewport_(viewport) {}

  // The functions of the list in order, unreadable ones left out.
  std::vector<TransformFunction> read(std::string_view text) {
    std::vector<TransformFunction> functions;
    std::string_view rest = trim_white_space(text);
    // Each pass drops at least one "(" from the rest, so the loop ends; text after the last
    // function has no "(" and is ignored.
    while (!rest.empty()) {
      const std::size_t open = rest.find('(');
      if (open == std::string_view::npos) break;
      // Everything before the "(" counts as the name. In "scale(2), rotate(5deg)" the second name
      // is ", rotate", which matches no function and is skipped. Lowercasing here lets
      // read_function compare with lowercase names only.
      const std::string name = ascii_lowercase(trim_white_space(rest.substr(0, open)));
      const std::size_t close = closing_parenthesis(rest, open);
      std::string_view arguments;
      if (close == std::string_view::npos) {
        // An unclosed function reads as one without arguments; reading goes on past the character after "(".
        std::size_t next = open + 1;
        // Steps over a whole UTF-8 character, so that the rest does not begin in the middle of
        // one.
        if (next < rest.size()) next += base::decode_utf8_at(rest, next).length;
        rest = rest.substr(next);
      } else {
        // The arguments are a view into the text passed to read, so moving the rest forward on the
        // next line does not disturb them.
        arguments = rest.substr(open + 1, close - open - 1);
        rest = trim_white_space(rest.substr(close + 1));
      }
      if (auto function = read_function(name, arguments)) functions.push_back(*function);
    }
    return functions;
  }

 private:
  // Finds the ")" that matches the "(" at open. The scan must start on that "(", so that the depth
  // is 1 before any ")" lowers it. In "a(b(c) d)" with open at 1, the first ")" brings the depth
  // from 2 to 1 and the last one to 0, giving index 8.
  static std::size_t closing_parenthesis(std::string_view text, std::size_t open) {
    std::size_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
      if (text[i] == '(') {
        ++depth;
      } else if (text[i] == ')' && --depth == 0) {
        return i;
      }
    }
    return std::string_view::npos;
  }

  // Gives a plain value and not an optional, so a translate function cannot be left out here on
  // account of its length.
  LengthPercentage length(std::string_view text) const { return resolve_length_text(text, font_size_, viewport_); }

  // Expects the name in lowercase. No value means the function is left out of the list, while its
  // neighbours stay.
  std::optional<TransformFunction> read_function(std::string_view name, std::string_view arguments) const {
    using Kind = TransformFunction::Kind;
    if (name == "translate") {
      const std::vector<std::string_view> pieces = split_arguments(arguments);
      if (pieces.empty()) return std::nullopt;
      // translate(10px) moves along x only, as the missing y is zero; scale below repeats its x
      // instead.
      return TransformFunction::translate(length(pieces[0]),
                                          pieces.size() > 1 ? length(pieces[1]) : LengthPercentage::zero());
    }
    if (name == "translatex") return TransformFunction::translate(length(arguments), LengthPercentage::zero());
    if (name == "translatey") return TransformFunction::translate(LengthPercentage::zero(), length(arguments));
    if (name == "scale") {
      const std::vector<std::string_view> pieces = split_arguments(arguments);
      if (pieces.empty()) return std::nullopt;
      const std::optional<float> sx = read_number(pieces[0]);
      if (!sx) return std::nullopt;
      const std::optional<float> sy = pieces.size() > 1 ? read_number(pieces[1]) : std::nullopt;
      // scale(2) gives 2 on both axes, and scale(2, 3) gives 2 and 3.
      return TransformFunction::scale(*sx, sy.value_or(*sx));
    }
    if (name == "scalex" || name == "scaley") {
      const std::optional<float> s = read_number(arguments);
      if (!s) return std::nullopt;
      // The axis not named gets 1, the factor that changes nothing.
      return name == "scalex" ? TransformFunction::scale(*s, 1.0f) : TransformFunction::scale(1.0f, *s);
    }
    if (name == "rotate" || name == "skewx" || name == "skewy") {
      const std::optional<AngleUnit> angle = parse_angle_text(arguments);
      if (!angle) return std::nullopt;
      const Kind kind = name == "rotate" ? Kind::Rotate : name == "skewx" ? Kind::SkewX : Kind::SkewY;
      return transform_with_angle(kind, *angle);
    }
    if (name == "skew") return skew(split_arguments(arguments));
    if (name == "matrix") {
      std::vector<float> numbers;
      for (const std::string_view piece : split_top_level_commas(arguments, CommaParts::Trimmed)) {
        if (const auto number = read_number(piece)) numbers.push_back(*number);
      }
      if (numbers.size() != 6) return std::nullopt;
      return transform_matrix(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    }
    return std::nullopt;
  }

  // skew(ax): skew_x. skew(ax, ay): the matrix of both shears.
  static std::optional<TransformFunction> skew(const std::vector<std::string_view>& pieces) {
    if (pieces.empty()) return std::nullopt;
    const std::optional<AngleUnit> ax = parse_angle_text(pieces[0]);
    if (!ax) return std::nullopt;
    const std::optional<AngleUnit> ay = pieces.size() > 1 ? parse_angle_text(pieces[1]) : std::nullopt;
    if (!ay) return transform_with_angle(TransformFunction::Kind::SkewX, *ax);
    // The matrix is in the order a, b, c, d, e, f, with x' = a·x + c·y + e and y' = b·x + d·y + f.
    // The y angle therefore goes to b and the x angle to c: skew(45deg, 0deg) gives b = 0 and c of
    // about 1.
    return transform_matrix(1.0f, std::tan(angle_degrees(*ay) * kRadiansPerDegree),
                  std::tan(angle_degrees(*ax) * kRadiansPerDegree), 1.0f, 0.0f, 0.0f);
  }

  float font_size_;
  Viewport viewport_;
};

bool is_finite(const LengthPercentage& value) {
  switch (value.kind) {
    case LengthPercentage::Kind::Length:
      // A zero length counts as finite whatever its value field holds.
      return value.length.unit == css::LengthUnit::Zero || std::isfinite(value.length.value);
    case LengthPercentage::Kind::Percentage: return std::isfinite(value.percentage);
    // A calc value is a percentage plus a px part, and either one can overflow alone.
    case LengthPercentage::Kind::Calc: return std::isfinite(value.percentage) && std::isfinite(value.length_px);
  }
  return false;
}

// Checks only the fields that the function's kind uses.
bool is_finite(const TransformFunction& function) {
  using Kind = TransformFunction::Kind;
  switch (function.kind) {
    case Kind::Translate: return is_finite(function.translate_x) && is_finite(function.translate_y);
    case Kind::Scale: return std::isfinite(function.scale_x) && std::isfinite(function.scale_y);
    case Kind::Rotate:
    case Kind::SkewX:
    // Tested after conversion, since that can overflow by itself: 1e37turn fits in a float, but
    // times 360 it does not.
    case Kind::SkewY: return std::isfinite(angle_degrees(function.angle));
    case Kind::Matrix:
      for (const float number : function.matrix) {
        if (!std::isfinite(number)) return false;
      }
      return true;
  }
  return false;
}

// Replaces the whole list or leaves it alone; the style is written only once all functions have
// been read and checked.
void apply_transform_list(css::ComputedStyle& style, std::string_view text, float font_size, Viewport viewport) {
  if (text == "none") {
    style.transform.clear();
    return;
  }
  std::vector<TransformFunction> functions = TransformListReader(font_size, viewport).read(text);
  for (const TransformFunction& function : functions) {
    if (!is_finite(function)) return;
  }
  style.transform = std::move(functions);
}

}  // namespace

float angle_degrees(AngleUnit angle) {
  switch (angle.kind) {
    case AngleUnit::Kind::Deg: return angle.value;
    case AngleUnit::Kind::Rad: return angle.value * 57.29578f;
    case AngleUnit::Kind::Turn: return angle.value * 360.0f;
  }
  return angle.value;
}

void apply_transform_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                              float font_size, Viewport viewport) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  // Lengths, numbers and other non-keyword values end here with the style unchanged.
  if (keyword == nullptr) return;
  const std::string_view text = keyword->text;
  if (name == "transform") return apply_transform_list(style, text, font_size, viewport);
  if (name == "transform-origin") {
    // With no piece, or with three or more, the previous origin stays.
    const std::vector<std::string_view> pieces = split_top_level_whitespace(text);
    if (pieces.size() == 1) {
      const LengthPercentage both = origin_component(pieces[0], font_size, viewport);
      style.transform_origin = {both, both};
    } else if (pieces.size() == 2) {
      style.transform_origin = {origin_component(pieces[0], font_size, viewport),
                                origin_component(pieces[1], font_size, viewport)};
    }
    return;
  }
  if (name == "translate") {
    if (text == "none") {
      // An absent value is distinct from a translation by zero.
      style.translate.reset();
      return;
    }
    // The property separates its values by white space alone, whereas the translate() function
    // also accepts commas through split_arguments.
    const std::vector<std::string_view> pieces = split_top_level_whitespace(text);
    if (pieces.empty()) return;
    style.translate = css::TwoLengthPercentages{
        resolve_length_text(pieces[0], font_size, viewport),
        pieces.size() > 1 ? resolve_length_text(pieces[1], font_size, viewport) : LengthPercentage::zero()};
    return;
  }
  if (name == "rotate") {
    if (text == "none") {
      style.rotate.reset();
    } else if (const std::optional<AngleUnit> angle = parse_angle_text(text)) {
      style.rotate = angle;
    }
    return;
  }
  if (name == "scale") {
    if (text == "none") {
      style.scale.reset();
      return;
    }
    const std::vector<std::string_view> pieces = split_top_level_whitespace(text);
    if (pieces.empty()) return;
    const std::optional<float> x = read_number(pieces[0]);
    if (!x) return;
    const std::optional<float> y = pieces.size() > 1 ? read_number(pieces[1]) : std::nullopt;
    // One number serves both axes: "scale: 2" stores 2 and 2.
    style.scale = css::TwoFloats{*x, y.value_or(*x)};
  }
}

// Sets only the kind and the angle; the kind should be Rotate, SkewX or SkewY, the ones whose
// angle is read.
css::TransformFunction transform_with_angle(css::TransformFunction::Kind kind, css::AngleUnit angle) {
  css::TransformFunction function;
  function.kind = kind;
  function.angle = angle;
  return function;
}

css::TransformFunction transform_matrix(float a, float b, float c, float d, float e, float f) {
  css::TransformFunction function;
  function.kind = css::TransformFunction::Kind::Matrix;
  function.matrix = {a, b, c, d, e, f};
  return function;
}

namespace {

using S = css::ComputedStyle;

// Makes a plain function for each property name, as the table needs, out of one that takes the
// name as an argument. The parameter is a reference, so it must be bound to a named constant with
// static storage; a string literal cannot be used.
template <const std::string_view& Name>
void transform_property(Application& a) {
  apply_transform_property(a.style, Name, a.value, a.font_size, a.viewport);
}
// These constants are both table keys and template arguments, and their spelling must match the
// names compared in apply_transform_property: a name unknown there changes nothing.
constexpr std::string_view kTransform = "transform";
constexpr std::string_view kTransformOrigin = "transform-origin";
constexpr std::string_view kTranslate = "translate";
constexpr std::string_view kRotate = "rotate";
constexpr std::string_view kScale = "scale";

void perspective(Application& a) {
  if (const auto px = converted_px(a)) {
    // A zero length is stored as 0, because the condition tests whether there is a value, not
    // whether it is nonzero.
    a.style.perspective = *px;
  } else if (const std::string* text = a.keyword(); text && *text == "none") {
    a.style.perspective.reset();
  }
}

void backface_visibility(Application& a) {
  keyword_or(a, a.style.backface_visibility, css::BackfaceVisibility::Visible);
}

// A new property needs a row here; those read by apply_transform_property need a branch there too.
constexpr NamedApplier kAppliers[] = {
    {kTransform, transform_property<kTransform>},
    {kTransformOrigin, transform_property<kTransformOrigin>},
    {kTranslate, transform_property<kTranslate>},
    {kRotate, transform_property<kRotate>},
    {kScale, transform_property<kScale>},
    {"perspective", perspective},
    {"backface-visibility", backface_visibility},
    // Motion paths.
    {"offset-path", text_field<&S::offset_path, Sentinel::None>},
    {"offset-distance", text_number_field<&S::offset_distance>},
    {"offset-rotate", text_field<&S::offset_rotate, Sentinel::None>},
    {"offset-anchor", text_field<&S::offset_anchor, Sentinel::None>},
    {"offset-position", text_field<&S::offset_position, Sentinel::None>},
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the program.
std::span<const NamedApplier> transform_appliers() { return kAppliers; }

}  // namespace morva::web
