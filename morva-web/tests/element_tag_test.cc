/*
 * Checks two value types used for DOM nodes: a tag that is either a known kind or a held name, and
 * an optional text. The tag tests go from name to tag and back, then through copies, moves and
 * assignments, to show that equal text alone does not make tags equal and that no two tags share a
 * name's storage.
 */
#include "morva-web/dom/element_tag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "morva-web/dom/optional_string.h"

namespace morva::web {
namespace {

TEST(ElementTagTest, EveryKnownNameRoundTripsInAnyCase) {
  // Casting each index to a kind relies on the enumerators running without gaps from 0 to
  // kKnownTagCount - 1.
  for (std::size_t i = 0; i < kKnownTagCount; ++i) {
    const auto kind = static_cast<TagKind>(i);
    const std::string name(known_tag_name(kind));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(ElementTag::from_name(name), kind) << name;
    EXPECT_EQ(ElementTag::from_name(name).as_str(), name);
    std::string upper = name;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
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
  // Blanks are not trimmed, so " p" does not become the known p, and a longer name such as
  // "figcaptions" does not match by its beginning.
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
  // Only from_name lowers its text; unknown keeps "FONT" as given, and names compare with case.
  EXPECT_NE(ElementTag::from_name("font"), ElementTag::unknown("FONT"));
  // An unknown tag never equals a known kind, even when both read "div".
  EXPECT_NE(ElementTag::unknown("div"), ElementTag(TagKind::Div));
}

// Tags hold their unknown names apart from the records they were copied from, whichever way they were made.
TEST(ElementTagTest, CopiesAndMovesKeepTheirOwnNames) {
  for (const std::string name : {"x-widget", "#text", "#comment", ""}) {
    const ElementTag original = ElementTag::unknown(name);
    ElementTag copy = original;
    EXPECT_EQ(copy, original) << name;
    EXPECT_EQ(copy.as_str(), name);
    // From here on copy is moved from and is not read again.
    ElementTag moved = std::move(copy);
    EXPECT_EQ(moved.as_str(), name);
    ElementTag assigned(TagKind::P);
    assigned = moved;
    EXPECT_EQ(assigned, original) << name;
    // Replaces a name that was itself copied from moved, which would show up below if the two
    // shared storage.
    assigned = ElementTag::unknown("other");
    EXPECT_EQ(assigned.as_str(), "other");
    EXPECT_EQ(moved.as_str(), name) << "assigning over a copy leaves the source alone";
    EXPECT_EQ(original.as_str(), name);
  }
  // The unknown tag made with no name is the default tag.
  EXPECT_EQ(ElementTag::unknown(""), ElementTag());
  EXPECT_NE(ElementTag::unknown("#text"), ElementTag::unknown("#comment"));
}

// An optional text in one pointer: absent and empty differ, copies are deep, and it compares and converts as
// std::optional<std::string> does.
TEST(OptionalStringTest, BehavesAsAnOptionalText) {
  const OptionalString absent;
  const OptionalString empty = std::string();
  const OptionalString text = "abc";
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_NE(absent, empty);
  // Comparing with nullopt asks only whether there is a text, so the empty text would differ here.
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(text, std::string("abc"));
  EXPECT_EQ(text, std::optional<std::string>("abc"));
  EXPECT_NE(text, std::optional<std::string>());
  EXPECT_NE(absent, "");
  EXPECT_EQ(absent.value_or("fallback"), "fallback");
  EXPECT_EQ(text.value_or("fallback"), "abc");
  // value() throws on an absent text, as opposed to value_or, which takes the fallback.
  EXPECT_THROW((void)absent.value(), std::bad_optional_access);

  OptionalString copy = text;
  // Writes through the pointer-like access, changing the copy in place.
  copy->append("d");
  EXPECT_EQ(copy, "abcd");
  EXPECT_EQ(text, "abc") << "copies are deep";
  copy = std::nullopt;
  EXPECT_FALSE(copy.has_value());
  copy = std::optional<std::string>("x");
  EXPECT_EQ(copy, "x");

  const std::optional<std::string> out = text;
  EXPECT_EQ(out, "abc");
  // The view owns no characters and is usable only while text lives.
  const std::optional<std::string_view> view = text;
  EXPECT_EQ(view, "abc");
  EXPECT_EQ(std::optional<std::string>(absent), std::nullopt);
}

}  // namespace
}  // namespace morva::web
