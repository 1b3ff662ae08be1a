/*
 * Converts CSS value texts and calc() trees into lengths, percentages and angles, and holds a few
 * small rules for inheriting font fields. Text is offered to the regular value grammar first, and
 * length texts that it rejects get a second chance through a table of unit suffixes. A calc() is
 * reduced to px where possible and otherwise split into a percentage and a px part, for the
 * percentage to be resolved later. Failure is reported in two ways: functions returning an
 * optional give nothing, whereas the plain length conversions give zero.
 */
#include "morva-web/style/apply/helpers.h"

#include <array>
#include <cmath>
#include <vector>

#include "morva-css/values/resolve_px.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::LengthUnit;
using Kind = CalcNode::Kind;

// The transform-length suffixes that a text outside the value grammar may still carry; the longer suffix
// first where one ends another ("rem" before "em").
struct SuffixRow {
  std::string_view suffix;
  // Lambdas without captures convert to plain function pointers, which lets the table be
  // constexpr. Each row takes the same arguments even when its unit ignores the font size or
  // viewport.
  float (*to_px)(float number, float font_size, Viewport viewport);
};
// The absolute units rest on 96 px to the inch, so 72pt, 2.54cm and 1in all give 96 px.
constexpr std::array kLengthSuffixes{
    SuffixRow{"rem", [](float n, float, Viewport v) { return n * v.root_font_size; }},
    SuffixRow{"px", [](float n, float, Viewport) { return n; }},
    SuffixRow{"em", [](float n, float f, Viewport) { return n * f; }},
    SuffixRow{"vw", [](float n, float, Viewport v) { return n * v.width / 100.0f; }},
    SuffixRow{"vh", [](float n, float, Viewport v) { return n * v.height / 100.0f; }},
    SuffixRow{"pt", [](float n, float, Viewport) { return n * 96.0f / 72.0f; }},
    SuffixRow{"pc", [](float n, float, Viewport) { return n * 16.0f; }},
    SuffixRow{"cm", [](float n, float, Viewport) { return n * 96.0f / 2.54f; }},
    SuffixRow{"mm", [](float n, float, Viewport) { return n * 96.0f / 25.4f; }},
    SuffixRow{"in", [](float n, float, Viewport) { return n * 96.0f; }},
};

// One min() argument in px; `zero` says it was a zero length.
struct MinArgument {
  // The flag is kept apart from the number because the result of min() is a zero length or a px
  // length depending on it, even where both measure 0.
  float px = 0.0f;
  bool zero = false;
};

std::optional<MinArgument> min_argument(std::string_view argument, float font_size, Viewport viewport) {
  // A percentage has no px size at this point, so it cannot be compared with the other arguments.
  if (parse_percentage(argument)) return std::nullopt;
  if (const auto length = parse_length(argument)) {
    return MinArgument{length_px(length->unit, length->value, font_size, viewport), length->unit == LengthUnit::Zero};
  }
  // Second attempt, for arguments that are not a simple length, such as a nested calc(). Of the
  // lengths it may give, only zero and px are accepted.
  const auto value = read_length_percentage(argument);
  if (!value) return std::nullopt;
  if (const auto* length = value->get_if<css::Length>()) {
    if (length->unit == LengthUnit::Zero) return MinArgument{0.0f, true};
    if (length->unit == LengthUnit::Px) return MinArgument{length->value, false};
    return std::nullopt;
  }
  if (const auto* calc = value->get_if<PropertyValue::Calc>()) {
    if (const auto px = eval_calc_px(calc->tree, font_size, viewport)) return MinArgument{*px, false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<css::Length> resolve_min_function(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  if (text.size() <= 4 || !text.ends_with(')') || !base::starts_with_ignoring_ascii_case(text, "min(")) {
    return std::nullopt;
  }
  std::optional<MinArgument> smallest;
  // Cuts off the four characters of the function name with its bracket, and the closing bracket.
  // For min(10px, 2em), 14 characters long, the 9 characters from index 4 remain; at a font size
  // of 16 px they give 10 and 32, so the result is 10 px.
  for (const std::string_view piece : split_top_level_commas(text.substr(4, text.size() - 5), CommaParts::Trimmed)) {
    if (piece.empty()) continue;
    const auto argument = min_argument(piece, font_size, viewport);
    // One argument that cannot be measured rejects the whole function, because it might have been
    // the smallest.
    if (!argument) return std::nullopt;
    // On equal sizes the earlier argument stays, together with its zero flag.
    if (!smallest || argument->px < smallest->px) smallest = argument;
  }
  // Reached without a value when there was no argument at all, as in min().
  if (!smallest) return std::nullopt;
  return smallest->zero ? css::Length::zero() : css::Length::px(smallest->px);
}

css::LengthPercentage resolve_length_text(std::string_view text, float font_size, Viewport viewport) {
  using LP = css::LengthPercentage;
  text = trim_white_space(text);
  if (const auto value = read_length_percentage(text)) {
    if (const auto* length = value->get_if<css::Length>()) {
      return LP::from_length(convert_length_unit(*length, font_size, viewport));
    }
    if (const auto* percentage = value->get_if<PropertyValue::Percentage>()) {
      return LP::percent(css::saturate_length(percentage->value));
    }
    if (const auto* calc = value->get_if<PropertyValue::Calc>()) {
      // Pure px is tried first, so the combined form is stored only for a tree that really needs a
      // percentage base.
      if (const auto px = eval_calc_px(calc->tree, font_size, viewport)) return LP::px(*px);
      if (const auto parts = calc_to_percent_px(calc->tree, font_size, viewport)) {
        return LP::calc(parts->percentage, parts->px);
      }
    }
    // The grammar accepted the text but gave no usable length. The result is zero at once, without
    // trying the suffix table.
    return LP::zero();
  }
  // From here on the text was rejected by the grammar, and each attempt needs a number directly
  // before the suffix.
  if (const auto percent = number_before_suffix(text, "%")) return LP::percent(css::saturate_length(*percent));
  for (const SuffixRow& row : kLengthSuffixes) {
    if (const auto number = number_before_suffix(text, row.suffix)) {
      return LP::px(css::saturate_length(row.to_px(*number, font_size, viewport)));
    }
  }
  return LP::zero();
}

std::optional<css::AngleUnit> parse_angle_text(std::string_view text) {
  text = trim_white_space(text);
  // Once a suffix matches, a bad number ends the parse; the remaining units are not tried.
  if (text.ends_with("deg")) {
    if (const auto n = number_before_suffix(text, "deg")) return css::AngleUnit::deg(*n);
    return std::nullopt;
  }
  if (text.ends_with("rad")) {
    if (const auto n = number_before_suffix(text, "rad")) return css::AngleUnit::rad(*n);
    return std::nullopt;
  }
  if (text.ends_with("turn")) {
    if (const auto n = number_before_suffix(text, "turn")) return css::AngleUnit::turn(*n);
    return std::nullopt;
  }
  // A bare number counts as degrees, so 45 and 45deg give the same angle.
  if (const auto n = parse_f32(text)) return css::AngleUnit::deg(*n);
  return std::nullopt;
}

// Words of both axes are accepted, so the caller has to know which axis the text belongs to. The
// words are compared without trimming, and other text that cannot be read gives zero.
css::LengthPercentage origin_component(std::string_view text, float font_size, Viewport viewport) {
  if (text == "left" || text == "top") return css::LengthPercentage::percent(0.0f);
  if (text == "center") return css::LengthPercentage::percent(50.0f);
  if (text == "right" || text == "bottom") return css::LengthPercentage::percent(100.0f);
  return resolve_length_text(text, font_size, viewport);
}

std::optional<PercentPx> calc_to_percent_px(const CalcNode& node, float font_size, Viewport viewport) {
  // Each leaf becomes a pair of percentage and px, and evaluate_calc combines the pairs. With a
  // font size of 16 px, calc(50% + 2em) ends as {50, 32}.
  const auto parts = evaluate_calc<PercentPx>(node, [&](const CalcNode& leaf) -> std::optional<PercentPx> {
    const float v = leaf.amount();
    switch (leaf.kind()) {
      // A plain number has no unit and is carried in the px part.
      case Kind::Number:
      case Kind::Px: return PercentPx{0.0f, v};
      case Kind::Em: return PercentPx{0.0f, length_px(LengthUnit::Em, v, font_size, viewport)};
      case Kind::Rem: return PercentPx{0.0f, length_px(LengthUnit::Rem, v, font_size, viewport)};
      case Kind::Vh: return PercentPx{0.0f, length_px(LengthUnit::Vh, v, font_size, viewport)};
      case Kind::Vw: return PercentPx{0.0f, length_px(LengthUnit::Vw, v, font_size, viewport)};
      case Kind::Vmin: return PercentPx{0.0f, length_px(LengthUnit::Vmin, v, font_size, viewport)};
      case Kind::Vmax: return PercentPx{0.0f, length_px(LengthUnit::Vmax, v, font_size, viewport)};
      case Kind::Percent: return PercentPx{v, 0.0f};
      default: return std::nullopt;
    }
  });
  if (!parts) return std::nullopt;
  // The limits are applied once to the finished sums rather than to each leaf.
  return PercentPx{css::saturate_length(parts->percentage), css::saturate_length(parts->px)};
}

// Reads one token per call and moves the caller's cursor. An empty result means either the end of
// the tokens or a bad token, so the caller has to look at the error flag, which must be false
// before the first call.
std::optional<PositionComponent> next_position_component(PositionCursor& cursor, float font_size,
                                                         Viewport viewport, bool& error) {
  using K = PositionComponent::Kind;
  // An error sticks: later calls with the same flag return nothing and leave the cursor where it
  // is.
  if (error || cursor.next >= cursor.tokens.size()) return std::nullopt;
  // The cursor moves before the token is judged, so a rejected token is used up as well.
  const std::string_view token = cursor.tokens[cursor.next++];
  if (token == "left") return PositionComponent{K::Left, {}};
  if (token == "right") return PositionComponent{K::Right, {}};
  if (token == "top") return PositionComponent{K::Top, {}};
  if (token == "bottom") return PositionComponent{K::Bottom, {}};
  if (token == "center") return PositionComponent{K::Center, {}};
  const auto value = read_length_percentage(token);
  if (!value) {
    error = true;
    return std::nullopt;
  }
  return PositionComponent{K::Value, to_length_percentage(*value, font_size, viewport)};
}

// For 12px with the suffix px this parses 12. The ends_with test also guarantees that the
// subtraction cannot wrap around.
std::optional<float> number_before_suffix(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return std::nullopt;
  return parse_f32(text.substr(0, text.size() - suffix.size()));
}

bool is_px_number(std::string_view text) { return number_before_suffix(text, "px").has_value(); }

void apply_font_settings(std::optional<std::string>& field, const PropertyValue& value,
                         const std::optional<std::string>* parent) {
  switch (value.kind()) {
    case PropertyValue::Kind::Keyword: {
      const std::string& text = value.get_if<PropertyValue::Keyword>()->text;
      // An empty field stands for normal, so the word itself is never stored.
      if (text == "normal") {
        field.reset();
      } else {
        field = text;
      }
      return;
    }
    case PropertyValue::Kind::Inherit:
      // A missing parent and a parent without settings are treated alike: both clear the field.
      if (parent != nullptr && parent->has_value()) {
        field = **parent;
      } else {
        field.reset();
      }
      return;
    case PropertyValue::Kind::Initial:
    case PropertyValue::Kind::Unset: field.reset(); return;
    // Any other kind of value leaves the earlier settings in place.
    default: return;
  }
}

void inherit_font_family(std::optional<std::string>& family, const std::optional<std::string>& parent) {
  // An empty parent must clear the target, or the family set before would remain.
  if (!parent) {
    family.reset();
  } else if (family) {
    family->assign(*parent);  // keeps the target's buffer
  } else {
    family = *parent;
  }
}

}  // namespace morva::web
