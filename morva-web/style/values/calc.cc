/*
 * Turns CSS value text into lengths, percentages and expression trees. One unit table serves both
 * the single-token readers and the calc() reader, so a unit converts the same way on either path.
 * A calc() text is read by recursive descent into a tree, which is then evaluated as pixels, then
 * as a percentage, and kept as a tree when neither succeeds. A clamp() text is first split as
 * plain text, and its three parts then go through the calc() path or the leaf reader.
 */
#include "morva-web/style/values/calc.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "morva-base/text.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::LengthUnit;
using css::Token;
using css::TokenKind;
using css::TokenStream;
using Kind = CalcNode::Kind;

struct UnitRow {
  std::string_view name;
  LengthUnit unit;
  Kind leaf;
  float multiply;  // the number is multiplied by this, then divided by `divide`
  float divide;
};

// The d, s and l viewport prefixes share the row values of the plain unit, so nothing after this
// table can tell 1dvh from 1vh.
constexpr std::array kUnits{
    UnitRow{"px", LengthUnit::Px, Kind::Px, 1, 1},          UnitRow{"pt", LengthUnit::Px, Kind::Px, 96, 72},
    UnitRow{"pc", LengthUnit::Px, Kind::Px, 16, 1},         UnitRow{"cm", LengthUnit::Px, Kind::Px, 96, 2.54f},
    UnitRow{"mm", LengthUnit::Px, Kind::Px, 96, 25.4f},     UnitRow{"in", LengthUnit::Px, Kind::Px, 96, 1},
    UnitRow{"em", LengthUnit::Em, Kind::Em, 1, 1},          UnitRow{"rem", LengthUnit::Rem, Kind::Rem, 1, 1},
    UnitRow{"vw", LengthUnit::Vw, Kind::Vw, 1, 1},          UnitRow{"dvw", LengthUnit::Vw, Kind::Vw, 1, 1},
    UnitRow{"svw", LengthUnit::Vw, Kind::Vw, 1, 1},         UnitRow{"lvw", LengthUnit::Vw, Kind::Vw, 1, 1},
    UnitRow{"vh", LengthUnit::Vh, Kind::Vh, 1, 1},          UnitRow{"dvh", LengthUnit::Vh, Kind::Vh, 1, 1},
    UnitRow{"svh", LengthUnit::Vh, Kind::Vh, 1, 1},         UnitRow{"lvh", LengthUnit::Vh, Kind::Vh, 1, 1},
    UnitRow{"vmin", LengthUnit::Vmin, Kind::Vmin, 1, 1},    UnitRow{"dvmin", LengthUnit::Vmin, Kind::Vmin, 1, 1},
    UnitRow{"svmin", LengthUnit::Vmin, Kind::Vmin, 1, 1},   UnitRow{"lvmin", LengthUnit::Vmin, Kind::Vmin, 1, 1},
    UnitRow{"vmax", LengthUnit::Vmax, Kind::Vmax, 1, 1},    UnitRow{"dvmax", LengthUnit::Vmax, Kind::Vmax, 1, 1},
    UnitRow{"svmax", LengthUnit::Vmax, Kind::Vmax, 1, 1},   UnitRow{"lvmax", LengthUnit::Vmax, Kind::Vmax, 1, 1},
};

// The returned pointer refers into the static table, so it stays valid for the whole run.
const UnitRow* find_unit(std::string_view name) {
  for (const UnitRow& row : kUnits) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Multiplying first keeps the intermediate whole for whole inputs: 72pt is 6912 / 72 = 96, with no
// rounded 96/72 factor involved.
float convert(const UnitRow& row, float number) { return number * row.multiply / row.divide; }

// A tree being built, with its depth so that combining two never walks them.
struct Built {
  CalcNode node;
  // A lone leaf counts as one level.
  int depth = 1;
};

// `child_depth` is the depth of the deepest child. A result of exactly kMaxCalcDepth levels is
// still accepted; one more gives nothing. This bound also limits the recursion of evaluate_calc()
// over the finished tree.
std::optional<Built> combine(CalcNode node, int child_depth) {
  if (child_depth + 1 > CalcNode::kMaxCalcDepth) return std::nullopt;
  return Built{std::move(node), child_depth + 1};
}

std::optional<float> only(const CalcNode& node, Kind kind) {
  return node.kind() == kind ? std::optional<float>(node.amount()) : std::nullopt;
}

// The whole subtree is evaluated, so a factor may itself be an expression: '(1 + 2)' gives 3,
// while one leaf with a unit gives nothing.
std::optional<float> as_number(const CalcNode& node) {
  return evaluate_calc<float>(node, [](const CalcNode& n) { return only(n, Kind::Number); });
}

// Unitless numbers count as pixels: 'calc(5)' is 5px.
std::optional<float> as_pixels(const CalcNode& node) {
  return evaluate_calc<float>(node, [](const CalcNode& n) {
    return n.kind() == Kind::Number || n.kind() == Kind::Px ? std::optional<float>(n.amount()) : std::nullopt;
  });
}

// Plain numbers do not count here: 'calc(10% + 5%)' gives 15, but 'calc(10% + 5)' gives nothing
// and stays a tree.
std::optional<float> as_percentage(const CalcNode& node) {
  return evaluate_calc<float>(node, [](const CalcNode& n) { return only(n, Kind::Percent); });
}

// CSS Values 4: a top-level calculation that is NaN becomes 0.
float censor_nan(float value) { return std::isnan(value) ? 0.0f : value; }

// The leaf a dimension, percentage or number token reads as, or nothing for any other token.
std::optional<CalcNode> numeric_leaf(const Token& token) {
  const auto number = static_cast<float>(token.number);
  switch (token.kind) {
    case TokenKind::Number: return CalcNode::number(number);
    case TokenKind::Percentage: return CalcNode::percent(number);
    case TokenKind::Dimension: {
      const UnitRow* row = find_unit(token.value);
      if (row == nullptr) return std::nullopt;
      return CalcNode::leaf(row->leaf, convert(*row, number));
    }
    default: return std::nullopt;
  }
}

// The calc() grammar over a stream whose white space the stream skips. Every rule returns nothing for an
// invalid expression; nesting is bounded by the stream, which refuses to enter blocks deeper than
// css::kMaxNesting, and tree depth by combine().
class CalcReader {
 public:
  // sum: product (("+" | "-") product)*
  static std::optional<Built> sum(TokenStream& in) {
    auto left = product(in);
    if (!left) return std::nullopt;
    // Folding each new product into `left` makes the operators left-associative: '10px - 2px -
    // 3px' becomes (10 - 2) - 3 = 5px. Recursing on the right instead would give 11px.
    for (;;) {
      const Token op = in.next();
      if (!op.is_delim('+') && !op.is_delim('-')) {
        // The token belongs to an enclosing rule, so it must go back; otherwise complete_sum()
        // would miss a leftover token and accept the expression.
        in.put_back();
        return left;
      }
      // A sign without a product after it leaves tokens that no enclosing rule can use, so the whole
      // expression is invalid.
      auto right = product(in);
      if (!right) return std::nullopt;
      const int depth = std::max(left->depth, right->depth);
      left = combine(op.delim == '+' ? CalcNode::add(std::move(left->node), std::move(right->node))
                                     : CalcNode::sub(std::move(left->node), std::move(right->node)),
                     depth);
      if (!left) return std::nullopt;
    }
  }

  // product: value (("*" | "/") value)*; one side of "*" and the right side of "/" must be plain numbers.
  static std::optional<Built> product(TokenStream& in) {
    auto left = value(in);
    if (!left) return std::nullopt;
    for (;;) {
      const Token op = in.next();
      if (!op.is_delim('*') && !op.is_delim('/')) {
        in.put_back();
        return left;
      }
      auto right = value(in);
      if (!right) return std::nullopt;
      // The number side is folded to one float and only the other side stays in the tree, so '3px
      // * (1 + 2)' is a Mul of 3px by 3 with depth 2. The right side is tried first; '2 * 3px'
      // reaches the next branch, which swaps the sides. '6 / 2px' and '2px * 3px' match neither
      // and are invalid.
      if (const auto factor = as_number(right->node)) {
        // Only the node is moved out, so `left->depth` stays readable whichever argument is
        // evaluated first.
        left = combine(op.delim == '*' ? CalcNode::mul(std::move(left->node), *factor)
                                       : CalcNode::div(std::move(left->node), *factor),
                       left->depth);
      } else if (const auto left_factor = as_number(left->node); left_factor && op.delim == '*') {
        left = combine(CalcNode::mul(std::move(right->node), *left_factor), right->depth);
      } else {
        return std::nullopt;
      }
      if (!left) return std::nullopt;
    }
  }

  // value: calc( sum ) | ( sum ) | number | infinity | percentage | dimension
  static std::optional<Built> value(TokenStream& in) {
    const Token token = in.next();
    if ((token.is(TokenKind::Function) && token.value == "calc") || token.is(TokenKind::OpenParen)) {
      // A nested calc() and a bare parenthesis mean the same: a sum that must fill its block.
      return in.parse_nested_block(complete_sum);
    }
    // Infinity is an ordinary number leaf, so it can scale a unit, and 'infinity * 0' produces the
    // NaN that censor_nan() later turns into 0.
    if (token.is_ident("infinity")) return Built{CalcNode::number(std::numeric_limits<float>::infinity())};
    auto leaf = numeric_leaf(token);
    if (!leaf) return std::nullopt;
    return Built{std::move(*leaf)};
  }

  // A sum that uses up the tokens of the level it reads.
  static std::optional<Built> complete_sum(TokenStream& in) {
    auto result = sum(in);
    // Without the end test, 'calc(1px 2px)' would read as 1px, because sum() stops at the second
    // dimension and puts it back.
    if (!result || !in.at_end()) return std::nullopt;
    return result;
  }
};

}  // namespace

std::optional<css::Length> length_unit_from_name(std::string_view unit, float number) {
  const UnitRow* row = find_unit(unit);
  if (row == nullptr) return std::nullopt;
  return css::Length::of(row->unit, convert(*row, number));
}

std::optional<LengthToken> parse_length_or_percentage_token(TokenStream& stream) {
  const Token token = stream.next();
  const auto number = static_cast<float>(token.number);
  switch (token.kind) {
    case TokenKind::Dimension:
      if (auto length = length_unit_from_name(token.value, number)) return LengthToken{*length};
      return std::nullopt;
    case TokenKind::Percentage: return LengthToken{number};
    case TokenKind::Number:
      // Only zero may omit its unit here, unlike inside calc(), where as_pixels() takes any plain
      // number. A value of -0 also compares equal.
      if (number == 0.0f) return LengthToken{css::Length::zero()};
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<float> parse_percentage(std::string_view text) {
  TokenStream stream(text);
  const Token token = stream.next();
  if (!token.is(TokenKind::Percentage)) return std::nullopt;
  return static_cast<float>(token.number);
}

std::optional<PropertyValue> read_length_percentage(std::string_view text) {
  text = trim_white_space(text);
  {
    TokenStream stream(text);
    if (const auto token = parse_length_or_percentage_token(stream)) {
      if (const auto* length = std::get_if<css::Length>(&token->value)) return PropertyValue(*length);
      return PropertyValue(PropertyValue::Percentage{std::get<float>(token->value)});
    }
  }
  // A calc() function token matches nothing above, so the text is read again from its start with a
  // fresh stream.
  return parse_length_percentage(text);
}

std::optional<PropertyValue> parse_length_percentage(std::string_view text) {
  text = trim_white_space(text);
  if (!text.starts_with("calc(")) return std::nullopt;
  TokenStream stream(text);
  const Token function = stream.next();
  if (!function.is(TokenKind::Function) || function.value != "calc") return std::nullopt;
  auto tree = stream.parse_nested_block(CalcReader::complete_sum);
  if (!tree) return std::nullopt;

  // No tree can pass both evaluations, since pixels need Number or Px leaves and percentages need
  // Percent leaves. 'calc(10px + 2 * 3px)' becomes 16px.
  if (const auto px = as_pixels(tree->node)) return PropertyValue(css::Length::px(censor_nan(*px)));
  if (const auto percent = as_percentage(tree->node)) {
    return PropertyValue(PropertyValue::Percentage{censor_nan(*percent)});
  }
  // What remains mixes kinds or uses relative units, such as 'calc(1em + 2px)'.
  return PropertyValue(PropertyValue::Calc{std::move(tree->node)});
}

std::optional<PropertyValue> parse_clamp(std::string_view text) {
  text = trim_white_space(text);
  constexpr std::string_view kPrefix = "clamp(";
  // The size and closing parenthesis tests together guarantee at least seven characters, so the
  // length computed for `inside` cannot wrap below zero.
  if (text.size() <= kPrefix.size() || !text.ends_with(')') ||
      !base::equals_ignoring_ascii_case(text.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  const std::string_view inside = text.substr(kPrefix.size(), text.size() - kPrefix.size() - 1);

  // Split at commas outside parentheses; empty parts are dropped and exactly three must remain.
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  std::size_t depth = 0;
  std::size_t start = 0;
  // The loop runs one step past the end and sees an imaginary comma there, which closes the last
  // part through the same branch, even when a parenthesis was left open.
  for (std::size_t i = 0; i <= inside.size(); ++i) {
    const char c = i < inside.size() ? inside[i] : ',';
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ')' is ignored here, as the unsigned depth would otherwise wrap and hide all later
      // commas.
      if (depth > 0) --depth;
    } else if (c == ',' && (depth == 0 || i == inside.size())) {
      const std::string_view part = trim_white_space(inside.substr(start, i - start));
      start = i + 1;
      if (part.empty()) continue;
      // This must come before the store, which would write past the array on a fourth part.
      if (count == parts.size()) return std::nullopt;
      parts[count++] = part;
    }
  }
  if (count != parts.size()) return std::nullopt;

  auto minimum = parse_clamp_argument(parts[0]);
  if (!minimum) return std::nullopt;
  auto preferred = parse_clamp_argument(parts[1]);
  if (!preferred) return std::nullopt;
  auto maximum = parse_clamp_argument(parts[2]);
  if (!maximum) return std::nullopt;
  return PropertyValue(PropertyValue::Clamp(std::move(*minimum), std::move(*preferred), std::move(*maximum)));
}

std::optional<CalcNode> parse_clamp_argument(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with("calc(")) {
    auto value = parse_length_percentage(text);
    if (!value) return std::nullopt;
    if (const auto* length = value->get_if<css::Length>()) {
      // parse_length_percentage() only makes lengths in px, so the number can be used without a
      // conversion.
      return CalcNode::px(length->unit == LengthUnit::Zero ? 0.0f : length->value);
    }
    if (const auto* percentage = value->get_if<PropertyValue::Percentage>()) {
      return CalcNode::percent(percentage->value);
    }
    // Length and Percentage are ruled out above, which leaves Calc as the only alternative, and
    // std::get cannot throw.
    return std::move(std::get<PropertyValue::Calc>(*value).tree);
  }
  TokenStream stream(text);
  auto leaf = numeric_leaf(stream.next());
  // The end test rejects bare arithmetic such as '1px + 2px'. A plain number passes and stays a
  // Number leaf.
  if (!leaf || !stream.at_end()) return std::nullopt;
  return leaf;
}

}  // namespace morva::web
