#include "morva-web/util/text.h"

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
    if (html_element ? equals_ignoring_ascii_case(token, "stylesheet") : token == "stylesheet") return true;
  }
  return false;
}

std::size_t white_space_length_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  // ASCII needs no decoding: most value text is ASCII, and this runs for every byte a splitter walks.
  if (const auto byte = static_cast<unsigned char>(text[i]); byte < 0x80) return base::is_unicode_white_space(byte);
  const base::Utf8Char c = base::decode_utf8_at(text, i);
  return c.valid && base::is_unicode_white_space(c.code_point) ? c.length : 0;
}

std::vector<std::string_view> split_top_level_commas(std::string_view text, CommaParts parts) {
  std::vector<std::string_view> out;
  const auto keep = [&](std::string_view part) {
    out.push_back(parts == CommaParts::Trimmed ? trim_white_space(part) : part);
  };
  std::size_t depth = 0;
  std::size_t start = 0;
  char quote = 0;  // the quote that opened the string being walked, or 0 outside strings
  // Every character that matters here is ASCII, and no byte of a multi-byte UTF-8 sequence is, so walking bytes
  // cuts exactly where walking code points would; an escape skips the first byte of what it escapes, which is
  // enough for the same reason.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      keep(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (!is_blank(text.substr(start))) keep(text.substr(start));
  return out;
}

}  // namespace morva::web
