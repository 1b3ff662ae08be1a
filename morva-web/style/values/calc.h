// Lengths, percentages, calc() and clamp(): the shared readers that turn value text into lengths,
// percentages and expression trees. Units stay as written (em, rem and the viewport units are resolved by
// the cascade and layout); only the absolute units are converted to px here.
//
// Unit names are case-sensitive on purpose ('10Px' is not a length), clamp() arguments need calc() for
// arithmetic, and "+" and "-" inside calc() need no white space around them ('calc(1px+ 2px)' is 3px).
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "morva-css/values/length.h"
#include "morva-web/style/values/property_value.h"

namespace morva::css {
class TokenStream;
}

namespace morva::web {

// Evaluates a tree bottom-up: `leaf` gives the value of a leaf, or nothing when that leaf cannot count;
// Add and Sub combine their two children, Mul multiplies its child by the factor, Div divides it by the
// divisor. Any leaf that gives nothing, or a divisor of exactly 0 (either sign), makes the whole tree give
// nothing; a NaN divisor divides. `T` needs +, - and multiplication and division by a float.
template <typename T, typename Leaf>
[[nodiscard]] std::optional<T> evaluate_calc(const CalcNode& node, const Leaf& leaf) {
  switch (node.kind()) {
    case CalcNode::Kind::Add:
    case CalcNode::Kind::Sub: {
      const std::optional<T> left = evaluate_calc<T>(node.left(), leaf);
      if (!left) return std::nullopt;
      const std::optional<T> right = evaluate_calc<T>(node.right(), leaf);
      if (!right) return std::nullopt;
      return node.kind() == CalcNode::Kind::Add ? *left + *right : *left - *right;
    }
    case CalcNode::Kind::Mul: {
      const std::optional<T> child = evaluate_calc<T>(node.left(), leaf);
      if (!child) return std::nullopt;
      return *child * node.amount();
    }
    case CalcNode::Kind::Div: {
      if (node.amount() == 0.0f) return std::nullopt;
      const std::optional<T> child = evaluate_calc<T>(node.left(), leaf);
      if (!child) return std::nullopt;
      return *child / node.amount();
    }
    default: return leaf(node);
  }
}

// The unit table: "px", "pt", "pc", "cm", "mm" and "in" give px (converted in 32-bit floats, multiplying
// before dividing), "em", "rem", and the viewport units with their d/s/l-prefixed forms give their own
// units. Byte-for-byte comparison; any other name is no match.
[[nodiscard]] std::optional<css::Length> length_unit_from_name(std::string_view unit, float number);

// What one token reads as: a length, or a percentage in percent (50% is 50).
struct LengthToken {
  std::variant<css::Length, float> value;
  friend bool operator==(const LengthToken&, const LengthToken&) = default;
};

// Reads the next token of `stream`: a dimension with a known unit is a length, a percentage a percentage,
// the number 0 the length Zero; anything else (or the end) is no match. Nothing after it is examined.
[[nodiscard]] std::optional<LengthToken> parse_length_or_percentage_token(css::TokenStream& stream);

// The first token of `text` when it is a percentage, in percent.
[[nodiscard]] std::optional<float> parse_percentage(std::string_view text);

// One length or percentage token, else a calc() expression: a Length, Percentage or Calc value, or nothing.
// Tokens after a single length or percentage are ignored ('10px 20px' reads as 10px).
[[nodiscard]] std::optional<PropertyValue> read_length_percentage(std::string_view text);

// A calc() expression (the text must start with "calc(", lower case), simplified: a Length in px when it
// evaluates as pixels (unitless numbers count as pixels), else a Percentage when it evaluates as one, else
// the Calc tree. A simplified value that would be NaN is 0. Expressions nested deeper than
// CalcNode::kMaxCalcDepth, or whose tree would be deeper, are invalid.
[[nodiscard]] std::optional<PropertyValue> parse_length_percentage(std::string_view text);

// clamp(minimum, preferred, maximum), "clamp(" in any ASCII case: a Clamp value, or nothing.
[[nodiscard]] std::optional<PropertyValue> parse_clamp(std::string_view text);

// One argument of clamp(): a calc() expression, or exactly one dimension, percentage or number token.
[[nodiscard]] std::optional<CalcNode> parse_clamp_argument(std::string_view text);

}  // namespace morva::web
