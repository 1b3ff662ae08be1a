#include "morva-web/pipeline/stylesheet/stylesheet_rule.h"

#include "morva-web/css/declarations.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

// Skips a quoted string that starts at `i` (the opening quote); returns the index after its closing quote,
// or the end of the text.
std::size_t skip_string(std::string_view text, std::size_t i) {
  const char quote = text[i++];
  while (i < text.size()) {
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    if (text[i++] == quote) break;
  }
  return i < text.size() ? i : text.size();
}

// Skips a comment that starts at `i` ("/*"); returns the index after "*/", or the end of the text.
std::size_t skip_comment(std::string_view text, std::size_t i) {
  const std::size_t close = text.find("*/", i + 2);
  return close == std::string_view::npos ? text.size() : close + 2;
}

bool comment_at(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i] == '/' && text[i + 1] == '*';
}

// From `i` (just after an opening brace), the index of the matching closing brace, or the end of the text.
std::size_t find_block_end(std::string_view text, std::size_t i) {
  int depth = 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = skip_string(text, i);
    } else if (comment_at(text, i)) {
      i = skip_comment(text, i);
    } else {
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return i;
      ++i;
    }
  }
  return text.size();
}

// The text with its comments removed (strings kept intact).
std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"' || text[i] == '\'') {
      const std::size_t end = skip_string(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (comment_at(text, i)) {
      i = skip_comment(text, i);
      out.push_back(' ');
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

std::vector<StyleSheetRule> parse_stylesheet_rules(std::string_view text) {
  const std::string sheet = strip_comments(text);
  const std::string_view s = sheet;
  std::vector<StyleSheetRule> rules;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_ascii_white_space(s[i])) ++i;
    if (i >= s.size()) break;
    // A prelude runs to the first "{" or ";" outside strings; an at-rule ends at ";" or with its block.
    const bool at_rule = s[i] == '@';
    const std::size_t prelude_start = i;
    while (i < s.size() && s[i] != '{' && s[i] != ';') {
      i = (s[i] == '"' || s[i] == '\'') ? skip_string(s, i) : i + 1;
    }
    if (i >= s.size()) break;
    if (s[i] == ';') {
      ++i;  // a statement at-rule (@import, @charset) or stray text
      continue;
    }
    const std::string_view prelude = s.substr(prelude_start, i - prelude_start);
    const std::size_t block_end = find_block_end(s, i + 1);
    const std::string_view block = s.substr(i + 1, block_end - (i + 1));
    i = block_end < s.size() ? block_end + 1 : s.size();
    if (at_rule || trim_white_space(prelude).empty()) continue;
    rules.push_back(build_style_rule_record(prelude, block));
  }
  return rules;
}

StyleSheetRule build_style_rule_record(std::string_view selector, std::string_view declarations) {
  StyleSheetRule rule;
  rule.type_name = "style";
  rule.selector_text = std::string(trim_white_space(selector));
  const auto pieces = parse_declaration_block(declarations);
  std::size_t cursor = 0;
  while (auto declaration = next_declaration(pieces, &cursor)) {
    if (!rule.style_text.empty()) rule.style_text.push_back(' ');
    rule.style_text.append(declaration->name);
    rule.style_text.append(": ");
    rule.style_text.append(declaration->value);
    rule.style_text.push_back(';');
  }
  rule.css_text = rule.selector_text;
  rule.css_text.append(" { ");
  if (!rule.style_text.empty()) {
    rule.css_text.append(rule.style_text);
    rule.css_text.push_back(' ');
  }
  rule.css_text.push_back('}');
  return rule;
}

std::vector<std::string> split_value_commas(std::string_view value) {
  // Commas and parentheses are ASCII, and no byte of a multi-byte UTF-8 sequence is, so walking bytes
  // cuts exactly where walking code points would.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      pieces.emplace_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::string_view last = value.substr(start);
  if (!is_blank(last)) pieces.emplace_back(last);
  return pieces;
}

}  // namespace morva::web
