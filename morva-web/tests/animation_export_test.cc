/*
 * Checks how keyframes rules and a style's animation list are turned into the exported animation
 * form. Single declarations go through a whole one-keyframe rule and are compared as JSON text, so
 * the exported key, the number format and the value shape are all tested together. The remaining
 * tests cover duplicate rule names and the timing fields of an animation reference.
 */
#include "morva-web/style/cascade/animation_export.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace morva::web {
namespace {

Keyframe keyframe(float offset, std::vector<Declaration> declarations) {
  return Keyframe{.offset = offset, .declarations = std::move(declarations)};
}

// The value a single declaration exports, as JSON text, or "-" when it exports none.
std::string exported(const std::string& property, const std::string& value) {
  // The rule holds one keyframe with one declaration, so whatever the map contains for "a" comes
  // from that declaration alone. An unsupported declaration still leaves the keyframe in place,
  // with no values.
  const KeyframesRule rule{.name = "a", .keyframes = {keyframe(0.0f, {{property, value}})}};
  const ir::KeyframeAnimationMap map = export_ir_animations({rule});
  const auto& values = map.at("a").keyframes.at(0).values;
  if (values.empty()) return "-";
  EXPECT_EQ(values.size(), 1u);
  // The key is the exporter's own, which lets the cases check renaming, such as "background"
  // becoming "backgroundColor".
  return values.begin()->first + "=" + values.begin()->second.get().dump();
}

// Three rules give two animations. The second "spin" replaces the first whole: just its keyframe
// at 0.5 with the colour remains, and the earlier opacity is not merged in.
TEST(AnimationExportTest, RulesBecomeUntimedAnimationsAndALaterNameReplaces) {
  const KeyframesRule fade{.name = "fade",
                           .keyframes = {keyframe(0.0f, {{"opacity", "0"}}), keyframe(1.0f, {{"opacity", "1"}})}};
  const KeyframesRule first{.name = "spin", .keyframes = {keyframe(0.0f, {{"opacity", "0.2"}})}};
  const KeyframesRule again{.name = "spin", .keyframes = {keyframe(0.5f, {{"color", "red"}})}};
  const ir::KeyframeAnimationMap map = export_ir_animations({fade, first, again});
  ASSERT_EQ(map.size(), 2u);

  const ir::KeyframeAnimationSpec& f = map.at("fade");
  EXPECT_EQ(f.name, "fade");
  ASSERT_EQ(f.keyframes.size(), 2u);
  EXPECT_EQ(f.keyframes[0].values.at("opacity").get(), 0.0);
  EXPECT_EQ(f.keyframes[1].offset, 1.0f);
  EXPECT_EQ(f.keyframes[1].values.at("opacity").get(), 1.0);
  // A keyframes rule carries no timing, so these fields hold their defaults: no duration or delay,
  // one iteration, and ease.
  EXPECT_EQ(f.duration_ms, 0.0f);
  EXPECT_EQ(f.delay_ms, 0.0f);
  EXPECT_EQ(f.iteration_count, (ir::IterationCountSpec{ir::IterationCountSpec::Count{1.0f}}));
  EXPECT_EQ(f.default_easing, (ir::EasingSpec{ir::EasingSpec::Ease{}}));
  EXPECT_FALSE(f.keyframes[0].easing.has_value());

  const ir::KeyframeAnimationSpec& s = map.at("spin");
  ASSERT_EQ(s.keyframes.size(), 1u);
  EXPECT_EQ(s.keyframes[0].offset, 0.5f);
  EXPECT_EQ(s.keyframes[0].values.at("color").get(), "#ff0000");
}

// The expected strings are exact JSON dumps, so 50 must print as 50.0. A bare number counts as
// pixels for lengths, so "20" and "20px" have the same form, while "2em" exports nothing. Font
// size and border radius come out as plain numbers rather than unit objects.
TEST(AnimationExportTest, DeclarationsConvertToTheRunnersValues) {
  const struct {
    const char* property;
    const char* value;
    const char* want;
  } cases[] = {
      {"width", "50%", R"(width={"unit":"percent","value":50.0})"},
      {"width", " 50 % ", R"(width={"unit":"percent","value":50.0})"},
      {"width", "20px", R"(width={"unit":"px","value":20.0})"},
      {"left", "200px", R"(left={"unit":"px","value":200.0})"},
      {"top", "10%", R"(top={"unit":"percent","value":10.0})"},
      {"min-height", "20", R"(min_height={"unit":"px","value":20.0})"},
      {"width", "2em", "-"},
      {"opacity", "0.5", "opacity=0.5"},
      {"opacity", "half", "-"},
      {"font-size", "12px", "font_size=12.0"},
      {"border-radius", "4", "border_radius=4.0"},
      {"color", "rgb(255, 0, 0)", R"(color="#ff0000")"},
      {"color", "rgba(0, 0, 255, 0.5)", R"(color="#0000ff7f")"},
      {"color", "rgb(+1,2,3,1,9)", R"(color="#010203ff")"},
      {"color", "rgb(256, 0, 0)", "-"},
      {"color", "rgb(1, 2)", "-"},
      {"color", "rgba(1, 2, 3, x)", "-"},
      {"color", "Red", "-"},
      {"color", "hsl(0, 100%, 50%)", "-"},
      {"color", "#abc", R"(color="#abc")"},
      {"color", "transparent", R"(color="#00000000")"},
      {"background", "green", R"(backgroundColor="#008000")"},
      {"background-color", "#11223344", R"(backgroundColor="#11223344")"},
      {"transform", "rotate(1rad)", R"(transform={"rotate":57.29577951308232})"},
      {"transform", "rotate(45deg)", R"(transform={"rotate":45.0})"},
      {"transform", "rotate(1turn)", "-"},
      {"transform", "scale(2)", R"(transform={"scale_x":2.0,"scale_y":2.0})"},
      {"transform", "scale(2) scale(3, 4)", R"(transform={"scale_x":3.0,"scale_y":4.0})"},
      {"transform", "translate(10px)", R"(transform={"translate_x":10.0})"},
      {"transform", "translateX(0)", R"(transform={"translate_x":0.0})"},
      {"transform", "translatex(200px)", R"(transform={"translate_x":200.0})"},  // as the sheet lowers it
      {"transform", "SCALEY(3)", R"(transform={"scale_y":3.0})"},
      {"transform", "translateY(-5px) skew(3deg)", R"(transform={"translate_y":-5.0})"},
      {"transform", "scaleX(2) translate(1px", R"(transform={"scale_x":2.0})"},
      {"transform", "none", "-"},
      {"margin", "4px", "-"},
  };
  // Colour alpha is cut down, not rounded: 0.5 × 255 is 127.5 and gives 7f. A fifth colour
  // component is ignored, and a component of 256 rejects the colour. In transforms a later
  // function overwrites the same field, so scale(2) scale(3, 4) gives 3 and 4, not 6 and 8. Skew
  // is skipped without losing its neighbours, and an unclosed function is dropped while the ones
  // before it stay.
  for (const auto& c : cases) {
    EXPECT_EQ(exported(c.property, c.value), c.want) << c.property << ": " << c.value;
  }
}

TEST(AnimationExportTest, TheFirstAnimationOfAStyleBecomesAReference) {
  // An empty list, the name "none" and an empty name each mean that there is no animation to refer
  // to.
  EXPECT_FALSE(animation_ref_from_style({}).has_value());
  EXPECT_FALSE(animation_ref_from_style({css::AnimationSpec{.name = "none"}}).has_value());
  EXPECT_FALSE(animation_ref_from_style({css::AnimationSpec{.name = ""}}).has_value());

  // Style times are in seconds and the reference's are in milliseconds: 0.25 becomes 250 and 1.5
  // becomes 1500.
  css::AnimationSpec spin{.name = "spin", .duration = 0.25f, .delay = 1.5f};
  spin.timing = css::TimingFunction::steps(4, css::StepPosition::Start);
  // An infinite float count must become the separate Infinite kind, not a Count holding infinity.
  spin.iteration_count = std::numeric_limits<float>::infinity();
  spin.direction = css::AnimationDirection::Alternate;
  spin.play_state = css::AnimationPlayState::Paused;
  // The second entry is there to show that it has no effect on the result.
  const auto ref = animation_ref_from_style({spin, css::AnimationSpec{.name = "other"}});
  ASSERT_TRUE(ref.has_value());
  EXPECT_EQ(ref->name, "spin");
  EXPECT_EQ(ref->duration_ms, 250.0f);
  EXPECT_EQ(ref->delay_ms, 1500.0f);
  EXPECT_EQ(ref->iteration_count, (ir::IterationCountSpec{ir::IterationCountSpec::Infinite{}}));
  EXPECT_EQ(ref->easing, (ir::EasingSpec{ir::EasingSpec::Steps{4, ir::StepPositionSpec::Start}}));
  EXPECT_EQ(ref->direction, css::AnimationDirection::Alternate);
  EXPECT_FALSE(ref->playing);

  // No play state is set here, so the reference must come out as playing by default.
  css::AnimationSpec twice{.name = "pulse", .iteration_count = 2.0f};
  twice.timing = css::TimingFunction::cubic_bezier(0.1f, 0.2f, 0.3f, 0.4f);
  const auto counted = animation_ref_from_style({twice});
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->iteration_count, (ir::IterationCountSpec{ir::IterationCountSpec::Count{2.0f}}));
  EXPECT_EQ(counted->easing, (ir::EasingSpec{ir::EasingSpec::CubicBezier{0.1f, 0.2f, 0.3f, 0.4f}}));
  EXPECT_TRUE(counted->playing);
}

}  // namespace
}  // namespace morva::web
