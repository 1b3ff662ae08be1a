// The selector parser: CSS Selectors Level 4 over the CSS tokenizer, with the engine's own pseudo-classes
// and pseudo-elements (pseudo.h).
//
// What it reads: selector lists; compound and complex selectors with the descendant, ">", "+" and "~"
// combinators; type and universal selectors with optional namespace prefixes; ids, classes, attribute
// selectors with their operators and "i"/"s" flags; :is() and :where() (forgiving: an invalid selector in
// them is dropped), :not(), :has() (relative selectors, no :has() inside), the :nth-child() family with
// "of S", :first-child, :last-child, :only-child, the -of-type family, :empty, :root, :scope, :host and
// :host(), :lang(), :dir(), ::slotted(), ::part(), and the legacy one-colon forms :before, :after,
// :first-line and :first-letter. Pseudo-class and pseudo-element names ignore ASCII case.
//
// A pseudo-element ends its selector: only the user-action pseudo-classes and :root may follow it in its
// compound, and no combinator. Pseudo-elements are not allowed inside functional pseudo-classes.
//
// Nesting deeper than the tokenizer's block limit (kMaxNesting) fails; in a forgiving list that selector
// is dropped like any other invalid one, so text nested too deep never reaches the tree.
#pragma once

#include <string_view>

#include "morva-base/error.h"
#include "morva-css/selectors/selector.h"

namespace morva::css {

// The whole text as a selector list. Any syntax error, unknown pseudo-class or unknown pseudo-element fails
// the whole text; the error names what was wrong.
[[nodiscard]] base::Result<SelectorList> parse_selector_list(std::string_view text);

}  // namespace morva::css
