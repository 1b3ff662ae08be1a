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

// A page of one paragraph holding a single unbroken word of about `bytes` letters and digits, the shape of a long
// base64 text or a key pasted into a page.
[[nodiscard]] inline std::string long_word_page(std::size_t bytes) {
  static constexpr std::string_view kLetters = "QmFzZTY0IHRleHQgb2YgYSBrZXkgMDEyMzQ1Njc4OQ";
  std::string page = "<!doctype html><p>";
  page.reserve(page.size() + bytes + 16);
  const std::size_t end = page.size() + bytes;
  for (std::size_t i = 0; page.size() < end; ++i) page.push_back(kLetters[(i * 7 + i / 5) % kLetters.size()]);
  page += "</p>";
  return page;
}

}  // namespace morva::scene::bench
