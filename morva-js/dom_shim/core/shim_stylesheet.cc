/*
 * Reads style-sheet text into a flat list of rules for one viewport width. Comments go first; then
 * `parse_into` scans the text, descending into "@media" blocks that match and into "@layer"
 * blocks, skipping other at-rules and splitting each style rule's block into declarations. Media
 * queries are decided during the scan and leave no trace in the rules, so another width needs
 * another parse. The rules come out in source order.
 */
#include "morva-js/dom_shim/core/shim_stylesheet.h"

#include <charconv>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/util/text.h"

namespace morva::js {

namespace {

using base::trim_white_space;

std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i).starts_with("/*")) {
      const std::size_t end = text.find("*/", i + 2);
      // A comment that never closes swallows the rest of the text.
      if (end == std::string_view::npos) break;
      i = end + 2;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

bool is_css_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The "}" that closes the "{" at `open`, counting depth; npos when the block never closes.
std::size_t matching_brace(std::string_view text, std::size_t open) {
  // The scan starts on the "{" itself, so depth is 1 before any "}" counts. In "{a{b}c}" from 0 it
  // goes 1, 2, 1, 0 and the answer is 6.
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// After an at-rule that cannot be read: just past the next "}", or the end.
std::size_t resume_after_brace(std::string_view text, std::size_t from) {
  // The result lies past `from` or at the end of the text, which keeps the caller's loop moving
  // forward.
  const std::size_t close = text.find('}', from);
  return close == std::string_view::npos ? text.size() : close + 1;
}

void parse_into(std::string_view text, double width, std::vector<ShimRule>& out);

// The rules of the "@media" blocks written directly inside a style rule's block.
void append_nested_media(std::string_view selector, std::string_view block, double width, std::vector<ShimRule>& out) {
  std::size_t i = 0;
  while ((i = block.find("@media", i)) != std::string_view::npos) {
    const std::size_t open = block.find('{', i);
    if (open == std::string_view::npos) return;
    const std::size_t close = matching_brace(block, open);
    if (close == std::string_view::npos) return;
    // 6 is the length of "@media"; the query is what stands between it and the brace.
    const std::string_view query = trim_white_space(block.substr(i + 6, open - i - 6));
    if (shim_media_matches(query, width)) {
      // The body is read as plain declarations and filed under the outer rule's selector.
      std::vector<ShimDeclaration> declarations = parse_shim_declarations(block.substr(open + 1, close - open - 1));
      if (!declarations.empty()) out.push_back(ShimRule{std::string(selector), std::move(declarations)});
    }
    i = close + 1;
  }
}

// The block of an "@media" or "@layer" at `at`: the text between its braces and where scanning goes on.
struct Block {
  std::string_view prelude;
  std::string_view body;
  std::size_t after = 0;
};
// `name_length` counts the "@". Nothing comes back when no "{" follows or its block never closes;
// the caller then falls through to `skip_at_rule`.
std::optional<Block> at_rule_block(std::string_view text, std::size_t at, std::size_t name_length) {
  const std::size_t open = text.find('{', at);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = matching_brace(text, open);
  if (close == std::string_view::npos) return std::nullopt;
  return Block{trim_white_space(text.substr(at + name_length, open - at - name_length)),
               text.substr(open + 1, close - open - 1), close + 1};
}

// Any other at-rule (also an "@media" or "@layer" whose block cannot be found); where scanning goes on.
std::size_t skip_at_rule(std::string_view text, std::size_t at) {
  std::size_t name_end = at + 1;
  while (name_end < text.size() && !is_css_space(text[name_end]) && text[name_end] != '(' && text[name_end] != ';' &&
         text[name_end] != '{') {
    ++name_end;
  }
  const std::string_view name = text.substr(at + 1, name_end - at - 1);
  // An import ends at its semicolon, even when a "{" comes before it.
  if (name == "import") {
    const std::size_t semicolon = text.find(';', at);
    return semicolon == std::string_view::npos ? resume_after_brace(text, at) : semicolon + 1;
  }
  const std::size_t open = text.find('{', at);
  const std::size_t semicolon = text.find(';', at);
  // Whichever comes first decides: a semicolon before any "{" ends a statement such as "@charset",
  // while "@font-face{src:a;}" meets its "{" first and is skipped as a block.
  if (semicolon != std::string_view::npos && (open == std::string_view::npos || semicolon < open)) {
    return semicolon + 1;
  }
  if (open == std::string_view::npos) return resume_after_brace(text, at);
  const std::size_t close = matching_brace(text, open);
  return close == std::string_view::npos ? resume_after_brace(text, at) : close + 1;
}

// Appends to `out`, so the rules of a nested block land where the block stood. Every pass either
// returns or moves `i` forward.
void parse_into(std::string_view text, double width, std::vector<ShimRule>& out) {
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && is_css_space(text[i])) ++i;
    if (i >= text.size()) return;
    if (text[i] == '@') {
      const std::string_view rest = text.substr(i + 1);
      if (rest.starts_with("media")) {
        if (const auto block = at_rule_block(text, i, 6)) {
          // The body is parsed under the same width, so media blocks inside one another must all
          // match. A block that does not match is stepped over whole.
          if (shim_media_matches(block->prelude, width)) parse_into(block->body, width, out);
          i = block->after;
          continue;
        }
      } else if (rest.starts_with("layer")) {
        if (const auto block = at_rule_block(text, i, 6)) {
          // The layer's name is not kept: its rules join the list as if they stood outside it.
          parse_into(block->body, width, out);
          i = block->after;
          continue;
        }
      }
      i = skip_at_rule(text, i);
      continue;
    }
    const std::size_t open = text.find('{', i);
    // A selector without a block, or a block that never closes, ends the scan at this level; the
    // rules already read stay.
    if (open == std::string_view::npos) return;
    const std::size_t close = matching_brace(text, open);
    if (close == std::string_view::npos) return;
    const std::string_view selector = trim_white_space(text.substr(i, open - i));
    const std::string_view block = trim_white_space(text.substr(open + 1, close - open - 1));
    if (!selector.empty() && !block.empty()) {
      std::vector<ShimDeclaration> declarations = parse_shim_declarations(block);
      if (!declarations.empty()) out.push_back(ShimRule{std::string(selector), std::move(declarations)});
      // Comes after the rule's own declarations, so the nested media rules are later in source
      // order. It runs even when the rule itself gave no declarations.
      append_nested_media(selector, block, width, out);
    }
    i = close + 1;
  }
}

// The compact form of a feature: every white-space character dropped, ASCII and Unicode.
std::string compact(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // A Unicode space can take several bytes, so the step is the length found, not 1.
    const std::size_t space = web::white_space_length_at(text, i);
    if (space > 0) {
      i += space;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

enum class Compare { GreaterEqual, LessEqual, Greater, Less };

bool compare(double left, Compare op, double right) {
  switch (op) {
    case Compare::GreaterEqual:
      return left >= right;
    case Compare::LessEqual:
      return left <= right;
    case Compare::Greater:
      return left > right;
    case Compare::Less:
      return left < right;
  }
  return false;
}

// Whether one "and" part of a query holds; nothing when the part says nothing this reader understands.
std::optional<bool> part_holds(std::string_view part, double width) {
  // "screen" and "all" set no condition. Nothing is not the same as false here:
  // `shim_media_matches` rejects a query only on false.
  if (part.empty() || part == "screen" || part == "all") return std::nullopt;
  const std::size_t open = part.find('(');
  // The last ")" is taken, so parentheses inside the feature stay part of it.
  const std::size_t close = part.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  const std::string_view feature = part.substr(open + 1, close - open - 1);
  const std::string range = compact(feature);
  // The first operator that occurs, ">=" and "<=" before ">" and "<" where they start at the same place.
  struct Operator {
    std::string_view text;
    Compare op;
  };
  constexpr Operator kOperators[] = {
      {">=", Compare::GreaterEqual}, {"<=", Compare::LessEqual}, {">", Compare::Greater}, {"<", Compare::Less}};
  std::optional<std::pair<std::size_t, Operator>> first;
  for (const Operator& candidate : kOperators) {
    const std::size_t at = range.find(candidate.text);
    // The strict "<" keeps the earlier candidate on a tie: in "width>=600px" both ">=" and ">" are
    // found at 5, and ">=" stays. `right` then starts at 7 and reads "600px".
    if (at != std::string::npos && (!first || at < first->first)) first = {at, candidate};
  }
  if (first) {
    const std::string_view left = std::string_view(range).substr(0, first->first);
    const std::string_view right = std::string_view(range).substr(first->first + first->second.text.size());
    if (left == "width") {
      if (const auto value = parse_shim_length(right)) return compare(width, first->second.op, *value);
    } else if (right == "width") {
      // The operands keep their written order: "600px<=width" at width 800 asks whether 600 <=
      // 800.
      if (const auto value = parse_shim_length(left)) return compare(*value, first->second.op, width);
    }
    return std::nullopt;
  }
  // This searches the feature with its spaces kept, hence the two spellings. "min-width: 600px"
  // leaves " 600px", which `parse_shim_length` trims; the bound itself matches, so width 600
  // holds.
  for (const std::string_view prefix : {"min-width:", "min-width :"}) {
    if (const std::size_t at = feature.find(prefix); at != std::string_view::npos) {
      if (const auto value = parse_shim_length(feature.substr(at + prefix.size()))) return width >= *value;
      return std::nullopt;
    }
  }
  for (const std::string_view prefix : {"max-width:", "max-width :"}) {
    if (const std::size_t at = feature.find(prefix); at != std::string_view::npos) {
      if (const auto value = parse_shim_length(feature.substr(at + prefix.size()))) return width <= *value;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<ShimRule> parse_shim_stylesheet(std::string_view text, double viewport_width) {
  // The scan works on views into `clean`, which must outlive it; the rules hold strings of their
  // own and can be returned.
  const std::string clean = strip_comments(text);
  std::vector<ShimRule> rules;
  parse_into(clean, viewport_width, rules);
  return rules;
}

// Splits the block at its top-level semicolons, then each piece at its first colon. Pieces without
// a colon, a name or a value are dropped, and repeated names are all kept in order.
std::vector<ShimDeclaration> parse_shim_declarations(std::string_view block) {
  std::vector<std::string_view> pieces;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] == '{') ++depth;
    // A stray "}" must not take the depth below 0, or no later semicolon would count as top-level.
    if (block[i] == '}' && depth > 0) --depth;
    if (block[i] == ';' && depth == 0) {
      pieces.push_back(block.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last declaration needs no semicolon. When a brace is still open, the tail is dropped.
  if (depth == 0) pieces.push_back(block.substr(start));
  std::vector<ShimDeclaration> declarations;
  for (std::string_view piece : pieces) {
    piece = trim_white_space(piece);
    // The first colon splits, so a value may hold colons of its own.
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trim_white_space(piece.substr(0, colon));
    std::string_view value = trim_white_space(piece.substr(colon + 1));
    // The marker and all behind it are cut: "red !important" is stored as "red", and a value that
    // was only the marker becomes empty and is dropped below.
    if (const std::size_t important = value.find("!important"); important != std::string_view::npos) {
      value = trim_white_space(value.substr(0, important));
    }
    if (name.empty() || value.empty()) continue;
    declarations.push_back(ShimDeclaration{std::string(name), std::string(value)});
  }
  return declarations;
}

bool shim_media_matches(std::string_view query, double viewport_width) {
  query = trim_white_space(query);
  if (query.empty()) return true;
  if (query.find(',') != std::string_view::npos) {
    // One matching part is enough. The parts hold no comma, so the recursion goes one level deep.
    for (std::string_view part : base::split_at(query, ',')) {
      if (shim_media_matches(trim_white_space(part), viewport_width)) return true;
    }
    return false;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t at = query.find(" and ", start);
    const std::string_view part = trim_white_space(query.substr(start, at == std::string_view::npos ? at : at - start));
    // An empty optional does not equal false, so parts that say nothing pass. "screen and
    // (min-width:600px)" at width 500 passes "screen", then fails on 500 >= 600; at 700 it
    // matches.
    if (part_holds(part, viewport_width) == false) return false;
    if (at == std::string_view::npos) return true;
    // 5 is the length of " and " with both its spaces.
    start = at + 5;
  }
}

std::optional<double> parse_shim_length(std::string_view text) {
  text = trim_white_space(text);
  if (text.ends_with("px")) return parse_decimal(trim_white_space(text.substr(0, text.size() - 2)));
  // Must come before "em", which "2rem" also ends with: that branch would try to read "2r" and
  // fail.
  if (text.ends_with("rem")) {
    const auto value = parse_decimal(trim_white_space(text.substr(0, text.size() - 3)));
    // A rem or em counts as 16 pixels whatever the font size, so "48rem" gives 768.
    return value ? std::optional(*value * 16) : std::nullopt;
  }
  if (text.ends_with("em")) {
    const auto value = parse_decimal(trim_white_space(text.substr(0, text.size() - 2)));
    return value ? std::optional(*value * 16) : std::nullopt;
  }
  // A bare number is taken as pixels.
  return parse_decimal(text);
}

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  // `std::from_chars` accepts no leading "+", so one is removed by hand; a second one is refused.
  if (body.starts_with('+')) body.remove_prefix(1);
  if (body.empty() || body.starts_with('+')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // The whole text must be used up: "12abc" stops after 12 and gives nothing, as does a number out
  // of range. An exponent is allowed, so "1e3" is 1000.
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

}  // namespace morva::js
