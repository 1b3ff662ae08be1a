#include "morva-base/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::base {
namespace {

// Script strings, lone surrogates and all, survive the trip to WTF-8 and back; well-formed ones are plain UTF-8.
TEST(Wtf8Test, RoundTripsEveryUtf16String) {
  struct Case {
    std::u16string units;
    std::string bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"key", "key"},
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {u"\xD800", "\xED\xA0\x80"},
      {u"\xDBFF", "\xED\xAF\xBF"},
      {u"\xDC00", "\xED\xB0\x80"},
      {u"\xDFFF", "\xED\xBF\xBF"},
      {u"\xD83C\xDF4D", "\xF0\x9F\x8D\x8D"},         // a pair is its character
      {u"\xD83C" u"a", "\xED\xA0\xBC" "a"},          // lead, then no trail
      {u"a\xDF4D", "a\xED\xBD\x8D"},                 // trail with no lead
      {u"\xDF4D\xD83C", "\xED\xBD\x8D\xED\xA0\xBC"},  // trail then lead: two lone units, not a pair
      {u"\uFFFF\uFFFE", "\xEF\xBF\xBF\xEF\xBF\xBE"},
  };
  for (const Case& c : cases) {
    const std::string written = wtf8_from_utf16(c.units);
    EXPECT_EQ(written, c.bytes) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(utf16_from_wtf8(written), c.units) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(wtf8_utf16_length(written), c.units.size()) << ::testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_wtf8(written)) << ::testing::PrintToString(c.bytes);
  }
}

TEST(Wtf8Test, ValidityAndLossyReading) {
  struct Case {
    std::string bytes;
    bool valid;
    std::u16string read;
  };
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
      {"\xED\xA0\x80\xED\xB0\x80", false, u"\xD800\xDC00"},  // a pair split in halves is not WTF-8
      {"\xED\xA0", false, u"\xFFFD\xFFFD"},                   // cut surrogate
      {"\xC0\xAF", false, u"\xFFFD\xFFFD"},                   // overlong
      {"\xFF" "a", false, u"\xFFFD" u"a"},
      {"\xE2\x82", false, u"\xFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_wtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(utf16_from_wtf8(c.bytes), c.read) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace morva::base
