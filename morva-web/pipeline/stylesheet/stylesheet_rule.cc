#include "morva-web/pipeline/stylesheet/stylesheet_rule.h"

#include "morva-web/pipeline/support/text.h"

namespace morva::web {

std::vector<std::string> split_value_commas(std::string_view value) {
  // Commas and parentheses are ASCII, and no byte of a multi-byte UTF-8 sequence is, so walking bytes
  // cuts exactly where walking code points would.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      pieces.emplace_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  const std::string_view last = value.substr(start);
  if (!is_blank(last)) pieces.emplace_back(last);
  return pieces;
}

}  // namespace morva::web
