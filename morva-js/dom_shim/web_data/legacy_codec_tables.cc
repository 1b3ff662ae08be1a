/*
 * Turns ICU's converters into lookup tables for the legacy encodings: 128 entries for the upper
 * half of a single-byte encoding, and lists indexed by pointer for the two-byte ones. The builders
 * feed `icu_character` one byte sequence at a time, leave out what the standard's index lacks, and
 * then patch the entries where ICU differs. Tables are built on first use and kept, so the
 * references handed out stay valid. When a converter cannot be opened there is no error: the table
 * is simply left unmapped, apart from the patches.
 */
#include "morva-js/dom_shim/web_data/legacy_codec_tables.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

namespace morva::js {

namespace {

using base::TextEncoding;

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// A byte the standard's index leaves without a pointer, or maps to another character than ICU's table does.
struct ByteFix {
  std::uint8_t byte;
  char16_t code_point;  // kUnmappedByte for a hole
};

// The entry only views its fixes, so they have to live in static arrays like those below.
struct SingleByteEncoding {
  TextEncoding encoding;
  const char* icu_name;
  std::span<const ByteFix> fixes;
};

constexpr ByteFix kWindows874Fixes[] = {{0xDB, kUnmappedByte}, {0xDC, kUnmappedByte}, {0xDD, kUnmappedByte},
                                        {0xDE, kUnmappedByte}, {0xFC, kUnmappedByte}, {0xFD, kUnmappedByte},
                                        {0xFE, kUnmappedByte}, {0xFF, kUnmappedByte}};
constexpr ByteFix kWindows1253Fixes[] = {{0xAA, kUnmappedByte}, {0xD2, kUnmappedByte}, {0xFF, kUnmappedByte}};
constexpr ByteFix kWindows1255Fixes[] = {{0xCA, 0x05BA}};
constexpr ByteFix kKoi8UFixes[] = {{0xAE, 0x045E}, {0xBE, 0x040E}};

// ISO-8859-8 and ISO-8859-8-I share a converter, since they differ in text direction and not in
// characters. An encoding missing from this list gets a table with no mapped byte.
constexpr SingleByteEncoding kSingleByte[] = {
    {TextEncoding::Ibm866, "IBM866", {}},
    {TextEncoding::Iso8859_2, "ISO-8859-2", {}},
    {TextEncoding::Iso8859_3, "ISO-8859-3", {}},
    {TextEncoding::Iso8859_4, "ISO-8859-4", {}},
    {TextEncoding::Iso8859_5, "ISO-8859-5", {}},
    {TextEncoding::Iso8859_6, "ISO-8859-6", {}},
    {TextEncoding::Iso8859_7, "ISO-8859-7", {}},
    {TextEncoding::Iso8859_8, "ISO-8859-8", {}},
    {TextEncoding::Iso8859_8I, "ISO-8859-8", {}},
    {TextEncoding::Iso8859_10, "ISO-8859-10", {}},
    {TextEncoding::Iso8859_13, "ISO-8859-13", {}},
    {TextEncoding::Iso8859_14, "ISO-8859-14", {}},
    {TextEncoding::Iso8859_15, "ISO-8859-15", {}},
    {TextEncoding::Koi8R, "KOI8-R", {}},
    {TextEncoding::Koi8U, "KOI8-U", kKoi8UFixes},
    {TextEncoding::Macintosh, "macintosh", {}},
    {TextEncoding::Windows874, "windows-874", kWindows874Fixes},
    {TextEncoding::Windows1250, "windows-1250", {}},
    {TextEncoding::Windows1251, "windows-1251", {}},
    {TextEncoding::Windows1252, "windows-1252", {}},
    {TextEncoding::Windows1253, "windows-1253", kWindows1253Fixes},
    {TextEncoding::Windows1254, "windows-1254", {}},
    {TextEncoding::Windows1255, "windows-1255", kWindows1255Fixes},
    {TextEncoding::Windows1256, "windows-1256", {}},
    {TextEncoding::Windows1257, "windows-1257", {}},
    {TextEncoding::Windows1258, "windows-1258", {}},
    {TextEncoding::XMacCyrillic, "x-mac-cyrillic", {}},
};

const SingleByteEncoding* single_byte_entry(TextEncoding encoding) {
  for (const SingleByteEncoding& entry : kSingleByte) {
    if (entry.encoding == encoding) return &entry;
  }
  return nullptr;
}

// ICU's default is to put U+FFFD in place of bytes it cannot decode, which would look like a real
// mapping. With the stop callback they become an error, and `icu_character` returns nothing. The
// result is null when ICU does not have the converter.
Converter open_stopping(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return converter;
}

// The private-use area of the basic plane, and everything from plane 15 up.
bool private_use(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

// How one two-byte encoding lays its pairs out.
struct PairLayout {
  const char* icu_name;
  // The number of pointers, which becomes the length of the table.
  std::size_t size;
  // The pointer of a pair, or nothing for a pair outside the encoding's ranges.
  std::optional<std::size_t> (*pointer)(unsigned lead, unsigned trail);
  // ICU fills the pointers the standard leaves empty with private-use characters; GB18030's own index keeps its
  // private-use pairs.
  bool drop_private_use;
};

// GB18030-2022 moved these pairs from private-use characters to the characters they stand for; the standard's
// index also gives 0xA3A0 the ideographic space in place of a private-use character.
constexpr std::pair<std::uint16_t, char32_t> kGb18030Moved[] = {
    {0xA3A0, 0x3000},
    {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12}, {0xA6DB, 0xFE11}, {0xA6DC, 0xFE13}, {0xA6DD, 0xFE14}, {0xA6DE, 0xFE15},
    {0xA6DF, 0xFE16}, {0xA6EC, 0xFE17}, {0xA6ED, 0xFE18}, {0xA6F3, 0xFE19}, {0xFE59, 0x9FB4}, {0xFE61, 0x9FB5},
    {0xFE66, 0x9FB6}, {0xFE67, 0x9FB7}, {0xFE6D, 0x9FB8}, {0xFE7E, 0x9FB9}, {0xFE90, 0x9FBA}, {0xFEA0, 0x9FBB},
};

// Tries every pair with a lead of 0x81 to 0xFE and a trail of 0x40 to 0xFE, and lets the layout's
// `pointer` decide which belong to the encoding. An entry left at 0 means that the pointer has no
// character.
std::vector<char32_t> build_two_byte_index(const PairLayout& layout) {
  std::vector<char32_t> table(layout.size, 0);
  Converter converter = open_stopping(layout.icu_name);
  if (!converter) return table;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::optional<std::size_t> pointer = layout.pointer(lead, trail);
      // The size test keeps a pointer past the end of the index from writing outside the table.
      if (!pointer || *pointer >= table.size()) continue;
      const std::array<char, 2> pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<char32_t> c = icu_character(converter.get(), pair);
      if (!c || (layout.drop_private_use && private_use(*c))) continue;
      table[*pointer] = *c;
    }
  }
  return table;
}

}  // namespace

// Decodes the bytes as one complete character, or returns nothing when they are invalid,
// incomplete or stand for more than one character.
std::optional<char32_t> icu_character(UConverter* converter, std::span<const char> bytes) {
  std::array<UChar, 4> units{};
  const char* source = bytes.data();
  UChar* target = units.data();
  UErrorCode status = U_ZERO_ERROR;
  // The converter is shared by a whole table's loop, so whatever state a failed sequence left has
  // to be cleared first. The `true` below marks the end of input, which turns a cut-off sequence
  // into an error instead of having ICU wait for more bytes.
  ucnv_reset(converter);
  ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, bytes.data() + bytes.size(), nullptr,
                 true, &status);
  const auto written = static_cast<std::size_t>(target - units.data());
  if (U_FAILURE(status) || written == 0 || written > 2) return std::nullopt;
  if (written == 1) return units[0];
  // Two units that are not a surrogate pair are two characters, which a table slot cannot hold.
  // For a pair, 0xD840 0xDC0B gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B.
  if (units[0] < 0xD800 || units[0] > 0xDBFF || units[1] < 0xDC00 || units[1] > 0xDFFF) return std::nullopt;
  return 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
}

const std::array<char16_t, 128>& single_byte_high_half(TextEncoding encoding) {
  static std::mutex lock;
  static std::unordered_map<TextEncoding, std::array<char16_t, 128>> tables;
  // Held while a table is built, so two threads cannot build or insert at once. The reference
  // outlives the lock because entries are never erased or changed, and an unordered_map keeps its
  // elements in place when it grows.
  const std::scoped_lock held(lock);
  if (auto found = tables.find(encoding); found != tables.end()) return found->second;
  std::array<char16_t, 128> table{};
  table.fill(kUnmappedByte);
  if (const SingleByteEncoding* entry = single_byte_entry(encoding)) {
    if (Converter converter = open_stopping(entry->icu_name)) {
      for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char one = static_cast<char>(byte);
        const std::optional<char32_t> c = icu_character(converter.get(), {&one, 1});
        // A slot is 16 bits wide, so a character beyond the basic plane would not fit and stays
        // unmapped.
        if (c && *c < 0x10000) table[byte - 0x80] = static_cast<char16_t>(*c);
      }
    }
    // Has to follow the loop, which would otherwise write ICU's character over the fix. For
    // KOI8-U, byte 0xAE is slot 0x2E and gets U+045E.
    for (const ByteFix& fix : entry->fixes) table[fix.byte - 0x80] = fix.code_point;
  }
  return tables.emplace(encoding, table).first->second;
}

// Each index is read the first time its encoding decodes a pair.
const std::vector<char32_t>& two_byte_index(TextEncoding encoding) {
  // Function-local statics are initialised once even when threads race, so no mutex is needed
  // here.
  switch (encoding) {
    case TextEncoding::Big5: {
      // 126 lead bytes of 157 trails each, 19782 pointers.
      static const std::vector<char32_t> big5 =
          build_two_byte_index({"Big5-HKSCS", (0xFE - 0x81 + 1) * 157, big5_pointer, true});
      return big5;
    }
    case TextEncoding::EucKr: {
      static const std::vector<char32_t> euc_kr =
          build_two_byte_index({"windows-949", (0xFE - 0x81 + 1) * 190, euc_kr_pointer, true});
      return euc_kr;
    }
    case TextEncoding::ShiftJis: {
      // Leads 0xE0 to 0xFC follow on 0x81 to 0x9F without a gap, which is why 0xC1 is subtracted:
      // 0xFC - 0xC1 + 1 = 60 rows of 188, 11280 pointers.
      static const std::vector<char32_t> shift_jis =
          build_two_byte_index({"windows-31j", (0xFC - 0xC1 + 1) * 188, shift_jis_pointer, true});
      return shift_jis;
    }
    default: {
      // Any encoding without a case of its own lands here and gets the GB18030 index.
      static const std::vector<char32_t> gb18030 = [] {
        std::vector<char32_t> table =
            build_two_byte_index({"gb18030", (0xFE - 0x81 + 1) * 190, gb18030_pointer, false});
        for (const auto& [pair, c] : kGb18030Moved) {
          // The pair is split into its bytes, 0xA6D9 into lead 0xA6 and trail 0xD9, and the new
          // character replaces the one ICU gave.
          if (const std::optional<std::size_t> pointer = gb18030_pointer(pair >> 8, pair & 0xFF)) {
            table[*pointer] = c;
          }
        }
        return table;
      }();
      return gb18030;
    }
  }
}

const std::vector<char32_t>& jis_index(bool jis0212) {
  // Read through ICU's EUC-JP converter: row and cell as EUC bytes, behind 0x8F for JIS X 0212.
  const auto build = [](bool supplementary) {
    std::vector<char32_t> table(94 * 94, 0);
    Converter converter = open_stopping("EUC-JP");
    if (!converter) return table;
    // ICU's JIS X 0212 goes on past row 0x52 (lead 0xF3) with vendor extensions the standard's index lacks.
    const unsigned rows = supplementary ? 0xF3 - 0xA1 : 94;
    for (unsigned row = 0; row < rows; ++row) {
      for (unsigned cell = 0; cell < 94; ++cell) {
        const std::array<char, 3> bytes = {static_cast<char>(0x8F), static_cast<char>(0xA1 + row),
                                           static_cast<char>(0xA1 + cell)};
        const std::optional<char32_t> c =
            icu_character(converter.get(), std::span<const char>(bytes).subspan(supplementary ? 0 : 1));
        // Row 15, cell 0 is read from the bytes 0xB0 0xA1 and lands in slot 15 * 94 + 0 = 1410.
        // Unassigned and private-use cells stay 0.
        if (c && !private_use(*c)) table[row * 94 + cell] = *c;
      }
    }
    return table;
  };
  // Each set has its own static, so asking for one does not build the other.
  if (jis0212) {
    static const std::vector<char32_t> supplementary = build(true);
    return supplementary;
  }
  static const std::vector<char32_t> basic = build(false);
  return basic;
}

}  // namespace morva::js
