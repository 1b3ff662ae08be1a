/*
 * Measures how wide content would like to be when nothing forces it to wrap, using a fake layout
 * host filled by hand. The text measurer gives 8 px to a character in these cases, so each
 * expected width is a plain sum of characters, boxes and gaps. The tests go from flex containers
 * to runs of inline content, then to floats, and end with clamped widths and margins.
 */
#include "morva-web/layout/preferred_width.h"

#include <gtest/gtest.h>

#include <vector>

#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::Display;
using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;

// Each call starts with empty maps, so nothing stored for one measurement can affect the next.
float preferred(const FakeLayoutHost& host, NodeId id, float cb_width = 500.0f) {
  const testing::FixedAdvanceTextMeasurer measurer;
  LayoutMaps maps;
  return preferred_width(host, id, cb_width, measurer, maps);
}

css::ComputedStyle inline_style() { return block_style(Display::Inline); }

TEST(PreferredWidthTest, FlexRowsAddTheirItemsAndGapsColumnsTakeTheWidest) {
  for (const bool row : {true, false}) {
    FakeLayoutHost host;
    css::ComputedStyle flex = block_style(Display::Flex);
    flex.flex_direction = row ? css::FlexDirection::Row : css::FlexDirection::Column;
    // The row adds 50 + 60 + 70 and two gaps of 10, which makes 200. The column takes its widest
    // item, 70, and column_gap has no part in it.
    flex.column_gap = 10.0f;
    const NodeId container = host.add(std::nullopt, flex);
    for (const float width : {50.0f, 60.0f, 70.0f}) {
      css::ComputedStyle item = block_style();
      item.width = LengthPercentageAuto::px(width);
      host.add(container, item);
    }
    css::ComputedStyle absolute = block_style();
    // An absolutely positioned child takes no room in the container. Counted as a fourth item it
    // would add 400 and another gap to the row, and would be the widest item of the column.
    absolute.position = css::PositionKind::Absolute;
    absolute.width = LengthPercentageAuto::px(400.0f);
    host.add(container, absolute);
    EXPECT_FLOAT_EQ(preferred(host, container), row ? 200.0f : 70.0f);
  }
}

TEST(PreferredWidthTest, InlineRunCountsOneSpaceOnlyBetweenItems) {
  FakeLayoutHost host;
  const NodeId block = host.add(std::nullopt, block_style());
  // White space is spread over several text nodes here, so collapsing has to work across nodes:
  // the space and the newline text between the words together count as one space.
  host.add_text(block, "  ");
  host.add_text(block, "ab");
  host.add_text(block, " ");
  host.add_text(block, "\n ");
  host.add_text(block, "cde");
  host.add_text(block, " ");
  // 16 + one space of 8 + 24; the white space at either end adds nothing.
  EXPECT_FLOAT_EQ(preferred(host, block), 48.0f);
}

TEST(PreferredWidthTest, SpacesAtTheEndsOfATextAreTheSpacesBetweenItsNeighbours) {
  struct Case {
    std::vector<const char*> texts;  // null for an inline block 13 px wide
    float width;
  };
  const Case cases[] = {
      {{nullptr, " I agree"}, 13 + 8 + 56},  // a checkbox's label: the space after the box counts
      {{"ab ", nullptr}, 16 + 8 + 13},       // a space before the box
      {{"ab ", " cd"}, 16 + 8 + 16},         // two texts' spaces are one
      {{"ab ", nullptr, " "}, 16 + 8 + 13},  // a space that ends the run hangs
      {{" ab "}, 16},
  };
  for (const Case& c : cases) {
    FakeLayoutHost host;
    const NodeId block = host.add(std::nullopt, block_style());
    for (const char* text : c.texts) {
      if (text != nullptr) {
        host.add_text(block, text);
        continue;
      }
      css::ComputedStyle box = block_style(Display::InlineBlock);
      box.width = LengthPercentageAuto::px(13.0f);
      box.height = LengthPercentageAuto::px(13.0f);
      host.add(block, box);
    }
    EXPECT_FLOAT_EQ(preferred(host, block), c.width) << ::testing::PrintToString(c.texts);
  }
}

TEST(PreferredWidthTest, FloatsAndTheInlineContentBesideThemShareALine) {
  FakeLayoutHost host;
  const NodeId block = host.add(std::nullopt, block_style());
  css::ComputedStyle floated = block_style();
  // The float, the text and the second float share a line: 20 + 6 * 8 + 20 = 88. The block of 30
  // ends that group, and the last float forms one of 20. The widest group wins; if the last float
  // joined the first group the result would be 108.
  floated.float_ = css::Float::Left;
  floated.width = LengthPercentageAuto::px(20.0f);
  host.add(block, floated);
  host.add_text(block, "inside");
  host.add(block, floated);
  // A block starts a line of its own: the float after it is measured apart.
  css::ComputedStyle narrow = block_style();
  narrow.width = LengthPercentageAuto::px(30.0f);
  host.add(block, narrow);
  host.add(block, floated);
  EXPECT_FLOAT_EQ(preferred(host, block), 20 + 48 + 20);
}

TEST(PreferredWidthTest, SpecifiedWidthIsClampedAndBlocksTakeTheirWidestChild) {
  FakeLayoutHost host;
  const NodeId outer = host.add(std::nullopt, block_style());
  css::ComputedStyle clamped = block_style();
  clamped.width = LengthPercentageAuto::px(250.0f);
  clamped.max_width = LengthPercentageAuto::px(200.0f);
  // The width of 250 is first cut to 200 by the maximum and then raised to 300 by the minimum.
  clamped.min_width = LengthPercentageAuto::px(300.0f);
  clamped.margin.left = LengthPercentageAuto::px(5.0f);
  const NodeId wide = host.add(outer, clamped);
  const NodeId span = host.add(outer, inline_style(), "span");
  host.add_text(span, "abcdefghij");
  EXPECT_FLOAT_EQ(preferred(host, wide), 300.0f);  // min wins over max
  // The measured element leaves out its own margin, and its parent adds it: 300 + 5 = 305. The
  // text in the span needs 10 * 8 = 80, so the wide block decides.
  EXPECT_FLOAT_EQ(preferred(host, outer), 305.0f);
  const testing::FixedAdvanceTextMeasurer measurer;
  LayoutMaps maps;
  EXPECT_FLOAT_EQ(outer_preferred_width(host, span, 500.0f, measurer, maps), 80.0f);
}

}  // namespace
}  // namespace morva::web
