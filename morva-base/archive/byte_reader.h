// A pull stream of bytes: the shape every decoder and archive reader here reads from and offers.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "morva-base/error.h"

namespace morva::base {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Fills the start of `out` with the next bytes of the stream and says how many; 0 only at its end (or for an
  // empty `out`).
  [[nodiscard]] virtual Result<std::size_t> read(std::span<char> out) = 0;
};

// Bytes held in memory.
class MemoryReader final : public ByteReader {
 public:
  explicit MemoryReader(std::string_view bytes) : rest_(bytes) {}
  [[nodiscard]] Result<std::size_t> read(std::span<char> out) override;

 private:
  std::string_view rest_;
};

}  // namespace morva::base
