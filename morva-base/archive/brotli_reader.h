// Brotli (RFC 7932) decoding as a stream: the decoded bytes are handed out as they come, never held whole.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "morva-base/archive/byte_reader.h"

namespace morva::base {

class BrotliReader final : public ByteReader {
 public:
  // Reads from `compressed`, which must outlive the reader. Bytes after the end of the Brotli stream are ignored.
  explicit BrotliReader(std::string_view compressed);
  ~BrotliReader() override;
  BrotliReader(const BrotliReader&) = delete;
  BrotliReader& operator=(const BrotliReader&) = delete;

  // At most 4,096 decoded bytes per call. A damaged or truncated stream is an error.
  [[nodiscard]] Result<std::size_t> read(std::span<char> out) override;

  static constexpr std::size_t kChunk = 4096;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morva::base
