// Reading and writing the computed style as JSON: the written form of the default record, the two
// read forms, partial groups, the failures and their messages, and round trips of generated records.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-css/computed_style_json.h"
#include "morva-css/tests/computed_style_samples.h"

namespace morva::css {
namespace {

// Checks the JSON writer and reader of the computed style, first each against fixed values and
// then one against the other. The writer emits one key per field in declaration order, and the
// reader's array form relies on that same order, so the two must change together. Objects and
// arrays are both laid over the default record, which is why many tests build an expected record
// by changing a few fields of a fresh one. Failures are compared by their full message.
Json parse(std::string_view text) { return Json::parse(text); }

// A failed read is recorded without stopping the test, and the default record is returned so that
// the caller's checks can still run. Later mismatches in the same test may just follow from that
// first failure.
ComputedStyle read_ok(const Json& value) {
  auto style = deserialize_computed_style(value);
  EXPECT_TRUE(style.has_value()) << (style ? "" : style.error().message());
  return style ? *style : ComputedStyle{};
}

// An unexpected success gives a text that matches no expected message, so the comparison in the
// caller fails and shows why.
std::string read_error(const Json& value) {
  auto style = deserialize_computed_style(value);
  if (style) return "(no error)";
  return style.error().message();
}

TEST(ComputedStyleWrite, DefaultGives309KeysInDeclarationOrder) {
  const Json json = serialize_computed_style(ComputedStyle::default_value());
  ASSERT_TRUE(json.is_object());
  // This check is fatal because the loop below uses each key's position as an index into the field
  // name table.
  ASSERT_EQ(json.size(), 309u);
  std::size_t i = 0;
  for (auto it = json.begin(); it != json.end(); ++it, ++i) {
    // Order matters beyond looks: a record in array form has no keys, and its values are matched
    // to fields by position alone.
    EXPECT_EQ(it.key(), kComputedStyleFieldNames[i]);
  }
  EXPECT_EQ(json.at("z_index"), Json(nullptr));
  EXPECT_EQ(json.at("background_image"), Json::array());
  // This keyword is capitalised, while the others checked here are lower case. The reader refuses
  // "normal" for this field.
  EXPECT_EQ(json.at("align_items_specified"), Json("Normal"));
  EXPECT_EQ(json.at("position_try_order"), Json("normal"));
  EXPECT_EQ(json.at("display"), Json("inline"));
  EXPECT_EQ(json.at("float"), Json("none"));
  EXPECT_EQ(json.at("opacity"), Json(1.0));
  EXPECT_EQ(json.at("orphans"), Json(2));
  // The JSON library compares an integer 2 and a float 2.0 as equal, so the line above would
  // accept either; the number's type needs its own check.
  EXPECT_TRUE(json.at("orphans").is_number_integer());
  // The default stroke is black with alpha 0, so its alpha digits are written. The default colour
  // is opaque and takes the six-digit form.
  EXPECT_EQ(json.at("stroke"), Json("#00000000"));
  EXPECT_EQ(json.at("color"), Json("#000000"));
  EXPECT_EQ(json.at("border_spacing"), parse("[0.0, 0.0]"));
  EXPECT_EQ(json.at("padding_block_start"), parse(R"({"length": "zero"})"));
  EXPECT_EQ(json.at("scroll_padding"), parse(R"({"top": "auto", "right": "auto", "bottom": "auto", "left": "auto"})"));
  EXPECT_EQ(json.at("grid_template_areas"), Json(nullptr));
}

TEST(ComputedStyleWrite, FontAndTextGroupsCarryAllTheirKeysInOrder) {
  const Json json = serialize_computed_style(ComputedStyle::default_value());
  const Json& font = json.at("font");
  ASSERT_EQ(font.size(), 10u);
  EXPECT_EQ(font.begin().key(), "family");
  EXPECT_EQ(font.at("family"), Json("serif"));
  EXPECT_EQ(font.at("weight"), Json(400.0));
  EXPECT_EQ(font.at("size_adjust"), Json(nullptr));
  // The end iterator is stepped back once to reach the last key. First key, last key and count
  // together catch a member added, dropped or moved at either end.
  EXPECT_EQ((--font.end()).key(), "variation_settings");
  const Json& text = json.at("text");
  ASSERT_EQ(text.size(), 21u);
  EXPECT_EQ(text.begin().key(), "align");
  EXPECT_EQ(text.at("tab_size"), Json(32.0));
  EXPECT_EQ((--text.end()).key(), "text_size_adjust");
}

TEST(ComputedStyleWrite, NonFiniteFloatsAreWrittenAsNull) {
  ComputedStyle s;
  s.opacity = std::numeric_limits<float>::quiet_NaN();
  s.aspect_ratio = std::numeric_limits<float>::infinity();
  s.zoom = -std::numeric_limits<float>::infinity();
  const Json json = serialize_computed_style(s);
  // The null must be in the JSON value itself. Looking at printed text would prove less, since the
  // library prints any non-finite number as null.
  EXPECT_EQ(json.at("opacity"), Json(nullptr));
  EXPECT_EQ(json.at("aspect_ratio"), Json(nullptr));
  EXPECT_EQ(json.at("zoom"), Json(nullptr));

  // A non-optional float does not take null back; an optional one reads it as absent.
  EXPECT_EQ(read_error(json), "invalid type: unit value, expected f32");
  // The infinite aspect ratio above is thus lost in a round trip: it is written as null and read
  // back as absent.
  EXPECT_FALSE(read_ok(parse(R"({"aspect_ratio": null})")).aspect_ratio.has_value());
}

TEST(ComputedStyleWrite, FloatsKeepTheirExactValue) {
  ComputedStyle s;
  s.opacity = 0.1f;
  s.order = -7;
  s.grid_row_start = -3;
  const Json json = serialize_computed_style(s);
  // The float is widened to double, not shortened to its decimal form: 0.1f is written as about
  // 0.10000000149, which narrows back to the same float.
  EXPECT_EQ(json.at("opacity").get<double>(), static_cast<double>(0.1f));
  EXPECT_EQ(json.at("order"), Json(-7));
  EXPECT_TRUE(json.at("order").is_number_integer());
  EXPECT_EQ(json.at("grid_row_start"), Json(-3));
}

TEST(ComputedStyleRead, DefaultWrittenAndEmptyFormsReadAsTheDefault) {
  const ComputedStyle from_written = read_ok(serialize_computed_style(ComputedStyle::default_value()));
  EXPECT_TRUE(from_written.is_default());
  EXPECT_TRUE(read_ok(parse("{}")).is_default());
  // An empty array gives no positions at all, so each field keeps its default.
  EXPECT_TRUE(read_ok(parse("[]")).is_default());
  // Null for an optional field gives the same record as leaving the key out.
  EXPECT_TRUE(read_ok(parse(R"({"z_index": null, "grid_area": null, "scale": null})")).is_default());
}

TEST(ComputedStyleRead, ObjectFormOverwritesOnlyTheFieldsGiven) {
  // Opacity 1 is already the default, so the expected record below does not set it.
  const ComputedStyle s = read_ok(parse(R"({"opacity": 1, "color": "#ff0000", "order": 2, "z_index": -5})"));
  ComputedStyle expected;
  expected.color = Color::rgba(255, 0, 0);
  expected.order = 2;
  expected.z_index = -5;
  EXPECT_EQ(s, expected);

  // 1e39 is above the largest float, about 3.4e38, and becomes infinity instead of an error.
  // Integers differ: one out of range for its field is refused.
  EXPECT_EQ(read_ok(parse(R"({"opacity": 1e39})")).opacity, std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_ok(parse(R"({"math_depth": -1})")).math_depth, -1);
}

TEST(ComputedStyleRead, KeysThatNameNoFieldAreSkippedUnread) {
  // Names match exactly, so a capital, a hyphen or a trailing space makes a key unknown. Several
  // values here would be refused if their key did match, such as null for opacity, which proves
  // that they are not read.
  const Json json = parse(R"({
    "Opacity": null, "z-index": "x", "zoom ": [1, {"a": [null, {"b": {}}]}], "": 5, "font-size": {"deep": [[[]]]}
  })");
  EXPECT_TRUE(read_ok(json).is_default());
}

TEST(ComputedStyleRead, FontGroupKeepsTheMembersNotGiven) {
  // A nested group starts from its own defaults, just as the whole record does, so giving the size
  // leaves family, weight, stretch and style alone.
  const ComputedStyle sized = read_ok(parse(R"({"font": {"size": 20}})"));
  EXPECT_EQ(sized.font.size, 20.0f);
  EXPECT_EQ(sized.font.family, std::optional<std::string>("serif"));
  EXPECT_EQ(sized.font.weight.value, 400.0f);
  EXPECT_EQ(sized.font.stretch, 100.0f);
  EXPECT_EQ(sized.font.style, FontStyle::Normal);

  // Null is "no family", which differs from leaving the key out.
  const ComputedStyle no_family = read_ok(parse(R"({"font": {"family": null}})"));
  EXPECT_FALSE(no_family.font.family.has_value());
  EXPECT_EQ(no_family.font.size, 16.0f);

  const ComputedStyle text = read_ok(parse(R"({"text": {"align": "center"}})"));
  EXPECT_EQ(text.text.align, TextAlign::Center);
  EXPECT_EQ(text.text.tab_size, 32.0f);
  EXPECT_EQ(text.text.hyphens, Hyphens::Auto);
}

TEST(ComputedStyleRead, RecordValuedFieldsAreReplacedWhole) {
  const ComputedStyle s = read_ok(parse(R"({"margin": {
      "top": {"length": {"px": 1}}, "right": "auto", "bottom": {"percentage": 50}, "left": {"length": {"em": 2}}}})"));
  EXPECT_EQ(s.margin.top, LengthPercentageAuto::px(1.0f));
  EXPECT_EQ(s.margin.right, LengthPercentageAuto::automatic());
  EXPECT_EQ(s.margin.bottom, LengthPercentageAuto::percent(50.0f));
  EXPECT_EQ(s.margin.left, LengthPercentageAuto::from_length(Length::of(LengthUnit::Em, 2.0f)));
  // Logical and physical fields are held apart.
  EXPECT_EQ(s.margin_inline_start, LengthPercentageAuto::zero());

  // No side survives from the default: a margin with a side missing is refused, not merged.
  EXPECT_EQ(read_error(parse(R"({"margin": {"top": "auto", "right": "auto", "bottom": "auto"}})")),
            "missing field `left`");
}

TEST(ComputedStyleRead, ArrayFormReadsFieldsByPosition) {
  ComputedStyle expected;
  expected.display = Display::Flex;
  // Position 0 is display. An array shorter than the field list leaves the remaining fields at
  // their defaults.
  EXPECT_EQ(read_ok(parse(R"(["flex"])")), expected);

  expected.box_orient = BoxOrient::Horizontal;
  expected.line_clamp = 3;
  // The expected record builds on the one above: positions 1 and 2 are box_orient and line_clamp.
  EXPECT_EQ(read_ok(parse(R"(["flex", "horizontal", 3])")), expected);

  // All 309 positions, in the order the writer emits them.
  ComputedStyle changed;
  changed.zoom = 2.0f;
  changed.font.size = 12.0f;
  const Json written = serialize_computed_style(changed);
  Json full = Json::array();
  // Dropping the keys and keeping the order turns the written object into the array form.
  for (const auto& [key, value] : written.items()) full.push_back(value);
  ASSERT_EQ(full.size(), 309u);
  EXPECT_EQ(read_ok(full), changed);

  // Null at a position whose field is not optional is refused.
  EXPECT_TRUE(read_error(parse(R"([null])")).starts_with("invalid type: unit value")) << read_error(parse("[null]"));
}

TEST(ComputedStyleRead, TwoValueFieldsTakeExactlyTwoElements) {
  const ComputedStyle s = read_ok(parse(R"({"border_spacing": [1, 2.5], "scale": [2, 3],
      "translate": [{"percentage": 10}, {"length": "zero"}]})"));
  EXPECT_EQ(s.border_spacing, (TwoFloats{1.0f, 2.5f}));
  EXPECT_EQ(s.scale, (TwoFloats{2.0f, 3.0f}));
  EXPECT_EQ(s.translate, (TwoLengthPercentages{LengthPercentage::percent(10.0f), LengthPercentage::zero()}));

  // Too few elements are reported against the length wanted, too many against the end of the
  // array; the number given is the length found in both cases.
  EXPECT_EQ(read_error(parse(R"({"scale": [1]})")), "invalid length 1, expected an array of length 2");
  EXPECT_EQ(read_error(parse(R"({"scale": [1, 2, 3]})")), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error(parse(R"({"border_spacing": 1})")), "invalid type: integer `1`, expected an array of length 2");
  EXPECT_EQ(read_error(parse(R"({"translate": []})")), "invalid length 0, expected an array of length 2");
}

// Each row: the JSON read, and the failure the reader must report.
TEST(ComputedStyleRead, FailuresCarryTheReadersMessage) {
  struct Case {
    Json input;
    std::string message;
  };
  const Json written = serialize_computed_style(ComputedStyle{});
  // Holds the 309 written values plus one more, so the length reported is 310. The element added
  // is one that no field could take.
  Json too_long = Json::array();
  for (const auto& [key, value] : written.items()) too_long.push_back(value);
  too_long.push_back(1);
  // A parsed object never repeats a key, but an object built in memory can.
  Json repeated = Json::object();
  // The object type is a vector of pairs underneath, and emplace_back appends without searching
  // for the key. Assigning by key would overwrite the first entry and leave nothing repeated.
  repeated.get_ref<Json::object_t&>().emplace_back("opacity", Json(1));
  repeated.get_ref<Json::object_t&>().emplace_back("opacity", Json(0.5));
  // A number of the wrong kind is an invalid type, and an integer outside the field's range is an
  // invalid value. So 2.0 is refused for an i32 although it is whole, 1e2 counts as the float
  // 100.0, and 40000 is an integer but above the i16 maximum of 32767.
  const Case cases[] = {
      {parse(R"({"opacity": null})"), "invalid type: unit value, expected f32"},
      {parse(R"({"opacity": "1"})"), "invalid type: string \"1\", expected f32"},
      {parse(R"({"order": 2.0})"), "invalid type: floating point `2.0`, expected i32"},
      {parse(R"({"order": 3000000000})"), "invalid value: integer `3000000000`, expected i32"},
      {parse(R"({"orphans": -1})"), "invalid value: integer `-1`, expected u32"},
      {parse(R"({"widows": 1.5})"), "invalid type: floating point `1.5`, expected u32"},
      {parse(R"({"grid_row_start": 40000})"), "invalid value: integer `40000`, expected i16"},
      {parse(R"({"grid_row_span": -1})"), "invalid value: integer `-1`, expected u16"},
      {parse(R"({"math_depth": 1e2})"), "invalid type: floating point `100.0`, expected i32"},
      {parse(R"({"outline_style_specified": 1})"), "invalid type: integer `1`, expected a boolean"},
      {parse(R"({"grid_area": 5})"), "invalid type: integer `5`, expected a string"},
      {parse(R"({"mask_image": "a.png"})"), "invalid type: string \"a.png\", expected a sequence"},
      {too_long, "invalid length 310, expected fewer elements in array"},
      {repeated, "duplicate field `opacity`"},
      {parse(R"({"align_items_specified": "normal"})"), "unknown variant `normal`, expected `Normal` or `Explicit`"},
      {parse(R"({"position_try_order": "auto"})"), "unknown variant `auto`, expected `normal`"},
      {Json("block"), "invalid type: string \"block\", expected struct ComputedStyle"},
      {Json(nullptr), "invalid type: unit value, expected struct ComputedStyle"},
      {Json(3), "invalid type: integer `3`, expected struct ComputedStyle"},
      // With two bad keys, the first one in the object fails the read.
      {parse(R"({"order": 2.5, "opacity": "x"})"), "invalid type: floating point `2.5`, expected i32"},
      {parse(R"({"opacity": "x", "order": 2.5})"), "invalid type: string \"x\", expected f32"},
      {parse(R"({"font": "serif"})"), "invalid type: string \"serif\", expected struct FontProperties"},
      {parse(R"({"text": 1})"), "invalid type: integer `1`, expected struct TextProperties"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error(c.input), c.message) << c.input.dump();
  }
}

TEST(ComputedStyleRoundTrip, GeneratedRecordsReadBackEqual) {
  // The seed is a constant, so the record number in a failure message can be traced by running the
  // test again.
  testing::StyleSampler sampler(20261216);
  for (int i = 0; i < 1000; ++i) {
    const ComputedStyle original = sampler.record();
    // NaN is unequal to itself, so comparing the record with itself finds one. Without this check
    // a NaN would show up later as a wrongly reported round trip failure.
    ASSERT_EQ(original, original) << "generated a NaN in record " << i;
    // A default record would read back equal even from a reader that ignored its input.
    ASSERT_FALSE(original.is_default()) << "the sampler gave the default record";
    const Json written = serialize_computed_style(original);
    const auto from_value = deserialize_computed_style(written);
    ASSERT_TRUE(from_value.has_value()) << i << ": " << from_value.error().message();
    ASSERT_EQ(*from_value, original) << "record " << i << " changed when read back from its JSON value";
    // Through the text form too: the exact float values survive printing.
    const auto from_text = deserialize_computed_style(Json::parse(written.dump()));
    // The streamed message is evaluated only when the assertion fails, so the error is asked for
    // only when there is one. Being fatal, the assertion also guards the dereference below.
    ASSERT_TRUE(from_text.has_value()) << i << ": " << from_text.error().message();
    ASSERT_EQ(*from_text, original) << "record " << i << " changed when read back from its JSON text";
  }
}

}  // namespace
}  // namespace morva::css
