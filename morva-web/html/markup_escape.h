// Character references for markup written out of the live document: innerHTML and outerHTML, and inline svg
// markup rebuilt from an svg element's subtree.
#pragma once

#include <string>
#include <string_view>

namespace morva::web {

// Appends markup text with '&', '<' and '>' written as character references.
void append_escaped_text(std::string& out, std::string_view text);
// Appends `value` with '"', '&', '<' and '>' written as character references.
void append_escaped_attribute_value(std::string& out, std::string_view value);

}  // namespace morva::web
