/*
 * Appends tar blocks to one byte string and compresses test data with Brotli. The core is entry,
 * which fills a zeroed 512-byte header, then adds the content and zero padding; pax and
 * gnu_long_name wrap their payload as the content of such an entry, so they must come before the
 * entry they describe. The end and raw calls append without padding, and calls chain through the
 * returned reference.
 */
#include "morva-base/testing/tar_builder.h"

#include <brotli/encode.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace morva::base::testing {

namespace {

// Cuts text that is longer than the field and leaves the rest of a longer field as the zeros
// already in the block.
void put_text(std::string& block, std::size_t offset, std::size_t size, std::string_view text) {
  // An empty text may have no storage at all, which memcpy must not be handed.
  if (!text.empty()) std::memcpy(block.data() + offset, text.data(), std::min(size, text.size()));
}

// Zero-padded octal digits with the field's last byte left NUL: 0644 in an 8-byte field is
// 0000644.
void put_octal(std::string& block, std::size_t offset, std::size_t size, std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(size - 1), static_cast<unsigned long long>(value));
  put_text(block, offset, size - 1, text);
}

// Rounds the whole buffer up to a multiple of 512: 513 bytes gain 511, while 1024 gain none.
void pad(std::string& bytes) { bytes.append((512 - bytes.size() % 512) % 512, '\0'); }

}  // namespace

TarBuilder& TarBuilder::entry(std::string_view name, char type, std::string_view content, Magic magic,
                              std::string_view prefix, std::int64_t declared_size) {
  std::string block(512, '\0');
  put_text(block, 0, 100, name);
  put_octal(block, 100, 8, type == '5' ? 0755 : 0644);
  put_octal(block, 108, 8, 0);
  put_octal(block, 116, 8, 0);
  put_octal(block, 124, 12, declared_size >= 0 ? static_cast<std::uint64_t>(declared_size) : content.size());
  put_octal(block, 136, 12, 0);
  block[156] = type;
  if (magic == Magic::Posix) {
    // The explicit length keeps the NUL inside the literal.
    put_text(block, 257, 6, std::string_view("ustar\0", 6));
    put_text(block, 263, 2, "00");
    put_text(block, 345, 155, prefix);
  } else if (magic == Magic::Gnu) {
    put_text(block, 257, 8, std::string_view("ustar  \0", 8));
  }
  // The checksum is summed with its own field read as spaces. Six octal digits and a NUL then
  // replace the first seven, and the eighth stays a space.
  std::memset(block.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (char c : block) sum += static_cast<unsigned char>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  std::memcpy(block.data() + 148, checksum, 7);
  bytes_ += block;
  bytes_ += content;
  pad(bytes_);
  return *this;
}

TarBuilder& TarBuilder::pax(const std::vector<std::pair<std::string, std::string>>& records, char type) {
  std::string text;
  for (const auto& [key, value] : records) {
    // With key "path" and value "ab" the body has 9 bytes: 10 fails, as its two digits make 11,
    // and 11 fits.
    const std::string body = " " + key + "=" + value + "\n";
    // The length counts its own digits.
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) ++length;
    text += std::to_string(length) + body;
  }
  return entry("PaxHeaders/entry", type, text);
}

TarBuilder& TarBuilder::gnu_long_name(std::string_view name) {
  std::string content(name);
  content += '\0';
  return entry("././@LongLink", 'L', content, Magic::Gnu);
}

TarBuilder& TarBuilder::end() {
  bytes_.append(1024, '\0');
  return *this;
}

TarBuilder& TarBuilder::raw(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

std::string brotli_compress(std::string_view bytes) {
  bool given = false;
  return brotli_compress_stream([&]() -> std::string_view {
    if (given) return {};
    given = true;
    return bytes;
  });
}

std::string brotli_compress_stream(const std::function<std::string_view()>& next) {
  BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, 1);
  std::string out;
  std::string buffer(1 << 16, '\0');
  auto encode_piece = [&](BrotliEncoderOperation op, std::string_view input) {
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(input.data());
    std::size_t available_in = input.size();
    // Runs at least once, so FINISH works with no input, and repeats while output exceeds the 64
    // KiB buffer.
    do {
      auto* next_out = reinterpret_cast<std::uint8_t*>(buffer.data());
      std::size_t available_out = buffer.size();
      if (!BrotliEncoderCompressStream(encoder, op, &available_in, &next_in, &available_out, &next_out, nullptr)) {
        throw std::runtime_error("Brotli encoding failed");
      }
      out.append(buffer.data(), buffer.size() - available_out);
    } while (available_in > 0 || BrotliEncoderHasMoreOutput(encoder) ||
             (op == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(encoder)));
  };
  for (std::string_view piece = next(); !piece.empty(); piece = next()) encode_piece(BROTLI_OPERATION_PROCESS, piece);
  encode_piece(BROTLI_OPERATION_FINISH, {});
  BrotliEncoderDestroyInstance(encoder);
  return out;
}

}  // namespace morva::base::testing
