/*
 * Adds up the specificity of a selector by visiting its simple selectors. Selectors with arguments
 * call max_specificity, which calls specificity for each selector in the list, so the two recurse
 * as deep as the tree nests. The three counts stay separate here and are neither packed nor
 * capped.
 */
#include "morva-css/selectors/specificity.h"

#include <algorithm>

namespace morva::css {
namespace {

Specificity operator+(Specificity a, const Specificity& b) {
  a.ids += b.ids;
  a.classes += b.classes;
  a.types += b.types;
  return a;
}

struct SimpleSpecificity {
  Specificity operator()(const TypeSelector&) const { return {0, 0, 1}; }
  Specificity operator()(const UniversalSelector&) const { return {}; }
  Specificity operator()(const IdSelector&) const { return {1, 0, 0}; }
  Specificity operator()(const ClassSelector&) const { return {0, 1, 0}; }
  Specificity operator()(const AttributeSelector&) const { return {0, 1, 0}; }
  Specificity operator()(TreePseudoClass) const { return {0, 1, 0}; }
  Specificity operator()(PseudoClass) const { return {0, 1, 0}; }
  Specificity operator()(const NthSelector& nth) const {
    const Specificity own{0, 1, 0};
    // For :nth-child(2n of #a, .b) this is {0, 1, 0} plus {1, 0, 0}, so {1, 1, 0}.
    return nth.of ? own + max_specificity(*nth.of) : own;
  }
  Specificity operator()(const LogicalSelector& logical) const {
    // The pseudo-class adds nothing of its own: :is(.a, #b) gives {1, 0, 0}.
    return logical.kind == LogicalKind::Where ? Specificity{} : max_specificity(logical.list);
  }
  Specificity operator()(const HostSelector& host) const { return Specificity{0, 1, 0} + max_specificity(host.compound); }
  Specificity operator()(PseudoElement) const { return {0, 0, 1}; }
  Specificity operator()(const SlottedSelector& slotted) const {
    return Specificity{0, 0, 1} + max_specificity(slotted.compound);
  }
  Specificity operator()(const PartSelector&) const { return {0, 0, 1}; }
  Specificity operator()(const LangSelector&) const { return {0, 1, 0}; }
  Specificity operator()(const DirSelector&) const { return {0, 1, 0}; }
};

}  // namespace

Specificity specificity(const ComplexSelector& selector) {
  Specificity total;
  // Combinators do not count: "ul > li.a" gives {0, 1, 2}.
  for (const CompoundSelector& compound : selector.compounds) {
    for (const SimpleSelector& simple : compound.parts) total = total + std::visit(SimpleSpecificity{}, simple);
  }
  return total;
}

Specificity max_specificity(const SelectorList& list) {
  Specificity best;
  // Comparison follows member order, so {1, 0, 0} beats {0, 12, 0}.
  for (const ComplexSelector& selector : list.selectors) best = std::max(best, specificity(selector));
  return best;
}

}  // namespace morva::css
