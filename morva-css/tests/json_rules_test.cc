// The shared JSON rules: how values are named in messages, keywords, records, tuple alternatives,
// pairs, lists, optional values and scalars.
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "json_test_support.h"
#include "morva-css/values/values.h"

namespace morva::css {
namespace {

using testing::expect_accepted;
using testing::expect_refusals;
using testing::parse;
using testing::read_error;
using testing::read_ok;

// A number's spelling decides its kind: 2.0 is a floating point value even though it is whole, and
// 1e2 is shown as 100.0. Small values are written out without an exponent, and strings are quoted
// with their escapes put back.
TEST(JsonRules, MessagesNameTheValueMet) {
  // A boolean reader refuses every other kind, so its messages show how each kind is named.
  expect_refusals<bool>({
      {"null", "invalid type: unit value, expected a boolean"},
      {"5", "invalid type: integer `5`, expected a boolean"},
      {"-5", "invalid type: integer `-5`, expected a boolean"},
      {"1.5", "invalid type: floating point `1.5`, expected a boolean"},
      {"2.0", "invalid type: floating point `2.0`, expected a boolean"},
      {"1e2", "invalid type: floating point `100.0`, expected a boolean"},
      {"1e-7", "invalid type: floating point `0.0000001`, expected a boolean"},
      {R"("a\"b\\c\n")", R"(invalid type: string "a\"b\\c\n", expected a boolean)"},
      {"[]", "invalid type: sequence, expected a boolean"},
      {"{}", "invalid type: map, expected a boolean"},
  });
  // Booleans need another reader to be refused, because the bool reader accepts them. The float
  // reader shows how both are named.
  expect_refusals<float>({
      {"true", "invalid type: boolean `true`, expected f32"},
      {"false", "invalid type: boolean `false`, expected f32"},
  });
}

// A keyword without a payload can be written as a plain string or as an object whose one member
// holds null. Both forms lead to the same enumerator, and the object form accepts nothing but null
// as its value.
TEST(JsonRules, KeywordIsANameOrASingleMemberObjectWithNull) {
  EXPECT_EQ(read_ok<Display>(R"("contents")"), Display::Contents);
  EXPECT_EQ(read_ok<Display>(R"({"contents": null})"), Display::Contents);
  // An object with no members or with two is an invalid value, since its kind is right but its
  // size is not. Other kinds of JSON value are an invalid type. With one member, the complaint is
  // about what that member holds.
  expect_refusals<Display>({
      {R"({"contents": {}})", "invalid type: map, expected unit"},
      {R"({"none": 1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"block": null, "none": null})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: unit value, expected string or map"},
      {"5", "invalid type: integer `5`, expected string or map"},
      {R"(["block"])", "invalid type: sequence, expected string or map"},
  });
  // Names compare exactly: no case folding, no trimming.
  EXPECT_EQ(read_error<FontKerning>(R"("Normal")"),
            "unknown variant `Normal`, expected one of `auto`, `normal`, `none`");
  // The message quotes the name just as it was met, leading space included, which makes stray
  // blanks visible.
  EXPECT_EQ(read_error<FontKerning>(R"(" normal")"),
            "unknown variant ` normal`, expected one of `auto`, `normal`, `none`");
  EXPECT_EQ(read_error<FontKerning>(R"({"normal": null, "none": null})"),
            "invalid value: map, expected map with a single key");
}

// The wording depends on how many names there are: one is given alone, two are joined with "or",
// and three or more follow "one of" as a comma-separated list. Reordering or adding an enumerator
// therefore changes these messages.
TEST(JsonRules, UnknownNameListsEveryNameInDeclarationOrder) {
  EXPECT_EQ(read_error<PositionTryOrder>(R"("most_width")"), "unknown variant `most_width`, expected `normal`");
  EXPECT_EQ(read_error<MaskType>(R"("match_source")"),
            "unknown variant `match_source`, expected `luminance` or `alpha`");
  EXPECT_EQ(read_error<ColorScheme>(R"("light-dark")"),
            "unknown variant `light-dark`, expected one of `normal`, `light`, `dark`, `light_dark`");
}

TEST(JsonRules, RecordObjectFormVisitsMembersInDocumentOrder) {
  // The unknown member foo is skipped along with its nested value, and track may come before thumb
  // because members are matched by name.
  const auto color = read_ok<ScrollbarColor>(R"({"foo": [1, {"bar": null}], "track": "#eeeeee", "thumb": "#336699"})");
  EXPECT_EQ(color.thumb, Color::rgba(0x33, 0x66, 0x99));
  EXPECT_EQ(color.track, Color::rgba(0xee, 0xee, 0xee));
  // Missing fields are looked for after the members have been read, in declaration order, so an
  // empty object reports thumb and not track. With two bad members, track is reported because it
  // is written first.
  expect_refusals<ScrollbarColor>({
      {"{}", "missing field `thumb`"},
      {R"({"thumb": "#000000"})", "missing field `track`"},
      // The first bad member in document order decides, before any missing field.
      {R"({"track": 5, "thumb": 6})", "invalid type: integer `5`, expected a string"},
      {R"({"track": "#000000", "thumb": "000000"})",
       R"(color must start with '#' (e.g. "#rrggbb" or "#rrggbbaa"))"},
      {R"("#000000")", R"(invalid type: string "#000000", expected struct ScrollbarColor)"},
      {"null", "invalid type: unit value, expected struct ScrollbarColor"},
  });
}

// A record may also be written as an array, where position replaces the name: the first element is
// thumb and the second is track.
TEST(JsonRules, RecordArrayFormTakesFieldsInDeclarationOrder) {
  const auto color = read_ok<ScrollbarColor>(R"(["#336699", "#eeeeee"])");
  EXPECT_EQ(color.thumb, Color::rgba(0x33, 0x66, 0x99));
  // Too few elements and too many give different messages: a short array names the record and its
  // size, while a long one only asks for fewer elements. In the last row the integer is reported
  // although the array is also too long.
  expect_refusals<ScrollbarColor>({
      {"[]", "invalid length 0, expected struct ScrollbarColor with 2 elements"},
      {R"(["#000000"])", "invalid length 1, expected struct ScrollbarColor with 2 elements"},
      {R"(["#000000", "#000000", "#000000"])", "invalid length 3, expected fewer elements in array"},
      // A bad element is met before the count is checked.
      {R"(["#000000", 1, "#000000"])", "invalid type: integer `1`, expected a string"},
  });
  // The same rules hold for a record of four floats. Three values stop short of left, the last
  // field, whether they are given by position or by name.
  expect_refusals<Sides<float>>({
      {"[1, 2, 3]", "invalid length 3, expected struct Sides with 4 elements"},
      {R"({"top": 1, "right": 2, "bottom": 3})", "missing field `left`"},
  });
}

// Two layers deal with a repeated key. The text parser merges repeats before the reader sees them,
// so the reader's own check can be reached only with a tree built by hand.
TEST(JsonRules, RepeatedKeys) {
  // Parsed text keeps one entry per key, holding the value written last.
  const auto color = read_ok<ScrollbarColor>(R"({"thumb": "#000000", "track": "#000000", "thumb": "#ffffff"})");
  EXPECT_EQ(color.thumb, Color::rgba(255, 255, 255));

  // A value tree that does hold a key twice is refused rather than read twice.
  Json tree = Json::object();
  // Appending straight to the underlying container does not look for an equal key, so the tree
  // really holds thumb twice.
  auto& members = tree.get_ref<Json::object_t&>();
  members.emplace_back("thumb", Json("#000000"));
  members.emplace_back("track", Json("#000000"));
  members.emplace_back("thumb", Json("#ffffff"));
  auto result = deserialize<ScrollbarColor>(tree);
  // The message can be read only from a failed result, so the test stops here if the tree was
  // accepted.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "duplicate field `thumb`");
}

// An alternative with several values is written as an object with one member, whose array holds
// the values in order. Each element is read by its own type's rules, so the step position may
// itself take the object form.
TEST(JsonRules, TupleAlternatives) {
  const auto steps = read_ok<TimingFunction>(R"({"steps": [4, "end"]})");
  EXPECT_EQ(steps, TimingFunction::steps(4, StepPosition::End));
  EXPECT_EQ(read_ok<TimingFunction>(R"({"steps": [4, {"start": null}]})"),
            TimingFunction::steps(4, StepPosition::Start));
  EXPECT_EQ(read_ok<TimingFunction>(R"({"cubic_bezier": [0.25, 0.1, 0.25, 1]})"),
            TimingFunction::cubic_bezier(0.25f, 0.1f, 0.25f, 1.0f));
  // An empty array is reported as a unit value, not as length 0, which sets tuple alternatives
  // apart from records and pairs. For the step count, 2.5 has the wrong type, while -1 is an
  // integer that u32 cannot hold and so is an invalid value.
  expect_refusals<TimingFunction>({
      {R"("cubic_bezier")", "invalid type: unit variant, expected tuple variant"},
      {R"({"cubic_bezier": 5})", "invalid type: integer `5`, expected tuple variant"},
      {R"({"cubic_bezier": {"x1": 0}})", "invalid type: map, expected tuple variant"},
      {R"({"cubic_bezier": []})", "invalid type: unit value, expected tuple variant TimingFunction::CubicBezier"},
      {R"({"cubic_bezier": [1, 2, 3]})",
       "invalid length 3, expected tuple variant TimingFunction::CubicBezier with 4 elements"},
      {R"({"cubic_bezier": [1, 2, 3, 4, 5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"steps": [4]})", "invalid length 1, expected tuple variant TimingFunction::Steps with 2 elements"},
      {R"({"steps": [2.5, "end"]})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"steps": [-1, "end"]})", "invalid value: integer `-1`, expected u32"},
      {R"({"steps": [1, "middle"]})", "unknown variant `middle`, expected `start` or `end`"},
  });
}

// Each container names itself differently in its messages: a pair is a tuple of size 2, a fixed
// array is an array of length 2, and a list is a sequence.
TEST(JsonRules, PairsArraysListsAndOptionalValues) {
  using Pair = std::pair<float, float>;
  EXPECT_EQ(read_ok<Pair>("[1.5, 2]"), Pair(1.5f, 2.0f));
  // Unlike a record, a pair has no object form, so members named x and y are refused as a map.
  expect_refusals<Pair>({
      {"1.5", "invalid type: floating point `1.5`, expected a tuple of size 2"},
      {R"({"x": 0.5, "y": 0.5})", "invalid type: map, expected a tuple of size 2"},
      {"[]", "invalid length 0, expected a tuple of size 2"},
      {"[1.5]", "invalid length 1, expected a tuple of size 2"},
      {"[1, 2, 3]", "invalid length 3, expected fewer elements in array"},
  });
  using Translate = std::array<LengthPercentage, 2>;
  // One good element is still too few, since a fixed array needs its exact length.
  expect_refusals<Translate>({
      {"null", "invalid type: unit value, expected an array of length 2"},
      {R"([{"percentage": 5}])", "invalid length 1, expected an array of length 2"},
  });
  using Tracks = std::vector<GridTrackSize>;
  // Plain and payload alternatives can be mixed in one list. The bare name auto gives the same
  // value as a default GridTrackSize.
  const auto tracks = read_ok<Tracks>(R"([{"px": 100}, {"fr": 1}, "auto"])");
  EXPECT_EQ(tracks, (Tracks{GridTrackSize::px(100), GridTrackSize::fr(1), GridTrackSize{}}));
  EXPECT_TRUE(read_ok<Tracks>("[]").empty());
  // A list has no minimum length, but null does not stand for an empty one. An element's failure
  // is passed on unchanged, with no index: fr needs a number, so the bare name is refused.
  expect_refusals<Tracks>({
      {"null", "invalid type: unit value, expected a sequence"},
      {R"("auto")", R"(invalid type: string "auto", expected a sequence)"},
      {R"(["auto", "fr"])", "invalid type: unit variant, expected newtype variant"},
  });
  // Null is handled by the optional wrapper, and any other value goes to the inner reader with its
  // usual messages. The plain type refuses null.
  EXPECT_EQ(read_ok<std::optional<AlignItems>>("null"), std::nullopt);
  EXPECT_EQ(read_ok<std::optional<AlignItems>>(R"("center")"), AlignItems::Center);
  EXPECT_EQ(read_error<AlignItems>("null"), "invalid type: unit value, expected string or map");
  EXPECT_EQ(read_error<std::optional<AlignItems>>(R"("start")"),
            "unknown variant `start`, expected one of `stretch`, `flex_start`, `flex_end`, `center`, `baseline`");
}

// A float can be written as an integer or with a fraction, and the value is rounded to the nearest
// float.
TEST(JsonRules, Floats) {
  EXPECT_EQ(read_ok<float>("16"), 16.0f);
  EXPECT_EQ(read_ok<float>("16.0"), 16.0f);
  EXPECT_EQ(read_ok<float>("-3"), -3.0f);
  EXPECT_EQ(read_ok<float>("0.1"), 0.1f);
  // A number too large for a float is accepted and becomes infinity of the same sign.
  EXPECT_EQ(read_ok<float>("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_ok<float>("-1e39"), -std::numeric_limits<float>::infinity());
  // Above the largest float but nearer to it than to the next power of two: rounds down.
  EXPECT_EQ(read_ok<float>("3.4028235e38"), std::numeric_limits<float>::max());
  // The largest unsigned 64-bit integer is still read as a number. It has no exact float and
  // rounds to 2 to the power 64.
  EXPECT_EQ(read_ok<float>("18446744073709551615"), 18446744073709551615.0f);
  expect_refusals<float>({
      {"null", "invalid type: unit value, expected f32"},
      {R"("1.2")", R"(invalid type: string "1.2", expected f32)"},
      {"[1]", "invalid type: sequence, expected f32"},
  });
}

// The limits of each width are accepted and the next integer beyond is refused. For int32,
// -2147483648 is read and -2147483649 is not.
TEST(JsonRules, IntegersKeepTheirWidthAndRefuseFloats) {
  EXPECT_EQ(read_ok<std::int32_t>("-2147483648"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(read_ok<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(read_ok<std::int16_t>("-3"), -3);
  EXPECT_EQ(read_ok<std::uint16_t>("65535"), 65535);
  // There are two kinds of refusal: an integer out of range is an invalid value, while a number
  // written with a fraction is an invalid type, even 3.0, which would convert without loss.
  expect_refusals<std::int32_t>({
      {"2147483648", "invalid value: integer `2147483648`, expected i32"},
      {"-2147483649", "invalid value: integer `-2147483649`, expected i32"},
      {"3.0", "invalid type: floating point `3.0`, expected i32"},
      {"2.5", "invalid type: floating point `2.5`, expected i32"},
      {R"("3")", R"(invalid type: string "3", expected i32)"},
  });
  // An exponent also makes a number floating point, so 1e2 is refused although it equals 100.
  expect_refusals<std::uint32_t>({
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"2.0", "invalid type: floating point `2.0`, expected u32"},
      {"1e2", "invalid type: floating point `100.0`, expected u32"},
  });
  expect_refusals<std::int16_t>({{"32768", "invalid value: integer `32768`, expected i16"}});
  expect_refusals<std::uint16_t>({
      {"65536", "invalid value: integer `65536`, expected u16"},
      {"-1", "invalid value: integer `-1`, expected u16"},
      {"2.0", "invalid type: floating point `2.0`, expected u16"},
  });
}

TEST(JsonRules, OptionalScalarFieldsOfTheRecord) {
  // z_index, line_clamp and the grid lines and spans are optional integers.
  EXPECT_EQ(read_ok<std::optional<std::int32_t>>("null"), std::nullopt);
  EXPECT_EQ(read_ok<std::optional<std::int32_t>>("-5"), -5);
  EXPECT_EQ(read_error<std::optional<std::int32_t>>("2.5"), "invalid type: floating point `2.5`, expected i32");
  EXPECT_EQ(read_ok<std::optional<std::uint32_t>>("null"), std::nullopt);
  EXPECT_EQ(read_ok<std::optional<std::uint32_t>>("3"), 3u);
  EXPECT_EQ(read_ok<std::optional<std::uint32_t>>("4294967295"), 4294967295u);
  // Wrapping the type in an optional does not widen the range or loosen the type, and the messages
  // are those of the plain integer.
  expect_refusals<std::optional<std::uint32_t>>({
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"3.0", "invalid type: floating point `3.0`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
  });
  EXPECT_EQ(read_ok<std::optional<std::int16_t>>("-3"), -3);
  EXPECT_EQ(read_ok<std::optional<std::uint16_t>>("65535"), 65535);
  EXPECT_EQ(read_ok<std::optional<std::string>>("null"), std::nullopt);
  EXPECT_EQ(read_ok<std::optional<std::string>>(R"("main")"), "main");
  EXPECT_EQ(read_ok<std::optional<float>>("1.5"), 1.5f);

  // Reading a whole value gives the same answers.
  EXPECT_EQ(deserialize<std::int32_t>(parse("-5")).value(), -5);
  // The error is read straight from the result here, without the helpers, to show that the message
  // itself is the same.
  EXPECT_EQ(deserialize<std::uint32_t>(parse("4294967296")).error().message(), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(deserialize<float>(parse("1")).value(), 1.0f);
  EXPECT_EQ(deserialize<bool>(parse("1")).error().message(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(deserialize<std::string>(parse("5")).error().message(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(deserialize<std::int16_t>(parse("-3")).value(), -3);
  EXPECT_EQ(deserialize<std::uint16_t>(parse("-1")).error().message(), "invalid value: integer `-1`, expected u16");
}

// A character is a string holding exactly one code point.
TEST(JsonRules, Characters) {
  EXPECT_EQ(read_ok<char32_t>(R"("•")"), U'\u2022');
  // This emoji takes four bytes in UTF-8 but counts as one character, so length is not measured in
  // bytes.
  EXPECT_EQ(read_ok<char32_t>(R"("🙂")"), U'\U0001F642');
  // A string of the wrong length is an invalid value, while a number is an invalid type, because
  // its kind is already wrong.
  expect_refusals<char32_t>({
      {R"("")", R"(invalid value: string "", expected a character)"},
      {R"("ab")", R"(invalid value: string "ab", expected a character)"},
      {"5", "invalid type: integer `5`, expected a character"},
  });
}

TEST(JsonRules, WritingScalars) {
  EXPECT_EQ(testing::written(0.1f), "0.10000000149011612");  // the exact widening of the float
  // JSON has no way to write NaN or infinity, so both become null. The float reader refuses null,
  // so these values do not survive being written and read back.
  EXPECT_EQ(testing::written(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(testing::written(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(testing::written(std::int32_t{-4}), "-4");
  EXPECT_EQ(testing::written(std::uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(testing::written(U'\U0001F642'), "\"🙂\"");
  EXPECT_EQ(testing::written(std::optional<float>{}), "null");
  // An optional that holds an empty list is written as [], which keeps it distinct from an
  // optional with no value, written as null.
  EXPECT_EQ(testing::written(std::optional<std::vector<std::string>>{std::vector<std::string>{}}), "[]");
}

}  // namespace
}  // namespace morva::css
