// Rule matching for the cascade: the candidate rules of an element from the sheet's rule index, the
// declarations of the rules that match it in an interaction state (with the initial values of non-inheriting
// registered properties first and its style attribute last), the rules that style one of its
// pseudo-elements, and the distinct media conditions among its candidates. Every function works over either
// element adapter: the live document's or the parse tree's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/selectors/ancestor_filter.h"
#include "morva-css/selectors/pseudo.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace morva::web {

// One declaration that applies to an element, with what the cascade orders it by.
struct MatchedDeclaration {
  std::string property;
  std::string value;
  std::uint32_t specificity = 0;
  std::uint32_t layer_rank = 0;
  bool important = false;
  // Written in the element's "style" attribute: after importance it beats every rule declaration.
  bool from_style_attribute = false;

  friend bool operator==(const MatchedDeclaration&, const MatchedDeclaration&) = default;
};

// The weight a style-attribute declaration carries: one id selector.
inline constexpr std::uint32_t kStyleAttributeSpecificity = 1U << 20;

// The indices of the rules indexed under the element's id and classes (ASCII lower-cased), its tag name,
// and the universal list: ascending, without duplicates. Only a pre-filter; the selector match decides.
[[nodiscard]] std::vector<std::uint32_t> candidate_rule_indices(const StyleSheet& sheet, const ViewDocElement& element);
[[nodiscard]] std::vector<std::uint32_t> candidate_rule_indices(const StyleSheet& sheet, const DomElement& element);

// The declarations that apply to the element in `state`, in cascade input order: initial values of the
// non-inheriting registered properties, then each matching candidate rule's longhands, then the style
// attribute's. A rule whose subject compound needs a state the element lacks (outside any negation) is not
// matched at all. With `ancestors` (the filter of the element's ancestors, kept by the caller's walk), a rule
// whose every selector requires an ancestor key the filter lacks is not matched either.
[[nodiscard]] std::vector<MatchedDeclaration> collect_matched_declarations(
    const StyleSheet& sheet, const ViewDocElement& element, const InteractionState& state,
    const std::vector<std::uint32_t>& candidates, const css::AncestorFilter* ancestors = nullptr);
[[nodiscard]] std::vector<MatchedDeclaration> collect_matched_declarations(
    const StyleSheet& sheet, const DomElement& element, const InteractionState& state,
    const std::vector<std::uint32_t>& candidates, const css::AncestorFilter* ancestors = nullptr);

// The indices of the candidate rules that apply to the element in `state`, in candidate order: the rules
// whose longhands collect_matched_declarations gives, before the style attribute's.
[[nodiscard]] std::vector<std::uint32_t> matching_rule_indices(const StyleSheet& sheet, const ViewDocElement& element,
                                                               const InteractionState& state,
                                                               const std::vector<std::uint32_t>& candidates,
                                                               const css::AncestorFilter* ancestors = nullptr);
[[nodiscard]] std::vector<std::uint32_t> matching_rule_indices(const StyleSheet& sheet, const DomElement& element,
                                                               const InteractionState& state,
                                                               const std::vector<std::uint32_t>& candidates,
                                                               const css::AncestorFilter* ancestors = nullptr);

// What matching_rule_indices gives in `state`, from what it gave at rest (`at_rest`, over the same candidates
// and filter): only the candidates whose selectors mention an interaction state are tested again.
[[nodiscard]] std::vector<std::uint32_t> matching_rule_indices_in_state(
    const StyleSheet& sheet, const ViewDocElement& element, const InteractionState& state,
    const std::vector<std::uint32_t>& candidates, const std::vector<std::uint32_t>& at_rest,
    const css::AncestorFilter* ancestors = nullptr);

// The element's "style" attribute text, as rule matching reads it.
[[nodiscard]] std::optional<std::string_view> style_attribute(const ViewDocElement& element);
[[nodiscard]] std::optional<std::string_view> style_attribute(const DomElement& element);

// The declarations of the rules `rules` (indices into the sheet), as collect_matched_declarations orders
// them: initial values of the non-inheriting registered properties, the rules' longhands, the declarations
// of `style_attribute` (an element's "style" text, when it has one), then the longhands of `later_rules`.
[[nodiscard]] std::vector<MatchedDeclaration> declarations_of_rules(const StyleSheet& sheet,
                                                                    const std::vector<std::uint32_t>& rules,
                                                                    std::optional<std::string_view> style_attribute,
                                                                    const std::vector<std::uint32_t>& later_rules = {});

// Whether the filter proves that no selector of the rule can match (each requires a missing ancestor key).
[[nodiscard]] bool ancestors_rule_out(const CssRule& rule, const css::AncestorFilter& ancestors);

// Appends one matching rule's longhand declarations with its specificity and layer rank.
void push_rule_declarations(const StyleSheet& sheet, const CssRule& rule, std::vector<MatchedDeclaration>& list);

// The declarations of the rules that style the element's `pseudo` (at rest; each rule at most once).
[[nodiscard]] std::vector<MatchedDeclaration> declarations_for_pseudo(const StyleSheet& sheet,
                                                                      const ViewDocElement& element,
                                                                      css::PseudoElement pseudo);
[[nodiscard]] std::vector<MatchedDeclaration> declarations_for_pseudo(const StyleSheet& sheet,
                                                                      const DomElement& element,
                                                                      css::PseudoElement pseudo);

// The distinct non-trivial media conditions of the candidate rules, first seen first.
[[nodiscard]] std::vector<MediaCondition> candidate_media_conditions(const std::vector<CssRule>& rules,
                                                                     const std::vector<std::uint32_t>& candidates);

}  // namespace morva::web
