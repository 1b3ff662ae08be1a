/*
 * Carries a declaration from block text to longhands in two stages. While a sheet is read,
 * split_important cuts the block, accepts_declaration judges one declaration and expand_shorthand
 * turns it into text pairs; expand_declaration later substitutes var() and env() and returns
 * parsed values. In these last three the fixed tables for logical borders and scroll-margin-block
 * are tried before the registry, so a change to a table reaches them all. ValueWriter and
 * append_calc turn parsed values back into text, which has to be readable again because
 * expand_shorthand hands it on as ordinary declaration values.
 */
#include "morva-web/style/sheet/declaration.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

#include "morva-web/style/sheet/value_case.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/util/declaration_split.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Kept in lower case, though compared without regard to case; its length is also the number of
// bytes cut from the value.
constexpr std::string_view kImportant = "!important";

// The bare "--" passes too. Names that pass keep their case and skip the tables and the registry.
bool is_custom_property(std::string_view name) { return name.size() >= 2 && name.starts_with("--"); }

// How a logical border property maps onto the physical ones.
enum class BorderRow : std::uint8_t {
  // The value is not cut at its words: "1px solid red" goes to both sides as it stands.
  WholeValue,  // both sides take the whole value
  StartEnd,    // one or two words over the two sides
  Single,      // one physical name, the value unchanged
};
// `first` is the top or left side, which takes the start value; `second` stays empty in a Single
// row and is not read there.
struct BorderMapping {
  std::string_view name;
  BorderRow row;
  std::string_view first;
  std::string_view second;
};
// Searched from the top by exact name, so each name needs one row, in lower case. No target name
// is itself a row name, which ends the recursion in accepts_declaration after one step.
constexpr BorderMapping kBorderMappings[] = {
    {"border-block", BorderRow::WholeValue, "border-top", "border-bottom"},
    {"border-inline", BorderRow::WholeValue, "border-left", "border-right"},
    {"border-block-width", BorderRow::StartEnd, "border-top-width", "border-bottom-width"},
    {"border-block-style", BorderRow::StartEnd, "border-top-style", "border-bottom-style"},
    {"border-block-color", BorderRow::StartEnd, "border-top-color", "border-bottom-color"},
    {"border-inline-width", BorderRow::StartEnd, "border-left-width", "border-right-width"},
    {"border-inline-style", BorderRow::StartEnd, "border-left-style", "border-right-style"},
    {"border-inline-color", BorderRow::StartEnd, "border-left-color", "border-right-color"},
    {"border-block-start-width", BorderRow::Single, "border-top-width", {}},
    {"border-block-start-style", BorderRow::Single, "border-top-style", {}},
    {"border-block-start-color", BorderRow::Single, "border-top-color", {}},
    {"border-block-end-width", BorderRow::Single, "border-bottom-width", {}},
    {"border-block-end-style", BorderRow::Single, "border-bottom-style", {}},
    {"border-block-end-color", BorderRow::Single, "border-bottom-color", {}},
    {"border-inline-start-width", BorderRow::Single, "border-left-width", {}},
    {"border-inline-start-style", BorderRow::Single, "border-left-style", {}},
    {"border-inline-start-color", BorderRow::Single, "border-left-color", {}},
    {"border-inline-end-width", BorderRow::Single, "border-right-width", {}},
    {"border-inline-end-style", BorderRow::Single, "border-right-style", {}},
    {"border-inline-end-color", BorderRow::Single, "border-right-color", {}},
    {"border-start-start-radius", BorderRow::Single, "border-top-left-radius", {}},
    {"border-start-end-radius", BorderRow::Single, "border-top-right-radius", {}},
    {"border-end-start-radius", BorderRow::Single, "border-bottom-left-radius", {}},
    {"border-end-end-radius", BorderRow::Single, "border-bottom-right-radius", {}},
};

// The words of `value` between runs of Unicode white space.
std::vector<std::string_view> words_of(std::string_view value) {
  // The words are views into `value` and are valid only as long as its text is.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  // npos means that no word is open; otherwise `start` is the first byte of the current word.
  std::size_t start = std::string_view::npos;
  while (i < value.size()) {
    const std::size_t blank = white_space_length_at(value, i);
    if (blank > 0) {
      if (start != std::string_view::npos) words.push_back(value.substr(start, i - start));
      start = std::string_view::npos;
      // A blank can be several bytes long, so the whole of it is skipped, not one byte.
      i += blank;
    } else {
      if (start == std::string_view::npos) start = i;
      ++i;
    }
  }
  // A word that runs to the end of the value has no blank after it to close it.
  if (start != std::string_view::npos) words.push_back(value.substr(start));
  return words;
}

// A float that reads back as itself; infinities become the largest finite float of their sign and NaN 0,
// so the text is always a CSS number.
void append_number(std::string& out, float value) {
  // Both replacements come before to_chars, which would otherwise write "nan" or "inf".
  if (std::isnan(value)) value = 0.0f;
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  // Large enough for any finite float in fixed form: the largest has 39 digits, and the smallest,
  // about 1e-45, takes 47 characters.
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, ec == std::errc{} ? end : buffer);
}

// There is no default case, so a compiler that checks switches over enums can report a unit added
// without its text.
std::string_view length_unit_text(css::LengthUnit unit) {
  switch (unit) {
    case css::LengthUnit::Px: return "px";
    case css::LengthUnit::Em: return "em";
    case css::LengthUnit::Rem: return "rem";
    case css::LengthUnit::Vw: return "vw";
    case css::LengthUnit::Vh: return "vh";
    case css::LengthUnit::Vmin: return "vmin";
    case css::LengthUnit::Vmax: return "vmax";
    case css::LengthUnit::Zero: return "px";
  }
  return "px";
}

// A kind not listed gives no text, so its amount is written as a bare number.
std::string_view calc_leaf_unit(CalcNode::Kind kind) {
  switch (kind) {
    case CalcNode::Kind::Px: return "px";
    case CalcNode::Kind::Em: return "em";
    case CalcNode::Kind::Rem: return "rem";
    case CalcNode::Kind::Vh: return "vh";
    case CalcNode::Kind::Vw: return "vw";
    case CalcNode::Kind::Vmin: return "vmin";
    case CalcNode::Kind::Vmax: return "vmax";
    case CalcNode::Kind::Percent: return "%";
    default: return "";
  }
}

// Sums and differences bind loosest in calc(), so they are the operands that may need parentheses.
bool is_additive(const CalcNode& node) {
  return node.kind() == CalcNode::Kind::Add || node.kind() == CalcNode::Kind::Sub;
}

// Declared ahead because append_calc and append_calc_operand call each other.
void append_calc(std::string& out, const CalcNode& node);

void append_calc_operand(std::string& out, const CalcNode& node, bool parenthesise) {
  if (parenthesise) out.push_back('(');
  append_calc(out, node);
  if (parenthesise) out.push_back(')');
}

// Recurses once per level of the tree and writes no outer parentheses; the caller adds "calc(" and
// ")" where they are needed.
void append_calc(std::string& out, const CalcNode& node) {
  if (node.is_leaf()) {
    append_number(out, node.amount());
    out += calc_leaf_unit(node.kind());
    return;
  }
  switch (node.kind()) {
    case CalcNode::Kind::Add:
    case CalcNode::Kind::Sub: {
      const bool sub = node.kind() == CalcNode::Kind::Sub;
      // The left side needs no parentheses, since calc() groups from the left: (a - b) + c is
      // written "a - b + c" and reads back the same.
      append_calc(out, node.left());
      // The blanks are part of the syntax: calc() requires white space on both sides of "+" and
      // "-".
      out += sub ? " - " : " + ";
      // a - (b + c) differs from a - b + c; and a + (b + c) is kept as it was read, so that reading the text
      // again gives the same tree: flattened, a long sum grows deeper than the reader takes, and float sums
      // taken in another order can differ.
      append_calc_operand(out, node.right(), is_additive(node.right()));
      return;
    }
    case CalcNode::Kind::Mul:
    case CalcNode::Kind::Div:
      // (a + b) * 3 differs from a + b * 3.
      append_calc_operand(out, node.left(), is_additive(node.left()));
      out += node.kind() == CalcNode::Kind::Mul ? " * " : " / ";
      // The factor or divisor is a plain number held by the node itself, so there is no right-hand
      // tree to descend into.
      append_number(out, node.amount());
      return;
    default: return;
  }
}

// Visitor for std::visit with one overload per kind of value, so a new kind needs its own here. It
// appends through the reference, which is why the operators can be const.
struct ValueWriter {
  std::string& out;

  void operator()(const css::Length& length) const {
    // The stored number is not consulted for this unit.
    if (length.unit == css::LengthUnit::Zero) {
      out += "0px";
      return;
    }
    append_number(out, length.value);
    out += length_unit_text(length.unit);
  }
  void operator()(const PropertyValue::Percentage& percentage) const {
    append_number(out, percentage.value);
    out.push_back('%');
  }
  void operator()(const PropertyValue::Auto&) const { out += "auto"; }
  void operator()(const PropertyValue::Keyword& keyword) const { out += keyword.text; }
  void operator()(const css::Color& color) const {
    constexpr char kHex[] = "0123456789abcdef";
    out.push_back('#');
    // High half of each byte first, alpha always included: 18, 52, 86, 255 gives "#123456ff".
    for (const std::uint8_t byte : {color.r, color.g, color.b, color.a}) {
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  void operator()(const PropertyValue::Number& number) const { append_number(out, number.value); }
  void operator()(const PropertyValue::Calc& calc) const {
    out += "calc(";
    append_calc(out, calc.tree);
    out.push_back(')');
  }
  void operator()(const PropertyValue::Clamp& clamp) const {
    out += "clamp(";
    append_clamp_argument(clamp.minimum());
    out += ", ";
    append_clamp_argument(clamp.preferred());
    out += ", ";
    append_clamp_argument(clamp.maximum());
    out.push_back(')');
  }
  // An argument of clamp() reads as one numeric token or a calc() expression, so an operation goes inside
  // calc(): "clamp(1rem, calc(2vw + 1px), 3rem)", not "clamp(1rem, 2vw + 1px, 3rem)", which does not read back.
  void append_clamp_argument(const CalcNode& node) const {
    if (node.is_leaf()) {
      append_calc(out, node);
      return;
    }
    out += "calc(";
    append_calc(out, node);
    out.push_back(')');
  }
  void operator()(const PropertyValue::Inherit&) const { out += "inherit"; }
  void operator()(const PropertyValue::Initial&) const { out += "initial"; }
  void operator()(const PropertyValue::Unset&) const { out += "unset"; }
};

// Copies both views, so the pair does not depend on the caller's text.
std::vector<LonghandPair> single_pair(std::string_view name, std::string_view value) {
  return {LonghandPair{std::string(name), std::string(value)}};
}

}  // namespace

std::vector<Declaration> split_important(std::string_view block) {
  std::vector<Declaration> declarations;
  const std::vector<std::string_view> pieces = parse_declaration_block(block);
  // The position in `pieces`, moved on by next_declaration; the loop ends when that returns
  // nothing.
  std::size_t cursor = 0;
  while (const auto pair = next_declaration(pieces, &cursor)) {
    Declaration declaration;
    // The tables compare names byte for byte, so "COLOR" has to become "color" here, while "--Gap"
    // and "--gap" are different custom properties.
    declaration.name = is_custom_property(pair->name) ? std::string(pair->name) : ascii_lowercase(pair->name);
    std::string_view value = pair->value;
    // The marker is a keyword too: "!IMPORTANT" counts.
    const auto ends_with_marker = [](std::string_view text) {
      return text.size() >= kImportant.size() &&
             equals_ignoring_ascii_case(text.substr(text.size() - kImportant.size()), kImportant);
    };
    if (ends_with_marker(value)) {
      declaration.important = true;
      while (ends_with_marker(value)) value.remove_suffix(kImportant.size());
      // Cutting the marker off "red !important" leaves "red " with its blank. A value that was
      // nothing but the marker ends up empty and is still added to the list.
      value = trim_white_space(value);
    }
    declaration.value = std::string(value);
    // Comes last because it is given the final name and the value without its marker.
    lower_keyword_case(declaration.name, declaration.value);
    declarations.push_back(std::move(declaration));
  }
  return declarations;
}

std::optional<std::vector<LonghandPair>> expand_start_end_pair(std::string_view start_name,
                                                               std::string_view end_name, std::string_view value) {
  const std::vector<std::string_view> words = words_of(value);
  if (words.empty()) return std::nullopt;
  // With one word, front and back are the same, so "4px" goes to both names; "1px 2px" gives 1px
  // to the start and 2px to the end. "rgb(1, 2, 3)" counts as three words and so stays whole for
  // both.
  const std::string_view start_value = words.size() <= 2 ? words.front() : value;
  const std::string_view end_value = words.size() <= 2 ? words.back() : value;
  return std::vector<LonghandPair>{{std::string(start_name), std::string(start_value)},
                                   {std::string(end_name), std::string(end_value)}};
}

// Nothing can mean a name without a row or a value without a word; the callers treat both alike
// and go on to their other rules.
std::optional<std::vector<LonghandPair>> expand_border_shorthand(std::string_view name, std::string_view value) {
  for (const BorderMapping& mapping : kBorderMappings) {
    if (mapping.name != name) continue;
    switch (mapping.row) {
      case BorderRow::Single: return single_pair(mapping.first, value);
      case BorderRow::StartEnd: return expand_start_end_pair(mapping.first, mapping.second, value);
      case BorderRow::WholeValue:
        // A border side is itself a shorthand of width, style and colour: both sides take all of it.
        if (words_of(value).empty()) return std::nullopt;
        return std::vector<LonghandPair>{{std::string(mapping.first), std::string(value)},
                                         {std::string(mapping.second), std::string(value)}};
    }
  }
  return std::nullopt;
}

bool holds_substitution(std::string_view value) {
  // Written as an addition because size() - 4 would wrap round for a value shorter than four
  // bytes.
  for (std::size_t i = 0; i + 4 <= value.size(); ++i) {
    const std::string_view four = value.substr(i, 4);
    if (equals_ignoring_ascii_case(four, "var(") || equals_ignoring_ascii_case(four, "env(")) return true;
  }
  return false;
}

// The whole value must match, so surrounding blanks have to be trimmed first, as
// accepts_declaration does.
bool is_css_wide_keyword(std::string_view value) {
  for (const std::string_view keyword : {"inherit", "initial", "unset", "revert", "revert-layer"}) {
    if (equals_ignoring_ascii_case(value, keyword)) return true;
  }
  return false;
}

bool is_text_applied_property(std::string_view name) {
  // The size must equal the number of names: a larger one would leave empty entries, and an empty
  // name would then match.
  static constexpr std::array<std::string_view, 15> kNames = {
      "content",          "grid-area",           "grid-row",           "grid-row-start",
      "grid-row-end",     "grid-column",         "grid-column-start",  "grid-column-end",
      "grid-template",    "grid-template-rows",  "grid-template-columns", "grid-template-areas",
      "grid-auto-flow",   "grid-auto-rows",      "grid-auto-columns",
  };
  return std::ranges::find(kNames, name) != kNames.end();
}

bool accepts_declaration(const PropertyRegistry& registry, std::string_view name, std::string_view value) {
  // Tested before the blank check, because a custom property may have an empty value.
  if (is_custom_property(name)) return true;
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) return false;
  // These cannot be judged by parsing them as the property's own value, so they are let through
  // before the registry is asked.
  if (holds_substitution(trimmed) || is_css_wide_keyword(trimmed) || is_text_applied_property(name)) return true;
  std::optional<std::vector<LonghandPair>> longhands = expand_border_shorthand(name, trimmed);
  if (!longhands && name == "scroll-margin-block") {
    longhands = expand_start_end_pair("scroll-margin-block-start", "scroll-margin-block-end", trimmed);
  }
  if (longhands) {
    // Each side is judged under its physical name, and one refused side refuses the whole
    // declaration.
    return std::ranges::all_of(*longhands, [&](const LonghandPair& pair) {
      return accepts_declaration(registry, pair.first, pair.second);
    });
  }
  // Has to come before the parse, to tell a name the registry does not know, which is kept, from a
  // known one whose value does not parse, which is refused.
  if (registry.find_shorthand(name) == nullptr && registry.find_longhand(name) == nullptr) return true;
  return !expand_css_wide_keyword(registry, name, trimmed).empty();
}

std::vector<LonghandPair> expand_shorthand(const PropertyRegistry& registry, std::string_view name,
                                           std::string_view value) {
  if (is_custom_property(name)) return single_pair(name, value);
  if (auto border = expand_border_shorthand(name, value)) return std::move(*border);
  if (name == "scroll-margin-block") {
    if (auto pair = expand_start_end_pair("scroll-margin-block-start", "scroll-margin-block-end", value)) {
      return std::move(*pair);
    }
  }
  // Until var() is substituted, it is not known which longhand each part of the value belongs to,
  // so the declaration stays whole.
  if ((name == "animation" || name == "transition" || name == "background") &&
      value.find("var(") != std::string_view::npos) {
    return single_pair(name, value);
  }
  // A longhand keeps its text as written; it is neither parsed nor normalised here.
  if (registry.find_longhand(name) != nullptr) return single_pair(name, value);
  const LonghandValues longhands = expand_css_wide_keyword(registry, name, value);
  // Keeps the result from being empty when the registry yields no longhands for the name and
  // value.
  if (longhands.empty()) return single_pair(name, value);
  std::vector<LonghandPair> pairs;
  pairs.reserve(longhands.size());
  for (const auto& [longhand, parsed] : longhands) {
    // The text comes from the parsed value, not from the source, so a unit-less zero in a
    // shorthand comes out as "0px".
    pairs.emplace_back(std::string(longhand), serialize_property_value(parsed));
  }
  return pairs;
}

std::string serialize_property_value(const PropertyValue& value) {
  std::string out;
  // The cast hands std::visit the variant itself rather than the PropertyValue type.
  std::visit(ValueWriter{out}, static_cast<const property_value::Variant&>(value));
  return out;
}

std::string serialize_calc_expression(const CalcNode& node) {
  std::string out;
  append_calc(out, node);
  return out;
}

LonghandValues expand_declaration(const PropertyRegistry& registry, std::string_view name, std::string_view value,
                                  const CustomPropertyMap& custom_properties) {
  // Substitution comes before the split, so a variable can supply both sides: with "--gap" set to
  // "1px 2px", "border-inline-width: var(--gap)" gives 1px to the left and 2px to the right.
  const std::string substituted = substitute_var_and_env(value, custom_properties);
  std::optional<std::vector<LonghandPair>> longhands = expand_border_shorthand(name, substituted);
  if (!longhands && name == "scroll-margin-block") {
    longhands = expand_start_end_pair("scroll-margin-block-start", "scroll-margin-block-end", substituted);
  }
  if (!longhands) return expand_css_wide_keyword(registry, name, substituted);
  LonghandValues result;
  for (const auto& [longhand, longhand_value] : *longhands) {
    // One side can yield several longhands, as "border-top" is itself a shorthand. A side that
    // does not parse adds nothing, and the other is still kept.
    for (const auto& [parsed_name, parsed] : expand_css_wide_keyword(registry, longhand, longhand_value)) {
      result.insert(parsed_name, parsed);
    }
  }
  return result;
}

}  // namespace morva::web
