/*
 * Compiles a document's sheets into a rule set for restyling and keeps it on the document until
 * the viewport changes or a caller asks for a rebuild. While building, it walks the parsed
 * selectors of each rule and records whether any depends on siblings or uses `:has`. The memo here
 * keeps a number for a pair of styles, looked up by the addresses of their records.
 */
#include "morva-web/style/cascade/restyle_rules.h"

#include <variant>
#include <vector>

#include "morva-css/selectors/selector.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

struct SelectorReach {
  bool siblings = false;
  bool relational = false;
};

// Declared first because the two overloads call each other: a selector part such as `:not(...)` or
// `:nth-child(... of ...)` holds a list of its own.
void scan(const css::SelectorList& list, SelectorReach& reach);

void scan(const css::SimpleSelector& part, SelectorReach& reach) {
  if (const auto* tree = std::get_if<css::TreePseudoClass>(&part)) {
    switch (*tree) {
      case css::TreePseudoClass::FirstChild:
      case css::TreePseudoClass::LastChild:
      case css::TreePseudoClass::OnlyChild:
      case css::TreePseudoClass::FirstOfType:
      case css::TreePseudoClass::LastOfType:
      case css::TreePseudoClass::OnlyOfType:
        reach.siblings = true;
        break;
      default:
        break;
    }
  } else if (const auto* nth = std::get_if<css::NthSelector>(&part)) {
    reach.siblings = true;
    if (nth->of) scan(*nth->of, reach);
  } else if (const auto* logical = std::get_if<css::LogicalSelector>(&part)) {
    if (logical->kind == css::LogicalKind::Has) reach.relational = true;
    // The argument is scanned for each logical kind, so `:not(:first-child)` counts as
    // sibling-dependent and `:has(+ p)` sets both flags.
    scan(logical->list, reach);
  } else if (const auto* host = std::get_if<css::HostSelector>(&part)) {
    scan(host->compound, reach);
  } else if (const auto* slotted = std::get_if<css::SlottedSelector>(&part)) {
    scan(slotted->compound, reach);
  }
}

void scan(const css::SelectorList& list, SelectorReach& reach) {
  for (const css::ComplexSelector& selector : list.selectors) {
    // The leading combinator is stored apart from the others; without this test `:has(+ p)` would
    // look independent of siblings.
    if (selector.leading == css::Combinator::NextSibling || selector.leading == css::Combinator::LaterSibling) {
      reach.siblings = true;
    }
    for (const css::Combinator combinator : selector.combinators) {
      if (combinator == css::Combinator::NextSibling || combinator == css::Combinator::LaterSibling) {
        reach.siblings = true;
      }
    }
    for (const css::CompoundSelector& compound : selector.compounds) {
      for (const css::SimpleSelector& part : compound.parts) scan(part, reach);
    }
  }
}

}  // namespace

std::optional<std::uint32_t> StylePairMemo::find(const css::SharedStyle& first, const css::SharedStyle& second) const {
  const auto found = entries_.find(Key{&*first, &*second});
  if (found == entries_.end()) return std::nullopt;
  return found->second.value;
}

void StylePairMemo::add(const css::SharedStyle& first, const css::SharedStyle& second, std::uint32_t value) {
  constexpr std::size_t kKeptPairs = 512;
  // Emptying the whole memo bounds it at 512 pairs. The next lookup of a dropped pair finds
  // nothing, so callers must be able to compute its value again.
  if (entries_.size() >= kKeptPairs) entries_.clear();
  entries_.insert_or_assign(Key{&*first, &*second}, Entry{first, second, value});
}

std::shared_ptr<const RestyleRuleSet> collect_restyle_rules(const ViewDocument& document, Viewport viewport) {
  auto rules = std::make_shared<RestyleRuleSet>();
  const std::vector<SheetSource> sources = document_sheet_sources(document);
  rules->sheet = StyleSheet::from_sources(sources, viewport.width, viewport.height);
  rules->viewport = viewport;
  SelectorReach reach;
  for (const CssRule& rule : rules->sheet.rules) scan(rule.parsed_selectors, reach);
  rules->sibling_dependent = reach.siblings;
  rules->relational = reach.relational;
  rules->memo = new_style_memo();
  return rules;
}

std::shared_ptr<const RestyleRuleSet> document_restyle_rules(ViewDocument& document, Viewport viewport,
                                                             bool recompile) {
  // Changed sheets are not noticed here: a caller that altered them must pass `recompile`. Sets
  // handed out earlier stay usable after a rebuild, because their holders share ownership.
  if (recompile || document.restyle_rules == nullptr || !(document.restyle_rules->viewport == viewport)) {
    document.restyle_rules = collect_restyle_rules(document, viewport);
  }
  return document.restyle_rules;
}

}  // namespace morva::web
