// Paths as text, by the rules apps write them with on every platform: '/' and '\' both separate, a path may start
// with a drive ("C:") or a network share ("//host/share") and a root, and "." and ".." are special names. Nothing
// here touches a file, so a path means the same to host.path and host.fs wherever the shell runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morva::host {

struct LexicalPath {
  // The drive or share as written ("C:", "//h/s", "\\h\s"); empty when there is none.
  std::string prefix;
  // A share counts as rooted for "..", whether or not a separator follows it.
  bool share = false;
  // A separator stands after the prefix (or at the start).
  bool rooted = false;
  // The names in order, "." and ".." included; empty names (repeated separators) are left out.
  std::vector<std::string> names;

  // Prefix, root and names joined with '/'; the empty text for an empty path.
  [[nodiscard]] std::string text() const;
  [[nodiscard]] bool climbs_to_root() const { return rooted || share; }
};

[[nodiscard]] LexicalPath lex_path(std::string_view text);

// "." dropped; ".." removes the name before it, is dropped right below a root and kept at the start of a relative
// path.
[[nodiscard]] LexicalPath normalized(const LexicalPath& path);

// The normalised path as text: "." for an empty result.
[[nodiscard]] std::string normalize_path_lexically(std::string_view path);

// The text with ill-formed UTF-8 replaced by U+FFFD and every backslash written as '/'.
[[nodiscard]] std::string to_slash_path(std::string_view path);

}  // namespace morva::host
