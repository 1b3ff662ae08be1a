// Words of a property value: the pieces between runs of Unicode white space. Parentheses and quotes are not
// special here (split_top_level_whitespace keeps parenthesised groups whole).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace morva::web {

// Steps through the words of a text, never giving an empty one. The words are slices of the text.
class WhiteSpaceWords {
 public:
  explicit WhiteSpaceWords(std::string_view text) : rest_(text) {}
  // The next word, or nothing when the text is used up.
  [[nodiscard]] std::optional<std::string_view> next();

 private:
  std::string_view rest_;
};

// Stores the first `out.size()` words of `text` in `out` and returns how many words the text has in all, so a
// caller that takes at most N words reads them without allocating and sees when there are more.
[[nodiscard]] std::size_t split_white_space_words(std::string_view text, std::span<std::string_view> out);

}  // namespace morva::web
