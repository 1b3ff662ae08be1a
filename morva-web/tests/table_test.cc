#include "morva-web/elements/table_layout.h"

#include <gtest/gtest.h>

#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::Display;
using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;

css::ComputedStyle table_style() {
  css::ComputedStyle style = block_style(Display::Table);
  style.border_spacing = {0.0f, 0.0f};
  return style;
}

css::ComputedStyle with_height(css::ComputedStyle style, float height) {
  style.height = LengthPercentageAuto::px(height);
  return style;
}

struct Laid {
  LayoutMaps maps;
  TableRowsSize size;
};

Laid lay_out(const FakeLayoutHost& host, NodeId table, float width = 300.0f) {
  Laid laid;
  const testing::FixedAdvanceTextMeasurer measurer;
  laid.size = layout_table_rows(host, table, 0.0f, 0.0f, width, 800.0f, 600.0f, measurer, laid.maps, std::nullopt);
  return laid;
}

TEST(TableLayoutTest, CellSpanningTwoRowsGrowsBothEqually) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId first = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId tall = host.add(first, with_height(block_style(Display::TableCell), 100.0f), "td");
  host.node(tall).rowspan = 2;
  host.add(first, with_height(block_style(Display::TableCell), 20.0f), "td");
  const NodeId second = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId lower = host.add(second, with_height(block_style(Display::TableCell), 20.0f), "td");

  const Laid laid = lay_out(host, table);
  // Two rows of 20 share the 60 px the tall cell lacks: 50 each.
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(first).height, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(second).height, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(second).y, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(tall).height, 100.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(lower).y, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(lower).height, 50.0f);
  EXPECT_FLOAT_EQ(laid.size.height, 100.0f);
  // The spanning cell starts in the first column; the lower row's cell is pushed past it.
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(lower).x, 150.0f);
}

TEST(TableLayoutTest, CellContentAlignsVerticallyInItsRow) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId row = host.add(table, with_height(block_style(Display::TableRow), 50.0f), "tr");
  struct Case {
    css::VerticalAlign::Kind align;
    float offset;
  };
  const Case cases[] = {{css::VerticalAlign::Kind::Middle, 15.0f},
                        {css::VerticalAlign::Kind::Bottom, 30.0f},
                        {css::VerticalAlign::Kind::Baseline, 0.0f}};
  std::vector<NodeId> contents;
  for (const Case& c : cases) {
    css::ComputedStyle cell = block_style(Display::TableCell);
    cell.vertical_align.kind = c.align;
    const NodeId id = host.add(row, cell, "td");
    contents.push_back(host.add(id, with_height(block_style(), 20.0f)));
  }
  const Laid laid = lay_out(host, table);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(contents[i]).y, cases[i].offset) << i;
    EXPECT_FLOAT_EQ(laid.maps.boxes.boxes.at(contents[i]).y, cases[i].offset) << i;
  }
}

TEST(TableLayoutTest, HeaderRowsComeFirstAndTopCaptionsPushRowsDown) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId foot = host.add(table, block_style(Display::TableFooterGroup), "tfoot");
  const NodeId foot_row = host.add(foot, block_style(Display::TableRow), "tr");
  host.add(foot_row, with_height(block_style(Display::TableCell), 10.0f), "td");
  const NodeId head = host.add(table, block_style(Display::TableHeaderGroup), "thead");
  const NodeId head_row = host.add(head, block_style(Display::TableRow), "tr");
  host.add(head_row, with_height(block_style(Display::TableCell), 20.0f), "td");
  // Cells placed directly in the table form one anonymous row of the body.
  const NodeId loose = host.add(table, with_height(block_style(Display::TableCell), 5.0f), "td");
  host.add(table, with_height(block_style(Display::TableCaption), 30.0f), "caption");

  const Laid laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(head).y, 30.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(loose).y, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(foot).y, 55.0f);
  EXPECT_FLOAT_EQ(laid.size.height, 65.0f);
  const std::vector<ChildPlacement>& children = laid.maps.boxes.placements.at(table);
  ASSERT_EQ(children.size(), 4u);  // both groups, the loose cell and the caption, in child order
  EXPECT_EQ(children[0].node_id, foot);
  EXPECT_FLOAT_EQ(children[3].y, 0.0f);
}

TEST(TableLayoutTest, HugeSpansCostOnlyTheRowsThatExist) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  std::vector<NodeId> cells;
  for (int r = 0; r < 3; ++r) {
    const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
    const NodeId cell = host.add(row, with_height(block_style(Display::TableCell), 10.0f), "td");
    host.node(cell).colspan = kMaxColspan;
    host.node(cell).rowspan = kMaxRowspan;
    cells.push_back(cell);
  }
  const Laid laid = lay_out(host, table);
  // Each row's cell starts past the columns the cells above still cover.
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cells[0]).x, 0.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cells[1]).x, 300.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cells[2]).x, 300.0f);
}

TEST(TableLayoutTest, TableWithoutRowsTakesTheContentWidthAndNoHeight) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  host.add(table, with_height(block_style(Display::TableCaption), 30.0f), "caption");
  const Laid laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.size.width, 300.0f);
  EXPECT_FLOAT_EQ(laid.size.height, 0.0f);
  EXPECT_TRUE(laid.maps.box_rects.empty());
}

}  // namespace
}  // namespace morva::web
