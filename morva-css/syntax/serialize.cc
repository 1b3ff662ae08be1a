/*
 * Both serialisers walk the input byte by byte and append to `out` without clearing it, so
 * multi-byte UTF-8 sequences pass through unchanged.
 */
#include "morva-css/syntax/serialize.h"

#include "morva-base/text.h"

namespace morva::css {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// "\" followed by the code point in hexadecimal and a space.
void escape_as_code_point(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789abcdef";
  out.push_back('\\');
  if (c >= 0x10) out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
  // The space ends the escape: "1a" becomes "\31 a", whereas "\31a" would read back as the single
  // code point U+031A.
  out.push_back(' ');
}

bool is_control(unsigned char c) { return (c >= 0x01 && c <= 0x1F) || c == 0x7F; }

}  // namespace

void serialize_identifier(std::string& out, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) {
      out.append(kReplacementCharacter);
    } else if (is_control(c) || (i == 0 && base::is_ascii_digit(name[i])) ||
               (i == 1 && base::is_ascii_digit(name[i]) && name[0] == '-')) {
      // A digit is escaped only where it would start a number: "-5px" becomes "-\35 px", since
      // bare it would read as a dimension.
      escape_as_code_point(out, c);
    } else if (i == 0 && c == '-' && name.size() == 1) {
      out.append("\\-");
    } else if (c >= 0x80 || c == '-' || c == '_' || base::is_ascii_alphanumeric(name[i])) {
      out.push_back(name[i]);
    } else {
      out.push_back('\\');
      // A plain backslash is enough here because hex digits and newlines, which would change the
      // escape's meaning, were handled by earlier branches.
      out.push_back(name[i]);
    }
  }
}

void serialize_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) {
      out.append(kReplacementCharacter);
    } else if (is_control(c)) {
      // A raw newline would cut the string off as a BadString token.
      escape_as_code_point(out, c);
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

}  // namespace morva::css
