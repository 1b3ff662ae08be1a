// The conversions of what a drag brings in. Input: one byte that picks the conversion (a uri-list with the file
// paths of its URIs, an HTML fragment as text, or a selection's bytes of one of the wanted types as UTF-8), then
// the payload's bytes. What must hold: nothing crashes; a uri-list gives non-empty, trimmed, single-line entries
// that are no comments, and file paths that start with a slash and hold no NUL; the text of HTML is trimmed and has
// no run of white space; a UTF-16 or Latin-1 selection always gives well-formed UTF-8, and UTF-8 is kept as it is.
#include <cstdint>
#include <string>
#include <string_view>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/utf8.h"
#include "platform/x11_input/drag_payload.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void check_uri_list(std::string_view text) {
  for (const std::string& uri : platform::parse_uri_list(text)) {
    morva::fuzz::check(!uri.empty(), "no empty entry");
    morva::fuzz::check(uri.front() != '#', "no comment entry", uri);
    morva::fuzz::check(!is_space(uri.front()) && !is_space(uri.back()), "entries are trimmed", uri);
    morva::fuzz::check(uri.find('\n') == std::string::npos, "an entry is one line", uri);
    if (const auto path = platform::file_uri_path(uri)) {
      morva::fuzz::check(!path->empty() && path->front() == '/', "a file path is absolute", uri, *path);
      morva::fuzz::check(path->find('\0') == std::string::npos, "a file path holds no NUL", uri);
    }
  }
}

void check_html_text(std::string_view html) {
  const std::string text = platform::html_to_text(html);
  if (text.empty()) return;
  morva::fuzz::check(!is_space(text.front()) && !is_space(text.back()), "the text is trimmed", text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_space(text[i])) continue;
    morva::fuzz::check(text[i] == ' ', "white space becomes a blank", text);
    morva::fuzz::check(i + 1 < text.size() && !is_space(text[i + 1]), "white space runs collapse", text);
  }
}

void check_selection(std::string_view bytes) {
  const bool utf16 = bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF &&
                                            static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                                           (static_cast<unsigned char>(bytes[0]) == 0xFE &&
                                            static_cast<unsigned char>(bytes[1]) == 0xFF));
  for (const std::string& type : platform::wanted_drag_types()) {
    const std::string text = platform::selection_text_to_utf8(type, bytes);
    if (utf16 || type == "STRING") {
      morva::fuzz::check(morva::base::is_valid_utf8(text), "a converted selection is well-formed UTF-8", type);
    } else {
      morva::fuzz::check(std::string_view(text) == bytes.substr(0, text.size()), "UTF-8 is kept as it is", type);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view payload = morva::fuzz::as_text(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      check_uri_list(payload);
      break;
    case 1:
      check_html_text(payload);
      break;
    default:
      check_selection(payload);
      break;
  }
  return 0;
}
