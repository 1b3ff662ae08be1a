// Keyframe animations: defaults, the forms of easings and iteration counts, and writing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "morva-ir/json_text.h"
#include "morva-ir/keyframes.h"

namespace morva::ir {
namespace {

// Checks the JSON form of keyframe animations in both directions. Reading goes from a JSON text
// through a parsed tree into a reader, and the result is compared field by field or, on failure,
// by its exact message. Writing builds a value by hand, serializes it, and reads it back to
// compare for equality. The case tables pair an input with its message, so a changed error wording
// breaks tests here. The tests share no state and depend on no order among themselves.
TEST(KeyframeAnimation, ReadsWithDefaultsFromObjectAndArray) {
  auto a = KeyframeAnimationSpec::deserialize(Json::parse(R"({"name": "a", "unknown": [1]})"));
  // The text after << is evaluated only when the assertion fails, so error() is not called on a
  // successful read.
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->name, "a");
  EXPECT_TRUE(a->keyframes.empty());
  EXPECT_EQ(a->duration_ms, 0.0f);
  EXPECT_EQ(a->delay_ms, 0.0f);
  // An absent count means one run, while an absent duration or delay means zero.
  EXPECT_EQ(a->iteration_count, IterationCountSpec{IterationCountSpec::Count{1.0f}});
  EXPECT_EQ(a->direction, css::AnimationDirection::Normal);
  EXPECT_EQ(a->fill_mode, css::AnimationFillMode::None);
  EXPECT_EQ(a->default_easing, EasingSpec{EasingSpec::Ease{}});

  // An array gives the fields by position, so a single element is the name and the other seven
  // fields take their defaults. An empty array is refused in the next test, because the name has
  // no default.
  auto from_array = KeyframeAnimationSpec::deserialize(Json::parse(R"(["a"])"));
  ASSERT_TRUE(from_array);
  EXPECT_EQ(*from_array, *a);

  // Mixes the accepted forms in one document: a tagged object, a tagged array whose first element
  // is the tag, an enum written as a one-key map holding null, and a keyframe written as an array
  // of offset, values and easing. Integers such as 250 are read into floats, and the surplus key z
  // is ignored.
  auto full = KeyframeAnimationSpec::deserialize(Json::parse(R"({"name": "fade", "duration_ms": 250,
      "iteration_count": {"type": "infinite"}, "direction": "alternate_reverse", "fill_mode": {"both": null},
      "default_easing": ["steps", 4, "start"],
      "keyframes": [{"offset": 1.5, "values": {"transform": [1, 2], "opacity": null}},
                    [-1, {}, {"type": "cubic_bezier", "x1": 0, "y1": 0.5, "x2": 1, "y2": 1, "z": 9}]]})"));
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->duration_ms, 250.0f);
  EXPECT_EQ(full->iteration_count, IterationCountSpec{IterationCountSpec::Infinite{}});
  EXPECT_EQ(full->direction, css::AnimationDirection::AlternateReverse);
  EXPECT_EQ(full->fill_mode, css::AnimationFillMode::Both);
  EXPECT_EQ(full->default_easing, (EasingSpec{EasingSpec::Steps{4, StepPositionSpec::Start}}));
  ASSERT_EQ(full->keyframes.size(), 2u);
  // The reader keeps offsets as given: 1.5 and -1 lie outside 0 to 1 and are neither clamped nor
  // refused.
  EXPECT_EQ(full->keyframes[0].offset, 1.5f);
  // Property values stay raw JSON. The array is not interpreted, and a null is an entry that is
  // present, not a missing one.
  EXPECT_EQ(full->keyframes[0].values.at("transform").get(), Json::parse("[1, 2]"));
  EXPECT_TRUE(full->keyframes[0].values.at("opacity").get().is_null());
  EXPECT_EQ(full->keyframes[1].offset, -1.0f);
  EXPECT_EQ(full->keyframes[1].easing, (EasingSpec{EasingSpec::CubicBezier{0.0f, 0.5f, 1.0f, 1.0f}}));
}

// A field with a default may be left out but not set to null, as duration_ms and default_easing
// show. An array that is too short names the full size of the struct, 8, although one element is
// enough; one that is too long is only told that fewer were expected.
TEST(KeyframeAnimation, RefusesBadForms) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({})", "missing field `name`"},
      {R"([])", "invalid length 0, expected struct KeyframeAnimationSpec with 8 elements"},
      {R"(["a", [], 0, 0, {"type": "infinite"}, "normal", "none", "ease", 9])",
       "invalid length 9, expected fewer elements in array"},
      {R"({"name": "a", "duration_ms": "250"})", "invalid type: string \"250\", expected f32"},
      {R"({"name": "a", "duration_ms": null})", "invalid type: unit value, expected f32"},
      {R"({"name": "a", "default_easing": null})", "invalid type: unit value, expected internally tagged enum EasingSpec"},
      {R"({"name": "a", "keyframes": [{"values": {}}]})", "missing field `offset`"},
      {R"({"name": "a", "keyframes": [{"offset": 0, "values": []}]})", "invalid type: sequence, expected a map"},
      {R"({"name": "a", "keyframes": [[0, {}, null, 4]]})", "invalid length 4, expected fewer elements in array"},
      {R"({"name": "a", "iteration_count": {"type": "forever"}})",
       "unknown variant `forever`, expected `count` or `infinite`"},
      {R"({"name": "a", "direction": "sideways"})",
       "unknown variant `sideways`, expected one of `normal`, `reverse`, `alternate`, `alternate_reverse`"},
      {R"(5)", "invalid type: integer `5`, expected struct KeyframeAnimationSpec"},
  };
  for (const auto& c : cases) {
    auto a = KeyframeAnimationSpec::deserialize(Json::parse(c.json));
    // A case that is wrongly accepted ends the whole test, because the next line needs an error to
    // read. A wrong message is only an EXPECT, so the remaining cases still run.
    ASSERT_FALSE(a) << c.json;
    EXPECT_EQ(a.error().message(), c.message) << c.json;
  }
}

// An object may carry fields its variant does not have, such as x1 on ease_in, but an array has to
// fit the variant exactly. The length in a message leaves out the tag: cubic_bezier followed by 0,
// 0, 1 is an array of four and reports 3. A step position is a bare name or a map with exactly one
// key, whose content may be null or an empty object.
TEST(Easing, ReadsTagsAndFieldsByTheRules) {
  struct Case {
    const char* json;
    const char* message;  // empty when the read succeeds
  } cases[] = {
      {R"({"type": "ease_in", "x1": 5})", ""},
      {R"({"type": "steps", "count": 4, "position": {"end": null}})", ""},
      {R"({"type": "steps", "count": 4, "position": {"end": {}}})", ""},
      {R"({"type": "cubic_bezier", "x1": 0, "y1": 0, "x2": 1})", "missing field `y2`"},
      {R"(["cubic_bezier", 0, 0, 1])", "invalid length 3, expected struct variant EasingSpec::CubicBezier with 4 elements"},
      {R"(["cubic_bezier", 0, 0, 1, 1, 1])", "invalid length 5, expected 4 elements in sequence"},
      {R"({"type": "Linear"})",
       "unknown variant `Linear`, expected one of `linear`, `ease`, `ease_in`, `ease_out`, `ease_in_out`, "
       "`cubic_bezier`, `steps`"},
      {R"({"x1": 0})", "missing field `type`"},
      {R"([])", "missing field `type`"},
      {R"({"type": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"type": "steps", "count": 4.0, "position": "end"})", "invalid type: floating point `4.0`, expected u32"},
      {R"({"type": "steps", "count": -1, "position": "end"})", "invalid value: integer `-1`, expected u32"},
      {R"({"type": "steps", "count": 4, "position": "jump-end"})",
       "unknown variant `jump-end`, expected one of `start`, `end`, `both`, `none`"},
      {R"({"type": "steps", "count": 4, "position": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"type": "steps", "count": 4, "position": {"end": null, "start": null}})",
       "invalid value: map, expected map with a single key"},
      {R"("linear")", "invalid type: string \"linear\", expected internally tagged enum EasingSpec"},
  };
  for (const auto& c : cases) {
    auto e = EasingSpec::deserialize(Json::parse(c.json));
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(e) << c.json << ": " << e.error().message();
    } else {
      ASSERT_FALSE(e) << c.json;
      EXPECT_EQ(e.error().message(), c.message) << c.json;
    }
  }
  // The table shows only that this input is accepted; here the surplus x1 is shown to leave no
  // trace in the value.
  EXPECT_EQ(*EasingSpec::deserialize(Json::parse(R"({"type": "ease_in", "x1": 5})")), EasingSpec{EasingSpec::EaseIn{}});
  // Only text can repeat a key: a variant field given twice is then refused.
  auto text = parse_json_text(R"({"type": "steps", "count": 1, "count": 2, "position": "end"})", RepeatedKeys::Keep);
  // The parse accepts the repeated key because it is told to keep both, so the refusal below comes
  // from the easing reader and not from the parser.
  ASSERT_TRUE(text);
  auto repeated = EasingSpec::deserialize(*text);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message(), "duplicate field `count`");
  // Both tags are valid variants, yet neither wins: a repeated tag is refused like a repeated
  // field.
  auto two_tags = parse_json_text(R"({"type": "linear", "type": "ease"})", RepeatedKeys::Keep);
  ASSERT_TRUE(two_tags);
  auto tags = EasingSpec::deserialize(*two_tags);
  ASSERT_FALSE(tags);
  EXPECT_EQ(tags.error().message(), "duplicate field `type`");
}

// Fields left at their default, such as direction, are written too. The one key that is left out
// is the easing of a keyframe that has none.
TEST(KeyframeAnimation, WritesEveryKeyWithFloatsWidened) {
  KeyframeAnimationSpec a;
  a.name = "fade";
  // 0.1f is not exactly 0.1. Widened to double it prints as 0.10000000149011612, so the expected
  // text shows that the writer does not shorten it.
  a.duration_ms = 0.1f;
  a.delay_ms = std::numeric_limits<float>::quiet_NaN();
  a.iteration_count = IterationCountSpec{IterationCountSpec::Count{3.0f}};
  a.fill_mode = css::AnimationFillMode::Forwards;
  a.default_easing = EasingSpec{EasingSpec::CubicBezier{0.25f, 0.5f, 0.75f, 1.0f}};
  KeyframeSpec plain;
  plain.offset = 0.5f;
  plain.values.emplace("opacity", JsonValue(Json(0.5)));
  KeyframeSpec eased;
  eased.offset = 1.0f;
  eased.easing = EasingSpec{EasingSpec::Steps{4, StepPositionSpec::End}};
  a.keyframes = {plain, eased};

  const Json written = a.serialize();
  const Json expected = Json::parse(R"({"name": "fade",
      "keyframes": [{"offset": 0.5, "values": {"opacity": 0.5}},
                    {"offset": 1.0, "values": {}, "easing": {"type": "steps", "count": 4, "position": "end"}}],
      "duration_ms": 0.10000000149011612, "delay_ms": null, "iteration_count": {"type": "count", "count": 3.0},
      "direction": "normal", "fill_mode": "forwards",
      "default_easing": {"type": "cubic_bezier", "x1": 0.25, "y1": 0.5, "x2": 0.75, "y2": 1.0}})");
  EXPECT_EQ(written, expected);
  // The comparison above works on parsed numbers; this one looks for the digits in the dumped text
  // itself.
  EXPECT_EQ(written.dump().find("\"duration_ms\":0.10000000149011612") != std::string::npos, true) << written.dump();

  // What was written reads back (the NaN delay aside, which is written as null).
  a.delay_ms = 0.0f;
  // The zero delay matters for the comparison as well: NaN is unequal to itself, so a and its copy
  // could not compare equal with it.
  auto back = KeyframeAnimationSpec::deserialize(a.serialize());
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, a);
}

// The map key and the animation's own name are independent, so two members may share a name. One
// faulty member fails the whole read, and the message is the member's own, without the key it was
// found under.
TEST(AnimationMap, ReadsEachMemberAndFailsWhole) {
  auto map = read_animation_map(Json::parse(R"({"x": {"name": "same"}, "": {"name": "same"}})"));
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at("").name, "same");

  auto bad = read_animation_map(Json::parse(R"({"x": {"name": "a"}, "y": {}})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "missing field `name`");
  // A default-constructed Json is null, which is not taken for an empty map.
  auto null_map = read_animation_map(Json());
  ASSERT_FALSE(null_map);
  EXPECT_EQ(null_map.error().message(), "invalid type: unit value, expected a map");
}

}  // namespace
}  // namespace morva::ir
