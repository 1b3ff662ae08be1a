#include "morva-js/dom_shim/web_data/text_decoder.h"

#include <unicode/ucnv_err.h>

#include <array>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <utility>

#include "morva-base/utf8.h"
#include "morva-js/dom_shim/web_data/legacy_codec_tables.h"

namespace morva::js {

namespace {

using base::TextEncoding;

constexpr char16_t kReplacement = 0xFFFD;

// A decoding failure under `fatal`.
struct Malformed {};

// The encodings that keep an ICU converter of their own: GB18030 and GBK (which shares its decoder), for their
// four-byte sequences. The other legacy encodings decode here over the tables of legacy_codec_tables.h.
constexpr std::pair<TextEncoding, const char*> kIcuConverters[] = {
    {TextEncoding::Gbk, "gb18030"},
    {TextEncoding::Gb18030, "gb18030"},
};

}  // namespace

const char* icu_converter_name(TextEncoding encoding) {
  for (const auto& [known, name] : kIcuConverters) {
    if (known == encoding) return name;
  }
  return nullptr;
}

namespace {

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

}  // namespace

bool decode_text_piece(DecoderState& state, bool fatal, bool flush, std::span<const std::uint8_t> bytes,
                       DecodedText& out) {
  return PieceDecoder(state, fatal, flush, out).decode(bytes);
}

}  // namespace morva::js
