// The text codecs' natives: decoders of the Encoding Standard (UTF-8 through the code base's decoder, UTF-16,
// x-user-defined, ISO-8859-16 and every other legacy encoding here, over tables read from ICU) and the UTF-8
// encoder writing straight into the result's buffer.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/encoding_labels.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/web_data/legacy_codec_tables.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/dom_shim/web_data/web_data_natives.h"

namespace morva::js {

namespace {

using base::TextEncoding;

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMark = 0xFEFF;

// ---- Decoded text ----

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

  [[nodiscard]] v8::MaybeLocal<v8::String> to_v8(v8::Isolate* isolate) const {
    if (wide_active_) {
      return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const std::uint16_t*>(wide_.data()),
                                        v8::NewStringType::kNormal, static_cast<int>(wide_.size()));
    }
    return v8::String::NewFromOneByte(isolate, narrow_.data(), v8::NewStringType::kNormal,
                                      static_cast<int>(narrow_.size()));
  }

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

// ---- Decoder state ----

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// What one decoder carries from a piece of a stream to the next.
struct DecoderState {
  TextEncoding encoding = TextEncoding::Utf8;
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

// The per-realm table: streaming decoders by id, and one idle ICU converter per encoding for whole decodes.
struct DecoderTable {
  std::unordered_map<double, DecoderState> streams;
  std::unordered_map<TextEncoding, Converter> idle_converters;
};

// ---- Decoding ----

// A decoding failure under `fatal`.
struct Malformed {};

std::string lower_name(TextEncoding encoding) { return base::ascii_lowercase(base::encoding_name(encoding)); }

// The encodings that keep an ICU converter of their own: GB18030 and GBK (which shares its decoder), for their
// four-byte sequences. The other legacy encodings decode here over the tables of legacy_codec_tables.h.
constexpr std::pair<TextEncoding, const char*> kIcuConverters[] = {
    {TextEncoding::Gbk, "gb18030"},
    {TextEncoding::Gb18030, "gb18030"},
};

// Nothing for an encoding decoded here.
const char* icu_converter_name(TextEncoding encoding) {
  for (const auto& [known, name] : kIcuConverters) {
    if (known == encoding) return name;
  }
  return nullptr;
}

// The upper half of ISO-8859-16 (U+0080 to U+009F below it map to themselves), which ICU's data lacks.
constexpr std::array<char16_t, 96> kIso8859_16High = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB, 0x0179, 0x00AD,
    0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB,
    0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9,
    0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A,
    0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107,
    0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// The longest run of ASCII bytes from `i`.
std::size_t ascii_run(std::span<const std::uint8_t> bytes, std::size_t i) {
  std::size_t end = i;
  while (end < bytes.size() && bytes[end] < 0x80) ++end;
  return end - i;
}

class PieceDecoder {
 public:
  PieceDecoder(DecoderState& state, bool fatal, bool flush, DecodedText& out)
      : state_(state), fatal_(fatal), flush_(flush), out_(out) {}

  // Decodes one piece; false when `fatal` met malformed input.
  bool decode(std::span<const std::uint8_t> bytes) {
    try {
      switch (state_.encoding) {
        case TextEncoding::Utf8:
          utf8(bytes);
          break;
        case TextEncoding::Utf16Be:
          utf16(bytes, true);
          break;
        case TextEncoding::Utf16Le:
          utf16(bytes, false);
          break;
        case TextEncoding::XUserDefined:
          x_user_defined(bytes);
          break;
        case TextEncoding::Iso8859_16:
          iso8859_16(bytes);
          break;
        case TextEncoding::Big5:
        case TextEncoding::EucKr:
        case TextEncoding::ShiftJis:
          lead_and_trail(bytes);
          break;
        case TextEncoding::Gbk:
        case TextEncoding::Gb18030:
          gb18030(bytes);
          break;
        case TextEncoding::EucJp:
          euc_jp(bytes);
          break;
        case TextEncoding::Iso2022Jp:
          iso2022jp(bytes);
          break;
        default:
          single_byte(bytes);
          break;
      }
    } catch (const Malformed&) {
      return false;
    }
    return true;
  }

 private:
  void error() {
    if (fatal_) throw Malformed{};
    out_.push(kReplacement);
  }

  void utf8_chars(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
      if (const std::size_t run = ascii_run({data, text.size()}, i); run > 0) {
        out_.push_ascii(data + i, run);
        i += run;
        continue;
      }
      const base::Utf8Char c = base::decode_utf8_at(text, i);
      if (c.valid) {
        out_.push_code_point(c.code_point);
      } else {
        error();
      }
      i += c.length;
    }
  }

  void utf8(std::span<const std::uint8_t> bytes) {
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t from = 0;
    // A sequence cut at the end of the last piece: complete it from this one, byte by byte. A byte that breaks it
    // is not taken; it starts the rest of the piece.
    while (!state_.pending.empty() && from < all.size()) {
      state_.pending += all[from];
      if (base::utf8_incomplete_tail(state_.pending) == state_.pending.size()) {
        ++from;
        continue;
      }
      const base::Utf8Char c = base::decode_utf8_at(state_.pending, 0);
      if (c.valid) {
        out_.push_code_point(c.code_point);
        ++from;
      } else {
        error();
      }
      state_.pending.clear();
    }
    std::string_view rest = all.substr(from);
    if (!flush_) {
      const std::size_t tail = base::utf8_incomplete_tail(rest);
      state_.pending.append(rest.substr(rest.size() - tail));
      rest.remove_suffix(tail);
    }
    utf8_chars(rest);
    if (flush_ && !state_.pending.empty()) {
      state_.pending.clear();
      error();
    }
  }

  void utf16_unit(char16_t unit) {
    if (state_.lead_surrogate) {
      const char16_t lead = *state_.lead_surrogate;
      state_.lead_surrogate.reset();
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out_.push(lead);
        out_.push(unit);
        return;
      }
      // A lead without its trail is an error; the unit that followed it is read on its own.
      error();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      state_.lead_surrogate = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      error();
    } else {
      out_.push(unit);
    }
  }

  void utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::size_t i = 0;
    auto unit_of = [big_endian](std::uint8_t first, std::uint8_t second) {
      return static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    };
    if (!state_.pending.empty() && !bytes.empty()) {
      utf16_unit(unit_of(static_cast<std::uint8_t>(state_.pending[0]), bytes[0]));
      state_.pending.clear();
      i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) utf16_unit(unit_of(bytes[i], bytes[i + 1]));
    if (i < bytes.size()) state_.pending.assign(1, static_cast<char>(bytes[i]));
    if (flush_ && (!state_.pending.empty() || state_.lead_surrogate)) {
      state_.pending.clear();
      state_.lead_surrogate.reset();
      error();
    }
  }

  // A lead byte waits in `pending` across pieces.
  [[nodiscard]] unsigned take_pending_byte() {
    const unsigned byte = state_.pending.empty() ? 0 : static_cast<std::uint8_t>(state_.pending[0]);
    state_.pending.clear();
    return byte;
  }
  void keep_lead(unsigned lead) {
    if (lead == 0) return;
    if (flush_) {
      error();
    } else {
      state_.pending.assign(1, static_cast<char>(lead));
    }
  }

  // The ASCII run at `i`, pushed as it is; false when the byte at `i` is not ASCII.
  bool take_ascii(std::span<const std::uint8_t> bytes, std::size_t& i) {
    const std::size_t run = ascii_run(bytes, i);
    if (run == 0) return false;
    out_.push_ascii(bytes.data() + i, run);
    i += run;
    return true;
  }
  // After a lead byte and the trail at `i`: the pair gave its character, or it is one error, and the trail, when
  // ASCII, is read again on its own.
  void end_pair(bool mapped, std::uint8_t trail, std::size_t& i) {
    if (!mapped) error();
    if (mapped || trail >= 0x80) ++i;
  }

  // The character of a pair, pushed; false when the pair maps to nothing.
  bool push_pair(const std::vector<char32_t>& index, unsigned lead, unsigned trail) {
    const std::optional<std::size_t> pointer = two_byte_pointer(state_.encoding, lead, trail);
    if (!pointer) return false;
    if (state_.encoding == TextEncoding::Big5 &&
        (*pointer == 1133 || *pointer == 1135 || *pointer == 1164 || *pointer == 1166)) {
      // The four Big5 pointers that stand for a letter and a combining mark.
      out_.push(*pointer < 1164 ? 0x00CA : 0x00EA);
      out_.push((*pointer == 1133 || *pointer == 1164) ? 0x0304 : 0x030C);
      return true;
    }
    if (state_.encoding == TextEncoding::ShiftJis && *pointer >= 8836 && *pointer <= 10715) {
      out_.push(static_cast<char16_t>(0xE000 - 8836 + *pointer));  // the user-defined area
      return true;
    }
    if (*pointer >= index.size() || index[*pointer] == 0) return false;
    out_.push_code_point(index[*pointer]);
    return true;
  }

  // Big5, EUC-KR and Shift_JIS: a lead byte and a trail byte. A pair that maps to nothing is one error, and its
  // trail, when ASCII, is read again on its own.
  void lead_and_trail(std::span<const std::uint8_t> bytes) {
    const std::vector<char32_t>& index = two_byte_index(state_.encoding);
    const bool shift_jis = state_.encoding == TextEncoding::ShiftJis;
    unsigned lead = take_pending_byte();
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::uint8_t byte = bytes[i];
      if (lead != 0) {
        const unsigned first = lead;
        lead = 0;
        end_pair(push_pair(index, first, byte), byte, i);
        continue;
      }
      if (take_ascii(bytes, i)) continue;
      ++i;
      if (shift_jis && byte == 0x80) {
        out_.push(0x80);
      } else if (shift_jis && byte >= 0xA1 && byte <= 0xDF) {
        out_.push(static_cast<char16_t>(0xFF61 - 0xA1 + byte));  // half-width katakana
      } else if (shift_jis ? ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC))
                           : (byte >= 0x81 && byte <= 0xFE)) {
        lead = byte;
      } else {
        error();
      }
    }
    keep_lead(lead);
  }

  // The four-byte sequences of GB18030 through ICU's converter; nothing for one that maps to nothing.
  std::optional<char32_t> gb18030_four(const std::array<char, 4>& sequence) {
    UConverter* converter = state_.converter.get();
    if (converter == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return icu_character(converter, sequence);
  }

  // GB18030 (and GBK, which decodes the same): one byte, a pair, or four bytes (digit, lead, digit). The bytes of
  // a sequence cut by the end of a piece wait in `pending`; a sequence that breaks off gives its later bytes back.
  void gb18030(std::span<const std::uint8_t> bytes) {
    const std::vector<char32_t>& index = two_byte_index(state_.encoding);
    // The bytes a cut sequence left, then this piece's.
    const std::string kept = std::move(state_.pending);
    state_.pending.clear();
    const std::size_t total = kept.size() + bytes.size();
    const auto at = [&](std::size_t k) {
      return k < kept.size() ? static_cast<std::uint8_t>(kept[k]) : bytes[k - kept.size()];
    };
    // Bytes a broken sequence gives back, read before the rest (never more than three).
    std::array<std::uint8_t, 4> back{};
    std::size_t back_from = 0;
    std::size_t back_to = 0;
    const auto give_back = [&](std::initializer_list<std::uint8_t> given) {
      // Unread given-back bytes stay after the new ones.
      std::array<std::uint8_t, 4> merged{};
      std::size_t n = 0;
      for (const std::uint8_t g : given) merged[n++] = g;
      for (std::size_t k = back_from; k < back_to; ++k) merged[n++] = back[k];
      back = merged;
      back_from = 0;
      back_to = n;
    };
    unsigned first = 0;
    unsigned second = 0;
    unsigned third = 0;
    std::size_t i = 0;
    while (back_from < back_to || i < total) {
      std::uint8_t byte = 0;
      if (back_from < back_to) {
        byte = back[back_from++];
      } else if (first == 0 && i >= kept.size() && bytes[i - kept.size()] < 0x80) {
        std::size_t at_piece = i - kept.size();
        const std::size_t run = ascii_run(bytes, at_piece);
        out_.push_ascii(bytes.data() + at_piece, run);
        i += run;
        continue;
      } else {
        byte = at(i++);
      }
      if (third != 0) {
        if (byte < 0x30 || byte > 0x39) {
          give_back({static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(third), byte});
          first = second = third = 0;
          error();
          continue;
        }
        const std::optional<char32_t> c = gb18030_four(
            {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third), static_cast<char>(byte)});
        first = second = third = 0;
        if (c) {
          out_.push_code_point(*c);
        } else {
          error();
        }
        continue;
      }
      if (second != 0) {
        if (byte >= 0x81 && byte <= 0xFE) {
          third = byte;
          continue;
        }
        give_back({static_cast<std::uint8_t>(second), byte});
        first = second = 0;
        error();
        continue;
      }
      if (first != 0) {
        if (byte >= 0x30 && byte <= 0x39) {
          second = byte;
          continue;
        }
        const unsigned lead = first;
        first = 0;
        if (!push_pair(index, lead, byte)) {
          if (byte < 0x80) give_back({byte});
          error();
        }
        continue;
      }
      if (byte < 0x80) {
        out_.push(byte);
      } else if (byte == 0x80) {
        out_.push(0x20AC);
      } else if (byte <= 0xFE) {
        first = byte;
      } else {
        error();
      }
    }
    if (first == 0) return;
    if (flush_) {
      error();
      return;
    }
    for (const unsigned k : {first, second, third}) {
      if (k != 0) state_.pending += static_cast<char>(k);
    }
  }

  // EUC-JP: JIS X 0208 pairs, half-width katakana behind 0x8E, JIS X 0212 pairs behind 0x8F. `pending` keeps a
  // waiting lead, after 0x8F when a JIS X 0212 pair has begun.
  void euc_jp(std::span<const std::uint8_t> bytes) {
    bool jis0212 = state_.pending.size() == 2;
    unsigned lead = state_.pending.empty() ? 0 : static_cast<std::uint8_t>(state_.pending.back());
    state_.pending.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
      const std::uint8_t byte = bytes[i];
      if (lead == 0x8E && byte >= 0xA1 && byte <= 0xDF) {
        lead = 0;
        out_.push(static_cast<char16_t>(0xFF61 - 0xA1 + byte));
        ++i;
        continue;
      }
      if (lead == 0x8F && byte >= 0xA1 && byte <= 0xFE) {
        jis0212 = true;
        lead = byte;
        ++i;
        continue;
      }
      if (lead != 0) {
        const unsigned first = lead;
        lead = 0;
        char32_t c = 0;
        if (first >= 0xA1 && first <= 0xFE && byte >= 0xA1 && byte <= 0xFE) {
          c = jis_index(jis0212)[(first - 0xA1) * 94 + (byte - 0xA1)];
        }
        jis0212 = false;
        if (c != 0) out_.push_code_point(c);
        end_pair(c != 0, byte, i);
        continue;
      }
      if (take_ascii(bytes, i)) continue;
      ++i;
      if (byte == 0x8E || byte == 0x8F || (byte >= 0xA1 && byte <= 0xFE)) {
        lead = byte;
      } else {
        error();
      }
    }
    if (lead == 0) return;
    if (flush_) {
      error();
    } else {
      if (jis0212) state_.pending += static_cast<char>(0x8F);
      state_.pending += static_cast<char>(lead);
    }
  }

  // ISO-2022-JP: escape sequences switch between ASCII, JIS-Roman, half-width katakana and JIS X 0208 pairs.
  enum Iso2022JpState : std::uint8_t { kAscii, kRoman, kKatakana, kLeadByte, kTrailByte, kEscapeStart, kEscape };
  void iso2022jp(std::span<const std::uint8_t> bytes) {
    auto& st = state_.iso2022jp;
    // Bytes an escape sequence gives back are read again before the rest of the piece; -1 stands for the end.
    std::vector<int> back;
    std::size_t i = 0;
    const auto next = [&]() -> std::optional<int> {
      if (!back.empty()) {
        const int byte = back.front();
        back.erase(back.begin());
        return byte;
      }
      if (i < bytes.size()) return bytes[i++];
      if (flush_) return -1;
      return std::nullopt;
    };
    while (const std::optional<int> read = next()) {
      const int byte = *read;
      const bool end = byte < 0;
      switch (st.state) {
        case kAscii:
        case kRoman:
        case kKatakana:
        case kLeadByte:
          if (end) return;
          if (byte == 0x1B) {
            st.state = kEscapeStart;
            continue;
          }
          st.output = false;
          if (st.state == kAscii && byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
            out_.push(static_cast<char16_t>(byte));
          } else if (st.state == kRoman && byte <= 0x7F && byte != 0x0E && byte != 0x0F) {
            out_.push(byte == 0x5C ? 0x00A5 : byte == 0x7E ? 0x203E : static_cast<char16_t>(byte));
          } else if (st.state == kKatakana && byte >= 0x21 && byte <= 0x5F) {
            out_.push(static_cast<char16_t>(0xFF61 - 0x21 + byte));
          } else if (st.state == kLeadByte && byte >= 0x21 && byte <= 0x7E) {
            st.lead = static_cast<std::uint8_t>(byte);
            st.state = kTrailByte;
          } else {
            error();
          }
          continue;
        case kTrailByte:
          if (byte == 0x1B) {
            st.state = kEscapeStart;
            error();
            continue;
          }
          st.state = kLeadByte;
          if (byte >= 0x21 && byte <= 0x7E) {
            const char32_t c = jis_index(false)[(st.lead - 0x21) * 94 + (byte - 0x21)];
            if (c == 0) {
              error();
            } else {
              out_.push_code_point(c);
            }
            continue;
          }
          if (end) back.insert(back.begin(), byte);
          error();
          continue;
        case kEscapeStart:
          if (byte == 0x24 || byte == 0x28) {
            st.lead = static_cast<std::uint8_t>(byte);
            st.state = kEscape;
            continue;
          }
          back.insert(back.begin(), byte);
          st.output = false;
          st.state = st.output_state;
          error();
          continue;
        case kEscape: {
          const std::uint8_t lead = st.lead;
          st.lead = 0;
          std::optional<std::uint8_t> chosen;
          if (lead == 0x28 && byte == 0x42) chosen = kAscii;
          if (lead == 0x28 && byte == 0x4A) chosen = kRoman;
          if (lead == 0x28 && byte == 0x49) chosen = kKatakana;
          if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) chosen = kLeadByte;
          if (chosen) {
            st.state = st.output_state = *chosen;
            const bool twice = st.output;
            st.output = true;
            if (twice) error();  // two escape sequences with nothing between them
            continue;
          }
          back.insert(back.begin(), {lead, byte});
          st.output = false;
          st.state = st.output_state;
          error();
          continue;
        }
        default:
          return;
      }
    }
  }

  // The single-byte encodings: ASCII as it is, the upper half from the encoding's table; the characters go out in
  // blocks, not one by one.
  void single_byte(std::span<const std::uint8_t> bytes) {
    const std::array<char16_t, 128>& high = single_byte_high_half(state_.encoding);
    std::array<char16_t, 4096> block;
    std::size_t used = 0;
    for (const std::uint8_t byte : bytes) {
      const char16_t c = byte < 0x80 ? byte : high[byte - 0x80];
      if (c == kUnmappedByte || used == block.size()) {
        out_.push_units(block.data(), used);
        used = 0;
      }
      if (c == kUnmappedByte) {
        error();
      } else {
        block[used++] = c;
      }
    }
    out_.push_units(block.data(), used);
  }

  void x_user_defined(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) out_.push(byte < 0x80 ? byte : static_cast<char16_t>(0xF780 + byte - 0x80));
  }

  void iso8859_16(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) out_.push(byte < 0xA0 ? byte : kIso8859_16High[byte - 0xA0]);
  }

  DecoderState& state_;
  bool fatal_;
  bool flush_;
  DecodedText& out_;
};

base::Result<ScriptValue> decode(const NativeArgs& args, DecoderTable& table) {
  const std::optional<TextEncoding> encoding = base::encoding_for_label(native_arg_string(args, 0));
  if (!encoding || *encoding == TextEncoding::Replacement) return base::fail("RangeError: Unknown encoding");
  const std::optional<std::span<std::uint8_t>> bytes = buffer_source_bytes(native_local_arg(args, 1));
  if (!bytes && !native_local_arg(args, 1)->IsUndefined()) {
    return base::fail("TypeError: The provided value is not an ArrayBuffer or an ArrayBufferView");
  }
  const bool fatal = native_arg_bool(args, 2);
  const bool ignore_bom = native_arg_bool(args, 3);
  const bool stream = native_arg_bool(args, 4);
  const double id = native_arg_f64(args, 5, 0);

  // A decode continues the state a streaming decode of the same id left, or starts afresh.
  DecoderState fresh;
  DecoderState* state = &fresh;
  if (auto found = table.streams.find(id); found != table.streams.end() && found->second.encoding == *encoding) {
    state = &found->second;
  } else {
    table.streams.erase(id);
    fresh.encoding = *encoding;
  }
  if (icu_converter_name(*encoding) != nullptr && !state->converter) {
    if (auto idle = table.idle_converters.find(*encoding); idle != table.idle_converters.end()) {
      state->converter = std::move(idle->second);
      table.idle_converters.erase(idle);
    } else {
      UErrorCode status = U_ZERO_ERROR;
      state->converter.reset(ucnv_open(icu_converter_name(*encoding), &status));
      if (U_FAILURE(status)) return base::fail("RangeError: Unsupported encoding " + lower_name(*encoding));
    }
  }

  DecodedText out;
  out.reserve(bytes ? bytes->size() : 0);
  const bool decoded = PieceDecoder(*state, fatal, !stream, out).decode(bytes.value_or(std::span<std::uint8_t>()));
  if (!ignore_bom && !state->bom_seen && out.size() > 0 &&
      (*encoding == TextEncoding::Utf8 || *encoding == TextEncoding::Utf16Be || *encoding == TextEncoding::Utf16Le)) {
    if (out.front() == kByteOrderMark) out.drop_front();
    state->bom_seen = true;
  }

  // A stream goes on under its id; a finished or failed decode gives its converter back, reset.
  if (stream && decoded && id > 0) {
    if (state == &fresh) table.streams.emplace(id, std::move(fresh));
  } else {
    if (state->converter) {
      ucnv_reset(state->converter.get());
      table.idle_converters[*encoding] = std::move(state->converter);
    }
    table.streams.erase(id);
  }
  if (!decoded) return base::fail("TypeError: The encoded data was not valid for encoding " + lower_name(*encoding));
  return native_local_result(args, out.to_v8(args.info().GetIsolate()).FromMaybe(v8::Local<v8::String>()),
                             "RangeError: Invalid string length");
}

// ---- Encoding ----

constexpr int kUtf8WriteFlags = v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8;

// The first argument as an engine string (JS ToString); nothing when the conversion throws.
v8::MaybeLocal<v8::String> text_argument(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  return native_local_arg(args, 0)->ToString(isolate->GetCurrentContext());
}

base::Result<ScriptValue> encode(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::String> text;
  if (!text_argument(args).ToLocal(&text)) return base::fail("TypeError: Cannot convert to a string");
  const int length = text->Utf8Length(isolate);
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, static_cast<std::size_t>(length));
  if (length > 0) {
    text->WriteUtf8(isolate, static_cast<char*>(buffer->GetBackingStore()->Data()), length, nullptr, kUtf8WriteFlags);
  }
  return native_local_result(args, v8::Uint8Array::New(buffer, 0, static_cast<std::size_t>(length)),
                             "RangeError: Array buffer allocation failed");
}

base::Result<ScriptValue> encode_into(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> text;
  if (!text_argument(args).ToLocal(&text)) return base::fail("TypeError: Cannot convert to a string");
  if (!native_local_arg(args, 1)->IsUint8Array()) return base::fail("TypeError: The destination is not a Uint8Array");
  const auto destination = native_local_arg(args, 1).As<v8::Uint8Array>();
  int read = 0;
  int written = 0;
  const std::shared_ptr<v8::BackingStore> store = destination->Buffer()->GetBackingStore();
  if (store->Data() != nullptr && destination->ByteLength() > 0) {
    // The engine writes whole characters only, so a sequence that does not fit is left out, never cut.
    char* out = static_cast<char*>(store->Data()) + destination->ByteOffset();
    written = text->WriteUtf8(isolate, out, static_cast<int>(destination->ByteLength()), &read, kUtf8WriteFlags);
  }
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  std::ignore = result->Set(context, v8::String::NewFromUtf8Literal(isolate, "read"), v8::Integer::New(isolate, read));
  std::ignore =
      result->Set(context, v8::String::NewFromUtf8Literal(isolate, "written"), v8::Integer::New(isolate, written));
  return native_local_result(args, result, "TypeError: encodeInto failed");
}

}  // namespace

base::Result<void> register_text_codec_natives(EngineRealm& realm) {
  // The closures own the table, so the realm's teardown frees every converter with them.
  auto table = std::make_shared<DecoderTable>();
  MORVA_TRY(register_global_fn(realm, "__morva_encoding_for_label", [](const NativeArgs& args) {
    const std::optional<TextEncoding> encoding = base::encoding_for_label(native_arg_string(args, 0));
    if (!encoding) return base::Result<ScriptValue>(ScriptValue::null());
    return base::Result<ScriptValue>(ScriptValue::string(std::string(base::encoding_name(*encoding))));
  }));
  MORVA_TRY(register_global_fn(realm, "__morva_text_decode",
                               [table](const NativeArgs& args) { return decode(args, *table); }));
  MORVA_TRY(register_global_fn(realm, "__morva_text_decode_release", [table](const NativeArgs& args) {
    table->streams.erase(native_arg_f64(args, 0, 0));
    return base::Result<ScriptValue>(ScriptValue::undefined());
  }));
  MORVA_TRY(register_global_fn(realm, "__morva_text_encode", encode));
  MORVA_TRY(register_global_fn(realm, "__morva_text_encode_into", encode_into));
  return {};
}

}  // namespace morva::js
