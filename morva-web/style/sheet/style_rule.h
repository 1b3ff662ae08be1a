// Style rules: every style rule of a sheet, whether written at the top level, made from "@theme" or
// flattened out of nesting, becomes one CssRule per selector of its selector list, each with its own
// specificity and the interaction pseudo-classes its subject uses. The declarations of a rule are parsed
// and expanded to longhands once and shared by the rules of its selectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/selectors/selector.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/sheet/media_query.h"

namespace morva::web {

// The logger that style-sheet parsing warns on.
inline constexpr std::string_view kStylesheetParseLogger = "morva_web::pipeline::stylesheet::parse";

// Interaction flags: the subject compound of a selector mentions ":hover", ":focus" (":focus-within" and
// ":focus-visible" included) or ":active".
inline constexpr std::uint8_t kInteractionHover = 1;
inline constexpr std::uint8_t kInteractionFocus = 2;
inline constexpr std::uint8_t kInteractionActive = 4;
// ":hover" written before the subject compound (`.menu:hover .item`): the rule may follow an ancestor's hover.
inline constexpr std::uint8_t kInteractionAncestorHover = 8;

// The declarations of one rule block, shared by every rule made from it.
struct RuleDeclarations {
  std::vector<Declaration> written;    // in written order
  std::vector<Declaration> longhands;  // each written declaration through expand_shorthand, in order, with
                                       // its importance

  friend bool operator==(const RuleDeclarations&, const RuleDeclarations&) = default;
};

[[nodiscard]] constexpr std::uint8_t pseudo_element_bit(css::PseudoElement pseudo) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(pseudo));
}

struct CssRule {
  std::string selector_text;  // one selector of the written list, trimmed
  std::shared_ptr<const RuleDeclarations> declarations;
  MediaCondition media;  // the empty condition outside any "@media"
  css::SelectorList parsed_selectors;
  std::uint32_t layer = 0;        // index in the sheet's layer tree; stamped by the rule-list parser
  std::uint32_t specificity = 0;  // the largest among parsed_selectors, packed (ids << 20 | classes << 10 | types)
  std::uint8_t interaction_flags = 0;
  // Bit 1 << PseudoElement of each pseudo-element a selector of the rule styles.
  std::uint8_t pseudo_elements = 0;
  // Whether an interaction pseudo-class (hover, focus, focus-within, focus-visible, active) appears anywhere
  // in the selectors, negations and nested lists included: without one, the rule matches alike in every state.
  bool state_dependent = false;
  // Per parsed selector, the keys its ancestor compounds require (see css::selector_ancestor_hashes).
  std::vector<std::vector<std::uint32_t>> ancestor_hashes;
};

// Appends one CssRule per selector of `selector` that parses. Nothing for a blank selector or a block
// without a declaration; an unparseable selector is dropped with the warning "CSS rule dropped: unparseable
// selector", and a list of which none parsed adds "CSS rule dropped: entire selector list unparseable".
void add_style_rule(std::string_view selector, std::string_view declarations, std::vector<CssRule>& rules,
                    const MediaCondition& media);

// A selector list cut at its top-level commas (outside strings, functions and brackets), each piece
// trimmed; empty pieces are dropped.
[[nodiscard]] std::vector<std::string_view> split_selector_list(std::string_view text);

// The interaction flags of parsed selectors: the states their subject compounds test anywhere (negations and
// nested lists included), and kInteractionAncestorHover when a compound before a subject tests ":hover".
[[nodiscard]] std::uint8_t selector_interaction_flags(const css::SelectorList& selectors);

}  // namespace morva::web
