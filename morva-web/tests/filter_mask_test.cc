// Filters and masks: filter-function lists and the mask keywords, texts and accepted-only properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/apply/declaration.h"

namespace morva::web {
namespace {

using css::FilterFunction;
using K = FilterFunction::Kind;

// The sides differ so that viewport units can be told apart: 1vmin is 1% of the smaller side, 6
// px, which makes blur(10vmin) 60 px.
constexpr Viewport kViewport{800.0f, 600.0f};

// The filter and mask appliers are given their values as unparsed keyword text, function lists
// included.
PropertyValue kw(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// Applies one filter or mask declaration; whether the name has an applier.
bool apply_filter_or_mask(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                                float font_size, Viewport viewport) {
  // An unknown name returns before the style is touched. A true result therefore says only that
  // the name is handled, not that its value was valid.
  if (property_appliers().find(name) == nullptr) return false;
  apply_declaration(style, name, value, nullptr, font_size, viewport);
  return true;
}

// The angle sits in a field of its own beside the number, which stays 0 for a hue rotation; both
// must match for the comparison to hold.
FilterFunction hue(css::AngleUnit angle) {
  FilterFunction f = FilterFunction::of(K::HueRotate, 0.0f);
  f.angle = angle;
  return f;
}

std::vector<FilterFunction> filters_of(std::string_view text, float font_size = 16.0f) {
  css::ComputedStyle style;
  // Starts from a filter that no case expects, so an empty result proves that the declaration
  // replaced the list and did not merely leave it alone.
  style.filter = {FilterFunction::of(K::Sepia, 9)};
  EXPECT_TRUE(apply_filter_or_mask(style, "filter", kw(text), font_size, kViewport));
  return style.filter;
}

TEST(FilterMaskTest, FilterLists) {
  // Percentages become fractions (120% is 1.2), em takes the case's font size (1em at 20 is 20 px)
  // and 1in is 96 px. An angle needs its unit, so hue-rotate(90) is dropped, and numbers are not
  // clamped, so opacity(-1) stays -1.
  const struct {
    std::string_view text;
    float font_size;
    std::vector<FilterFunction> functions;
  } cases[] = {
      {"blur(4px) brightness(120%)", 16, {FilterFunction::of(K::Blur, 4), FilterFunction::of(K::Brightness, 1.2f)}},
      {"contrast(2) saturate(50%) hue-rotate(90deg)",
       16,
       {FilterFunction::of(K::Contrast, 2), FilterFunction::of(K::Saturate, 0.5f), hue(css::AngleUnit::deg(90))}},
      {"blur(1em)", 20, {FilterFunction::of(K::Blur, 20)}},
      {"blur(10vmin) blur(1in)", 16, {FilterFunction::of(K::Blur, 60), FilterFunction::of(K::Blur, 96)}},
      {"blur(10%)", 16, {}},
      {"hue-rotate(90)", 16, {}},
      {"hue-rotate(0.5turn) invert(1)", 16, {hue(css::AngleUnit::turn(0.5f)), FilterFunction::of(K::Invert, 1)}},
      {"drop-shadow(0 0 2px black) url(#f)", 16, {}},
      {"opacity(-1)", 16, {FilterFunction::of(K::Opacity, -1)}},
      {"grayscale(1) foo(2) sepia(1)", 16, {FilterFunction::of(K::Grayscale, 1), FilterFunction::of(K::Sepia, 1)}},
      {"Blur(2px) grayscale(x)", 16, {}},
      {"none", 16, {}},
      {"nonsense", 16, {}},
  };
  // A function that cannot be read is left out without spoiling its neighbours: "grayscale(1)
  // foo(2) sepia(1)" keeps the first and the last. Function names match in lower case only, so
  // Blur(2px) yields nothing.
  for (const auto& c : cases) EXPECT_EQ(filters_of(c.text, c.font_size), c.functions) << c.text;
}

TEST(FilterMaskTest, BackdropFilterAndOtherKinds) {
  css::ComputedStyle style;
  // The prefixed name writes the same field as the plain one and leaves the filter list alone.
  EXPECT_TRUE(apply_filter_or_mask(style, "-webkit-backdrop-filter", kw("blur(3px)"), 16, kViewport));
  EXPECT_EQ(style.backdrop_filter, std::vector<FilterFunction>{FilterFunction::of(K::Blur, 3)});
  EXPECT_TRUE(style.filter.empty());
  // Another kind of value is handled and changes nothing.
  EXPECT_TRUE(apply_filter_or_mask(style, "backdrop-filter", PropertyValue::Inherit{}, 16, kViewport));
  EXPECT_EQ(style.backdrop_filter.size(), 1u);
  // The prefix is accepted for backdrop-filter but not for filter, which has no applier under that
  // name.
  EXPECT_FALSE(apply_filter_or_mask(style, "-webkit-filter", kw("blur(1px)"), 16, kViewport));
}

TEST(FilterMaskTest, MaskProperties) {
  // Every call starts from a default style, so no result can be left over from an earlier
  // declaration.
  auto masked = [](std::string_view name, std::string_view text) {
    css::ComputedStyle style;
    EXPECT_TRUE(apply_filter_or_mask(style, name, kw(text), 16, kViewport)) << name;
    return style;
  };
  using R = css::BackgroundRepeat;
  // round has no value of its own here and ends up as Repeat, in a list of one.
  EXPECT_EQ(masked("mask-repeat", "round").mask_repeat, std::vector<R>{R::Repeat});
  EXPECT_EQ(masked("-webkit-mask-repeat", "repeat-y").mask_repeat, std::vector<R>{R::RepeatY});
  EXPECT_EQ(masked("mask-clip", "text").mask_clip, css::BackgroundClip::Text);
  EXPECT_EQ(masked("-webkit-mask-clip", "padding-box").mask_clip, css::BackgroundClip::PaddingBox);
  // margin-box is not among the origins told apart and gives PaddingBox.
  EXPECT_EQ(masked("mask-origin", "margin-box").mask_origin, css::BackgroundOrigin::PaddingBox);
  EXPECT_EQ(masked("mask-origin", "content-box").mask_origin, css::BackgroundOrigin::ContentBox);
  EXPECT_EQ(masked("mask-mode", "alpha").mask_mode, css::MaskMode::Alpha);
  // Keywords match with case: the capital makes this unknown, and the mode is MatchSource.
  EXPECT_EQ(masked("mask-mode", "Alpha").mask_mode, css::MaskMode::MatchSource);
  EXPECT_EQ(masked("mask-type", "alpha").mask_type, css::MaskType::Alpha);
  EXPECT_EQ(masked("mask-composite", "exclude").mask_composite, css::MaskComposite::Exclude);
  // The text is kept whole as one entry; the comma does not split it into two images.
  EXPECT_EQ(masked("mask-image", "url(m.svg), linear-gradient(red, blue)").mask_image,
            std::vector<std::string>{"url(m.svg), linear-gradient(red, blue)"});
  // none is stored as text too, so the list is not empty.
  EXPECT_EQ(masked("mask-image", "none").mask_image, std::vector<std::string>{"none"});

  // Has to exist before the declarations below are applied, as the log is read back from it.
  base::testing::LogCapture capture(kMaskLogger);
  const css::ComputedStyle sized = masked("mask-size", "10px 20px, cover");
  // The name is accepted, which masked checks, but the list stays empty; the log message is the
  // only trace of the declaration.
  EXPECT_TRUE(sized.mask_size.empty());
  EXPECT_TRUE(masked("mask-position", "left top").mask_position.empty());
  const std::string log = capture.text();
  EXPECT_NE(log.find("mask multi-value property accepted but not yet parsed property=mask-size"), std::string::npos)
      << log;
  EXPECT_NE(log.find("property=mask-position"), std::string::npos) << log;
}

}  // namespace
}  // namespace morva::web
