// Nested rules (CSS Nesting): a style rule's body may hold nested style rules ("&:hover { … }",
// ".child { … }") and nested "@media", "@supports", "@container" and "@layer" blocks. Everything is flattened
// into plain style rules: a nested rule gets its resolved selector and, under "@media", the combined media
// condition. The conditions of "@supports" and "@container" and the names of "@layer" are not kept: their
// contents apply unconditionally, in the enclosing rule's layer.
//
// Bounds: blocks nested deeper than the tokenizer's block limit (128) are dropped, and one top-level rule
// flattens to at most kMaxFlattenedRules rules (and kMaxFlattenedSelectorBytes of resolved selector text);
// past that the rest is dropped with one warning "CSS rule dropped: nesting expansion limit".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-web/style/sheet/media_query.h"
#include "morva-web/style/sheet/style_rule.h"

namespace morva::web {

inline constexpr std::size_t kMaxFlattenedRules = 4096;
inline constexpr std::size_t kMaxFlattenedSelectorBytes = std::size_t{1} << 20;

// One nested block of a style rule's body. The texts are views of that body.
struct NestedMedia {
  std::string_view condition;  // the text after "@media", trimmed
  std::string_view block;
};
struct NestedGroup {  // "@supports", "@container" or "@layer"
  std::string_view block;
};
struct NestedRule {
  std::string_view selector;  // the trimmed prelude
  std::string_view block;
};
using NestedItem = std::variant<NestedMedia, NestedGroup, NestedRule>;

struct NestedBody {
  std::string declarations;  // the body without its nested blocks
  std::vector<NestedItem> items;
};

// Separates a style rule's own declarations from its nested blocks, in one pass. Other at-rules found in
// the body are dropped with their blocks; a nested block that is never closed ends the scan and the rest of
// the body stays declaration text.
[[nodiscard]] NestedBody parse_nested_conditional_rules(std::string_view block);

// Appends the CssRule records of a style rule and of all its nested rules: the rule's own declarations
// first, then its nested rules in written order.
void parse_nested_style_rule(std::string_view selector, std::string_view block, std::vector<CssRule>& rules,
                             const MediaCondition& media);

// The selectors of a nested rule, parent-major: for each parent selector and each nested selector, the
// nested one with every "&" replaced by the parent (an escaped "\&" stays), or "parent nested" when it has
// no "&". Parents "a, b" with nested "&:hover, .x" give "a:hover", "a .x", "b:hover", "b .x".
[[nodiscard]] std::vector<std::string> resolve_nested_selectors(std::string_view parent, std::string_view nested);

}  // namespace morva::web
