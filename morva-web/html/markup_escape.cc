/*
 * Escapes text in one pass over the input, appending to the caller's string; the HTML variants
 * split at no-break spaces and hand the stretches between to the plain escapers.
 */
#include "morva-web/html/markup_escape.h"

namespace morva::web {

void append_escaped_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

void append_escaped_attribute_value(std::string& out, std::string_view value) {
  for (const char c : value) {
    if (c == '"') {
      out += "&quot;";
    } else {
      // The view covers the loop's own copy of the character, which outlives this call.
      append_escaped_text(out, std::string_view(&c, 1));
    }
  }
}

namespace {

// Appends `text` through `escape`, with each UTF-8 no-break space (C2 A0) written as "&nbsp;".
template <typename Escape>
void append_with_nbsp(std::string& out, std::string_view text, Escape escape) {
  std::size_t start = 0;
  for (std::size_t at = text.find("\xC2\xA0"); at != std::string_view::npos; at = text.find("\xC2\xA0", start)) {
    escape(out, text.substr(start, at - start));
    // Written straight to `out`: passed through `escape`, its '&' would become "&amp;".
    out += "&nbsp;";
    start = at + 2;
  }
  // With no match this is the whole text; after a trailing no-break space `start` equals the size
  // and the stretch is empty.
  escape(out, text.substr(start));
}

}  // namespace

void append_html_escaped_text(std::string& out, std::string_view text) {
  append_with_nbsp(out, text, append_escaped_text);
}

void append_html_escaped_attribute_value(std::string& out, std::string_view value) {
  append_with_nbsp(out, value, append_escaped_attribute_value);
}

}  // namespace morva::web
