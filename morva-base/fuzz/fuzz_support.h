// Shared pieces of the fuzz harnesses: a check that stops the run on a broken property (so the fuzzer records the
// input as a finding, and the replay test fails), and the splitting of one input into several texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace morva::fuzz {

// Stops the program with `what` (and, when given, the two texts that should have matched) on standard error.
[[noreturn]] inline void fail(std::string_view what, std::string_view first = {}, std::string_view second = {}) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!first.empty() || !second.empty()) {
    std::fprintf(stderr, "  first:  %.*s\n  second: %.*s\n", static_cast<int>(first.size()), first.data(),
                 static_cast<int>(second.size()), second.data());
  }
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view first = {}, std::string_view second = {}) {
  if (!holds) fail(what, first, second);
}

// The input as text (no copy).
[[nodiscard]] inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input cut at every NUL byte: harnesses that need several texts (a URL and its base, a property name and
// its value) take them in this order. Seed files hold the NULs between their parts.
[[nodiscard]] inline std::vector<std::string_view> split_parts(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = input.find('\0', start);
    if (nul == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, nul - start));
    start = nul + 1;
  }
}

}  // namespace morva::fuzz
