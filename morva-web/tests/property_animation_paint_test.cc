/*
 * Feeds text to the parsers for animations, transitions, paints, list styles and transforms and
 * compares the values they return. Longhand parsers are run in tables of input and expected
 * result, where an empty optional means the text was rejected. Shorthand tests compare a whole set
 * of longhands, built by animation_of, transition_of or values_of, so a longhand that is missing
 * or extra fails as well. Much of what is pinned here is leniency: which odd spellings are kept as
 * text and which are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/style/values/animation.h"
#include "morva-web/style/values/paint.h"
#include "property_test_support.h"

namespace morva::web {
namespace {

using css::LengthUnit;

// All eight arguments are string views, so swapping two of them still compiles. The order is name,
// duration, timing, delay, count, direction, fill and state, whatever the order in the shorthand
// under test.
LonghandValues animation_of(std::string_view name, std::string_view duration, std::string_view timing,
                            std::string_view delay, std::string_view count, std::string_view direction,
                            std::string_view fill, std::string_view state) {
  return values_of({{"animation-name", Kw(name)},
                    {"animation-duration", Kw(duration)},
                    {"animation-timing-function", Kw(timing)},
                    {"animation-delay", Kw(delay)},
                    {"animation-iteration-count", Kw(count)},
                    {"animation-direction", Kw(direction)},
                    {"animation-fill-mode", Kw(fill)},
                    {"animation-play-state", Kw(state)}});
}

// Lists for several layers are passed as one comma-separated string per longhand, since that is
// the form in which the expansion returns them.
LonghandValues transition_of(std::string_view property, std::string_view duration, std::string_view timing,
                             std::string_view delay) {
  return values_of({{"transition-property", Kw(property)},
                    {"transition-duration", Kw(duration)},
                    {"transition-timing-function", Kw(timing)},
                    {"transition-delay", Kw(delay)}});
}

TEST(AnimationLonghandsTest, TimesTimingFunctionsAndCounts) {
  // Accepted times are returned as the text that was written, not as a number, so 0, 0s and 0ms
  // stay distinct. Zero may go without a unit; the 1 in the rejected list may not.
  for (const std::string_view time : {"0", "0s", "0ms", "250ms", "1.5s", "-2s"}) {
    EXPECT_EQ(parse_time(time), Kw(time)) << time;
  }
  // Outer spaces are trimmed, while the space between number and unit is accepted and kept.
  EXPECT_EQ(parse_time(" 3 s"), Kw("3 s"));
  for (const std::string_view invalid : {"", "1", "s", "ms", "5sec", "1m", "0x"}) {
    EXPECT_EQ(parse_time(invalid), std::nullopt) << invalid;
  }
  // A functional timing value needs its closing parenthesis here. Arguments are not turned into
  // numbers, and keywords must be in lower case. A count is kept as text as well, even a negative
  // one.
  expect_parser_cases({
      {parse_timing_function, "cubic-bezier(0.1, 0.7, 1, 0.1)", Kw("cubic-bezier(0.1, 0.7, 1, 0.1)")},
      {parse_timing_function, "steps(4, end)", Kw("steps(4, end)")},
      {parse_timing_function, "cubic-bezier(", std::nullopt},
      {parse_timing_function, "steps(4", std::nullopt},
      {parse_timing_function, "step-start", std::nullopt},
      {parse_timing_function, "EASE", std::nullopt},
      {parse_timing_function, "ease-in-out ", Kw("ease-in-out")},
      {parse_iteration_count, "infinite", Kw("infinite")},
      {parse_iteration_count, "2", Kw("2")},
      {parse_iteration_count, "0.5", Kw("0.5")},
      {parse_iteration_count, "-1", Kw("-1")},
      {parse_iteration_count, "1e2", Kw("1e2")},
      {parse_iteration_count, "two", std::nullopt},
      {parse_animation_direction, "alternate-reverse", Kw("alternate-reverse")},
      {parse_animation_fill_mode, "both", Kw("both")},
      {parse_animation_play_state, "Paused", std::nullopt},
  });
}

TEST(AnimationShorthandsTest, AnimationLayersAndTokenRules) {
  EXPECT_EQ(expand_animation("spin 2s linear infinite"),
            animation_of("spin", "2s", "linear", "0s", "infinite", "normal", "none", "running"));
  // Of several times the first is the duration and the last is the delay, so the 2s in the middle
  // is lost.
  EXPECT_EQ(expand_animation("fade 1s 2s 3s"),
            animation_of("fade", "1s", "ease", "3s", "1", "normal", "none", "running"));
  // The word none is taken as a name and replaces slide; the fill mode would read none either way.
  EXPECT_EQ(expand_animation("slide 1s none"),
            animation_of("none", "1s", "ease", "0s", "1", "normal", "none", "running"));
  // The 0 passes as a time and becomes the duration. The 3 has no unit, so it is not a time and
  // falls through to the iteration count.
  EXPECT_EQ(expand_animation("0 3"), animation_of("none", "0", "ease", "0s", "3", "normal", "none", "running"));
  EXPECT_EQ(expand_animation("a 1s, b 2s"),
            animation_of("a, b", "1s, 2s", "ease, ease", "0s, 0s", "1, 1", "normal, normal", "none, none",
                         "running, running"));
  // The empty layer between the commas is kept with the name none, so the later layers keep their
  // positions in the lists.
  EXPECT_EQ(expand_animation("a,,b")->find("animation-name")->get_if<PropertyValue::Keyword>()->text, "a, none, b");
  EXPECT_EQ(expand_animation("x reverse backwards paused"),
            animation_of("x", "0s", "ease", "0s", "1", "reverse", "backwards", "paused"));
  // Empty text gives eight empty values and not the initial ones that an omitted part gets
  // elsewhere. Text of white space alone is treated the same way.
  EXPECT_EQ(expand_animation(""), animation_of("", "", "", "", "", "", "", ""));
  EXPECT_EQ(expand_animation(" \t"), animation_of("", "", "", "", "", "", "", ""));
}

TEST(AnimationShorthandsTest, TransitionLayers) {
  // The second layer names no timing or delay, so ease and 0s are filled in to keep the four lists
  // equally long.
  EXPECT_EQ(expand_transition("opacity 0.3s ease-in-out, transform 200ms"),
            transition_of("opacity, transform", "0.3s, 200ms", "ease-in-out, ease", "0s, 0s"));
  // The space lies inside the unclosed parenthesis: one token, taken as the timing function.
  EXPECT_EQ(expand_transition("steps(3 1s"), transition_of("all", "0s", "steps(3 1s", "0s"));
  // Commas inside the parentheses do not start a new layer, or this would expand to four of them.
  EXPECT_EQ(expand_transition("all 1s 2s cubic-bezier(0, 0, 1, 1)"),
            transition_of("all", "1s", "cubic-bezier(0, 0, 1, 1)", "2s"));
  EXPECT_EQ(expand_transition(""), transition_of("", "", "", ""));
}

TEST(AnimationShorthandsTest, TokensKeepParenthesisedGroups) {
  using Tokens = std::vector<std::string_view>;
  EXPECT_EQ(split_value_tokens("cubic-bezier(0, 0, 1, 1)  2s"), (Tokens{"cubic-bezier(0, 0, 1, 1)", "2s"}));
  // A closing parenthesis without a partner must not push the nesting depth below zero, or the
  // space after it would no longer separate tokens.
  EXPECT_EQ(split_value_tokens(") a"), (Tokens{")", "a"}));
  // The two bytes are a no-break space in UTF-8, which separates tokens like an ordinary space.
  // The literal is split because b is a hexadecimal digit and would be read as part of the escape
  // before it.
  EXPECT_EQ(split_value_tokens("a\xC2\xA0" "b"), (Tokens{"a", "b"}));
  // This check looks no further than the name and the opening parenthesis, so it accepts text that
  // parse_timing_function rejects. That lets the shorthand take an unclosed group as a timing
  // function.
  EXPECT_TRUE(is_timing_function("steps("));
  EXPECT_TRUE(is_timing_function("cubic-bezier("));
  EXPECT_FALSE(is_timing_function("cubic-bezier"));
  EXPECT_FALSE(is_timing_function("steps"));
}

TEST(PaintLonghandsTest, PaintsAndStrokeWidth) {
  // Paint keywords are folded to lower case, and none becomes transparent black. For a stroke
  // width a bare number means pixels, negative zero counts as zero, and text after the first token
  // is ignored.
  expect_parser_cases({
      {parse_paint, "CurrentColor", Kw("currentcolor")},
      {parse_paint, "NONE", Rgba(0, 0, 0, 0)},
      {parse_paint, "#ff0000", Rgba(255, 0, 0)},
      {parse_paint, "url(#grad)", std::nullopt},
      {parse_stroke_width, "2px", Px(2)},
      {parse_stroke_width, "1.5", Px(1.5)},
      {parse_stroke_width, "0", Zero()},
      {parse_stroke_width, "-0", Zero()},
      {parse_stroke_width, "-1", std::nullopt},
      {parse_stroke_width, "inf", std::nullopt},
      {parse_stroke_width, "2em", Len(LengthUnit::Em, 2)},
      {parse_stroke_width, "2px 3px", Px(2)},
  });
}

TEST(PaintLonghandsTest, ListStyleAndTransforms) {
  // List style names must match exactly. A transform passes if it is none or contains an opening
  // parenthesis, whatever the function name, so a bare name is refused.
  expect_parser_cases({
      {parse_list_style_type, "Disc", std::nullopt},
      {parse_list_style_type, "lower-greek", std::nullopt},
      {parse_list_style_type, "upper-latin", Kw("upper-latin")},
      {parse_list_style_position, "inside", Kw("inside")},
      {parse_transform, "rotate(45deg)", Kw("rotate(45deg)")},
      {parse_transform, "foo(", Kw("foo(")},
      {parse_transform, "translateX", std::nullopt},
      {parse_transform, "", std::nullopt},
      {parse_transform, " none ", Kw("none")},
      {parse_individual_transform, "10px 20px", Kw("10px 20px")},
      {parse_individual_transform, " ", std::nullopt},
  });
  EXPECT_EQ(expand_list_style("square inside"),
            values_of({{"list-style-type", Kw("square")}, {"list-style-position", Kw("inside")}}));
  EXPECT_EQ(expand_list_style("inside"), values_of({{"list-style-position", Kw("inside")}}));
  EXPECT_EQ(expand_list_style("none"), values_of({{"list-style-type", Kw("none")}}));
  // A later type replaces an earlier one. A token that is neither type nor position is skipped, as
  // the url is below, and if nothing is recognised the whole expansion is empty.
  EXPECT_EQ(expand_list_style("circle square"), values_of({{"list-style-type", Kw("square")}}));
  EXPECT_EQ(expand_list_style("url(a.png) disc"), values_of({{"list-style-type", Kw("disc")}}));
  EXPECT_EQ(expand_list_style("url(a.png)"), std::nullopt);
}

}  // namespace
}  // namespace morva::web
