// The selector printer: a parsed selector written back as CSS text, the way CSSOM serialises selectors.
// Names go out as identifiers and attribute values as double-quoted strings, with the escapes that make them
// read back the same; the engine's pseudo-classes and pseudo-elements take their serialised forms
// (pseudo.h), so every name of `Backdrop` prints as "::backdrop". Reading the text back gives an equal tree.
#pragma once

#include <string>

#include "morva-css/selectors/selector.h"

namespace morva::css {

// Selectors joined with ", ".
[[nodiscard]] std::string serialize_selector_list(const SelectorList& list);
// Compounds joined with " ", " > ", " + " or " ~ "; a relative selector starts with its combinator.
[[nodiscard]] std::string serialize_selector(const ComplexSelector& selector);

}  // namespace morva::css
