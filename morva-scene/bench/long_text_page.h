// A page of one paragraph of about `bytes` of words, the shape of a long log or book pasted into one text node.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace morva::scene::bench {

[[nodiscard]] inline std::string long_text_page(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet ", "consectetur "};
  std::string page = "<!doctype html><p>";
  page.reserve(page.size() + bytes + 16);
  const std::size_t end = page.size() + bytes;
  for (std::size_t i = 0; page.size() < end; ++i) page += kWords[(i * 7 + i / 3) % std::size(kWords)];
  page += "</p>";
  return page;
}

}  // namespace morva::scene::bench
