// Reading typed values straight from JSON text: the grammar and its messages, where a failure is
// placed, the nesting allowance, and the record, keyword, tagged, number and map rules on small
// records of the test's own, each checked against the value reader of the same description.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/json/text_decoder.h"
#include "morva-base/tests/json_records.h"

namespace morva::base::json::testing {
// This file's types are its own: two test files of one binary that each define a Shape in one namespace break
// the one-definition rule, and an optimised build then reads one file's values with the other's templates.
namespace {

using TextMap = std::unordered_map<std::string, double>;

// The enumerators stand in the order of kModes, since the description pairs a name with a value by
// position: "duplex" at index 2 reads as Mode::Duplex, which is 2. Reordering one list without the
// other would make names read as the wrong mode.
enum class Mode : std::uint8_t { Pull, Push, Duplex };
constexpr std::array<std::string_view, 3> kModes = {"pull", "push", "duplex"};

// Carries a keyword and two integers of different width and sign, so that the range and type
// messages can be told apart by the type they name, i32 or u16.
struct Moded {
  Mode mode = Mode::Pull;
  std::int32_t order = 0;
  std::uint16_t span = 0;
  friend bool operator==(const Moded&, const Moded&) = default;
};

// Each field has Presence::Default, so a test text may give a single key, such as {"span": -1},
// and fail on that key's value instead of on a missing field.
constexpr auto describe(std::type_identity<Moded>) {
  return record<Moded>("Moded", field("mode", &Moded::mode, Presence::Default, keyword<Mode>(kModes)),
                       field("order", &Moded::order, Presence::Default), field("span", &Moded::span, Presence::Default));
}

// A tagged value: a bare name, one number, two numbers.
struct Shape {
  enum class Kind : std::uint8_t { None, Circle, Pair };
  Kind kind = Kind::None;
  float radius = 0;
  float a = 0;
  float b = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};
// Same order as Shape::Kind, and also the order in which the "expected one of" message lists the
// names.
constexpr std::array<std::string_view, 3> kShapes = {"none", "circle", "pair"};

// Kind::None has no when() clause because it carries no payload: it is read from "none" or
// {"none": null}. Circle takes one bare number after its name, and Pair takes an array of exactly
// two.
constexpr auto describe(std::type_identity<Shape>) {
  return tagged(&Shape::kind, std::span<const std::string_view>(kShapes),
                when(Shape::Kind::Circle, newtype(&Shape::radius)),
                when(Shape::Kind::Pair, tuple("Shape::Pair", &Shape::a, &Shape::b)));
}

// Gives the message with its line and column. A successful read yields "<accepted>" instead, so a
// text that should have failed shows up as a plain string mismatch and error() is not called on a
// success.
template <class T>
std::string text_error(std::string_view text) {
  auto read = read_document_text<T>(text);
  return read ? std::string("<accepted>") : read.error().display();
}

// Like text_error() but without the place, for cases where the wording matters and the column
// would only add noise.
template <class T>
std::string message_of(std::string_view text) {
  auto read = read_document_text<T>(text);
  return read ? std::string("<accepted>") : read.error().message;
}

TEST(JsonTextGrammar, MessagesAndPlaces) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1] 2", "trailing characters at line 1 column 5"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1e999]", "number out of range at line 1 column 2"},
      {"\n\n  [1,\n x]", "expected value at line 4 column 2"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_error<std::vector<int>>(c.text), c.error) << c.text;

  const Case strings[] = {
      {R"("a\qb")", "invalid escape at line 1 column 4"},
      {R"("\ud800")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\ud800\x")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 6"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("abc)", "EOF while parsing a string at line 1 column 5"},
  };
  for (const Case& c : strings) EXPECT_EQ(text_error<std::string>(c.text), c.error) << c.text;
  // The surrogate pair joins into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
  // is F0 9F 98 80 in UTF-8. Writing the halves separately would give invalid UTF-8.
  auto decoded = read_document_text<std::string>(R"("\u0061\ud83d\ude00\n")");
  ASSERT_TRUE(decoded) << decoded.error().display();
  EXPECT_EQ(*decoded, "a\xF0\x9F\x98\x80\n");

  // The place is that of the character that broke the rule, after any blanks: in {"a" 1} the space
  // at column 5 is passed over and the 1 at column 6 is reported.
  const Case objects[] = {
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a": 1,})", "trailing comma at line 1 column 9"},
      {R"({1: 1})", "key must be a string at line 1 column 2"},
      {R"({"a": 1 "b": 2})", "expected `,` or `}` at line 1 column 9"},
  };
  for (const Case& c : objects) {
    EXPECT_EQ(text_error<TextMap>(c.text), c.error) << c.text;
  }
}

TEST(JsonTextGrammar, NestingAllowanceHolds127OpenContainers) {
  // Opens depth arrays one inside the other and closes them again, so bracket number n sits at
  // column n.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string held_text = nested(127);
  const std::string deep_text = nested(128);
  // Uses the reader directly, as skip_value() walks the containers without building a value of
  // some C++ type. Errors it returns get their line and column from located() on the same reader.
  TextReader ok(held_text);
  auto held = ok.skip_value();
  ASSERT_TRUE(held) << ok.located(held.error()).display();
  EXPECT_TRUE(ok.finish());
  TextReader deep(deep_text);
  auto failed = deep.skip_value();
  ASSERT_FALSE(failed);
  // The 128th opening bracket is the one refused, so the failure comes on the way in, before a
  // closing bracket is read.
  EXPECT_EQ(deep.located(failed.error()).display(), "recursion limit exceeded at line 1 column 128");
  // Leaving a container gives its unit back: many shallow ones in a row never run out.
  std::string wide = "[";
  // Makes 600 inner arrays in 300 pairs, never more than three deep with the outer one. If a
  // closed array kept its unit, the allowance of 127 would be gone within the first 64 pairs.
  for (int i = 0; i < 300; ++i) wide += (i ? ",[[]]" : "[[]]");
  wide += "]";
  TextReader shallow(wide);
  EXPECT_TRUE(shallow.skip_value());
}

TEST(JsonTextRecord, ReadsWhatTheValueReaderReads) {
  // Mixes objects, arrays that give the fields by position, and wrong shapes. The list doesn't say
  // which texts are accepted; the rule is that both readers give the same verdict.
  const char* agreeing[] = {
      R"({"extra": [1, {"x": null}], "name": "a", "count": 3})",
      R"({"name": "a", "labels": ["x"], "weight": 4})",
      R"(["a", null])",
      R"(["a", 1, 3.5, ["t"]])",
      R"({"count": 1})",
      R"(["a"])",
      R"(["a", 1, 3.5, [], 9])",
      R"({"name": 5})",
      R"("a")",
  };
  for (const char* text : agreeing) {
    auto from_text = read_document_text<Item>(text);
    auto from_value = deserialize<Item>(Json::parse(text));
    // Has to be fatal: the branches below take the value or the error of both results on the
    // strength of this one comparison.
    ASSERT_EQ(from_text.has_value(), from_value.has_value()) << text;
    if (from_text) {
      EXPECT_EQ(*from_text, *from_value) << text;
    } else if (std::string_view(text) != R"(["a", 1, 3.5, [], 9])") {
      // The array with a fifth element is left out of the wording check only. Both readers must
      // still refuse it, but they describe the surplus differently.
      EXPECT_EQ(from_text.error().message, from_value.error().message()) << text;
    }
  }
  // Where text sees more than a parsed value.
  EXPECT_EQ(message_of<Item>(R"(["a", 1, 3.5, [], 9])"), "trailing characters");
  // The duplicate is found before the colon: whatever follows is never read.
  EXPECT_EQ(text_error<Item>(R"({"name": "a", "name" [})"), "duplicate field `name` at line 1 column 21");
  // A null counts as giving the field, although it leaves the optional empty, so the second
  // "count" is a repeat and does not fill the gap.
  EXPECT_EQ(message_of<Item>(R"({"name": "a", "count": null, "count": 2})"), "duplicate field `count`");
  // "labels" is another spelling of the same field, so the two keys collide, and the message uses
  // the field's main name whichever spelling came second.
  EXPECT_EQ(message_of<Item>(R"({"name": "a", "tags": [], "labels": []})"), "duplicate field `tags`");
  // Keys that name no field may repeat, but their values must be well formed.
  EXPECT_EQ(message_of<Item>(R"({"x": {"y": 1}, "x": 2, "name": "a"})"), "<accepted>");
  // Skipping an unknown key's value still parses it, so the brace inside the open array is an
  // error.
  EXPECT_EQ(message_of<Item>(R"({"x": [}, "name": "a"})"), "expected value");
  EXPECT_EQ(text_error<Item>("{\n  \"count\": 1\n}"), "missing field `name` at line 3 column 2");
}

TEST(JsonTextRecord, NumbersKeywordsAndMaps) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The integers lie one step outside their ranges: 2147483648 is the i32 maximum plus one, and -1
  // is just below the u16 minimum. A float literal is refused for an integer field even when its
  // fraction is zero. Keywords match case exactly, and their object form holds one name with a
  // null payload, so a second name fails.
  const Case cases[] = {
      {R"({"order": 1.0})", "invalid type: floating point `1.0`, expected i32"},
      {R"({"order": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"span": -1})", "invalid value: integer `-1`, expected u16"},
      {R"({"span": "1"})", "invalid type: string \"1\", expected u16"},
      {R"({"mode": "Push"})", "unknown variant `Push`, expected one of `pull`, `push`, `duplex`"},
      {R"({"mode": {"push": null, "pull": null}})", "expected value"},
      {R"({"mode": 3})", "expected value"},
      {R"({"mode": {"push": 1}})", "invalid type: integer `1`, expected unit"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of<Moded>(c.text), c.message) << c.text;
  // The object form with null means the same as the bare keyword, and 65535 is the largest value a
  // u16 takes.
  auto keyed = read_document_text<Moded>(R"({"mode": {"duplex": null}, "order": -7, "span": 65535})");
  ASSERT_TRUE(keyed) << keyed.error().display();
  EXPECT_EQ(*keyed, (Moded{Mode::Duplex, -7, 65535}));
  // An integer literal is fine for a float field. The value differs from the default of 2.5, so a
  // reader that ignored the key would be caught.
  auto weight = read_document_text<Item>(R"({"name": "a", "weight": 3})");
  ASSERT_TRUE(weight);
  EXPECT_EQ(weight->weight, 3.0f);

  // Unlike a record field, a map key may repeat, and the last value wins: 700 replaces 600.
  auto map = read_document_text<TextMap>(R"({"md": 600, "md": 700})");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("md"), 700.0);
  // Null is not taken as an empty map or, below, as an empty sequence.
  EXPECT_EQ(message_of<TextMap>("null"), "invalid type: unit value, expected a map");
  EXPECT_EQ(message_of<std::vector<int>>("null"), "invalid type: unit value, expected a sequence");
}

TEST(JsonTextTagged, AlternativesInTheirForms) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A bare name is refused for an alternative that needs a payload. A pair that is too short is
  // reported with its length, while a third number is found where the closing bracket should be
  // and so reads as trailing characters.
  const Case cases[] = {
      {R"("circle")", "invalid type: unit variant, expected newtype variant"},
      {R"("pair")", "invalid type: unit variant, expected tuple variant"},
      {R"({"pair": 1})", "invalid type: integer `1`, expected tuple variant Shape::Pair"},
      {R"({"pair": [1]})", "invalid length 1, expected tuple variant Shape::Pair with 2 elements"},
      {R"({"pair": [1, 2, 3]})", "trailing characters"},
      {R"({"none": 0})", "invalid type: integer `0`, expected unit"},
      {R"({"circle": 1, "none": null})", "expected value"},
      {R"("Circle")", "unknown variant `Circle`, expected one of `none`, `circle`, `pair`"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of<Shape>(c.text), c.message) << c.text;
  // Covers both spellings of the alternative without a payload, then one text for each alternative
  // with one. Integers and fractions may be mixed inside a pair.
  const char* good[] = {R"("none")", R"({"none": null})", R"({"circle": 4})", R"({"pair": [1, 2.5]})"};
  for (const char* text : good) {
    auto from_text = read_document_text<Shape>(text);
    ASSERT_TRUE(from_text) << text << ": " << from_text.error().display();
    EXPECT_EQ(*from_text, *deserialize<Shape>(Json::parse(text))) << text;
  }
}

}  // namespace
}  // namespace morva::base::json::testing
