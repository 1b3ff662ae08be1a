// The value half of attribute selectors: the operators of CSS Selectors Level 4 and their case rules, shared
// by every element type the matcher runs over.
#pragma once

#include <string>
#include <string_view>

#include "morva-css/selectors/selector.h"

namespace morva::css {

// Whether an attribute's value is compared without regard to ASCII case when the selector carries no flag:
// the HTML standard lists these attributes (of HTML elements) as case-insensitive for selectors.
[[nodiscard]] bool is_case_insensitive_html_attribute(std::string_view lowered_name);

// Whether `value` (the element's attribute value) satisfies the selector's operator and value. An "i" flag,
// or no flag on an attribute of the HTML list above, compares ASCII letters without regard to case; "s"
// and every other attribute compare bytes exactly. A presence test is always satisfied.
[[nodiscard]] bool attribute_value_matches(const AttributeSelector& selector, std::string_view value);

// The selector's attribute name as looked up on an HTML element: ASCII letters lower-cased. Borrows the
// name when it holds no upper-case letter, else writes the lowered copy into `scratch`.
[[nodiscard]] std::string_view lowered_attribute_name(const AttributeSelector& selector, std::string& scratch);

}  // namespace morva::css
