// Style and the CSSOM: sheet and rule natives with their script half, CSS.supports, sheet links, DOMMatrix.
// `CSS.supports`, answered from the engine's property registry and value parsers: a declaration is supported
// when the property is known and its parser takes the value. Conditions follow the `@supports` grammar (CSS
// Conditional Rules): "not", "and" and "or" over parenthesised declarations and conditions; anything else in
// parentheses is supported by nothing.
#pragma once

#include <string_view>

namespace morva::web {
struct PropertyRegistry;
}  // namespace morva::web

namespace morva::js {

// CSS.supports(property, value).
[[nodiscard]] bool css_supports_declaration(const web::PropertyRegistry& registry, std::string_view property,
                                            std::string_view value);
// CSS.supports(conditionText): the text as a condition, else the text in parentheses; false when neither parses.
[[nodiscard]] bool css_supports_condition(const web::PropertyRegistry& registry, std::string_view condition);

}  // namespace morva::js
