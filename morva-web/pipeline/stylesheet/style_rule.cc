/*
 * Turns a selector list and its declaration block into rules, one for each selector that parses.
 * The block is read once and shared by all of them, while each selector is parsed alone, so a bad
 * one is logged and skipped without losing its neighbours. Specificity, ancestor hashes,
 * pseudo-element bits and interaction marks are worked out here and stored with the rule.
 */
#include "morva-web/pipeline/stylesheet/style_rule.h"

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
#include "morva-web/pipeline/support/properties/registry.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

// Keeps the block both as written and expanded. Longhands follow the order of the declarations
// they come from and inherit their importance.
std::shared_ptr<const RuleDeclarations> read_declarations(std::string_view block) {
  auto declarations = std::make_shared<RuleDeclarations>();
  declarations->written = split_important(block);
  const PropertyRegistry& registry = shared_property_registry();
  for (const Declaration& declaration : declarations->written) {
    for (auto& [name, value] : expand_shorthand(registry, declaration.name, declaration.value)) {
      declarations->longhands.push_back(Declaration{std::move(name), std::move(value), declaration.important});
    }
  }
  return declarations;
}

// Declared ahead because the two overloads call each other: a simple selector can hold a whole
// list.
bool mentions_interaction_state(const css::SelectorList& list);

bool mentions_interaction_state(const css::SimpleSelector& part) {
  if (const auto* pseudo = std::get_if<css::PseudoClass>(&part)) {
    switch (*pseudo) {
      case css::PseudoClass::Hover:
      case css::PseudoClass::Focus:
      case css::PseudoClass::FocusWithin:
      case css::PseudoClass::FocusVisible:
      case css::PseudoClass::Active:
        return true;
      default:
        return false;
    }
  }
  if (const auto* logical = std::get_if<css::LogicalSelector>(&part)) return mentions_interaction_state(logical->list);
  // An nth selector without an "of" list has nothing further to search.
  if (const auto* nth = std::get_if<css::NthSelector>(&part)) return nth->of && mentions_interaction_state(*nth->of);
  if (const auto* host = std::get_if<css::HostSelector>(&part)) return mentions_interaction_state(host->compound);
  if (const auto* slotted = std::get_if<css::SlottedSelector>(&part)) {
    return mentions_interaction_state(slotted->compound);
  }
  return false;
}

// Looks at every compound, not just the last, so ".a:hover .b" counts as well.
bool mentions_interaction_state(const css::SelectorList& list) {
  for (const css::ComplexSelector& selector : list.selectors) {
    for (const css::CompoundSelector& compound : selector.compounds) {
      for (const css::SimpleSelector& part : compound.parts) {
        if (mentions_interaction_state(part)) return true;
      }
    }
  }
  return false;
}

void warn_dropped(std::string_view message, std::string_view field, std::string_view text) {
  spdlog::logger& log = base::logger(kStylesheetParseLogger);
  // The level is tested first, so the text is not quoted when warnings are off.
  if (log.should_log(spdlog::level::warn)) log.warn("{} {}={}", message, field, base::debug_quoted(text));
}

}  // namespace

void add_style_rule(std::string_view selector, std::string_view declarations, std::vector<CssRule>& rules,
                    const MediaCondition& media) {
  const std::string_view list = trim_white_space(selector);
  if (list.empty()) return;
  std::shared_ptr<const RuleDeclarations> block = read_declarations(declarations);
  // An empty block ends here, before any selector is parsed or logged.
  if (block->written.empty()) return;
  bool added = false;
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
    // Has to come before the move below, which empties `parsed`.
    rule.specificity = css::max_specificity(*parsed).packed();
    rule.parsed_selectors = std::move(*parsed);
    for (const css::ComplexSelector& selector : rule.parsed_selectors.selectors) {
      // One entry per selector, in the order of parsed_selectors.
      rule.ancestor_hashes.push_back(css::selector_ancestor_hashes(selector));
      if (const std::optional<css::PseudoElement> pseudo = css::subject_pseudo_element(selector)) {
        rule.pseudo_elements |= pseudo_element_bit(*pseudo);
      }
    }
    rule.interaction_flags = selector_interaction_flags(part);
    rule.state_dependent = mentions_interaction_state(rule.parsed_selectors);
    rules.push_back(std::move(rule));
    added = true;
  }
  // Also reached when the list holds nothing but commas, as no part is left to parse.
  if (!added) warn_dropped("CSS rule dropped: entire selector list unparseable", "selector_list", list);
}

// The parts are views into `text` and live no longer than it does. Empty parts vanish: "a,,b"
// gives "a" and "b".
std::vector<std::string_view> split_selector_list(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::string_view part : css::split_at_top_level(text, css::TokenKind::Comma)) {
    part = trim_white_space(part);
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::uint8_t selector_interaction_flags(std::string_view selector) {
  // Trimmed first, because trailing white space would count as a combinator and leave the last
  // compound empty.
  const std::string_view text = trim_white_space(selector);
  css::TokenStream stream(text);
  std::size_t subject = 0;
  while (true) {
    const css::Token token = stream.next_including_whitespace();
    if (token.is(css::TokenKind::EndOfInput)) break;
    if (token.is(css::TokenKind::Whitespace) || token.is_delim('+') || token.is_delim('>') || token.is_delim('~')) {
      // Moves past each combinator in turn, so it ends at the start of the last compound. For
      // ".menu:hover > a:focus" that compound is "a:focus", which sets the focus flag, and the
      // text before it sets the ancestor hover flag.
      subject = css::source_offset(text, token) + token.source.size();
    }
  }
  const std::string_view compound = text.substr(subject);
  std::uint8_t flags = 0;
  if (compound.find(":hover") != std::string_view::npos) flags |= kInteractionHover;
  // A substring test, so ":focus-within" and ":focus-visible" set this flag too.
  if (compound.find(":focus") != std::string_view::npos) flags |= kInteractionFocus;
  if (compound.find(":active") != std::string_view::npos) flags |= kInteractionActive;
  if (text.substr(0, subject).find(":hover") != std::string_view::npos) flags |= kInteractionAncestorHover;
  return flags;
}

}  // namespace morva::web
