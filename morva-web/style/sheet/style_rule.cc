/*
 * Builds CssRule records from a selector list and a declaration block. The declarations are read
 * once into a shared, constant object; then the list is cut at its top-level commas and each piece
 * is parsed, measured and flagged on its own. The state_flags overloads call one another to search
 * nested selectors for interaction pseudo-classes, and their result feeds both the interaction
 * flags and state_dependent. The layer is left at its default for the caller to set.
 */
#include "morva-web/style/sheet/style_rule.h"

#include "morva-css/selectors/ancestor_filter.h"

#include <spdlog/logger.h>

#include <variant>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-css/selectors/matcher.h"
#include "morva-css/selectors/parser.h"
#include "morva-css/selectors/specificity.h"
#include "morva-css/syntax/split.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/style/values/registry.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The two lists can differ in more than expansion: a declaration that the registry does not accept
// stays in `written` but gives no longhand.
std::shared_ptr<const RuleDeclarations> read_declarations(std::string_view block) {
  auto declarations = std::make_shared<RuleDeclarations>();
  declarations->written = split_important(block);
  const PropertyRegistry& registry = shared_property_registry();
  for (const Declaration& declaration : declarations->written) {
    if (!accepts_declaration(registry, declaration.name, declaration.value)) continue;
    for (auto& [name, value] : expand_shorthand(registry, declaration.name, declaration.value)) {
      // Every longhand takes the importance of its declaration, so an important shorthand that
      // expands to four gives four important entries.
      declarations->longhands.push_back(Declaration{std::move(name), std::move(value), declaration.important});
    }
  }
  return declarations;
}

// Declared ahead because the simple-selector overload recurses into lists, and the list overload
// in turn reaches simple selectors.
std::uint8_t state_flags(const css::SelectorList& list);

// The interaction states a simple selector tests, looking into nested lists: pseudo-classes come out of the
// parser by name, ASCII case already folded.
std::uint8_t state_flags(const css::SimpleSelector& part) {
  if (const auto* pseudo = std::get_if<css::PseudoClass>(&part)) {
    switch (*pseudo) {
      case css::PseudoClass::Hover:
        return kInteractionHover;
      case css::PseudoClass::Focus:
      case css::PseudoClass::FocusWithin:
      case css::PseudoClass::FocusVisible:
        return kInteractionFocus;
      case css::PseudoClass::Active:
        return kInteractionActive;
      default:
        return 0;
    }
  }
  if (const auto* logical = std::get_if<css::LogicalSelector>(&part)) return state_flags(logical->list);
  // Without an "of" list there is no nested selector to look into.
  if (const auto* nth = std::get_if<css::NthSelector>(&part)) return nth->of ? state_flags(*nth->of) : 0;
  if (const auto* host = std::get_if<css::HostSelector>(&part)) return state_flags(host->compound);
  if (const auto* slotted = std::get_if<css::SlottedSelector>(&part)) return state_flags(slotted->compound);
  return 0;
}

std::uint8_t state_flags(const css::CompoundSelector& compound) {
  std::uint8_t flags = 0;
  // The states are separate bits, so ":hover:focus" gives 1 | 2 = 3.
  for (const css::SimpleSelector& part : compound.parts) flags |= state_flags(part);
  return flags;
}

std::uint8_t state_flags(const css::SelectorList& list) {
  std::uint8_t flags = 0;
  for (const css::ComplexSelector& selector : list.selectors) {
    // Covers every compound, not just the subject, which is what state_dependent needs.
    for (const css::CompoundSelector& compound : selector.compounds) flags |= state_flags(compound);
  }
  return flags;
}

void warn_dropped(std::string_view message, std::string_view field, std::string_view text) {
  spdlog::logger& log = base::logger(kStylesheetParseLogger);
  // The level is tested first so that the text is quoted only when the warning will be written.
  if (log.should_log(spdlog::level::warn)) log.warn("{} {}={}", message, field, base::debug_quoted(text));
}

}  // namespace

void add_style_rule(std::string_view selector, std::string_view declarations, std::vector<CssRule>& rules,
                    const MediaCondition& media) {
  const std::string_view list = trim_white_space(selector);
  if (list.empty()) return;
  std::shared_ptr<const RuleDeclarations> block = read_declarations(declarations);
  // Tests the written list, so a block whose declarations were all refused by the registry still
  // makes rules, with no longhands.
  if (block->written.empty()) return;
  bool added = false;
  // Pieces are parsed one by one, so a bad one costs only itself: from a list of three with one
  // unparseable, two rules are added.
  for (const std::string_view part : split_selector_list(list)) {
    base::Result<css::SelectorList> parsed = css::parse_selector_list(part);
    if (!parsed) {
      warn_dropped("CSS rule dropped: unparseable selector", "selector", part);
      continue;
    }
    CssRule rule;
    rule.selector_text = std::string(part);
    rule.declarations = block;
    rule.media = media;
    // Must come before the move on the next line, which empties `parsed`.
    rule.specificity = css::max_specificity(*parsed).packed();
    rule.parsed_selectors = std::move(*parsed);
    for (const css::ComplexSelector& selector : rule.parsed_selectors.selectors) {
      // One entry per parsed selector, in the same order, so both lists share an index.
      rule.ancestor_hashes.push_back(css::selector_ancestor_hashes(selector));
      if (const std::optional<css::PseudoElement> pseudo = css::subject_pseudo_element(selector)) {
        rule.pseudo_elements |= pseudo_element_bit(*pseudo);
      }
    }
    rule.interaction_flags = selector_interaction_flags(rule.parsed_selectors);
    // Wider than the interaction flags: ".a:focus .b" has interaction flags 0, because focus is
    // not on the subject, yet it is state dependent.
    rule.state_dependent = state_flags(rule.parsed_selectors) != 0;
    rules.push_back(std::move(rule));
    added = true;
  }
  // Also reached when the list has no pieces at all, as with a lone ",".
  if (!added) warn_dropped("CSS rule dropped: entire selector list unparseable", "selector_list", list);
}

// The pieces are views of `text`, which must outlive them. " a , , b" gives "a" and "b", and
// ":is(a, b), c" gives two pieces because the inner comma is not at top level.
std::vector<std::string_view> split_selector_list(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::string_view part : css::split_at_top_level(text, css::TokenKind::Comma)) {
    part = trim_white_space(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::uint8_t selector_interaction_flags(const css::SelectorList& selectors) {
  std::uint8_t flags = 0;
  for (const css::ComplexSelector& selector : selectors.selectors) {
    // An empty selector has no subject, and back() on an empty vector is undefined.
    if (selector.compounds.empty()) continue;
    flags |= state_flags(selector.compounds.back());
    // Stops before the last compound, the subject. For ".menu:hover .item:focus" the subject gives
    // 2 and the ancestor hover adds 8, so the result is 10; focus or active on an ancestor adds
    // nothing.
    for (std::size_t i = 0; i + 1 < selector.compounds.size(); ++i) {
      if (state_flags(selector.compounds[i]) & kInteractionHover) flags |= kInteractionAncestorHover;
    }
  }
  return flags;
}

}  // namespace morva::web
