/*
 * Turns the raw bytes of an X11 drag, keyed by type name, into local file paths plus typed text
 * items. The last function drives the rest: the URI list is split and sorted into paths and other
 * URIs, then one plain text source is chosen and brought to UTF-8, with the first URI or the
 * stripped HTML as fallback. Malformed input does not throw here: a bad URI yields no path and a
 * broken UTF-16 unit becomes U+FFFD. The only lasting state is constant tables.
 */
#include "platform/x11_input/drag_payload.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// Tests ASCII directly, so the result does not depend on the locale and negative char values are
// fine, unlike with std::isspace.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's buffer and must not outlive it.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_icase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point with surrogates already replaced, since it does not check. For example 0xE9
// takes the second branch and gives C3 A9.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The caller must have seen a two-byte order mark, because decoding starts at byte 2. An odd byte
// at the end is dropped.
std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
  std::string out;
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high surrogate is replaced. The index stays put, so the unit after it is
        // decoded by itself in the next round.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c == 0) break;  // a terminating NUL some sources send
    append_utf8(out, c);
  }
  return out;
}

// Where a block whose contents are no text ends: the matching closing tag, or the end.
std::size_t skip_block(std::string_view html, std::size_t from, std::string_view name) {
  // The '>' is left out so that a closing tag with spaces before it still matches.
  const std::string closing = "</" + std::string(name);
  for (std::size_t at = from; at < html.size(); ++at) {
    if (html[at] == '<' && starts_with_icase(html.substr(at), closing)) {
      const std::size_t end = html.find('>', at);
      return end == std::string_view::npos ? html.size() : end + 1;
    }
  }
  return html.size();
}

}  // namespace

std::vector<std::string> parse_uri_list(std::string_view text) {
  std::vector<std::string> uris;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Advance before the checks below, or the continue would loop forever on a blank or comment
    // line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Splitting on '\n' leaves the '\r' of a CRLF ending, which goes here.
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    uris.emplace_back(line);
  }
  return uris;
}

std::optional<std::string> file_uri_path(std::string_view uri) {
  if (!starts_with_icase(uri, "file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Tested on the raw text, so an escaped %23 still ends up as '#' in the path.
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] == '\0') return std::nullopt;  // a NUL would cut the path short where it is used
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]);
    const int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

// Tags go first, entities second, whitespace last. Decoding entities earlier would turn
// "&lt;b&gt;" into a tag and lose it.
std::string html_to_text(std::string_view html) {
  std::string spaced;
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] != '<') {
      spaced += html[at++];
      continue;
    }
    const std::size_t end = html.find('>', at);
    const std::size_t after = end == std::string_view::npos ? html.size() : end + 1;
    const std::string_view tag = html.substr(at, after - at);
    // Keeps neighbouring blocks apart: "<p>a</p><p>b</p>" reads "a b", not "ab".
    spaced += ' ';
    if (starts_with_icase(tag, "<script")) {
      at = skip_block(html, after, "script");
    } else if (starts_with_icase(tag, "<style")) {
      at = skip_block(html, after, "style");
    } else {
      at = after;
    }
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kEntities = {{
      {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"},
  }};
  std::string decoded;
  // A single pass that never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
  for (std::size_t at = 0; at < spaced.size();) {
    bool replaced = false;
    if (spaced[at] == '&') {
      for (const auto& [entity, text] : kEntities) {
        if (std::string_view(spaced).substr(at, entity.size()) == entity) {
          decoded += text;
          at += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) decoded += spaced[at++];
  }
  std::string out;
  bool pending_space = false;
  for (const char c : decoded) {
    if (is_space(c)) {
      // A space is written only once a later character needs it, which drops leading and trailing
      // whitespace and folds runs into one.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

// The order mark is checked before NULs are stripped, since UTF-16 text may rightly end in a zero
// byte: little-endian "A" is 41 00.
std::string selection_text_to_utf8(std::string_view type, std::string_view bytes) {
  if (bytes.size() >= 2) {
    const auto a = static_cast<unsigned char>(bytes[0]);
    const auto b = static_cast<unsigned char>(bytes[1]);
    if (a == 0xFF && b == 0xFE) return utf16_to_utf8(bytes, true);
    if (a == 0xFE && b == 0xFF) return utf16_to_utf8(bytes, false);
  }
  // Some sources end the text with a NUL.
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  // STRING is Latin-1 in X11, so each byte is its own code point. The cast to unsigned stops bytes
  // above 0x7F from being sign-extended.
  if (type == "STRING") {
    std::string out;
    for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
    return out;
  }
  // Other types pass through as they are, without a check that they hold valid UTF-8.
  return std::string(bytes);
}

const std::vector<std::string>& wanted_drag_types() {
  // Keep in step with the types looked up in drag_payload_from_selection.
  static const std::vector<std::string> kTypes = {"text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING",
                                                  "text/plain", "STRING", "text/html"};
  return kTypes;
}

DragPayload drag_payload_from_selection(const std::map<std::string, std::string>& data) {
  DragPayload payload;
  std::optional<std::string> first_url;
  if (const auto list = data.find("text/uri-list"); list != data.end()) {
    std::string other;
    for (const std::string& uri : parse_uri_list(list->second)) {
      // Remembers the first URI even if it is a file, but it serves as text only when no paths
      // were found.
      if (!first_url) first_url = uri;
      if (std::optional<std::string> path = file_uri_path(uri)) {
        payload.file_paths.push_back(std::move(*path));
      } else {
        other += uri + "\r\n";
      }
    }
    if (!other.empty()) payload.items.push_back({"text/uri-list", other});
  }
  std::optional<std::string> plain;
  // The first type present wins, even if its text is empty, and an empty result still blocks both
  // fallbacks below.
  for (const std::string_view type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING"}) {
    if (const auto found = data.find(std::string(type)); found != data.end()) {
      plain = selection_text_to_utf8(type, found->second);
      break;
    }
  }
  std::optional<std::string> html;
  if (const auto found = data.find("text/html"); found != data.end()) {
    html = selection_text_to_utf8("text/html", found->second);
  }
  // A source of files alone offers no text of its own: the page sees the files, not their URIs as text.
  if (!plain && payload.file_paths.empty() && first_url) plain = *first_url;
  if (!plain && html) plain = html_to_text(*html);
  if (plain) payload.items.push_back({"text/plain", *plain});
  if (html) payload.items.push_back({"text/html", *html});
  return payload;
}

}  // namespace platform
