/*
 * Pins how the insets of a relatively positioned box become offsets and a shift. The offsets are
 * listed as top, right, bottom, left, and the shift as x then y. One test calls the resolving
 * functions directly; the other runs block layout and checks that the box moves while its next
 * sibling stays put.
 */
#include "morva-web/layout/relative_insets.h"

#include <gtest/gtest.h>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;

css::ComputedStyle relative() {
  css::ComputedStyle style;
  style.display = css::Display::Block;
  style.position = css::PositionKind::Relative;
  return style;
}

TEST(RelativeInsetsTest, OffsetsAreCompletedAndShiftsPreferTopAndLeft) {
  css::ComputedStyle style = relative();
  style.top = LengthPercentageAuto::px(10.0f);
  style.bottom = LengthPercentageAuto::px(20.0f);
  // With both sides given each keeps its own value, 10 and 20, but the shift follows top: 10 down,
  // not 20 up.
  EXPECT_EQ(resolve_relative_insets(style, 300, false, 0), (RelativeOffsets{10, 0, 20, 0}));
  EXPECT_EQ(relative_shift(style, 300, false, 0), (std::pair{0.0f, 10.0f}));

  style.top.reset();
  style.bottom = LengthPercentageAuto::px(5.0f);
  // The missing top is filled in as the negative of bottom, so 5 gives -5.
  EXPECT_EQ(resolve_relative_insets(style, 300, false, 0), (RelativeOffsets{-5, 0, 5, 0}));
  EXPECT_EQ(relative_shift(style, 300, false, 0), (std::pair{0.0f, -5.0f}));

  // An unresolvable percentage top lets bottom decide; 0% always resolves.
  style.top = LengthPercentageAuto::percent(50.0f);
  style.bottom = LengthPercentageAuto::px(10.0f);
  EXPECT_EQ(relative_shift(style, 300, false, 0), (std::pair{0.0f, -10.0f}));
  EXPECT_EQ(resolve_relative_insets(style, 300, false, 0), (RelativeOffsets{-10, 0, 10, 0}));
  style.top = LengthPercentageAuto::percent(0.0f);
  // The 0% top resolves to 0 and still beats the bottom of 10, so the box does not move.
  EXPECT_EQ(relative_shift(style, 300, false, 0), (std::pair{0.0f, 0.0f}));

  css::ComputedStyle horizontal = relative();
  horizontal.left = LengthPercentageAuto::percent(10.0f);
  // 10% of the width 300 is 30 for left, and right becomes -30.
  EXPECT_EQ(resolve_relative_insets(horizontal, 300, true, 0), (RelativeOffsets{0, -30, 0, 30}));
  // A relative box without insets gives zero offsets, while a static box gives no value at all.
  EXPECT_EQ(resolve_relative_insets(relative(), 300, true, 0), (RelativeOffsets{}));
  horizontal.position = css::PositionKind::Static;
  EXPECT_EQ(resolve_relative_insets(horizontal, 300, true, 0), std::nullopt);
}

TEST(RelativeInsetsTest, BlockFlowShiftsTheBoxButNotTheFlow) {
  testing::FakeLayoutHost host;
  // This first node gets id 0, which the later add calls name as their parent.
  host.add(std::nullopt, testing::block_style(), "body");
  css::ComputedStyle moved = relative();
  moved.height = LengthPercentageAuto::px(10.0f);
  moved.bottom = LengthPercentageAuto::px(5.0f);
  const NodeId first = host.add(0, moved);
  css::ComputedStyle next = testing::block_style();
  next.height = LengthPercentageAuto::px(10.0f);
  const NodeId second = host.add(0, next);
  LayoutMaps maps;
  (void)compute_node_size(host, 0, 0, 0, 100, 800, 600, testing::FixedAdvanceTextMeasurer{}, maps, std::nullopt);
  EXPECT_EQ(maps.box_rects.at(first), (Rect{0, -5, 100, 10}));
  EXPECT_EQ(maps.relative_offsets.at(first), (RelativeOffsets{-5, 0, 5, 0}));
  // The sibling sits at 10, below the unshifted box; following the shifted one would put it at 5.
  EXPECT_EQ(maps.box_rects.at(second).y, 10.0f);
}

}  // namespace
}  // namespace morva::web
