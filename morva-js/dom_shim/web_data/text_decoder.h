// The decoders of the Encoding Standard behind TextDecoder, apart from the engine: UTF-8 through the code base's
// decoder, UTF-16, x-user-defined, ISO-8859-16 and every other legacy encoding over the tables of
// legacy_codec_tables.h (GB18030 and GBK through an ICU converter), each able to go on from one piece of a stream to
// the next.
#pragma once

#include <unicode/ucnv.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morva-base/encoding_labels.h"

namespace morva::js {

inline constexpr char16_t kByteOrderMark = 0xFEFF;

// The decoded text: one byte per character while every character is at most U+00FF (the engine keeps such strings
// one byte wide), UTF-16 from the first wider one on.
class DecodedText {
 public:
  void reserve(std::size_t units) { narrow_.reserve(units); }

  void push(char16_t unit) {
    if (wide_active_) {
      wide_.push_back(unit);
    } else if (unit <= 0xFF) {
      narrow_.push_back(static_cast<std::uint8_t>(unit));
    } else {
      widen();
      wide_.push_back(unit);
    }
  }
  void push_code_point(char32_t c) {
    if (c < 0x10000) {
      push(static_cast<char16_t>(c));
      return;
    }
    c -= 0x10000;
    push(static_cast<char16_t>(0xD800 + (c >> 10)));
    push(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
  void push_ascii(const std::uint8_t* data, std::size_t length) {
    if (wide_active_) {
      wide_.insert(wide_.end(), data, data + length);
    } else {
      narrow_.insert(narrow_.end(), data, data + length);
    }
  }
  void push_units(const char16_t* data, std::size_t length) {
    std::size_t narrow = 0;
    if (!wide_active_) {
      while (narrow < length && data[narrow] <= 0xFF) ++narrow;
      const std::size_t at = narrow_.size();
      narrow_.resize(at + narrow);
      for (std::size_t i = 0; i < narrow; ++i) narrow_[at + i] = static_cast<std::uint8_t>(data[i]);
      if (narrow == length) return;
      widen();
    }
    wide_.append(data + narrow, length - narrow);
  }

  [[nodiscard]] std::size_t size() const { return wide_active_ ? wide_.size() : narrow_.size(); }
  [[nodiscard]] char16_t front() const { return wide_active_ ? wide_.front() : narrow_.front(); }
  void drop_front() {
    if (wide_active_) {
      wide_.erase(wide_.begin());
    } else {
      narrow_.erase(narrow_.begin());
    }
  }

  [[nodiscard]] bool is_wide() const { return wide_active_; }
  // The text while every character is at most U+00FF (`is_wide()` false), one byte each.
  [[nodiscard]] std::span<const std::uint8_t> narrow() const { return narrow_; }
  [[nodiscard]] const std::u16string& wide() const { return wide_; }

 private:
  void widen() {
    wide_.reserve(narrow_.capacity());
    wide_.assign(narrow_.begin(), narrow_.end());
    narrow_ = {};
    wide_active_ = true;
  }

  std::vector<std::uint8_t> narrow_;
  std::u16string wide_;
  bool wide_active_ = false;
};

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// What one decoder carries from a piece of a stream to the next.
struct DecoderState {
  base::TextEncoding encoding = base::TextEncoding::Utf8;
  bool bom_seen = false;
  // UTF-8: the start of a cut sequence; UTF-16: a lone byte.
  std::string pending;
  // UTF-16: a lead surrogate waiting for its trail.
  std::optional<char16_t> lead_surrogate;
  // ISO-2022-JP: where the decoder stands between pieces.
  struct {
    std::uint8_t state = 0;  // an Iso2022JpState
    std::uint8_t output_state = 0;
    std::uint8_t lead = 0;
    bool output = false;
  } iso2022jp;
  Converter converter;
};

// The ICU converter an encoding decodes through (GB18030 and GBK, for their four-byte sequences), or nothing for an
// encoding decoded over the tables.
[[nodiscard]] const char* icu_converter_name(base::TextEncoding encoding);

// Decodes one piece of a stream in `state`'s encoding onto `out`; `flush` ends the stream (a cut sequence left at
// its end is an error). Malformed input becomes U+FFFD, or with `fatal` stops the decode: false. A state whose
// encoding has an ICU converter must hold it open.
[[nodiscard]] bool decode_text_piece(DecoderState& state, bool fatal, bool flush, std::span<const std::uint8_t> bytes,
                                     DecodedText& out);

}  // namespace morva::js
