// The rule set a commit's restyle matches: the same compiled sheet the style stage builds (enabled element
// sheets in tree order, then adopted sheets, each under its media, for the real viewport), so a restyle and a
// fresh style stage agree, and what its selectors can depend on outside an element's own subtree.
//
// The set is kept per document (`ViewDocument::restyle_rules`) across commits: compiling a page's sheets costs
// far more than restyling the few nodes a script touched. A full restyle (sheet edits reach the commit that
// way) or a new viewport compiles it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "morva-css/shared_style.h"

#include "morva-web/style/sheet/style_sheet.h"
#include "morva-web/style/values/lengths.h"

namespace morva::web {

class ViewDocument;
class StyleMemo;

// A value worked out for a pair of style records (a restyle's difference bits), by the pair: a script that
// switches an element between two states gets the same two records back from the memo each time, and working
// the value out again reads several kilobytes of each. The pairs are held, so neither record can be written
// (or freed and its address reused) while its entry lasts. Bounded: past a few hundred pairs it starts again.
class StylePairMemo {
 public:
  [[nodiscard]] std::optional<std::uint32_t> find(const css::SharedStyle& first, const css::SharedStyle& second) const;
  void add(const css::SharedStyle& first, const css::SharedStyle& second, std::uint32_t value);
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  using Key = std::pair<const css::ComputedStyle*, const css::ComputedStyle*>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<const void*>{}(key.first) * 31 + std::hash<const void*>{}(key.second);
    }
  };
  struct Entry {
    css::SharedStyle first;
    css::SharedStyle second;
    std::uint32_t value = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

// One compiled style rule per selector of a written rule, `::before` and `::after` rules among them, each
// with its parsed selectors, longhand declarations, specificity, layer and interaction flags.
using RestyleRule = CssRule;

struct RestyleRuleSet {
  StyleSheet sheet;  // the rules with their candidate index (`sheet.rule_index`)
  Viewport viewport;
  // Some selector reaches earlier siblings (`+`, `~`) or depends on an element's place among its siblings
  // (:first-child, :nth-child() and the like): a change can restyle a sibling of the changed node.
  bool sibling_dependent = false;
  // Some selector uses :has(): a change can restyle any ancestor, and anything matched through one.
  bool relational = false;
  // What the restyles over these rules resolved, for the next restyle to draw from.
  std::shared_ptr<StyleMemo> memo;
  // The differences the commits over these rules found between the records they resolved.
  std::shared_ptr<StylePairMemo> differences = std::make_shared<StylePairMemo>();
};

// Compiles the document's sheets for the viewport.
[[nodiscard]] std::shared_ptr<const RestyleRuleSet> collect_restyle_rules(const ViewDocument& document,
                                                                          Viewport viewport);

// The document's kept rule set when it was compiled for `viewport` and `recompile` is false; otherwise a new
// one, which the document then keeps.
[[nodiscard]] std::shared_ptr<const RestyleRuleSet> document_restyle_rules(ViewDocument& document, Viewport viewport,
                                                                           bool recompile);

}  // namespace morva::web
