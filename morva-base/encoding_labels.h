// The Encoding Standard's encodings and the labels that name them ("latin1" names windows-1252, "utf8" UTF-8),
// beside the UTF-8 decoder: what a `charset` parameter or a TextDecoder label means.
#pragma once

#include <optional>
#include <string_view>

namespace morva::base {

// The encodings of the Encoding Standard, each with the name the standard gives it ("UTF-8", "windows-1252").
#define MORVA_TEXT_ENCODINGS(X) \
  X(Utf8, "UTF-8") \
  X(Ibm866, "IBM866") \
  X(Iso8859_2, "ISO-8859-2") \
  X(Iso8859_3, "ISO-8859-3") \
  X(Iso8859_4, "ISO-8859-4") \
  X(Iso8859_5, "ISO-8859-5") \
  X(Iso8859_6, "ISO-8859-6") \
  X(Iso8859_7, "ISO-8859-7") \
  X(Iso8859_8, "ISO-8859-8") \
  X(Iso8859_8I, "ISO-8859-8-I") \
  X(Iso8859_10, "ISO-8859-10") \
  X(Iso8859_13, "ISO-8859-13") \
  X(Iso8859_14, "ISO-8859-14") \
  X(Iso8859_15, "ISO-8859-15") \
  X(Iso8859_16, "ISO-8859-16") \
  X(Koi8R, "KOI8-R") \
  X(Koi8U, "KOI8-U") \
  X(Macintosh, "macintosh") \
  X(Windows874, "windows-874") \
  X(Windows1250, "windows-1250") \
  X(Windows1251, "windows-1251") \
  X(Windows1252, "windows-1252") \
  X(Windows1253, "windows-1253") \
  X(Windows1254, "windows-1254") \
  X(Windows1255, "windows-1255") \
  X(Windows1256, "windows-1256") \
  X(Windows1257, "windows-1257") \
  X(Windows1258, "windows-1258") \
  X(XMacCyrillic, "x-mac-cyrillic") \
  X(Gbk, "GBK") \
  X(Gb18030, "gb18030") \
  X(Big5, "Big5") \
  X(EucJp, "EUC-JP") \
  X(Iso2022Jp, "ISO-2022-JP") \
  X(ShiftJis, "Shift_JIS") \
  X(EucKr, "EUC-KR") \
  X(Replacement, "replacement") \
  X(Utf16Be, "UTF-16BE") \
  X(Utf16Le, "UTF-16LE") \
  X(XUserDefined, "x-user-defined")

enum class TextEncoding {
#define MORVA_TEXT_ENCODING_ENUMERATOR(name, text) name,
  MORVA_TEXT_ENCODINGS(MORVA_TEXT_ENCODING_ENUMERATOR)
#undef MORVA_TEXT_ENCODING_ENUMERATOR
};

// The encoding a label names: ASCII white space around the label is ignored and letters match in any case.
// Nothing for a label the standard does not list.
[[nodiscard]] std::optional<TextEncoding> encoding_for_label(std::string_view label);

// The encoding's name as the standard writes it ("UTF-8", "windows-1252", "Shift_JIS").
[[nodiscard]] std::string_view encoding_name(TextEncoding encoding);

}  // namespace morva::base
