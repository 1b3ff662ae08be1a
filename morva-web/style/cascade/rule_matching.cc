/*
 * Matching runs as a funnel: candidates_of gathers indices from the id, class, tag and universal
 * buckets, matching_rules drops those that media, interaction state or the ancestor filter rule
 * out and runs the selector match on the rest, and declarations_of_rules turns the survivors into
 * a flat declaration list. The templates in the unnamed namespace hold the logic once for both
 * element adapters, and the public overloads forward to them. Rules travel between the steps as
 * indices into `sheet.rules`, so an index list has meaning only with the sheet it came from.
 * Nothing is cached here; callers keep candidate and match lists and hand them back in.
 */
#include "morva-web/style/cascade/rule_matching.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/text.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/sheet/declaration.h"

namespace morva::web {
namespace {

// What rule matching reads of an element besides the selector match itself.
std::optional<std::string_view> attribute(const ViewDocElement& element, std::string_view name) {
  const ViewNode* node = element.doc.get().node(element.node_id);
  if (node == nullptr) base::invariant_failed("ViewDocElement node must remain present during selector matching");
  return node->attributes.get(name);
}
std::optional<std::string_view> attribute(const DomElement& element, std::string_view name) {
  return element.inner.node.find_attribute(name);
}
// The node pointer is used without a check here because candidates_of reads the id attribute
// first, and that lookup already stops on a missing node.
std::string tag_key(const ViewDocElement& element) {
  return std::string(element.doc.get().node(element.node_id)->tag.as_str());
}
std::string tag_key(const DomElement& element) { return element.inner.node.local_name(); }

// The handle the selector match sees: the element itself carries the state.
ViewDocElement with_state(const ViewDocElement& element, const InteractionState& state) {
  return ViewDocElement{element.doc, element.node_id, element.node_id, state};
}
DomElement with_state(const DomElement& element, const InteractionState& state) {
  return DomElement{element.inner, state, nullptr};
}

// A key with no bucket adds nothing. The same index may be appended by several calls, and
// candidates_of removes the repeats afterwards.
void append_bucket(const std::unordered_map<std::string, std::vector<std::uint32_t>>& buckets,
                   const std::string& key, std::vector<std::uint32_t>& out) {
  if (const auto found = buckets.find(key); found != buckets.end()) {
    out.insert(out.end(), found->second.begin(), found->second.end());
  }
}

template <class Element>
std::vector<std::uint32_t> candidates_of(const StyleSheet& sheet, const Element& element) {
  const RuleIndex& index = sheet.rule_index;
  std::vector<std::uint32_t> out;
  // Ids that differ only in letter case share a bucket, so a lookup may bring in extra rules but
  // misses none on account of case.
  if (const auto id = attribute(element, "id")) append_bucket(index.by_id, base::ascii_lowercase(*id), out);
  if (const auto classes = attribute(element, "class")) {
    // `rest` shrinks as each token is taken off its front, and an empty token marks the end of the
    // list. A class written twice looks up its bucket twice, which the later deduplication
    // absorbs.
    std::string_view rest = *classes;
    for (std::string_view token = next_class_token(rest); !token.empty(); token = next_class_token(rest)) {
      append_bucket(index.by_class, base::ascii_lowercase(token), out);
    }
  }
  append_bucket(index.by_tag, tag_key(element), out);
  out.insert(out.end(), index.universal.begin(), index.universal.end());
  // Buckets are each appended in turn, so the joined list is neither ordered nor unique: id bucket
  // {7} and class bucket {2, 7} give 7, 2, 7, which must leave here as 2, 7. Ascending order is
  // the order in which declarations are later pushed.
  if (out.size() > 1) {
    // Short lists get an in-place insertion sort, longer ones the library sort; both give the same
    // result. For 7, 2, 7 the first pass swaps to 2, 7, 7 and the second stops at once, as 7 is
    // not greater than 7.
    if (out.size() <= 20) {
      for (std::size_t i = 1; i < out.size(); ++i) {
        for (std::size_t j = i; j > 0 && out[j - 1] > out[j]; --j) std::swap(out[j - 1], out[j]);
      }
    } else {
      std::ranges::sort(out);
    }
    // std::unique drops only neighbouring repeats, so this has to follow the sort.
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

// True means the pseudo-class certainly fails for the element. The default answers false for
// everything that is not decided here, which leaves the decision to the full selector match.
bool state_absent(css::PseudoClass pseudo, const InteractionState& state) {
  switch (pseudo) {
    case css::PseudoClass::Hover:
      return !state.hovered && !state.hover_anchor;
    case css::PseudoClass::Focus:
      return !state.focused;
    case css::PseudoClass::FocusWithin:
      return !state.focus_within;
    case css::PseudoClass::FocusVisible:
      return !state.focus_visible;
    case css::PseudoClass::Active:
      return !state.active;
    default:
      return false;
  }
}

// Whether no selector of the rule can match in `state`: each has an interaction pseudo-class the state
// lacks directly in its subject compound. A state mentioned only inside :not() (or any other functional
// pseudo-class) holds nothing back, so `a:not(:hover)` still applies to an unhovered link.
bool needs_absent_state(const CssRule& rule, const InteractionState& state) {
  // all_of over an empty list is true, so without this line a rule with no selectors would count
  // as needing a state.
  if (rule.parsed_selectors.selectors.empty()) return false;
  // One selector that could still match keeps the rule. For `a:hover, a:focus` on a focused,
  // unhovered element the first selector is held back but the second is not, so the rule goes on
  // to the selector match.
  return std::ranges::all_of(rule.parsed_selectors.selectors, [&](const css::ComplexSelector& selector) {
    if (selector.compounds.empty()) return false;
    // The last compound is the subject. A state on an earlier one, as in `nav:hover a`, belongs to
    // another element and cannot be judged from `state`.
    return std::ranges::any_of(selector.compounds.back().parts, [&](const css::SimpleSelector& part) {
      const auto* pseudo = std::get_if<css::PseudoClass>(&part);
      return pseudo != nullptr && state_absent(*pseudo, state);
    });
  });
}

bool applies_in_environment(const StyleSheet& sheet, const CssRule& rule) {
  // With no media environment on the sheet, a rule passes whatever its media condition says.
  return !sheet.media_environment || rule.media.evaluate(*sheet.media_environment);
}

// Catches an index past the end of the sheet. An index taken from a different sheet but still in
// range goes unnoticed, so callers must keep each list with its sheet.
const CssRule& rule_at(const StyleSheet& sheet, std::uint32_t index) {
  if (index >= sheet.rules.size()) base::invariant_failed("rule index outside the sheet's rules");
  return sheet.rules[index];
}

template <class Element>
std::vector<std::uint32_t> matching_rules(const StyleSheet& sheet, const Element& element,
                                         const InteractionState& state, const std::vector<std::uint32_t>& candidates,
                                         const css::AncestorFilter* ancestors) {
  std::vector<std::uint32_t> out;
  const Element subject = with_state(element, state);
  for (const std::uint32_t index : candidates) {
    const CssRule& rule = rule_at(sheet, index);
    // The cheap tests come before the selector match. They only ever reject, so a rule that passes
    // them still needs selector_list_matches.
    if (!applies_in_environment(sheet, rule) || needs_absent_state(rule, state)) continue;
    if (ancestors != nullptr && ancestors_rule_out(rule, *ancestors)) continue;
    if (selector_list_matches(rule.parsed_selectors, subject)) out.push_back(index);
  }
  return out;
}

template <class Element>
std::vector<MatchedDeclaration> collect(const StyleSheet& sheet, const Element& element,
                                        const InteractionState& state, const std::vector<std::uint32_t>& candidates,
                                        const css::AncestorFilter* ancestors) {
  return declarations_of_rules(sheet, matching_rules(sheet, element, state, candidates, ancestors),
                               attribute(element, "style"));
}

template <class Element>
std::vector<MatchedDeclaration> pseudo_declarations(const StyleSheet& sheet, const Element& element,
                                                    css::PseudoElement pseudo) {
  std::vector<MatchedDeclaration> list;
  const Element subject = with_state(element, InteractionState{});
  for (const std::uint32_t index : candidates_of(sheet, element)) {
    const CssRule& rule = rule_at(sheet, index);
    // The bit mask turns away rules that never mention this pseudo-element before their selectors
    // are walked.
    if ((rule.pseudo_elements & pseudo_element_bit(pseudo)) == 0 || !applies_in_environment(sheet, rule)) continue;
    for (const css::ComplexSelector& selector : rule.parsed_selectors.selectors) {
      // A list such as `.a::before, .b::after` sets both bits, so each selector is checked for the
      // requested pseudo-element by itself.
      if (css::subject_pseudo_element(selector) != pseudo) continue;
      if (pseudo_element_selector_matches(selector, subject, pseudo)) {
        push_rule_declarations(sheet, rule, list);
        // For `.a::before, .b::before` on an element with both classes, going on would push the
        // same longhands twice.
        break;
      }
    }
  }
  return list;
}

}  // namespace

// The result depends on the element's id, classes and tag but not on its interaction state, so one
// list serves every state until one of those three changes.
std::vector<std::uint32_t> candidate_rule_indices(const StyleSheet& sheet, const ViewDocElement& element) {
  return candidates_of(sheet, element);
}
std::vector<std::uint32_t> candidate_rule_indices(const StyleSheet& sheet, const DomElement& element) {
  return candidates_of(sheet, element);
}

std::vector<MatchedDeclaration> collect_matched_declarations(const StyleSheet& sheet, const ViewDocElement& element,
                                                             const InteractionState& state,
                                                             const std::vector<std::uint32_t>& candidates,
                                                             const css::AncestorFilter* ancestors) {
  return collect(sheet, element, state, candidates, ancestors);
}
std::vector<MatchedDeclaration> collect_matched_declarations(const StyleSheet& sheet, const DomElement& element,
                                                             const InteractionState& state,
                                                             const std::vector<std::uint32_t>& candidates,
                                                             const css::AncestorFilter* ancestors) {
  return collect(sheet, element, state, candidates, ancestors);
}

// Passing this result to declarations_of_rules together with style_attribute(element) gives the
// same list as collect_matched_declarations.
std::vector<std::uint32_t> matching_rule_indices(const StyleSheet& sheet, const ViewDocElement& element,
                                                 const InteractionState& state,
                                                 const std::vector<std::uint32_t>& candidates,
                                                 const css::AncestorFilter* ancestors) {
  return matching_rules(sheet, element, state, candidates, ancestors);
}

std::vector<std::uint32_t> matching_rule_indices(const StyleSheet& sheet, const DomElement& element,
                                                 const InteractionState& state,
                                                 const std::vector<std::uint32_t>& candidates,
                                                 const css::AncestorFilter* ancestors) {
  return matching_rules(sheet, element, state, candidates, ancestors);
}

std::vector<std::uint32_t> matching_rule_indices_in_state(const StyleSheet& sheet, const ViewDocElement& element,
                                                          const InteractionState& state,
                                                          const std::vector<std::uint32_t>& candidates,
                                                          const std::vector<std::uint32_t>& at_rest,
                                                          const css::AncestorFilter* ancestors) {
  std::vector<std::uint32_t> out;
  out.reserve(at_rest.size() + 1);
  const ViewDocElement subject = with_state(element, state);
  // A cursor walks `at_rest` in step with `candidates`, which works only if `at_rest` is a
  // subsequence of `candidates` in the same order. With candidates 2, 5, 9, at_rest 2, 9 and only
  // rule 2 independent of state, 2 is copied over while 5 and 9 are matched anew.
  auto rest = at_rest.begin();
  for (const std::uint32_t index : candidates) {
    const bool matched_at_rest = rest != at_rest.end() && *rest == index;
    // The cursor moves on even when the rule is about to be tested again. Otherwise it would stay
    // on that index and no later rule would be recognised as matched at rest.
    if (matched_at_rest) ++rest;
    const CssRule& rule = rule_at(sheet, index);
    // The earlier answer is reused without looking at media or ancestors again, so the sheet's
    // media environment must be the one `at_rest` was computed under.
    if (!rule.state_dependent) {
      if (matched_at_rest) out.push_back(index);
      continue;
    }
    if (!applies_in_environment(sheet, rule) || needs_absent_state(rule, state)) continue;
    if (ancestors != nullptr && ancestors_rule_out(rule, *ancestors)) continue;
    // Being matched at rest does not count for a state-dependent rule: `a:not(:hover)` matches at
    // rest and must drop out once the element is hovered.
    if (selector_list_matches(rule.parsed_selectors, subject)) out.push_back(index);
  }
  return out;
}

std::optional<std::string_view> style_attribute(const ViewDocElement& element) { return attribute(element, "style"); }
std::optional<std::string_view> style_attribute(const DomElement& element) { return attribute(element, "style"); }

std::vector<MatchedDeclaration> declarations_of_rules(const StyleSheet& sheet, const std::vector<std::uint32_t>& rules,
                                                      std::optional<std::string_view> style_attribute,
                                                      const std::vector<std::uint32_t>& later_rules) {
  std::vector<MatchedDeclaration> list;
  for (const PropertyRule& property : sheet.property_rules) {
    // Properties that inherit, or that have no initial value, contribute nothing here. The others
    // enter with specificity 0 and layer rank 0.
    if (property.inherits || !property.initial_value) continue;
    list.push_back({property.name, *property.initial_value, 0, 0, false, false});
  }
  for (const std::uint32_t index : rules) push_rule_declarations(sheet, rule_at(sheet, index), list);
  if (style_attribute) {
    // A sheet without its own registry falls back to the shared one, so the attribute can still be
    // checked and expanded.
    const PropertyRegistry& registry = sheet.registry != nullptr ? *sheet.registry : shared_property_registry();
    for (const Declaration& declaration : split_important(*style_attribute)) {
      // The declaration is checked as written, before expansion, so a refused shorthand yields
      // none of its longhands.
      if (!accepts_declaration(registry, declaration.name, declaration.value)) continue;
      for (auto& [name, value] : expand_shorthand(registry, declaration.name, declaration.value)) {
        list.push_back({std::move(name), std::move(value), kStyleAttributeSpecificity, kRootLayerRank,
                        declaration.important, true});
      }
    }
  }
  // These follow the style attribute in the list but carry their own rule's specificity and layer
  // rank, and are not marked as coming from the attribute.
  for (const std::uint32_t index : later_rules) push_rule_declarations(sheet, rule_at(sheet, index), list);
  return list;
}

bool ancestors_rule_out(const CssRule& rule, const css::AncestorFilter& ancestors) {
  const auto& hashes = rule.ancestor_hashes;
  // `hashes` pairs one key list with each selector. When there are none, or the counts differ,
  // nothing can be proved and the rule has to be matched in full.
  if (hashes.empty() || hashes.size() != rule.parsed_selectors.selectors.size()) return false;
  // The filter answers "may contain", so only a negative is proof. For `.a p, .b p` under
  // ancestors that may include `.b` but not `.a`, the second selector keeps the rule in play.
  return std::ranges::none_of(hashes, [&](const std::vector<std::uint32_t>& keys) {
    return ancestors.may_contain_all(keys);
  });
}

void push_rule_declarations(const StyleSheet& sheet, const CssRule& rule, std::vector<MatchedDeclaration>& list) {
  if (rule.layer >= sheet.layer_order.size()) base::invariant_failed("rule layer outside the sheet's layer order");
  // `rule.layer` is a position in `layer_order`, not a rank: with layer_order 2, 0, 1, a rule in
  // layer 0 gets rank 2. The bounds check comes before the early return, so a bad layer is
  // reported even for a rule without declarations.
  const std::uint32_t rank = sheet.layer_order[rule.layer];
  if (!rule.declarations) return;
  for (const Declaration& longhand : rule.declarations->longhands) {
    list.push_back({longhand.name, longhand.value, rule.specificity, rank, longhand.important, false});
  }
}

std::vector<MatchedDeclaration> declarations_for_pseudo(const StyleSheet& sheet, const ViewDocElement& element,
                                                        css::PseudoElement pseudo) {
  return pseudo_declarations(sheet, element, pseudo);
}
std::vector<MatchedDeclaration> declarations_for_pseudo(const StyleSheet& sheet, const DomElement& element,
                                                        css::PseudoElement pseudo) {
  return pseudo_declarations(sheet, element, pseudo);
}

// Selectors are not matched here, so the result can include conditions of rules that never apply
// to the element. Candidates with media A, none, B, A give A, B.
std::vector<MediaCondition> candidate_media_conditions(const std::vector<CssRule>& rules,
                                                       const std::vector<std::uint32_t>& candidates) {
  std::vector<MediaCondition> out;
  for (const std::uint32_t index : candidates) {
    if (index >= rules.size()) base::invariant_failed("rule index outside the sheet's rules");
    const MediaCondition& media = rules[index].media;
    if (media.is_trivial() || std::ranges::find(out, media) != out.end()) continue;
    out.push_back(media);
  }
  return out;
}

}  // namespace morva::web
