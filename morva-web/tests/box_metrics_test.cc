/*
 * Resolves single styles against a containing block's width and checks the content width, padding,
 * border, margins and aspect height that come out. No tree is involved: each test starts from
 * block(), sets the few fields it is about and often changes the same style between calls. A
 * length that is not definite comes back as nullopt, not as zero. EdgeSizes are written top,
 * right, bottom, left.
 */
#include "morva-web/layout/box_metrics.h"

#include <gtest/gtest.h>

#include <limits>

namespace morva::web {
namespace {

using css::LengthPercentageAuto;

css::ComputedStyle block() {
  css::ComputedStyle style;
  style.display = css::Display::Block;
  return style;
}

// Gives all four sides the same padding and border. The border style has to be set as well,
// because a None or Hidden border counts as zero whatever its width.
void set_frame(css::ComputedStyle& style, float padding, float border) {
  style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(padding));
  style.border = css::Sides<css::Border>::all(css::Border{.width = border, .style = css::BorderStyle::Solid});
}

TEST(BoxMetricsTest, BorderBoxPercentageWidthLeavesTheContent) {
  css::ComputedStyle style = block();
  style.width = LengthPercentageAuto::percent(50.0f);
  style.box_sizing = css::BoxSizing::BorderBox;
  set_frame(style, 10.0f, 1.0f);
  const BoxMetrics m = resolve_box_metrics(style, 400.0f);
  // 50% of 400 is 200 for the border box; less 2 * 10 padding and 2 * 1 border, 178 is left for
  // the content.
  EXPECT_EQ(m.width, 178.0f);
  EXPECT_EQ(m.padding, (EdgeSizes{10, 10, 10, 10}));
  EXPECT_EQ(m.border, (EdgeSizes{1, 1, 1, 1}));
}

TEST(BoxMetricsTest, HiddenAndNoneBordersCountZero) {
  css::ComputedStyle style = block();
  style.border.top = css::Border{.width = 5.0f, .style = css::BorderStyle::Hidden};
  style.border.left = css::Border{.width = 5.0f, .style = css::BorderStyle::None};
  style.border.right = css::Border{.width = 5.0f, .style = css::BorderStyle::Dotted};
  const BoxMetrics m = resolve_box_metrics(style, 100.0f);
  EXPECT_EQ(m.border, (EdgeSizes{0, 5, 0, 0}));
  EXPECT_EQ(m.width, std::nullopt);  // the fill width is not definite
}

TEST(BoxMetricsTest, MinWidthWinsOverMaxForSpecifiedButNotForFillWidths) {
  css::ComputedStyle style = block();
  style.min_width = LengthPercentageAuto::px(300.0f);
  style.max_width = LengthPercentageAuto::px(200.0f);
  style.width = LengthPercentageAuto::px(250.0f);
  // The maximum is applied first and the minimum last: 250 comes down to 200, then goes up to 300.
  EXPECT_EQ(resolve_box_metrics(style, 800.0f).width, 300.0f);
  style.width.reset();
  // Without a specified width the maximum alone shows and the minimum of 300 is not applied. A
  // fill width with no maximum would be nullopt.
  EXPECT_EQ(resolve_box_metrics(style, 800.0f).width, 200.0f);
}

TEST(BoxMetricsTest, AutoMarginsTakeTheFreeSpace) {
  css::ComputedStyle style = block();
  style.width = LengthPercentageAuto::px(200.0f);
  style.margin.left = LengthPercentageAuto::automatic();
  style.margin.right = LengthPercentageAuto::automatic();
  BoxMetrics m = resolve_box_metrics(style, 600.0f);
  // 600 - 200 leaves 400, split evenly between the two auto margins.
  EXPECT_EQ(m.margin.left, 200.0f);
  EXPECT_EQ(m.margin.right, 200.0f);
  style.margin.left = LengthPercentageAuto::percent(10.0f);  // 60 of 600
  m = resolve_box_metrics(style, 600.0f);
  EXPECT_EQ(m.margin.left, 60.0f);
  // With one auto margin left, it takes the whole rest: 600 - 60 - 200 = 340.
  EXPECT_EQ(m.margin.right, 340.0f);
  // Over-full: an auto margin takes nothing.
  style.width = LengthPercentageAuto::px(700.0f);
  // 600 - 60 - 700 is -160, which is floored at zero.
  EXPECT_EQ(resolve_box_metrics(style, 600.0f).margin.right, 0.0f);
}

TEST(BoxMetricsTest, ScrollbarGuttersWidenThePadding) {
  css::ComputedStyle style = block();
  style.overflow.y = css::OverflowKind::Scroll;
  style.scrollbar_gutter = css::ScrollbarGutter::Stable;
  // Vertical scrolling reserves 10 px at the right edge, reported as padding although the style
  // sets none.
  EXPECT_EQ(resolve_box_metrics(style, 300.0f).padding, (EdgeSizes{0, 10, 0, 0}));
  style.scrollbar_gutter = css::ScrollbarGutter::Both;
  const BoxMetrics both = resolve_box_metrics(style, 300.0f);
  EXPECT_EQ(both.padding, (EdgeSizes{0, 10, 0, 10}));
  EXPECT_EQ(both.width, std::nullopt);
  // A content-box width keeps the gutters inside it.
  style.width = LengthPercentageAuto::px(100.0f);
  // 100 less a gutter of 10 on each side.
  EXPECT_EQ(resolve_box_metrics(style, 300.0f).width, 80.0f);
  // The gutter needs both a scrollbar that has a width and an overflow that scrolls; taking away
  // either one removes it, even with scrollbar_gutter still set.
  style.scrollbar_width = css::ScrollbarWidth::None;
  EXPECT_EQ(resolve_box_metrics(style, 300.0f).padding, (EdgeSizes{}));
  style.scrollbar_width = css::ScrollbarWidth::Auto;
  style.overflow.y = css::OverflowKind::Visible;
  EXPECT_EQ(resolve_box_metrics(style, 300.0f).padding, (EdgeSizes{}));
}

TEST(BoxMetricsTest, AspectRatioGivesAHeightOrAWidth) {
  css::ComputedStyle style = block();
  style.width = LengthPercentageAuto::px(200.0f);
  style.aspect_ratio = 2.0f;
  // The ratio is width over height: 200 / 2 = 100. Below, a height of 50 gives the width 50 * 2 =
  // 100.
  EXPECT_EQ(resolve_box_metrics(style, 800.0f).aspect_height, 100.0f);
  style.width.reset();
  style.height = LengthPercentageAuto::px(50.0f);
  const BoxMetrics m = resolve_box_metrics(style, 800.0f);
  EXPECT_EQ(m.width, 100.0f);
  EXPECT_EQ(m.aspect_height, std::nullopt);  // a specified height is not carried
}

TEST(BoxMetricsTest, ClampsIgnoreNaNAndPreferMin) {
  css::ComputedStyle style = block();
  style.min_width = LengthPercentageAuto::percent(50.0f);
  style.max_width = LengthPercentageAuto::px(40.0f);
  // 500 is cut to the maximum of 40, then raised to the minimum, 50% of 100.
  EXPECT_EQ(clamp_width(style, 100.0f, 0.0f, 500.0f), 50.0f);
  style.box_sizing = css::BoxSizing::BorderBox;
  // For a border box the frame of 20 comes off both limits, giving a maximum of 20 and a minimum
  // of 30, so 10 rises to 30.
  EXPECT_EQ(clamp_width(style, 100.0f, 20.0f, 10.0f), 30.0f);
  // Whichever side the NaN is on, the other operand is returned, so a NaN does not spread into the
  // layout.
  EXPECT_EQ(max_length(std::numeric_limits<float>::quiet_NaN(), 3.0f), 3.0f);
  EXPECT_EQ(min_length(3.0f, std::numeric_limits<float>::quiet_NaN()), 3.0f);
  style.min_height = LengthPercentageAuto::automatic();
  style.max_height = LengthPercentageAuto::px(5.0f);
  // An automatic minimum sets no floor, so 9 just comes down to the maximum.
  EXPECT_EQ(clamp_height(style, 100.0f, 0.0f, 9.0f), 5.0f);
}

}  // namespace
}  // namespace morva::web
