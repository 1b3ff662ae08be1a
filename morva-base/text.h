// Small helpers for bytes that must be text: UTF-8 validity and reading a whole file.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"

namespace morva::base {

// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing beyond U+10FFFF, no truncated sequences.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Decodes UTF-8 as the Encoding Standard's decoder does, replacing each invalid sequence with U+FFFD,
// and returns the result as UTF-8. A byte order mark is kept.
[[nodiscard]] std::string utf8_with_replacement(std::string_view bytes);

// ASCII case folding: only 'A' to 'Z' change; every other byte, UTF-8 included, stays as it is.
[[nodiscard]] constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A copy with ASCII letters lower-cased.
[[nodiscard]] std::string ascii_lowercase(std::string_view text);

// Equal when ASCII letters are compared without regard to case; every other byte must match.
[[nodiscard]] constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The whole file's bytes. The failure's message is the operating system's description of the error
// (a folder fails with "Is a directory"); callers put their own context around it.
[[nodiscard]] Result<std::string> read_file_bytes(const std::string& path);

// The whole file as UTF-8 text; the failure is the system error or "stream did not contain valid UTF-8".
[[nodiscard]] Result<std::string> read_utf8_file(const std::string& path);

// The text in double quotes with quotes, backslashes and control characters escaped ("\n", "\u{1}"),
// the way messages show a value that came from outside.
[[nodiscard]] std::string debug_quoted(std::string_view text);

}  // namespace morva::base
