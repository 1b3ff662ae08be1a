/*
 * Walks parsed HTML trees and splits attribute text for code that gathers page resources. Both
 * walks keep an explicit stack instead of recursing, so deeply nested markup cannot exhaust the
 * call stack.
 */
#include "morva-scene/loader/html_walk.h"

#include <algorithm>
#include <vector>

#include "morva-base/text.h"

namespace morva::scene {

void for_each_element(const web::ParsedNode& root, const std::function<void(const web::ParsedNode&)>& visit) {
  std::vector<web::ParsedNode> stack{root};
  while (!stack.empty()) {
    const web::ParsedNode node = stack.back();
    stack.pop_back();
    if (node.kind() == web::ParsedNodeKind::Element && node.element_namespace() == web::ParsedNamespace::Html) {
      visit(node);
    }
    // Children are pushed last to first, so the first is popped next and document order holds.
    // This runs for skipped nodes too: HTML inside an SVG element is still visited.
    for (std::size_t i = node.child_count(); i > 0; --i) stack.push_back(node.child(i - 1));
  }
}

std::string descendant_text(const web::ParsedNode& node) {
  std::string text;
  std::vector<web::ParsedNode> stack{node};
  while (!stack.empty()) {
    const web::ParsedNode current = stack.back();
    stack.pop_back();
    if (current.kind() == web::ParsedNodeKind::Text) text += current.text();
    for (std::size_t i = current.child_count(); i > 0; --i) stack.push_back(current.child(i - 1));
  }
  return text;
}

// The tokens are views into text, so its storage must outlive them.
std::vector<std::string_view> split_ascii_whitespace(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_space(text[j])) ++j;
    // Trailing white space leaves j equal to i; the test keeps an empty token out.
    if (j > i) tokens.push_back(text.substr(i, j - i));
    i = j;
  }
  return tokens;
}

bool has_token_ignoring_case(std::string_view value, std::string_view token) {
  const auto tokens = split_ascii_whitespace(value);
  return std::any_of(tokens.begin(), tokens.end(),
                     [&](std::string_view t) { return base::equals_ignoring_ascii_case(t, token); });
}

}  // namespace morva::scene
