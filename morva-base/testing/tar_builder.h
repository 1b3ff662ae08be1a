// Test support: tar archives built entry by entry (ustar, GNU and pre-POSIX headers, pax and GNU long-name
// extensions), and Brotli compression of test data, including streams far larger than memory should hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::base::testing {

class TarBuilder {
 public:
  enum class Magic { Posix, Gnu, None };

  // One header block and the content padded to the block size. `declared_size` overrides the header's size
  // field (the content is written as given either way).
  TarBuilder& entry(std::string_view name, char type, std::string_view content = {}, Magic magic = Magic::Posix,
                    std::string_view prefix = {}, std::int64_t declared_size = -1);
  TarBuilder& file(std::string_view name, std::string_view content) { return entry(name, '0', content); }
  TarBuilder& folder(std::string_view name) { return entry(name, '5'); }
  // A pax extended header ("x") with these records; it applies to the next entry.
  TarBuilder& pax(const std::vector<std::pair<std::string, std::string>>& records, char type = 'x');
  // A GNU long-name entry ("L") for the next entry.
  TarBuilder& gnu_long_name(std::string_view name);
  // The end marker: two zero blocks.
  TarBuilder& end();
  // Raw bytes, as they are.
  TarBuilder& raw(std::string_view bytes);

  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Brotli at a fast quality.
[[nodiscard]] std::string brotli_compress(std::string_view bytes);
// Brotli of the concatenation of the pieces `next` hands out until it gives an empty one; nothing is held whole.
[[nodiscard]] std::string brotli_compress_stream(const std::function<std::string_view()>& next);

}  // namespace morva::base::testing
