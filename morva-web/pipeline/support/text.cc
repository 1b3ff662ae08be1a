/*
 * Trims ASCII white space, searches a rel value for its stylesheet token and measures the white
 * space at a byte position. The functions keep no state, and trimming returns a view into the
 * caller's text.
 */
#include "morva-web/pipeline/support/text.h"

namespace morva::web {

std::string_view trim_ascii_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_ascii_white_space(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && is_ascii_white_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool rel_has_stylesheet(std::string_view rel, bool html_element) {
  std::size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && is_ascii_white_space(rel[i])) ++i;
    const std::size_t start = i;
    while (i < rel.size() && !is_ascii_white_space(rel[i])) ++i;
    const std::string_view token = rel.substr(start, i - start);
    // Whole tokens are compared, in any case for HTML elements and exactly for others.
    if (html_element ? equals_ignoring_ascii_case(token, "stylesheet") : token == "stylesheet") return true;
  }
  return false;
}

std::size_t white_space_length_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  // ASCII needs no decoding: most value text is ASCII, and this runs for every byte a splitter walks.
  if (const auto byte = static_cast<unsigned char>(text[i]); byte < 0x80) return base::is_unicode_white_space(byte);
  const base::Utf8Char c = base::decode_utf8_at(text, i);
  // The result is a length in bytes: U+00A0 gives 2, while malformed bytes give 0.
  return c.valid && base::is_unicode_white_space(c.code_point) ? c.length : 0;
}

}  // namespace morva::web
