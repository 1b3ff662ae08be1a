// Test support for style-sheet tests: rules and log text in forms that compare in one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "morva-web/style/sheet/style_rule.h"

namespace morva::web::testing {

// Each rule as "selector{name:value;…}", its written declarations in order.
inline std::vector<std::string> rule_texts(const std::vector<CssRule>& rules) {
  std::vector<std::string> out;
  for (const CssRule& rule : rules) {
    std::string text = rule.selector_text + "{";
    for (const Declaration& d : rule.declarations->written) {
      if (text.back() != '{') text += ";";
      text += d.name + ":" + d.value;
    }
    out.push_back(text + "}");
  }
  return out;
}

// How many times `what` occurs in `text`.
inline std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace morva::web::testing
