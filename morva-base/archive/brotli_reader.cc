#include "morva-base/archive/brotli_reader.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace morva::base {

Result<std::size_t> MemoryReader::read(std::span<char> out) {
  const std::size_t n = std::min(out.size(), rest_.size());
  if (n > 0) std::memcpy(out.data(), rest_.data(), n);
  rest_.remove_prefix(n);
  return n;
}

struct BrotliReader::State {
  BrotliDecoderState* decoder = nullptr;
  const std::uint8_t* next_in = nullptr;
  std::size_t available_in = 0;
  bool finished = false;
  ~State() { BrotliDecoderDestroyInstance(decoder); }
};

BrotliReader::BrotliReader(std::string_view compressed) : state_(std::make_unique<State>()) {
  state_->decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state_->decoder == nullptr) invariant_failed("Brotli decoder could not be created");
  state_->next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  state_->available_in = compressed.size();
}

BrotliReader::~BrotliReader() = default;

Result<std::size_t> BrotliReader::read(std::span<char> out) {
  State& s = *state_;
  if (out.empty() || s.finished) return std::size_t{0};
  // The decoder writes straight into the caller's buffer, a chunk at a time, so nothing decoded is kept here.
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  std::size_t available_out = std::min(out.size(), kChunk);
  const std::size_t wanted = available_out;
  for (;;) {
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(s.decoder, &s.available_in, &s.next_in, &available_out, &next_out, nullptr);
    const std::size_t produced = wanted - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        s.finished = true;
        return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        return produced;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (produced > 0) return produced;
        return fail("Brotli stream is truncated");
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return fail(std::string("Brotli stream is damaged: ") +
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(s.decoder)));
    }
  }
}

}  // namespace morva::base
