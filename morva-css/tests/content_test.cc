/*
 * Feeds CSS content text to parse_content_value and compares the result, by whole-value equality,
 * with a ContentValue built by hand. The short builders below make the expected items, so each
 * table row reads as text beside its parsed form. Accepted text yields an item list or none, while
 * refused text must equal a default-constructed value. The last test covers the list style names
 * that the counter forms take as their final argument.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "morva-css/content/content.h"

namespace morva::css {
namespace {

using Kind = ContentItem::Kind;

ContentItem string_item(std::string text) { return ContentItem{.kind = Kind::String, .text = std::move(text)}; }
// The attribute name is held in text, while counter and counters hold theirs in name, so an
// expected value built with the wrong member would not compare equal.
ContentItem attr(std::string name) { return ContentItem{.kind = Kind::Attr, .text = std::move(name)}; }
ContentItem url(std::string text) { return ContentItem{.kind = Kind::Url, .text = std::move(text)}; }
ContentItem counter(std::string name, ListStyleType style = ListStyleType::Decimal) {
  return ContentItem{.kind = Kind::Counter, .name = std::move(name), .style = style};
}
ContentItem counters(std::string name, std::string separator, ListStyleType style = ListStyleType::Decimal) {
  return ContentItem{.kind = Kind::Counters, .name = std::move(name), .separator = std::move(separator), .style = style};
}
ContentValue items(std::vector<ContentItem> list) {
  return ContentValue{.kind = ContentValue::Kind::Items, .items = std::move(list)};
}

// The default value stands for normal and is also what refused text gives, so a caller cannot tell
// the two apart from the result.
const ContentValue kNormal{};

TEST(ParseContentValue, ReadsItems) {
  // The C++ literals double the CSS backslashes: '\\41 B' is the CSS text '\41 B', where hex 41 is
  // A, giving AB. Hex 110000 lies past the last code point, 10FFFF, so it adds nothing and only x
  // is left.
  const std::pair<std::string_view, ContentValue> cases[] = {
      {"none", ContentValue{.kind = ContentValue::Kind::None}},
      {"OPEN-QUOTE", items({ContentItem{.kind = Kind::OpenQuote}})},
      {"close-quote no-open-quote no-close-quote",
       items({ContentItem{.kind = Kind::CloseQuote}, ContentItem{.kind = Kind::NoOpenQuote},
              ContentItem{.kind = Kind::NoCloseQuote}})},
      {"'a' attr(title) 'b'", items({string_item("a"), attr("title"), string_item("b")})},
      {"'a''b'", items({string_item("a"), string_item("b")})},
      {"'\\41 B'", items({string_item("AB")})},  // the space after the escape goes with it
      {"'\\D800'", items({string_item("")})},     // a surrogate is dropped
      {"'\\110000x'", items({string_item("x")})},
      {"\"\\\"q\\\\\"", items({string_item("\"q\\")})},
      {"'\\e9 t\\\xC3\xA9'", items({string_item("\xC3\xA9t\xC3\xA9")})},
      {"'line\nbreak'", items({string_item("line\nbreak")})},
      {"url(x.png)", items({url("x.png")})},
      {"url('x.png')", items({url("x.png")})},
      {"url('a)", items({url("'a")})},  // a lone quote stays
      {"URL ( x )", items({url("x")})},
      {"counter(item)", items({counter("item")})},
      {"counter(item, Upper-Roman)", items({counter("item", ListStyleType::UpperRoman)})},
      {"counters(item, '.')", items({counters("item", ".")})},
      {"counters(item, '-', lower-latin)", items({counters("item", "-", ListStyleType::LowerAlpha)})},
      {"attr( data-x )", items({attr("data-x")})},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_content_value(text), expected) << text;
}

// One bad part discards the whole value: 'x' 5 starts with a good string, yet no item is kept.
// Mixed-case None also lands here, while lower-case none gives Kind::None.
TEST(ParseContentValue, NormalEmptyAndMalformedGiveNoGeneratedContent) {
  for (const std::string_view text :
       {"normal", "", "   ", "NORMAL", "None", "'abc", "'abc\\", "'x' 5", "counter(item, lower-greek)", "counter()",
        "counters(item)", "counters(item, ',')", "attr()", "attr(x", "foo", "url(x", "counter (", "#x"}) {
    EXPECT_EQ(parse_content_value(text), kNormal) << text;
  }
}

// Spaces around the name are ignored and the latin names map to the alpha styles. The name none is
// a real style, unlike an unknown name, which gives no value.
TEST(ListStyleTypeFromName, MatchesNamesIgnoringCase) {
  EXPECT_EQ(list_style_type_from_name(" Decimal-Leading-Zero "), ListStyleType::DecimalLeadingZero);
  EXPECT_EQ(list_style_type_from_name("upper-latin"), ListStyleType::UpperAlpha);
  EXPECT_EQ(list_style_type_from_name("none"), ListStyleType::None);
  EXPECT_FALSE(list_style_type_from_name("lower-greek").has_value());
}

}  // namespace
}  // namespace morva::css
