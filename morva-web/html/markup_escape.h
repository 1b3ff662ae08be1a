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
// HTML's fragment serialisation ("escaping a string"): as the two above, and U+00A0 as "&nbsp;" (an XML reader,
// such as one of inline svg markup, does not know that reference).
void append_html_escaped_text(std::string& out, std::string_view text);
void append_html_escaped_attribute_value(std::string& out, std::string_view value);

}  // namespace morva::web
