/*
 * Cuts a text into words at Unicode white space without copying, by moving the start of one
 * remaining slice forward on each call.
 */
#include "morva-web/style/values/words.h"

#include "morva-web/util/text.h"

namespace morva::web {

std::optional<std::string_view> WhiteSpaceWords::next() {
  std::size_t i = 0;
  while (const std::size_t space = white_space_length_at(rest_, i)) i += space;
  if (i == rest_.size()) {
    // Trailing white space is discarded with the rest, so later calls also return nothing.
    rest_ = {};
    return std::nullopt;
  }
  const std::size_t begin = i;
  while (i < rest_.size() && white_space_length_at(rest_, i) == 0) ++i;
  const std::string_view word = rest_.substr(begin, i - begin);
  rest_ = rest_.substr(i);
  return word;
}

std::size_t split_white_space_words(std::string_view text, std::span<std::string_view> out) {
  WhiteSpaceWords words(text);
  std::size_t count = 0;
  while (const auto word = words.next()) {
    if (count < out.size()) out[count] = *word;
    ++count;
  }
  return count;
}

}  // namespace morva::web
