#include "morva-web/model/view_document/element_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::web {
namespace {

TEST(ElementTagTest, EveryKnownNameRoundTripsInAnyCase) {
  for (std::size_t i = 0; i < kKnownTagCount; ++i) {
    const auto kind = static_cast<TagKind>(i);
    const std::string name(known_tag_name(kind));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(ElementTag::from_name(name), kind) << name;
    EXPECT_EQ(ElementTag::from_name(name).as_str(), name);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ElementTag::from_name(upper), kind) << upper;
  }
  EXPECT_EQ(ElementTag::from_name("Figcaption"), TagKind::Figcaption);
  EXPECT_EQ(ElementTag::from_name("BLOCKQUOTE"), TagKind::Blockquote);
  EXPECT_EQ(ElementTag(TagKind::Template).as_str(), "template");
}

TEST(ElementTagTest, OtherNamesStayUnknownAndLoweredInAsciiOnly) {
  struct Case {
    std::string name;
    std::string held;
  };
  const Case cases[] = {
      {"FONT", "font"},   {" p", " p"},     {"p ", "p "},   {"", ""},
      {"nobr", "nobr"},   {"Center", "center"}, {"X-Widget", "x-widget"},
      // Non-ASCII capitals (here Ä, U+00C4) are not lowered.
      {"\xC3\x84RGER", "\xC3\x84rger"},
      {"figcaptions", "figcaptions"},
  };
  for (const Case& c : cases) {
    const ElementTag tag = ElementTag::from_name(c.name);
    EXPECT_TRUE(tag.is_unknown()) << c.name;
    EXPECT_EQ(tag.as_str(), c.held) << c.name;
  }
  EXPECT_EQ(ElementTag::from_name("FONT"), ElementTag::unknown("font"));
  EXPECT_NE(ElementTag::from_name("font"), ElementTag::unknown("FONT"));
  EXPECT_NE(ElementTag::unknown("div"), ElementTag(TagKind::Div));
}

}  // namespace
}  // namespace morva::web
