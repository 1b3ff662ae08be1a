/*
 * Checks margin collapsing and the min-content and max-content widths on small trees built by hand
 * in a FakeLayoutHost. Nodes go in parent first, because a child names its parent by id and the
 * root is id 0. Each test then asks one layout function about a node with a given available width
 * and compares the floats exactly. The measurer gives 8 px to a character, ideographs included, so
 * the expected text widths are character counts times 8.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "morva-web/layout/block/collapsible_margins.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::FixedAdvanceTextMeasurer;

css::ComputedStyle margined(float top, float bottom = 0.0f) {
  css::ComputedStyle style = block_style();
  style.margin.top = LengthPercentageAuto::px(top);
  style.margin.bottom = LengthPercentageAuto::px(bottom);
  return style;
}

// A parent with the given style holding one block child with margin-top `child_top`; its margins.
CollapsibleMargins parent_and_child(css::ComputedStyle parent, float child_top, std::string type = "div") {
  // The host dies with this call, so only the margins are returned and no node can be inspected
  // afterwards. The text gives the child content; without it the child would be an empty box of
  // the kind EmptyBoxesCollapseThrough covers.
  FakeLayoutHost host;
  host.add(std::nullopt, std::move(parent), std::move(type));
  const NodeId child = host.add(0, margined(child_top));
  host.add_text(child, "x");
  return collapsible_margins(host, 0, 400.0f);
}

TEST(CollapsibleMarginsTest, FirstChildMarginsPassThroughTheTopEdge) {
  // Touching margins merge to the larger one: 10 and 20 give 20, not 30.
  const CollapsibleMargins merged = parent_and_child(margined(10), 20);
  EXPECT_EQ(merged.top_positive, 20.0f);
  EXPECT_FALSE(merged.collapses_through);

  // A top border of 1 px keeps the two margins apart, so only the parent's own 10 is left.
  css::ComputedStyle bordered = margined(10);
  bordered.border.top = css::Border{1.0f, css::BorderStyle::Solid, {}};
  EXPECT_EQ(parent_and_child(bordered, 20).top_positive, 10.0f);

  // Negative margins are kept apart from positive ones and merge to the most negative: -5 and -15
  // give -15, not -20, while the positive part stays 0.
  const CollapsibleMargins negative = parent_and_child(margined(-5), -15);
  EXPECT_EQ(negative.top_negative, -15.0f);
  EXPECT_EQ(negative.top_positive, 0.0f);

  EXPECT_EQ(parent_and_child(margined(10), 20, "body").top_positive, 10.0f);  // body never merges

  // A flex container keeps its items' margins inside itself, so the child's 20 does not reach the
  // top edge.
  css::ComputedStyle flex = margined(10);
  flex.display = css::Display::Flex;
  EXPECT_EQ(parent_and_child(flex, 20).top_positive, 10.0f);
}

TEST(CollapsibleMarginsTest, EmptyBoxesCollapseThrough) {
  FakeLayoutHost host;
  host.add(std::nullopt, margined(10, 30));
  // With nothing between them, the box's own top and bottom margins merge too: 10 and 30 give 30,
  // reported on both sides.
  const CollapsibleMargins empty = collapsible_margins(host, 0, 400.0f);
  EXPECT_TRUE(empty.collapses_through);
  EXPECT_EQ(empty.top_positive, 30.0f);
  EXPECT_EQ(empty.bottom_positive, 30.0f);

  css::ComputedStyle sized = margined(10, 30);
  // A specified height of 0 px still counts as a height. The box is as flat as the one above, but
  // its margins stay separate.
  sized.height = LengthPercentageAuto::px(0.0f);
  FakeLayoutHost zero_height;
  zero_height.add(std::nullopt, sized);
  EXPECT_FALSE(collapsible_margins(zero_height, 0, 400.0f).collapses_through);

  FakeLayoutHost body;
  body.add(std::nullopt, margined(10, 30), "body");
  EXPECT_FALSE(collapsible_margins(body, 0, 400.0f).collapses_through);
}

TEST(CollapsibleMarginsTest, IgnorableChildren) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style());
  const NodeId blank = host.add_text(0, " \n ");
  const NodeId kept = host.add_text(0, " \n ");
  // PreWrap preserves white space, so the same characters that are ignorable in `blank` count as
  // content here.
  host.node(kept).style.text.white_space = css::WhiteSpace::PreWrap;
  const NodeId comment = host.add(0, block_style(), "#comment");
  const NodeId empty = host.add_text(0, "");
  EXPECT_TRUE(is_ignorable_child(host, blank));
  EXPECT_FALSE(is_ignorable_child(host, kept));
  EXPECT_TRUE(is_ignorable_child(host, comment));
  // A text with no characters is not ignorable although a blank one is, so ignorable must not be
  // read as "draws nothing".
  EXPECT_FALSE(is_ignorable_child(host, empty));
}

TEST(IntrinsicWidthsTest, TextAndInlineRuns) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style());
  const NodeId span = host.add(0, block_style(css::Display::Inline), "span");
  host.add_text(span, "  abc de ");
  const FixedAdvanceTextMeasurer measurer;
  EXPECT_EQ(max_content_width(host, 0, 0.0f, measurer), 48.0f);  // "abc de", edge spaces not counted
  // The narrowest width is that of the longest word: "abc" is 3 characters, 24.
  EXPECT_EQ(min_content_width(host, 0, 0.0f, measurer), 24.0f);

  // A br makes two lines; a space between two texts counts once.
  FakeLayoutHost lines;
  lines.add(std::nullopt, block_style());
  lines.add_text(0, "aaaa ");
  lines.add_text(0, " b");
  lines.add(0, block_style(css::Display::Inline), "br");
  lines.add_text(0, "cc");
  // The first line is "aaaa b", 6 characters or 48, since the two spaces that meet count once;
  // counting both would give 56. "cc" is 16, and the wider line wins.
  EXPECT_EQ(max_content_width(lines, 0, 0.0f, measurer), 48.0f);

  FakeLayoutHost empty;
  empty.add(std::nullopt, block_style());
  EXPECT_EQ(max_content_width(empty, 0, 0.0f, measurer), 0.0f);
  EXPECT_EQ(min_content_width(empty, 0, 0.0f, measurer), 0.0f);
}

TEST(IntrinsicWidthsTest, TextsWithNoBreakBetweenThemCountAsOnePiece) {
  struct Case {
    std::vector<std::pair<bool, const char*>> texts;  // (inside a span, text)
    // The widest unbreakable piece at 8 px a character. "aaa," has 4 characters, 32; "aa", "bbb"
    // and "cc" join to 7, 56; a space before the comma leaves "aaa", 24; each ideograph stands
    // alone at 8.
    float min_content;
  };
  // A word and the comma after its element, or letters on both sides of an element's edge, are one piece; a
  // space or an opportunity between ideographs cuts them.
  const Case cases[] = {
      {{{true, "aaa"}, {false, ", bb"}}, 32.0f},
      {{{false, "x aa"}, {true, "bbb"}, {false, "cc d"}}, 56.0f},
      {{{true, "aaa"}, {false, " , bb"}}, 24.0f},
      {{{true, "\u4e00\u4e00"}, {false, "\u4e00"}}, 8.0f},
  };
  const FixedAdvanceTextMeasurer measurer;
  for (const Case& c : cases) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style());
    for (const auto& [inside, text] : c.texts) {
      // Each inside text gets a new span of its own, added to the root just before the text; an
      // outside text hangs directly on the root.
      host.add_text(inside ? host.add(0, block_style(css::Display::Inline), "span") : 0, text);
    }
    EXPECT_EQ(min_content_width(host, 0, 0.0f, measurer), c.min_content) << c.texts.front().second;
  }
}

TEST(IntrinsicWidthsTest, FlexItemsAddUpUnlessTheyWrap) {
  const FixedAdvanceTextMeasurer measurer;
  for (const auto wrap : {css::FlexWrap::Nowrap, css::FlexWrap::Wrap}) {
    FakeLayoutHost host;
    css::ComputedStyle flex = block_style(css::Display::Flex);
    // On one line the items and both gaps add up: 10 + 20 + 30 + 2 * 5 = 70. When they may wrap,
    // each can take its own line, so the widest item, 30, decides and no gap counts.
    flex.column_gap = 5.0f;
    flex.flex_wrap = wrap;
    host.add(std::nullopt, flex);
    for (const float width : {10.0f, 20.0f, 30.0f}) {
      css::ComputedStyle item = block_style();
      item.min_width = LengthPercentageAuto::px(width);
      host.add(0, item);
    }
    host.add_text(0, "   ");  // white space between items is no item
    EXPECT_EQ(min_content_width(host, 0, 0.0f, measurer), wrap == css::FlexWrap::Nowrap ? 70.0f : 30.0f);
  }
}

TEST(IntrinsicWidthsTest, ContributionsClampAndControlsShrink) {
  const FixedAdvanceTextMeasurer measurer;
  FakeLayoutHost host;
  host.add(std::nullopt, block_style());
  css::ComputedStyle child = block_style();
  child.width = LengthPercentageAuto::px(100.0f);
  child.min_width = LengthPercentageAuto::px(0.0f);
  child.margin.left = LengthPercentageAuto::px(3.0f);
  const NodeId limited = host.add(0, child);
  // The style is changed and added again; the first node keeps its zero minimum. That minimum lets
  // its 100 px width come down to the 50 available, plus the 3 px margin: 53. With no minimum set
  // the width holds: 103.
  child.min_width.reset();
  const NodeId free = host.add(0, child);
  EXPECT_EQ(max_content_contribution(host, limited, 50.0f, measurer), 53.0f);
  EXPECT_EQ(max_content_contribution(host, free, 50.0f, measurer), 103.0f);

  css::ComputedStyle area = block_style(css::Display::InlineBlock);
  area.padding.left = css::LengthPercentage::px(4.0f);
  area.margin.right = LengthPercentageAuto::px(6.0f);
  const NodeId textarea = host.add(0, area, "textarea");
  // The textarea's own content adds nothing to its minimum, leaving 4 of padding and 6 of margin.
  // Its max-content contribution does include the control's width.
  EXPECT_EQ(min_content_contribution(host, textarea, 400.0f, measurer), 10.0f);
  EXPECT_GT(max_content_contribution(host, textarea, 400.0f, measurer), 10.0f);
}

TEST(IntrinsicWidthsTest, AnswersAreKeptPerNodeAndWidth) {
  const FixedAdvanceTextMeasurer measurer;
  FakeLayoutHost host;
  host.add(std::nullopt, block_style());
  const NodeId text = host.add_text(0, "abc");
  // The memo has no way to notice a changed tree, so one memo must serve only a tree that stays as
  // it is.
  LayoutMaps memo;
  EXPECT_EQ(max_content_width(host, 0, 100.0f, measurer, &memo), 24.0f);
  // A changed text is not seen again within the pass: the memo answers.
  host.node(text).text = "abcdef";
  EXPECT_EQ(max_content_width(host, 0, 100.0f, measurer, &memo), 24.0f);
  // The available width is part of the key. 50 has no stored answer, so the text is measured
  // again, now 6 characters, 48.
  EXPECT_EQ(max_content_width(host, 0, 50.0f, measurer, &memo), 48.0f);
}

}  // namespace
}  // namespace morva::web
