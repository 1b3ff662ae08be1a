// Declaration expansion: one declaration (a property name and its value text) in, the parsed longhand values
// out. The CSS-wide keywords are spread over every longhand the name stands for; any other value goes to the
// shorthand's expander or the longhand's parser. Every failure gives an empty result and one debug line on
// the logger named below.
#pragma once

#include <string_view>

#include "morva-web/style/values/property_value.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {

// The logger that declaration expansion writes its debug lines to (MORVA_LOG=<this name>=debug shows them).
inline constexpr std::string_view kPropertiesLogger = "morva_web::pipeline::support::properties";

// `name` is looked up exactly as given. The value is trimmed of Unicode white space; exactly "inherit",
// "initial" or "unset" (lower case) gives `Inherit`, `Initial` or `Unset` for every longhand of a shorthand
// or for the one longhand. Anything else is handed to the expander or parser. An unknown name, an invalid
// value or a wide keyword on an unknown name gives an empty map. The keys are the registry's own names.
//
// Pure and safe to call from any thread: it reads the registry and writes only its result and the log, so a
// caller may cache the result per distinct declaration.
[[nodiscard]] LonghandValues expand_css_wide_keyword(const PropertyRegistry& registry, std::string_view name,
                                                     std::string_view value);

}  // namespace morva::web
