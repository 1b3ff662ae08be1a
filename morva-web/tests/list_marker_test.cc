/*
 * Checks list markers at two levels: the text chosen for a bare type and ordinal, and the text,
 * box and style computed for an item inside a document. The document tests share a fixture that
 * builds one ordered list starting at 5, then writes styles and geometry straight into its nodes,
 * so no layout pass is needed. Each test then alters some of those values and asks for the marker
 * again, which makes the order of edits and calls matter.
 */
#include "morva-web/paint/list_marker.h"

#include <gtest/gtest.h>

#include <array>

#include "morva-web/dom/build.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::web {
namespace {

using css::ListStyleType;

std::optional<std::string> marker_text(ListStyleType type, std::int32_t ordinal) {
  ListMarkerInput input;
  input.tag = TagKind::Li;
  input.ordinal = ordinal;
  input.list_style_type = type;
  return list_marker_text(input);
}

TEST(ListMarkerTest, MarkerTextByListStyleType) {
  struct Case {
    ListStyleType type;
    std::int32_t ordinal;
    std::string text;
  };
  // 1994 splits into M, CM, XC and IV. Alphabetic styles have no letter for zero and fall back to
  // decimal, while bullets ignore the ordinal and take no period.
  const Case cases[] = {
      {ListStyleType::UpperRoman, 1994, "MCMXCIV."},
      {ListStyleType::LowerRoman, 3999, "mmmcmxcix."},
      // Past the largest roman numeral the number is written in decimal, never as millions of letters.
      {ListStyleType::UpperRoman, 4000, "4000."},
      {ListStyleType::LowerRoman, 2000000000, "2000000000."},
      {ListStyleType::UpperRoman, 0, "."},
      {ListStyleType::LowerAlpha, 27, "a."},
      {ListStyleType::UpperAlpha, 0, "0."},
      {ListStyleType::DecimalLeadingZero, 7, "07."},
      {ListStyleType::Disc, 3, "\u2022"},
      {ListStyleType::Square, 3, "\u25AA"},
  };
  for (const Case& c : cases) EXPECT_EQ(marker_text(c.type, c.ordinal), c.text) << c.ordinal;
  // No marker is reported as an empty optional, not as an empty string.
  EXPECT_EQ(marker_text(ListStyleType::None, 1), std::nullopt);
  ListMarkerInput custom;
  custom.tag = TagKind::Li;
  // Custom text comes back as given, without the period that numbered markers get.
  custom.custom_text = "→";
  EXPECT_EQ(list_marker_text(custom), "→");
  // The tag takes precedence: a non-li yields nothing even with custom text set.
  custom.tag = TagKind::Div;
  EXPECT_EQ(list_marker_text(custom), std::nullopt);
}

class ListItemMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    built_ = build_view_document(R"(<ol start="5"><li>a</li><li>b</li><li>c</li><li>d</li></ol>)", FetchedTexts{});
    // Ids below next_node_id may be missing from the map, so each is looked up before use.
    // Ascending order matters because the tests index items_ by list position.
    for (NodeId id = 0; id < document().next_node_id; ++id) {
      ViewNode* node = document().nodes.contains(id) ? &document().nodes.at(id) : nullptr;
      if (node == nullptr || node->tag != TagKind::Li) continue;
      node->computed_style.make_mut().display = css::Display::ListItem;
      node->computed_style.make_mut().list_style_type = ListStyleType::Decimal;
      node->computed_style.make_mut().font.size = 16.0f;
      // All four items get the same rectangle, so the expected boxes below depend on x 100, y 10
      // and height 20 whichever item is used.
      NodeGeometry& placed = mutable_geometry(document(), id);
      placed.x = 100.0f;
      placed.y = 10.0f;
      placed.width = 200.0f;
      placed.height = 20.0f;
      items_.push_back(id);
    }
  }
  ViewDocument& document() { return built_.document; }
  ViewNode& item(std::size_t i) { return document().nodes.at(items_[i]); }

  BuiltDocument built_;
  std::vector<NodeId> items_;
};

TEST_F(ListItemMarkerTest, OrdinalsCountListItemSiblingsFromTheStart) {
  item(1).computed_style.make_mut().display = css::Display::Block;  // not counted
  // With the second item left out, the third is 5 + 1 = 6; once it is a list item again, the third
  // becomes 7.
  EXPECT_EQ(list_item_marker(document(), items_[0], nullptr)->text, "5.");
  EXPECT_EQ(list_item_marker(document(), items_[2], nullptr)->text, "6.");
  item(1).computed_style.make_mut().display = css::Display::ListItem;
  EXPECT_EQ(list_item_marker(document(), items_[2], nullptr)->text, "7.");
}

TEST_F(ListItemMarkerTest, MarkerBoxHangsLeftOrFillsTheIndentation) {
  // 28 wide by default, less a gap of 4: a 24 px box left of the item.
  std::optional<ListItemMarkerPaint> marker = list_item_marker(document(), items_[0], nullptr);
  ASSERT_TRUE(marker);
  // The left edge is 100 - 28 = 72 and the right edge 96, which leaves the gap before the item at
  // 100.
  EXPECT_EQ(marker->rect, (Rect{72, 10, 24, 20}));
  ASSERT_TRUE(marker->style);
  EXPECT_FLOAT_EQ(marker->style->font.size, 16.0f);

  // Content indented by 40 px: the marker fills the indentation from the item's edge.
  const NodeId text = item(0).children[0];
  mutable_geometry(document(), text).x = 140.0f;
  mutable_geometry(document(), text).width = 8.0f;
  // The indentation is 140 - 100 = 40, less the gap of 4, giving 36.
  EXPECT_EQ(list_item_marker(document(), items_[0], nullptr)->rect, (Rect{100, 10, 36, 20}));

  // A 3 px indentation is below the gap: the marker hangs left again, at the measured width.
  mutable_geometry(document(), text).x = 103.0f;
  NodeIdMap<LayoutBox> measured;
  // A measured width replaces the default 28: x is 100 - 30 = 70 and the width 30 - 4 = 26.
  measured[items_[0]].marker_width = 30.0f;
  EXPECT_EQ(list_item_marker(document(), items_[0], &measured)->rect, (Rect{70, 10, 26, 20}));

  item(0).computed_style.make_mut().list_style_position = css::ListStylePosition::Inside;
  // An inside marker starts at the item's own edge; with no measurements passed, the width is back
  // to 28 - 4 = 24.
  EXPECT_EQ(list_item_marker(document(), items_[0], nullptr)->rect, (Rect{100, 10, 24, 20}));

  // An item without height gets no marker at all.
  mutable_geometry(document(), items_[0]).height = 0.0f;
  EXPECT_FALSE(list_item_marker(document(), items_[0], nullptr));
}

TEST_F(ListItemMarkerTest, CountedListsNumberEveryItemAsCountingEachAlone) {
  using css::Display;
  // Displays of the four items, and the second item's box: inline items without a box count every li.
  struct Case {
    std::array<Display, 4> displays;
    bool second_has_box;
  };
  // In the second case the block item is skipped, so the list items around it number 5, 6 and 7.
  const Case cases[] = {
      {{Display::ListItem, Display::ListItem, Display::ListItem, Display::ListItem}, false},
      {{Display::ListItem, Display::Block, Display::ListItem, Display::ListItem}, false},
      {{Display::Inline, Display::ListItem, Display::Inline, Display::Block}, false},
      {{Display::ListItem, Display::Inline, Display::ListItem, Display::Inline}, true},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 4; ++i) item(i).computed_style.make_mut().display = c.displays[i];
    if (c.second_has_box) mutable_geometry(document(), items_[1]).layout_fragment = Fragment{};
    // Shared by the four calls of one case, and created anew for the next because the displays
    // change.
    ListOrdinals ordinals;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::optional<ListItemMarkerPaint> alone = list_item_marker(document(), items_[i], nullptr);
      const std::optional<ListItemMarkerPaint> counted = list_item_marker(document(), items_[i], nullptr, &ordinals);
      // Must stop the test on a mismatch, since counted is dereferenced below whenever alone has a
      // value.
      ASSERT_EQ(alone.has_value(), counted.has_value()) << i;
      if (alone) {
        EXPECT_EQ(alone->text, counted->text) << i;
      }
    }
    // The document outlives each case, so the box is removed to let the next one start without it.
    mutable_geometry(document(), items_[1]).layout_fragment.reset();
  }
}

TEST_F(ListItemMarkerTest, MarkerKeepsTheStyleItWasBuiltWith) {
  const std::optional<ListItemMarkerPaint> marker = list_item_marker(document(), items_[0], nullptr);
  ASSERT_TRUE(marker && marker->style);
  // make_mut leaves the style held by the existing marker untouched; only a marker requested
  // afterwards sees 30.
  item(0).computed_style.make_mut().font.size = 30.0f;
  EXPECT_FLOAT_EQ(marker->style->font.size, 16.0f);
  EXPECT_FLOAT_EQ(list_item_marker(document(), items_[0], nullptr)->style->font.size, 30.0f);
}

TEST_F(ListItemMarkerTest, InlineItemWithoutBoxFollowsTheParentListType) {
  item(2).computed_style.make_mut().display = css::Display::Inline;
  // Every preceding li counts, whatever its display.
  EXPECT_EQ(list_item_marker(document(), items_[2], nullptr)->text, "7.");
}

}  // namespace
}  // namespace morva::web
