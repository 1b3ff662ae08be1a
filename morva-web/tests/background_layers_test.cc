// background-size, background-repeat and background-position: one entry per declaration, and an unreadable value
// leaving the list as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "morva-web/style/apply/background_layers.h"
#include "morva-web/style/values/calc.h"

namespace morva::web {
namespace {

using css::BackgroundPosition;
using css::BackgroundSize;
using LP = css::LengthPercentage;

// The viewport width is chosen so that 10vw comes to 80 px. The tests pass a font size of 10,
// which makes 2em 20 px.
constexpr Viewport kViewport{800.0f, 600.0f};

// Values of several words also arrive as one keyword holding the whole text, so the functions
// under test split it themselves.
PropertyValue kw(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// A style whose lists hold a marker entry, so an unchanged list shows.
css::ComputedStyle marked() {
  css::ComputedStyle style;
  // Two entries are stored so that a declaration giving one cover entry still differs from the
  // untouched list.
  style.background_size = {BackgroundSize{BackgroundSize::Kind::Cover, {}, {}}, BackgroundSize{}};
  style.background_repeat = {css::BackgroundRepeat::RepeatX, css::BackgroundRepeat::RepeatX};
  style.background_position = {BackgroundPosition{LP::px(-7), LP::px(-7)}};
  return style;
}

TEST(BackgroundLayersTest, Sizes) {
  const std::vector<BackgroundSize> unchanged = marked().background_size;
  // An empty optional stands for auto on that axis. A percentage or length value on its own sets
  // the width and leaves the height auto, but 50% as keyword text is not accepted and changes
  // nothing. 10vw resolves against the viewport to 80 px.
  const struct {
    PropertyValue value;
    std::vector<BackgroundSize> sizes;
  } cases[] = {
      {kw("50% auto"), {BackgroundSize::explicit_size(LP::percent(50), std::nullopt)}},
      {kw("auto 2em"), {BackgroundSize::explicit_size(std::nullopt, LP::px(20))}},
      {kw("calc(50% + 1px) 3px"), {BackgroundSize::explicit_size(LP::calc(50, 1), LP::px(3))}},
      {kw("50%"), unchanged},
      {kw("1px 2px 3px"), unchanged},
      {kw("10px fit-content"), unchanged},
      {kw("10px bogus"), unchanged},
      {kw("contain"), {BackgroundSize{BackgroundSize::Kind::Contain, {}, {}}}},
      {kw("cover"), {BackgroundSize{BackgroundSize::Kind::Cover, {}, {}}}},
      {PropertyValue::Auto{}, {BackgroundSize{}}},
      {PropertyValue::Percentage{50}, {BackgroundSize::explicit_size(LP::percent(50), std::nullopt)}},
      {PropertyValue{css::Length::of(css::LengthUnit::Vw, 10)}, {BackgroundSize::explicit_size(LP::px(80), std::nullopt)}},
      {*parse_length_percentage("calc(50% + 10px)"), {BackgroundSize::explicit_size(LP::calc(50, 10), std::nullopt)}},
      {PropertyValue::Inherit{}, unchanged},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh marked style, so an accepted value cannot hide a later one
    // that wrongly leaves the list alone.
    css::ComputedStyle style = marked();
    apply_background_size(style, c.value, 10.0f, kViewport);
    EXPECT_EQ(style.background_size, c.sizes) << "case of kind " << c.value.index();
  }
}

TEST(BackgroundLayersTest, Repeats) {
  using R = css::BackgroundRepeat;
  const std::vector<R> unchanged = marked().background_repeat;
  // Just one keyword is read. The two-value form, space and round leave both marker entries in
  // place.
  const struct {
    std::string_view text;
    std::vector<R> repeats;
  } cases[] = {{"repeat", {R::Repeat}},       {"no-repeat", {R::NoRepeat}}, {"repeat-y", {R::RepeatY}},
               {"repeat no-repeat", unchanged}, {"space", unchanged},       {"round", unchanged}};
  for (const auto& c : cases) {
    css::ComputedStyle style = marked();
    apply_background_repeat(style, kw(c.text));
    EXPECT_EQ(style.background_repeat, c.repeats) << c.text;
  }
}

TEST(BackgroundLayersTest, Positions) {
  // An empty position in the table means the marker entry has to survive.
  const std::optional<BackgroundPosition> unchanged;
  // A single value leaves the other axis at 50%. Two keywords may come in either order, but once a
  // length is involved the horizontal value comes first, so 10px top is read and 10px left is not.
  // An offset from right or bottom is subtracted from 100%: bottom 20% gives 80%, and right
  // calc(10% + 5px) gives 90% - 5px. In the longer forms center takes no offset, which is why
  // center 10px top is refused.
  const struct {
    std::string_view text;
    std::optional<BackgroundPosition> position;
  } cases[] = {
      {"top", BackgroundPosition{LP::percent(50), LP::percent(0)}},
      {"right", BackgroundPosition{LP::percent(100), LP::percent(50)}},
      {"10px", BackgroundPosition{LP::px(10), LP::percent(50)}},
      {"top left", BackgroundPosition{LP::percent(0), LP::percent(0)}},
      {"left bottom", BackgroundPosition{LP::percent(0), LP::percent(100)}},
      {"center 10px", BackgroundPosition{LP::percent(50), LP::px(10)}},
      {"10px top", BackgroundPosition{LP::px(10), LP::percent(0)}},
      {"25% 2em", BackgroundPosition{LP::percent(25), LP::px(20)}},
      {"left left", unchanged},
      {"top bottom", unchanged},
      {"10px left", unchanged},
      {"top 10px", unchanged},
      {"right 10px bottom 20%", BackgroundPosition{LP::calc(100, -10), LP::percent(80)}},
      {"bottom 10px right", BackgroundPosition{LP::percent(100), LP::calc(100, -10)}},
      {"left 5% top", BackgroundPosition{LP::percent(5), LP::percent(0)}},
      {"right 0 top 1px", BackgroundPosition{LP::calc(100, 0), LP::px(1)}},
      {"right calc(10% + 5px) center", BackgroundPosition{LP::calc(90, -5), LP::percent(50)}},
      {"center 10px top", unchanged},
      {"10px left top", unchanged},
      {"left 1px 2px top", unchanged},
      {"left top right", unchanged},
      {"left 1px top 2px center", unchanged},
      {"nowhere", unchanged},
      {"", unchanged},
  };
  for (const auto& c : cases) {
    css::ComputedStyle style = marked();
    apply_background_position(style, kw(c.text), 10.0f, kViewport);
    EXPECT_EQ(style.background_position,
              c.position ? std::vector<BackgroundPosition>{*c.position} : marked().background_position)
        << c.text;
  }

  css::ComputedStyle style = marked();
  apply_background_position(style, PropertyValue::Percentage{30}, 10.0f, kViewport);
  EXPECT_EQ(style.background_position, (std::vector<BackgroundPosition>{{LP::percent(30), LP::percent(50)}}));
  // The same style is used again on purpose: Auto has to keep the 30% set just before.
  apply_background_position(style, PropertyValue::Auto{}, 10.0f, kViewport);
  EXPECT_EQ(style.background_position, (std::vector<BackgroundPosition>{{LP::percent(30), LP::percent(50)}}));
}

}  // namespace
}  // namespace morva::web
