#include "morva-web/pipeline/support/text.h"

namespace morva::web {

std::string_view trim_ascii_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && is_ascii_white_space(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && is_ascii_white_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace morva::web
