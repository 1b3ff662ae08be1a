// Small helpers for bytes that must be text: ASCII classes and case, reading a whole file, quoting.
// UTF-8 decoding lives in morva-base/utf8.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::base {

// ASCII character classes; every byte outside ASCII, UTF-8 included, is in none of them.
[[nodiscard]] constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
[[nodiscard]] constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr bool is_ascii_alpha(char c) { return is_ascii_lower(c) || is_ascii_upper(c); }
[[nodiscard]] constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
[[nodiscard]] constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of an ASCII hex digit; any other byte gives nothing.
[[nodiscard]] constexpr std::optional<std::uint8_t> hex_digit_value(char c) {
  if (is_ascii_digit(c)) return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// ASCII case folding: only 'A' to 'Z' change; every other byte, UTF-8 included, stays as it is.
[[nodiscard]] constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c + 32) : c; }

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

// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
[[nodiscard]] constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// The parts of `text` between every occurrence of `separator`, as they stand (nothing trimmed, empty parts
// kept): 'a,,b' gives a, "", b, and the empty text one empty part. The parts borrow `text`.
[[nodiscard]] std::vector<std::string_view> split_at(std::string_view text, char separator);

// The whole file's bytes. The failure's message is the operating system's description of the error
// (a folder fails with "Is a directory"); callers put their own context around it.
[[nodiscard]] Result<std::string> read_file_bytes(const std::string& path);

// The whole file as UTF-8 text; the failure is the system error or "stream did not contain valid UTF-8".
[[nodiscard]] Result<std::string> read_utf8_file(const std::string& path);

// Whether `path` is `root` or lies under it, compared component by component (a trailing separator of the root
// aside). Lexical: callers that must not be fooled by links compare canonical paths, as `contained_path` does.
[[nodiscard]] bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// `path` with every link resolved, when it names something that exists and still lies inside `root` (also
// resolved); none otherwise. A lexical check alone lets a link inside the folder name any file outside it.
[[nodiscard]] std::optional<std::filesystem::path> contained_path(const std::filesystem::path& root,
                                                                  const std::filesystem::path& path);

// Whether a character is shown as itself in a quoted text: every character except the controls, formats,
// surrogates, private-use and unassigned code points, and the separators other than the space (Unicode
// general categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs).
[[nodiscard]] bool is_debug_printable(char32_t c);

// The text in double quotes with quotes, backslashes and characters that are not printable escaped ("\n",
// "\0", "\u{1}", "\u{200b}"), the way messages show a value that came from outside.
[[nodiscard]] std::string debug_quoted(std::string_view text);

// The quoting of `debug_quoted` handed out piece by piece to `write` (each call a slice of `text` or one
// escape), so a writer can stream it; `write` returns false to stop early. With `quote` a single quote, a
// single quote is escaped and a double quote is not. Ill-formed UTF-8 bytes are passed through as they are.
template <class Write>
bool write_debug_quoted(std::string_view text, char quote, Write&& write);

namespace detail {
// The escape of the character of `length` bytes at `text[i]`, or empty when it stands for itself.
[[nodiscard]] std::string_view debug_escape(std::string_view text, std::size_t i, char quote, std::size_t& length,
                                            char (&buffer)[16]);
}  // namespace detail

template <class Write>
bool write_debug_quoted(std::string_view text, char quote, Write&& write) {
  const char quote_text[1] = {quote};
  if (!write(std::string_view(quote_text, 1))) return false;
  std::size_t run = 0;
  std::size_t i = 0;
  char buffer[16];
  while (i < text.size()) {
    std::size_t length = 1;
    const std::string_view escape = detail::debug_escape(text, i, quote, length, buffer);
    if (!escape.empty()) {
      if (i > run && !write(text.substr(run, i - run))) return false;
      if (!write(escape)) return false;
      run = i + length;
    }
    i += length;
  }
  if (i > run && !write(text.substr(run, i - run))) return false;
  return write(std::string_view(quote_text, 1));
}

}  // namespace morva::base
