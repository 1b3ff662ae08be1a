// The Elements tab: tree rows, the details pane's texts and colours, and the press rule over the tree.
#include <gtest/gtest.h>

#include "morva-inspector/elements_view.h"
#include "morva-inspector/tests/recorded.h"

namespace morva::inspector {
namespace {

using testing::find_text;
using testing::make_painter;
using testing::texts;
using testing::value_after;
using testing::view_node;
using ir::ViewNodeKind;

// root (flex) with children a (text), b (box, with child c) and a child id no node carries.
ir::IrViewDocument tree_document() {
  ir::IrViewDocument doc;
  doc.root = "root";
  doc.nodes = {view_node("root", ViewNodeKind::FlexContainer, {"a", "b", "ghost"}),
               view_node("a", ViewNodeKind::Text), view_node("b", ViewNodeKind::Box, {"c"}),
               view_node("c", ViewNodeKind::InputBox)};
  return doc;
}

TEST(ElementRows, WalkOnlyExpandedNodesDepthFirstAndSkipMissingIds) {
  const ir::IrViewDocument doc = tree_document();
  EXPECT_EQ(collect_element_rows(doc, {}), (std::vector<ElementRow>{{"Flex root", "root", 0, true, false}}));
  const auto rows = collect_element_rows(doc, {"root", "b"});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], (ElementRow{"Text a", "a", 1, false, false}));
  EXPECT_EQ(rows[2], (ElementRow{"Box b", "b", 1, true, true}));
  EXPECT_EQ(rows[3], (ElementRow{"Input c", "c", 2, false, false}));

  // Children that name no node: the arrow stays, no child rows follow.
  ir::IrViewDocument lost;
  lost.root = "r";
  lost.nodes = {view_node("r", ViewNodeKind::Box, {"x", "y"})};
  EXPECT_EQ(collect_element_rows(lost, {"r"}), (std::vector<ElementRow>{{"Box r", "r", 0, true, true}}));
}

TEST(ElementRows, LongIdsShowTheirLastTwentyBytesOnACharacterBoundary) {
  ir::IrViewDocument doc;
  doc.root = "abcdefghijklmnopqrstu";  // 21 bytes
  doc.nodes = {view_node(doc.root, ViewNodeKind::Box)};
  EXPECT_EQ(collect_element_rows(doc, {})[0].label, "Box ...bcdefghijklmnopqrstu");
  doc.root = doc.nodes[0].id = "abcdefghijklmnopqrst";  // 20 bytes
  EXPECT_EQ(collect_element_rows(doc, {})[0].label, "Box abcdefghijklmnopqrst");
  // "é" straddles the cut: the text starts after it.
  doc.root = doc.nodes[0].id = "x\xc3\xa9" "bcdefghijklmnopqrst";
  EXPECT_EQ(collect_element_rows(doc, {})[0].label, "Box ...bcdefghijklmnopqrst");
}

TEST(ElementValueTexts, LengthsReadAsTheirVariantForms) {
  EXPECT_EQ(format_length_percentage(css::LengthPercentage::px(8)), "Length(Px(8.0))");
  EXPECT_EQ(format_length_percentage(css::LengthPercentage::percent(12.5f)), "Percentage(12.5)");
  EXPECT_EQ(format_length_percentage(css::LengthPercentage::calc(50, 10)), "Calc { percentage: 50.0, length_px: 10.0 }");
  EXPECT_EQ(format_length_value(css::LengthPercentageAuto::automatic()), "Auto");
}

struct DetailsFixture {
  ir::IrViewDocument doc = tree_document();
  DevtoolsState state;
  NodeBoxes boxes;
};

std::vector<testing::Text> draw(const DetailsFixture& f, float width = 1000, float height = 168) {
  auto painter = make_painter();
  draw_elements_tab(f.state, &f.doc, f.boxes, painter, width, height, 0);
  return texts(painter);
}

TEST(ElementDetails, SelectedNodeShowsInfoLayoutAndStyleDigest) {
  DetailsFixture f;
  f.state.selected_id = "b";
  f.boxes["b"] = NodeBox{1.25f, 2, 300, 40.06f, 7};
  css::ComputedStyle style;
  style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(8));
  style.background_color = css::Color{255, 0, 0, 255};
  style.opacity = 0.99f;
  f.doc.computed_styles["b"] = style;
  f.doc.nodes[2].data_for = ir::DataForDirective{"item", "items", std::nullopt};
  const auto all = draw(f);

  EXPECT_EQ(value_after(all, "kind:")->text, "Box");
  EXPECT_EQ(value_after(all, "x:")->text, "1.2");  // 1.25 is exact: the tie goes to the even digit
  EXPECT_EQ(value_after(all, "height:")->text, "40.1");
  EXPECT_EQ(value_after(all, "order:")->text, "7");
  EXPECT_EQ(value_after(all, "padding:")->text, "Length(Px(8.0)) Length(Px(8.0)) Length(Px(8.0)) Length(Px(8.0))");
  EXPECT_EQ(value_after(all, "background:")->text, "rgba(255,0,0,255)");
  EXPECT_EQ(value_after(all, "font-size:")->text, "16px");
  EXPECT_EQ(value_after(all, "data-for:")->text, "item in items");
  const auto* opacity = value_after(all, "opacity:");
  EXPECT_EQ(opacity->text, "0.99");
  EXPECT_EQ(opacity->color, devtools_color(colors::kDetailValue));
  // Values start 7 px per label byte plus 4 to the right of the label; the pane starts right of the split.
  const auto* kind = find_text(all, "kind:");
  EXPECT_FLOAT_EQ(kind->x, 550 + 19);
  EXPECT_FLOAT_EQ(value_after(all, "kind:")->x, 550 + 19 + 7 * 5 + 4);

  f.doc.computed_styles["b"].opacity = 1.0f;
  const auto again = draw(f);
  EXPECT_EQ(value_after(again, "opacity:")->text, "1.00");
  EXPECT_EQ(value_after(again, "opacity:")->color, devtools_color(colors::kDetailLabel));
}

TEST(ElementDetails, VanishedSelectionStillDrawsThePane) {
  DetailsFixture f;
  f.state.selected_id = "gone";
  const auto all = draw(f);
  EXPECT_EQ(value_after(all, "node:")->text, "(not found)");
  EXPECT_EQ(value_after(all, "layout:")->text, "(none)");
  EXPECT_NE(find_text(all, "(no computed style)"), nullptr);
  EXPECT_EQ(find_text(all, "Directives"), nullptr);
}

TEST(ElementTree, RowsOutsideTheBandAreNotDrawn) {
  DetailsFixture f;
  f.state.expanded_ids = {"root", "b"};
  f.state.elements_scroll = 21;  // row 0 ends just above the content
  const auto all = draw(f, 1000, 60);  // band down to y 88: rows 1 to 3 at 35, 55 and 75
  EXPECT_EQ(find_text(all, "Flex"), nullptr);
  EXPECT_NE(find_text(all, "Text"), nullptr);
  EXPECT_NE(find_text(all, "Input"), nullptr);
  const auto* box = find_text(all, "Box");
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->x, 10 + 16 + 14);
  EXPECT_FLOAT_EQ(box->y, 55 + 15);
  EXPECT_FLOAT_EQ(find_text(all, " b")->x, 10 + 16 + 14 + 7 * 3);
}

TEST(ElementTree, PressesSelectOrToggleRowsAnywhereOnTheTreeAsDrawn) {
  ir::IrViewDocument doc = tree_document();
  DevtoolsState state;
  state.expanded_ids = {"root", "b"};
  // Row 1 ("a") at y 56; row 2 ("b") has an arrow from x 26 to 40.
  EXPECT_FALSE(elements_tree_click(state, &doc, 100, 60, 1000, 168));
  EXPECT_EQ(state.selected_id, "a");
  EXPECT_FALSE(elements_tree_click(state, &doc, 30, 80, 1000, 168));
  EXPECT_FALSE(state.expanded_ids.contains("b"));
  EXPECT_FALSE(elements_tree_click(state, &doc, 30, 80, 1000, 168));
  EXPECT_TRUE(state.expanded_ids.contains("b"));
  // The arrow area of a row without children selects it.
  EXPECT_FALSE(elements_tree_click(state, &doc, 28, 60, 1000, 168));
  EXPECT_EQ(state.selected_id, "a");

  // Scrolled by 40, a press at y 36 hits row 2.
  state.elements_scroll = 40;
  EXPECT_FALSE(elements_tree_click(state, &doc, 100, 36, 1000, 168));
  EXPECT_EQ(state.selected_id, "b");
  state.elements_scroll = 0;

  // A wide panel: rows are pressable all across the tree, not only in its first 400 px.
  EXPECT_FALSE(elements_tree_click(state, &doc, 600, 40, 1280, 168));
  EXPECT_EQ(state.selected_id, "root");
  // Right of the tree, below the last row, or on another tab the press is not used.
  EXPECT_TRUE(elements_tree_click(state, &doc, 560, 40, 1000, 168));
  EXPECT_TRUE(elements_tree_click(state, &doc, 100, 150, 1000, 168));
  state.active_tab = DevtoolsTab::Console;
  EXPECT_TRUE(elements_tree_click(state, &doc, 100, 40, 1000, 168));
}

}  // namespace
}  // namespace morva::inspector
