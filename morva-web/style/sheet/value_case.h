// Keyword letter case. CSS keywords, units and function names are ASCII case-insensitive ("display: BLOCK",
// "10PX", "CALC("), while strings, url() contents, custom property names and author-chosen names (font
// families, counter, animation, container and grid line names) keep their case. Declarations are brought to
// the lower-case form once, as they are read, so every value parser and applier compares lower-case text and
// read-back gives keywords in lower case.
#pragma once

#include <string>
#include <string_view>

namespace morva::web {

// Lower-cases `value` (the value of property `name`, in any case) in place where
// its letter case carries no meaning. Quoted strings, url() contents and "--" names always stay as written.
// Custom properties, font-family, content, quotes and the counter and name-list properties stay whole; in
// the font shorthand only the words up to the size are lowered; in the animation, container and grid
// properties only numbers with units, function names and the property's own keywords are. A value without
// an upper-case ASCII letter is left untouched without further work.
void lower_keyword_case(std::string_view name, std::string& value);

}  // namespace morva::web
