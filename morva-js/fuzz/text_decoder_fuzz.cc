// TextDecoder's decoders over bytes from a page or a response. Input: one byte choosing the encoding, one giving
// the length of the pieces a stream is cut into (1 to 16 bytes), then the bytes. What must hold: a stream decoded in
// pieces gives the text it gives whole; the text is well-formed UTF-16 (every surrogate in a pair); a fatal decode
// either fails or gives the same text, and fails only where the replacing decode put in a U+FFFD.
#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "morva-base/encoding_labels.h"
#include "morva-base/fuzz/fuzz_support.h"
#include "morva-js/dom_shim/web_data/text_decoder.h"

namespace {

using morva::base::TextEncoding;
using morva::js::DecodedText;
using morva::js::DecoderState;

constexpr std::array kEncodings = {
    TextEncoding::Big5,     TextEncoding::EucJp,      TextEncoding::EucKr,   TextEncoding::Gb18030,
    TextEncoding::Gbk,      TextEncoding::Iso2022Jp,  TextEncoding::ShiftJis, TextEncoding::Utf8,
    TextEncoding::Utf16Le,  TextEncoding::Utf16Be,    TextEncoding::Windows1252, TextEncoding::Iso8859_16,
    TextEncoding::Koi8U,    TextEncoding::XUserDefined,
};

DecoderState fresh_state(TextEncoding encoding) {
  DecoderState state;
  state.encoding = encoding;
  if (const char* name = morva::js::icu_converter_name(encoding)) {
    UErrorCode status = U_ZERO_ERROR;
    state.converter.reset(ucnv_open(name, &status));
    if (U_FAILURE(status)) morva::fuzz::fail("the ICU converter opens", name);
  }
  return state;
}

std::u16string text_of(const DecodedText& text) {
  if (text.is_wide()) return text.wide();
  return std::u16string(text.narrow().begin(), text.narrow().end());
}

std::string printable(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) out += std::to_string(static_cast<unsigned>(unit)) + ' ';
  return out;
}

bool well_formed(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const TextEncoding encoding = kEncodings[data[0] % kEncodings.size()];
  const std::size_t piece = data[1] % 16 + 1;
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);

  DecoderState whole_state = fresh_state(encoding);
  DecodedText whole;
  morva::fuzz::check(morva::js::decode_text_piece(whole_state, false, true, bytes, whole),
                     "a replacing decode never fails");
  const std::u16string at_once = text_of(whole);

  DecoderState cut_state = fresh_state(encoding);
  DecodedText cut;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t length = std::min(piece, bytes.size() - at);
    (void)morva::js::decode_text_piece(cut_state, false, false, bytes.subspan(at, length), cut);
  }
  (void)morva::js::decode_text_piece(cut_state, false, true, {}, cut);
  morva::fuzz::check(text_of(cut) == at_once, "a stream cut into pieces gives the text it gives whole",
                     printable(at_once), printable(text_of(cut)));
  morva::fuzz::check(well_formed(at_once), "the text is well-formed UTF-16", printable(at_once));

  DecoderState fatal_state = fresh_state(encoding);
  DecodedText fatal;
  if (morva::js::decode_text_piece(fatal_state, true, true, bytes, fatal)) {
    morva::fuzz::check(text_of(fatal) == at_once, "a fatal decode that succeeds gives the replacing decode's text",
                       printable(at_once), printable(text_of(fatal)));
  } else {
    morva::fuzz::check(at_once.find(u'\uFFFD') != std::u16string::npos,
                       "a fatal decode fails only where the replacing decode replaced something", printable(at_once));
  }
  return 0;
}
