// The rule records of a style sheet as scripts see them, and the comma splitting of layered property values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::web {

// One rule of a style sheet as scripts see it (CSSOM): its text, and for style rules the selector and the
// declarations written back.
struct StyleSheetRule {
  std::string css_text;
  std::string selector_text;
  std::string style_text;
  std::string type_name;  // "style" for style rules
  std::optional<std::string> condition_text;
  std::vector<StyleSheetRule> rules;  // nested rules

  friend bool operator==(const StyleSheetRule&, const StyleSheetRule&) = default;
};

// The rules of a style sheet's text, in order. An empty or unparsable text gives an empty or partial list;
// it never fails. This reader keeps the style rules at the top level of the sheet and passes over at-rules
// and stray text; the full style-sheet parser (conditional and nested rules) replaces its body.
[[nodiscard]] std::vector<StyleSheetRule> parse_stylesheet_rules(std::string_view text);

// A style rule record from a selector text and a declaration text: `selector_text` trimmed, `style_text` the
// declarations written back as "name: value;" separated by spaces, `css_text` "<selector> { <declarations> }"
// ("<selector> { }" without declarations).
[[nodiscard]] StyleSheetRule build_style_rule_record(std::string_view selector, std::string_view declarations);

// A property value split at the commas outside parentheses ("(" nests, ")" unnests but never below zero), as
// the layered shorthands (animation, transition) need it. Every piece before a comma is kept as written,
// untrimmed and also when empty or blank; the last piece only when it is not blank. A blank text gives none.
[[nodiscard]] std::vector<std::string> split_value_commas(std::string_view value);

}  // namespace morva::web
