#include "morva-web/style/values/lengths.h"

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "morva-base/overloaded.h"
#include "morva-base/text.h"
#include "morva-css/values/math_length.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

using css::LengthUnit;
using Kind = CalcNode::Kind;

namespace {

float unsaturated_length_px(LengthUnit unit, float number, float font_size, Viewport viewport) {
  switch (unit) {
    case LengthUnit::Px: return number;
    case LengthUnit::Em: return number * font_size;
    case LengthUnit::Rem: return number * viewport.root_font_size;
    case LengthUnit::Vw: return number * viewport.width / 100.0f;
    case LengthUnit::Vh: return number * viewport.height / 100.0f;
    case LengthUnit::Vmin: return number * std::fmin(viewport.width, viewport.height) / 100.0f;
    case LengthUnit::Vmax: return number * std::fmax(viewport.width, viewport.height) / 100.0f;
    case LengthUnit::Zero: return 0.0f;
  }
  return 0.0f;
}

}  // namespace

float length_px(LengthUnit unit, float number, float font_size, Viewport viewport) {
  return css::saturate_length(unsaturated_length_px(unit, number, font_size, viewport));
}

css::Length convert_length_unit(css::Length length, float font_size, Viewport viewport) {
  if (length.unit == LengthUnit::Px || length.unit == LengthUnit::Zero) return length;
  return css::Length::px(length_px(length.unit, length.value, font_size, viewport));
}

std::optional<float> eval_calc_px(const CalcNode& node, float font_size, Viewport viewport) {
  const auto px = evaluate_calc<float>(node, [&](const CalcNode& leaf) -> std::optional<float> {
    const float v = leaf.amount();
    switch (leaf.kind()) {
      case Kind::Number:
      case Kind::Px: return v;
      case Kind::Em: return length_px(LengthUnit::Em, v, font_size, viewport);
      case Kind::Rem: return length_px(LengthUnit::Rem, v, font_size, viewport);
      case Kind::Vh: return length_px(LengthUnit::Vh, v, font_size, viewport);
      case Kind::Vw: return length_px(LengthUnit::Vw, v, font_size, viewport);
      case Kind::Vmin: return length_px(LengthUnit::Vmin, v, font_size, viewport);
      case Kind::Vmax: return length_px(LengthUnit::Vmax, v, font_size, viewport);
      default: return std::nullopt;  // a percentage: no reference size here
    }
  });
  if (!px) return std::nullopt;
  return css::saturate_length(*px);
}

std::optional<float> eval_clamp_px(const PropertyValue::Clamp& clamp, float font_size, Viewport viewport) {
  const auto minimum = eval_calc_px(clamp.minimum(), font_size, viewport);
  if (!minimum) return std::nullopt;
  const auto preferred = eval_calc_px(clamp.preferred(), font_size, viewport);
  if (!preferred) return std::nullopt;
  const auto maximum = eval_calc_px(clamp.maximum(), font_size, viewport);
  if (!maximum) return std::nullopt;
  return std::fmax(*minimum, std::fmin(*preferred, *maximum));
}

float to_px(const PropertyValue& value, float font_size, Viewport viewport) {
  return std::visit(base::Overloaded{
                        [&](const css::Length& l) { return length_px(l.unit, l.value, font_size, viewport); },
                        [](const PropertyValue::Number& n) { return n.value; },
                        [&](const PropertyValue::Calc& c) {
                          return eval_calc_px(c.tree, font_size, viewport).value_or(0.0f);
                        },
                        [&](const PropertyValue::Clamp& c) {
                          return eval_clamp_px(c, font_size, viewport).value_or(0.0f);
                        },
                        [](const auto&) { return 0.0f; },
                    },
                    static_cast<const property_value::Variant&>(value));
}

namespace {

constexpr int kMaxMathDepth = 32;
// calc() arithmetic over min() and max() copies operands into every branch; past this many nodes the
// expression is refused rather than grown further.
constexpr std::size_t kMaxMathNodes = 512;

using MathOp = css::MathLengthNode::Op;

// A min()/max() expression as a tree, for calc() arithmetic: a Linear leaf, or a Min or Max node over its
// operands (the node's own `operands` count is filled in when the tree is written back as prefix nodes).
struct MathTree {
  css::MathLengthNode node;
  std::vector<MathTree> operands;
};

MathTree tree_of(std::span<const css::MathLengthNode> nodes, std::size_t& at) {
  MathTree tree{nodes[at++], {}};
  for (std::uint16_t i = 0; i < tree.node.operands && at < nodes.size(); ++i) {
    tree.operands.push_back(tree_of(nodes, at));
  }
  return tree;
}

std::size_t tree_size(const MathTree& tree) {
  std::size_t size = 1;
  for (const MathTree& operand : tree.operands) size += tree_size(operand);
  return size;
}

// x + c distributes over min() and max(): min(a, b) + c is min(a + c, b + c).
void shift(MathTree& tree, float percentage, float px) {
  if (tree.node.op == MathOp::Linear) {
    tree.node.percentage += percentage;
    tree.node.px += px;
    return;
  }
  for (MathTree& operand : tree.operands) shift(operand, percentage, px);
}

// So does a factor; a negative one turns min() into max() and back.
void scale(MathTree& tree, float factor) {
  if (tree.node.op == MathOp::Linear) {
    tree.node.percentage *= factor;
    tree.node.px *= factor;
    return;
  }
  for (MathTree& operand : tree.operands) scale(operand, factor);
  if (factor < 0.0f) tree.node.op = tree.node.op == MathOp::Min ? MathOp::Max : MathOp::Min;
}

// a + b: every leaf of `a` takes the whole of `b`.
MathTree add(MathTree a, const MathTree& b) {
  if (a.node.op == MathOp::Linear) {
    MathTree sum = b;
    shift(sum, a.node.percentage, a.node.px);
    return sum;
  }
  for (MathTree& operand : a.operands) operand = add(std::move(operand), b);
  return a;
}

// A min()/max()/clamp() expression being read into prefix nodes, with the total weight of its percentages.
struct MathReader {
  float font_size = 0.0f;
  Viewport viewport;
  std::vector<css::MathLengthNode> nodes;
  float weight = 0.0f;

  bool linear(const CalcNode& node) {
    const auto parts = calc_to_percent_px(node, font_size, viewport);
    if (!parts) return false;
    nodes.push_back({.percentage = parts->percentage, .px = parts->px});
    weight += std::fabs(parts->percentage);
    return true;
  }

  bool operand(std::string_view text, int depth) {
    if (depth > kMaxMathDepth) return false;
    text = trim_white_space(text);
    if (text.ends_with(')')) {
      for (const auto& [name, op] : {std::pair{std::string_view("min("), css::MathLengthNode::Op::Min},
                                    std::pair{std::string_view("max("), css::MathLengthNode::Op::Max}}) {
        if (base::starts_with_ignoring_ascii_case(text, name)) {
          return function(op, text.substr(name.size(), text.size() - name.size() - 1), depth);
        }
      }
      if (base::starts_with_ignoring_ascii_case(text, "clamp(")) return clamp(text.substr(6, text.size() - 7), depth);
    }
    // An argument is a sum as calc() holds one: min(100% - 2em, 600px).
    auto leaf = parse_clamp_argument(text);
    if (!leaf && !text.empty()) leaf = parse_clamp_argument("calc(" + std::string(text) + ")");
    if (leaf) return linear(*leaf);
    // A sum with min(), max() or clamp() among its terms: calc(min(50%, 10em) + 2px).
    if (base::starts_with_ignoring_ascii_case(text, "calc(") && text.ends_with(')')) {
      text = text.substr(5, text.size() - 6);
    }
    return arithmetic(text, depth);
  }

  // One term of a calc() sum read on its own, as a tree; `number` is set for a bare number.
  struct Term {
    MathTree tree;
    std::optional<float> number;
  };

  // `text` as a calc() body over lengths, percentages, numbers and math functions, appended as prefix nodes.
  bool arithmetic(std::string_view text, int depth) {
    std::size_t at = 0;
    const std::optional<Term> sum = read_sum(text, at, depth);
    if (!sum || trim_white_space(text.substr(at)).size() != 0 || sum->number) return false;
    if (tree_size(sum->tree) > kMaxMathNodes) return false;
    write(sum->tree);
    return true;
  }

  void write(const MathTree& tree) {
    css::MathLengthNode node = tree.node;
    node.operands = static_cast<std::uint16_t>(tree.operands.size());
    nodes.push_back(node);
    if (node.op == MathOp::Linear) weight += std::fabs(node.percentage);
    for (const MathTree& operand : tree.operands) write(operand);
  }

  static void skip_blanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_ascii_white_space(text[at])) ++at;
  }

  // The next operator, when it is one of `operators`, taken with the white space before it; else nothing taken.
  static std::optional<char> take_operator(std::string_view text, std::size_t& at, std::string_view operators) {
    std::size_t next = at;
    skip_blanks(text, next);
    if (next >= text.size() || operators.find(text[next]) == std::string_view::npos) return std::nullopt;
    at = next + 1;
    return text[next];
  }

  std::optional<Term> read_sum(std::string_view text, std::size_t& at, int depth) {
    std::optional<Term> sum = read_product(text, at, depth);
    while (sum) {
      const std::optional<char> op = take_operator(text, at, "+-");
      if (!op) return sum;
      const bool minus = *op == '-';
      std::optional<Term> term = read_product(text, at, depth);
      if (!term || term->number.has_value() != sum->number.has_value()) return std::nullopt;
      if (sum->number) {
        *sum->number += minus ? -*term->number : *term->number;
        continue;
      }
      if (minus) scale(term->tree, -1.0f);
      sum->tree = add(std::move(sum->tree), term->tree);
      if (tree_size(sum->tree) > kMaxMathNodes) return std::nullopt;
    }
    return sum;
  }

  std::optional<Term> read_product(std::string_view text, std::size_t& at, int depth) {
    std::optional<Term> product = read_factor(text, at, depth);
    while (product) {
      const std::optional<char> op = take_operator(text, at, "*/");
      if (!op) return product;
      const bool divide = *op == '/';
      std::optional<Term> factor = read_factor(text, at, depth);
      if (!factor) return std::nullopt;
      // One side of a product is a number; a quotient divides by a number other than 0.
      if (divide || !product->number) {
        if (!factor->number || (divide && *factor->number == 0.0f)) return std::nullopt;
        const float by = divide ? 1.0f / *factor->number : *factor->number;
        if (product->number) {
          *product->number *= by;
        } else {
          scale(product->tree, by);
        }
      } else if (factor->number) {
        *product->number *= *factor->number;
      } else {
        scale(factor->tree, *product->number);
        product = std::move(factor);
      }
    }
    return product;
  }

  std::optional<Term> read_factor(std::string_view text, std::size_t& at, int depth) {
    if (depth > kMaxMathDepth) return std::nullopt;
    skip_blanks(text, at);
    if (at >= text.size()) return std::nullopt;
    const std::size_t start = at;
    if (text[at] == '(' || base::is_ascii_alpha(text[at])) {
      // A parenthesised sum or a function: the text up to the matching parenthesis.
      while (at < text.size() && text[at] != '(') ++at;
      int open = 0;
      for (; at < text.size(); ++at) {
        if (text[at] == '(') ++open;
        if (text[at] == ')' && --open == 0) break;
      }
      if (at >= text.size()) return std::nullopt;
      ++at;
      const std::string_view whole = text.substr(start, at - start);
      if (whole.front() == '(') {
        std::size_t inner = 1;
        std::optional<Term> term = read_sum(whole.substr(0, whole.size() - 1), inner, depth + 1);
        if (!term || trim_white_space(whole.substr(inner, whole.size() - 1 - inner)).size() != 0) return std::nullopt;
        return term;
      }
      return function_term(whole, depth);
    }
    // One token: up to white space, an operator or a parenthesis; a sign only at its start or in an exponent.
    ++at;
    while (at < text.size()) {
      const char c = text[at];
      if (is_ascii_white_space(c) || c == '*' || c == '/' || c == '(' || c == ')') break;
      if ((c == '+' || c == '-') && !(text[at - 1] == 'e' || text[at - 1] == 'E')) break;
      ++at;
    }
    const std::string_view token = text.substr(start, at - start);
    if (const auto number = parse_f32(token)) return Term{{}, *number};
    const auto leaf = parse_clamp_argument(token);
    if (!leaf) return std::nullopt;
    const auto parts = calc_to_percent_px(*leaf, font_size, viewport);
    if (!parts) return std::nullopt;
    return Term{MathTree{{.percentage = parts->percentage, .px = parts->px}, {}}, std::nullopt};
  }

  // min(), max(), clamp() or a nested calc(), read by a reader of its own and taken back as a tree.
  std::optional<Term> function_term(std::string_view whole, int depth) {
    MathReader inner{.font_size = font_size, .viewport = viewport};
    if (!inner.operand(whole, depth + 1) || inner.nodes.empty()) return std::nullopt;
    std::size_t at = 0;
    return Term{tree_of(inner.nodes, at), std::nullopt};
  }

  // Every argument must be there: the splitter drops a blank last one, which "min(10%,)" has.
  static bool has_blank_last(std::string_view arguments) { return trim_white_space(arguments).ends_with(','); }

  bool function(css::MathLengthNode::Op op, std::string_view arguments, int depth) {
    if (has_blank_last(arguments)) return false;
    const std::size_t header = nodes.size();
    nodes.push_back({.op = op});
    for (const std::string_view piece : split_top_level_commas(arguments, CommaParts::Trimmed)) {
      if (piece.empty() || !operand(piece, depth + 1)) return false;
      ++nodes[header].operands;
    }
    return nodes[header].operands > 0;
  }

  // clamp(a, b, c) is max(a, min(b, c)): the minimum wins over the maximum.
  bool clamp(std::string_view arguments, int depth) {
    const std::vector<std::string_view> parts = split_top_level_commas(arguments, CommaParts::Trimmed);
    if (has_blank_last(arguments) || parts.size() != 3) return false;
    nodes.push_back({.op = css::MathLengthNode::Op::Max, .operands = 2});
    if (!operand(parts[0], depth + 1)) return false;
    nodes.push_back({.op = css::MathLengthNode::Op::Min, .operands = 2});
    return operand(parts[1], depth + 1) && operand(parts[2], depth + 1);
  }

  bool clamp(const PropertyValue::Clamp& value) {
    nodes.push_back({.op = css::MathLengthNode::Op::Max, .operands = 2});
    if (!linear(value.minimum())) return false;
    nodes.push_back({.op = css::MathLengthNode::Op::Min, .operands = 2});
    return linear(value.preferred()) && linear(value.maximum());
  }

  // The expression read: px when no percentage counts in it, else kept in the shared table.
  std::optional<css::LengthPercentageAuto> finish() const {
    using LPA = css::LengthPercentageAuto;
    if (weight == 0.0f) {
      const std::optional<float> px = css::evaluate_math_nodes(nodes, 0.0f);
      if (!px) return std::nullopt;
      return LPA::px(css::saturate_length(*px));
    }
    const std::uint16_t id = css::intern_math_length(nodes);
    if (id == 0) return std::nullopt;
    LPA value = LPA::calc(weight, css::evaluate_math_length(id, 0.0f));
    value.math = id;
    return value;
  }
};

}  // namespace

std::optional<css::LengthPercentageAuto> math_length(std::string_view text, float font_size, Viewport viewport) {
  MathReader reader{.font_size = font_size, .viewport = viewport};
  if (!reader.operand(text, 0) || reader.nodes.size() < 2) return std::nullopt;
  return reader.finish();
}

bool is_math_length(std::string_view text) {
  MathReader reader{.font_size = css::kRootFontSizePx};
  return reader.operand(text, 0) && reader.nodes.size() >= 2;
}

namespace {

// The forms to_length_percentage and to_length_percentage_auto share; the sizing keywords and Auto are the
// caller's.
std::optional<css::LengthPercentageAuto> shared_length_percentage(const PropertyValue& value, float font_size,
                                                                  Viewport viewport, MathLengths math) {
  using LPA = css::LengthPercentageAuto;
  switch (value.kind()) {
    case PropertyValue::Kind::Length: {
      // A px length keeps the value it was read with (calc(infinity * 1px) reads as infinity); as a box's
      // length it is held within the range layout keeps.
      css::Length length = convert_length_unit(*value.get_if<css::Length>(), font_size, viewport);
      length.value = css::saturate_length(length.value);
      return LPA::from_length(length);
    }
    case PropertyValue::Kind::Percentage:
      return LPA::percent(css::saturate_length(value.get_if<PropertyValue::Percentage>()->value));
    case PropertyValue::Kind::Keyword: {
      const std::string& text = value.get_if<PropertyValue::Keyword>()->text;
      if (const auto min = resolve_min_function(text, font_size, viewport)) return LPA::from_length(*min);
      if (math == MathLengths::Kept) return math_length(text, font_size, viewport);
      return std::nullopt;
    }
    case PropertyValue::Kind::Calc: {
      const CalcNode& tree = value.get_if<PropertyValue::Calc>()->tree;
      if (const auto px = eval_calc_px(tree, font_size, viewport)) return LPA::px(*px);
      if (const auto parts = calc_to_percent_px(tree, font_size, viewport)) {
        return LPA::calc(parts->percentage, parts->px);
      }
      return std::nullopt;
    }
    case PropertyValue::Kind::Clamp: {
      const auto& clamp = *value.get_if<PropertyValue::Clamp>();
      if (const auto px = eval_clamp_px(clamp, font_size, viewport)) return LPA::px(*px);
      if (math == MathLengths::Dropped) return std::nullopt;
      MathReader reader{.font_size = font_size, .viewport = viewport};
      if (!reader.clamp(clamp)) return std::nullopt;
      return reader.finish();
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<css::LengthPercentageAuto> to_length_percentage_auto(const PropertyValue& value, float font_size,
                                                                   Viewport viewport, MathLengths math) {
  using LPA = css::LengthPercentageAuto;
  if (value.kind() == PropertyValue::Kind::Auto) return LPA::automatic();
  if (const auto* keyword = value.get_if<PropertyValue::Keyword>()) {
    if (keyword->text == "fit-content") return LPA{.kind = LPA::Kind::FitContent};
    if (keyword->text == "max-content") return LPA{.kind = LPA::Kind::MaxContent};
    if (keyword->text == "min-content") return LPA{.kind = LPA::Kind::MinContent};
  }
  return shared_length_percentage(value, font_size, viewport, math);
}

css::LengthPercentage to_length_percentage(const PropertyValue& value, float font_size, Viewport viewport,
                                           MathLengths math) {
  const auto shared = shared_length_percentage(value, font_size, viewport, math);
  if (!shared) return css::LengthPercentage::zero();
  return css::LengthPercentage{.kind = static_cast<css::LengthPercentage::Kind>(shared->kind),
                               .math = shared->math,
                               .length = shared->length,
                               .percentage = shared->percentage,
                               .length_px = shared->length_px};
}

bool is_currentcolor(std::string_view text) { return equals_ignoring_ascii_case(text, "currentcolor"); }

}  // namespace morva::web
