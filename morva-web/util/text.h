// White space and case helpers shared by the engine's attribute, declaration and value readers: the
// morva-base ones under the engine's names, and HTML's ASCII white space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::web {

using base::ascii_lower;
using base::ascii_lowercase;
using base::equals_ignoring_ascii_case;
using base::is_ascii_digit;
using base::trim_white_space;

// ASCII white space as the HTML standard defines it: tab, line feed, form feed, carriage return, space.
[[nodiscard]] constexpr bool is_ascii_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// `text` without leading and trailing ASCII white space.
[[nodiscard]] std::string_view trim_ascii_white_space(std::string_view text);

// Whether `text` is empty or all Unicode white space.
[[nodiscard]] inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Whether a link's `rel` value lists the link type "stylesheet" among its tokens (split at ASCII white space).
// HTML link types match without regard to ASCII case; on an element of a foreign namespace (`html_element`
// false) the token must match exactly.
[[nodiscard]] bool rel_has_stylesheet(std::string_view rel, bool html_element = true);

// The byte length of the Unicode white-space character that starts at byte `i` of `text`, or 0 when the
// character there is not white space or not well formed.
[[nodiscard]] std::size_t white_space_length_at(std::string_view text, std::size_t i);

// How split_top_level_commas hands back its parts.
enum class CommaParts {
  AsWritten,  // untrimmed, as they stand in the text
  Trimmed,    // without Unicode white space at either end
};

// The parts of a comma-separated value: `text` cut at every comma outside brackets ("(", "[", "{" nest; ")", "]",
// "}" unnest but never below zero, so a stray closer changes nothing) and outside quoted strings ('...' or "...",
// where a backslash escapes the next character and the string runs to the end when left open). Outside strings a
// backslash escapes the next character too, so "\," never cuts. An unclosed bracket swallows every later comma.
// Every part before a cutting comma counts, empty or blank; the last part counts only when it is not blank, so
// 'a,' is one part, ',a' two and a blank text none. The parts borrow `text`.
[[nodiscard]] std::vector<std::string_view> split_top_level_commas(std::string_view text, CommaParts parts);

}  // namespace morva::web
