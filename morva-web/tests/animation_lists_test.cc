// Animation and transition longhands written into the style's lists by position, and easing items.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "morva-web/style/apply/animation_lists.h"

namespace morva::web {
namespace {

using css::TimingFunction;

// Wraps raw text as a keyword value, so splitting it into items and reading them is left to the
// code under test.
PropertyValue kw(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// Applies the declarations in the given order to one fresh style, so a later one meets the entries
// that earlier ones made.
css::ComputedStyle applied(std::initializer_list<std::pair<std::string_view, std::string_view>> declarations) {
  css::ComputedStyle style;
  for (const auto& [name, text] : declarations) apply_animation_longhand(style, name, kw(text));
  return style;
}

TEST(AnimationListsTest, EntriesGrowByItemAndKeepTheirOtherFields) {
  // Two items make two entries; the fields this longhand does not set keep their defaults, the
  // name "none" and one iteration.
  const css::ComputedStyle durations = applied({{"animation-duration", "1s, 250ms"}});
  ASSERT_EQ(durations.animation.size(), 2u);
  EXPECT_EQ(durations.animation[0].duration, 1.0f);
  EXPECT_EQ(durations.animation[1].duration, 0.25f);
  EXPECT_EQ(durations.animation[1].name, "none");
  EXPECT_EQ(durations.animation[1].iteration_count, 1.0f);

  // The name makes one entry and the two durations extend the list to two. Entry 0 keeps its name,
  // and the new entry 1 has the default one.
  const css::ComputedStyle named = applied({{"animation-name", "a"}, {"animation-duration", "1s, 2s"}});
  ASSERT_EQ(named.animation.size(), 2u);
  EXPECT_EQ(named.animation[0].name, "a");
  EXPECT_EQ(named.animation[0].duration, 1.0f);
  EXPECT_EQ(named.animation[1].name, "none");
  EXPECT_EQ(named.animation[1].duration, 2.0f);

  // The list never shrinks: a later longhand with fewer items leaves the rest.
  const css::ComputedStyle grown = applied({{"animation-delay", "1s, 2s, 3s"}, {"animation-name", " spin "}});
  ASSERT_EQ(grown.animation.size(), 3u);
  EXPECT_EQ(grown.animation[0].name, "spin");
  EXPECT_EQ(grown.animation[2].delay, 3.0f);

  const css::ComputedStyle transitions = applied({{"transition-property", "opacity, transform"}});
  ASSERT_EQ(transitions.transition.size(), 2u);
  EXPECT_EQ(transitions.transition[1].property, "transform");
  EXPECT_EQ(transitions.transition[1].timing, TimingFunction{});
  // The two families write to separate lists, so a transition longhand leaves the animation list
  // alone.
  EXPECT_TRUE(transitions.animation.empty());

  // A trailing comma counts one item, but the blank item still writes the second entry when there is one.
  const css::ComputedStyle delays = applied({{"transition-delay", "3s, 4s"}, {"transition-delay", "1s,"}});
  // The first declaration made entries of 3 s and 4 s. The second writes 1 s over the first, and
  // its blank item reads as 0 s over the other.
  ASSERT_EQ(delays.transition.size(), 2u);
  EXPECT_EQ(delays.transition[0].delay, 1.0f);
  EXPECT_EQ(delays.transition[1].delay, 0.0f);
  // On a fresh style the same text makes one entry, so the blank item finds nothing to write to.
  EXPECT_EQ(applied({{"transition-delay", "1s,"}}).transition.size(), 1u);
}

TEST(AnimationListsTest, ItemReadings) {
  const struct {
    std::string_view text;
    float seconds;
  } times[] = {{"1s", 1.0f}, {"250ms", 0.25f}, {" 2 s", 2.0f}, {"-1.5s", -1.5f}, {"500", 0.0f},
               {"ms", 0.0f}, {"s", 0.0f},      {"", 0.0f},       {"1e1s", 10.0f}};
  // A time needs both a number and a unit: "500", "ms" and "s" all read as 0. Space before the
  // unit, a minus sign and an exponent are accepted, so "1e1s" is 10 s. Even empty text makes one
  // entry, which is why index 0 can be read in each case.
  for (const auto& t : times) {
    EXPECT_EQ(applied({{"animation-duration", t.text}}).animation[0].duration, t.seconds) << t.text;
  }

  EXPECT_EQ(applied({{"animation-iteration-count", "infinite"}}).animation[0].iteration_count,
            std::numeric_limits<float>::infinity());
  // A count that can't be read falls back to 1, while a fractional one is kept as it is.
  EXPECT_EQ(applied({{"animation-iteration-count", "two"}}).animation[0].iteration_count, 1.0f);
  EXPECT_EQ(applied({{"animation-iteration-count", "2.5"}}).animation[0].iteration_count, 2.5f);

  // The second items test the fallbacks: the unknown "sideways" gives the normal direction, and
  // "PAUSED" gives running because keywords are matched by exact case.
  const css::ComputedStyle keywords = applied({{"animation-direction", "alternate-reverse, sideways"},
                                               {"animation-fill-mode", "both, forwards"},
                                               {"animation-play-state", "paused, PAUSED"}});
  EXPECT_EQ(keywords.animation[0].direction, css::AnimationDirection::AlternateReverse);
  EXPECT_EQ(keywords.animation[1].direction, css::AnimationDirection::Normal);
  EXPECT_EQ(keywords.animation[0].fill_mode, css::AnimationFillMode::Both);
  EXPECT_EQ(keywords.animation[1].fill_mode, css::AnimationFillMode::Forwards);
  EXPECT_EQ(keywords.animation[0].play_state, css::AnimationPlayState::Paused);
  EXPECT_EQ(keywords.animation[1].play_state, css::AnimationPlayState::Running);
}

TEST(AnimationListsTest, TimingFunctions) {
  const struct {
    std::string_view text;
    TimingFunction timing;
  } cases[] = {
      {"linear", TimingFunction{TimingFunction::Kind::Linear}},
      {" ease-in-out ", TimingFunction{TimingFunction::Kind::EaseInOut}},
      {"LINEAR", TimingFunction{}},
      {"abcd", TimingFunction{}},
      {"cubic-bezier(0.1, 0.7, 1, 0.1)", TimingFunction::cubic_bezier(0.1f, 0.7f, 1.0f, 0.1f)},
      {"cubic-bezier(0.1, x, 0.2, 0.3, 0.4)", TimingFunction::cubic_bezier(0.1f, 0.2f, 0.3f, 0.4f)},
      {"cubic-bezier(0.1, 0.2, 0.3)", TimingFunction{}},
      {"cubic-bezier(0.1, 0.2, 0.3, 0.4", TimingFunction{}},
      {"steps(4, jump-start)", TimingFunction::steps(4, css::StepPosition::Start)},
      {"steps(+3)", TimingFunction::steps(3, css::StepPosition::End)},
      {"steps()", TimingFunction::steps(1, css::StepPosition::End)},
      {"steps(-2, start)", TimingFunction::steps(1, css::StepPosition::Start)},
      {"steps(2, jump-end)", TimingFunction::steps(2, css::StepPosition::End)},
  };
  // Unknown names, wrong case, too few numbers and a missing ")" all give the default timing. The
  // unreadable x in the five-item cubic-bezier is dropped, and the four numbers left over are
  // used. A step count that is missing or below 1 becomes 1, and a missing position means the end.
  for (const auto& c : cases) EXPECT_EQ(read_timing_function(c.text), c.timing) << c.text;

  const css::ComputedStyle style =
      applied({{"transition-timing-function", "cubic-bezier(0.1, 0.7, 1, 0.1), linear"}});
  // The text has four commas, but the three inside the parentheses don't separate items, so two
  // entries result.
  ASSERT_EQ(style.transition.size(), 2u);
  EXPECT_EQ(style.transition[0].timing, TimingFunction::cubic_bezier(0.1f, 0.7f, 1.0f, 0.1f));
  EXPECT_EQ(style.transition[1].timing, TimingFunction{TimingFunction::Kind::Linear});
}

// These names share a prefix with the handled longhands, but they must not create entries, not
// even default ones.
TEST(AnimationListsTest, OtherNamesAndValuesChangeNothing) {
  for (const std::string_view name : {"animation", "transition", "animation-composition", "animation-timeline",
                                      "transition-behavior", "animation-range-start"}) {
    const css::ComputedStyle style = applied({{name, "1s"}});
    EXPECT_TRUE(style.animation.empty()) << name;
    EXPECT_TRUE(style.transition.empty()) << name;
  }
  css::ComputedStyle style;
  // The name is a handled one here; the value is ignored because it is a number and not keyword
  // text.
  apply_animation_longhand(style, "animation-duration", PropertyValue::Number{1});
  EXPECT_TRUE(style.animation.empty());
  // Empty text counts as one item, in line with the single entry an empty duration makes.
  EXPECT_EQ(count_list_items(""), 1u);
  EXPECT_EQ(count_list_items("a, b(c, d)"), 2u);
}

}  // namespace
}  // namespace morva::web
