/*
 * Splits path text into a prefix, a root flag and names, resolves "." and ".." on that form and
 * joins it again. normalize_path_lexically chains the three steps; the names come out joined with
 * '/', while the prefix keeps its own spelling.
 */
#include "host-functions/lexical_path.h"

#include <algorithm>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::host {

namespace {

constexpr bool is_separator(char c) { return c == '/' || c == '\\'; }

// The end of the run of non-separators starting at `from`.
std::size_t name_end(std::string_view text, std::size_t from) {
  while (from < text.size() && !is_separator(text[from])) ++from;
  return from;
}

}  // namespace

std::string LexicalPath::text() const {
  std::string out = prefix;
  // Without the root flag, "C:a" stays "C:a" and does not turn into "C:/a".
  if (rooted) out += '/';
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '/';
    out += names[i];
  }
  return out;
}

LexicalPath lex_path(std::string_view text) {
  LexicalPath path;
  std::size_t at = 0;
  // "//h/s/a" gives the prefix "//h/s", a root and the name "a". "///a" fails the third test and
  // is a plain rooted path.
  if (text.size() > 2 && is_separator(text[0]) && is_separator(text[1]) && !is_separator(text[2])) {
    // A network share: two separators, the host, then the share's name.
    at = name_end(text, 2);
    if (at < text.size()) at = name_end(text, at + 1);
    path.prefix = std::string(text.substr(0, at));
    path.share = true;
  } else if (text.size() >= 2 && base::is_ascii_alpha(text[0]) && text[1] == ':') {
    path.prefix = std::string(text.substr(0, 2));
    at = 2;
  }
  if (at < text.size() && is_separator(text[at])) path.rooted = true;
  while (at < text.size()) {
    if (is_separator(text[at])) {
      ++at;
      continue;
    }
    const std::size_t end = name_end(text, at);
    path.names.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return path;
}

LexicalPath normalized(const LexicalPath& path) {
  LexicalPath out{path.prefix, path.share, path.rooted, {}};
  for (const std::string& name : path.names) {
    if (name == ".") continue;
    if (name == "..") {
      // "a/../../b" becomes "../b": the first ".." removes "a", the second has nothing to remove
      // and is kept. "/../b" becomes "/b".
      if (!out.names.empty() && out.names.back() != "..") {
        out.names.pop_back();
      } else if (!out.climbs_to_root()) {
        out.names.push_back(name);
      }
      continue;
    }
    out.names.push_back(name);
  }
  return out;
}

std::string normalize_path_lexically(std::string_view path) {
  std::string text = normalized(lex_path(path)).text();
  // Only a path with no prefix, root or names left is empty: "a/.." gives ".", but "C:" stays
  // "C:".
  return text.empty() ? "." : text;
}

std::string to_slash_path(std::string_view path) {
  std::string text = base::utf8_with_replacement(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace morva::host
