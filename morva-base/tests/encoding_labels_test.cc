#include "morva-base/encoding_labels.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::base {
namespace {

TEST(EncodingLabelsTest, LabelsNameTheirEncodings) {
  struct Case {
    std::string label;
    std::string name;
  };
  const Case cases[] = {
      {"utf-8", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"latin1", "windows-1252"},  // the Latin-1 labels decode as windows-1252
      {"ascii", "windows-1252"},
      {"ISO-8859-1", "windows-1252"},
      {" \t\n\f\rUtf8\r\n", "UTF-8"},
      {"iso-8859-9", "windows-1254"},
      {"tis-620", "windows-874"},
      {"gb2312", "GBK"},
      {"gb18030", "gb18030"},
      {"shift_jis", "Shift_JIS"},
      {"windows-949", "EUC-KR"},
      {"utf-16", "UTF-16LE"},
      {"utf-16be", "UTF-16BE"},
      {"iso-2022-kr", "replacement"},
      {"x-user-defined", "x-user-defined"},
      {"866", "IBM866"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
  };
  for (const auto& c : cases) {
    const std::optional<TextEncoding> encoding = encoding_for_label(c.label);
    ASSERT_TRUE(encoding) << c.label;
    EXPECT_EQ(encoding_name(*encoding), c.name) << c.label;
  }
}

TEST(EncodingLabelsTest, UnknownLabelsNameNothing) {
  // "replacement" names an encoding but is no label of it; a vertical tab is not the standard's white space.
  for (const std::string label : {"", "nope", "replacement", "utf-7", "utf-32", "\vutf-8", "utf 8"}) {
    EXPECT_FALSE(encoding_for_label(label)) << ::testing::PrintToString(label);
  }
}

}  // namespace
}  // namespace morva::base
