// Declared keyword text against the keyword enumerations of the computed style. The enumerations name their
// variants in snake case ("inline_block"); CSS writes the same words with hyphens ("inline-block"). Nothing
// is allocated and nothing is trimmed: the text must be exactly the CSS form of a variant's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "morva-css/values/keyword.h"

namespace morva::web {

// Whether `text` is the CSS spelling of the enumeration name `name`: every "_" of the name written as "-",
// every other byte as it stands ("line-through" matches "line_through"; "line_through" does not).
[[nodiscard]] constexpr bool is_css_spelling(std::string_view text, std::string_view name) {
  if (text.size() != name.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (name[i] == '_' ? text[i] != '-' : text[i] != name[i]) return false;
  }
  return true;
}

// The variant of `E` whose name `text` spells, or nothing.
template <css::Keyword E>
[[nodiscard]] constexpr std::optional<E> css_keyword(std::string_view text) {
  const auto names = css::keyword_names<E>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (is_css_spelling(text, names[i])) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The variant `text` spells, else `fallback`.
template <css::Keyword E>
[[nodiscard]] constexpr E css_keyword_or(std::string_view text, E fallback) {
  return css_keyword<E>(text).value_or(fallback);
}

}  // namespace morva::web
