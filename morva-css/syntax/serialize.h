// Writing identifiers and strings back as CSS text, by the serialisation rules of CSSOM, so that the text
// reads back through the tokenizer as the same identifier or string.
#pragma once

#include <string>
#include <string_view>

namespace morva::css {

// Appends `name` as an identifier: leading digits, a lone "-", control characters and every ASCII character
// that cannot appear in a name are escaped; NUL becomes U+FFFD. Non-ASCII text is copied as it is.
void serialize_identifier(std::string& out, std::string_view name);

// Appends `text` in double quotes, escaping quotes, backslashes and control characters.
void serialize_string(std::string& out, std::string_view text);

}  // namespace morva::css
