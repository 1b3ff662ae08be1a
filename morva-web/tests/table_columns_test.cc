// A table's col and colgroup elements: the boxes they get, the columns `visibility: collapse` takes out, and the
// backgrounds they lay under their cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "first_element.h"
#include "morva-web/paint/paint_commands.h"
#include "morva-web/paint/paint_stream.h"
#include "paint_stream_fixture.h"

namespace morva::web {
namespace {

using testing::first;
using testing::lay_out_painted;

Rect box_of(const ViewDocument& document, NodeId id) { return node_box(geometry(document, id)); }

// Every background colour the stream paints for a node, in order.
std::vector<css::Color> colors_of(const PaintStream& stream, NodeId id) {
  std::vector<css::Color> colors;
  for (const PaintStreamItem& item : stream.items) {
    if (item.node_id != id) continue;
    if (const auto* color = item_as<BackgroundColorItem>(item)) colors.push_back(color->color);
  }
  return colors;
}

// Every background colour the commands paint for a node, in order.
std::vector<css::Color> commanded_colors(const PaintStream& stream, NodeId id) {
  std::vector<css::Color> colors;
  for (const WebPaintCommand& command : *stream.commands) {
    if (command.node_id != id) continue;
    if (const auto* color = command_as<paint_command::BackgroundColor>(command)) colors.push_back(color->get().color);
  }
  return colors;
}

bool commands_open(const PaintStream& stream, NodeId id) {
  return std::ranges::any_of(*stream.commands, [&](const WebPaintCommand& command) {
    return command.node_id == id && command.type() == WebPaintCommandType::BeginNode;
  });
}

constexpr std::string_view kCollapsing = R"html(<body style="margin:0">
<table style="border-spacing:4px;font-size:10px">
  <colgroup><col><col span="2" style="visibility:collapse"></colgroup><col>
  <tr><td style="width:30px">a</td><td style="width:50px">b</td><td style="width:50px">c</td><td style="width:20px">d</td></tr>
  <tr><td colspan="3">wide</td><td>e</td></tr>
</table></body>)html";

TEST(TableColumnsTest, CollapsedColumnsTakeNoWidthAndNoSpacing) {
  const testing::PaintedDocument laid = lay_out_painted(kCollapsing);
  const ViewDocument& document = laid.document;
  const NodeId a = first(document, TagKind::Td, 0);
  const NodeId b = first(document, TagKind::Td, 1);
  const NodeId c = first(document, TagKind::Td, 2);
  const NodeId d = first(document, TagKind::Td, 3);
  const Rect left = box_of(document, a);
  EXPECT_FLOAT_EQ(left.width, 30.0f);
  // The two collapsed columns start where the first ends, with nothing between them.
  EXPECT_FLOAT_EQ(box_of(document, b).width, 0.0f);
  EXPECT_FLOAT_EQ(box_of(document, b).x, left.x + left.width);
  EXPECT_FLOAT_EQ(box_of(document, c).width, 0.0f);
  // One spacing separates the columns left standing.
  EXPECT_FLOAT_EQ(box_of(document, d).x, left.x + left.width + 4.0f);
  EXPECT_FLOAT_EQ(box_of(document, d).width, 20.0f);
  // A cell spanning a shown column and collapsed ones keeps the shown one's width.
  EXPECT_FLOAT_EQ(box_of(document, first(document, TagKind::Td, 4)).width, 30.0f);
  // The spacing beside the outer columns stays.
  EXPECT_FLOAT_EQ(box_of(document, first(document, TagKind::Table)).width, 4.0f + 30.0f + 4.0f + 20.0f + 4.0f);
}

TEST(TableColumnsTest, ColumnElementsCoverTheirColumnsOverTheRows) {
  const testing::PaintedDocument laid = lay_out_painted(kCollapsing);
  const ViewDocument& document = laid.document;
  const Rect a = box_of(document, first(document, TagKind::Td, 0));
  const Rect d = box_of(document, first(document, TagKind::Td, 3));
  const Rect last_row = box_of(document, first(document, TagKind::Tr, 1));
  const Rect group = box_of(document, first(document, TagKind::Colgroup));
  EXPECT_FLOAT_EQ(group.x, a.x);
  EXPECT_FLOAT_EQ(group.y, a.y);
  EXPECT_FLOAT_EQ(group.width, a.width);
  EXPECT_FLOAT_EQ(group.height, last_row.y + last_row.height - a.y);
  EXPECT_EQ(box_of(document, first(document, TagKind::Col, 0)), group);
  const Rect collapsed = box_of(document, first(document, TagKind::Col, 1));
  EXPECT_FLOAT_EQ(collapsed.x, a.x + a.width);
  EXPECT_FLOAT_EQ(collapsed.width, 0.0f);
  EXPECT_FLOAT_EQ(collapsed.height, 0.0f);
  const Rect last = box_of(document, first(document, TagKind::Col, 2));
  EXPECT_FLOAT_EQ(last.x, d.x);
  EXPECT_FLOAT_EQ(last.width, d.width);
}

TEST(TableColumnsTest, CellsOfCollapsedColumnsAreNotPainted) {
  const testing::PaintedDocument laid = lay_out_painted(kCollapsing);
  const ViewDocument& document = laid.document;
  const PaintStream stream = build_paint_stream(document, laid.paint, {});
  EXPECT_TRUE(commands_open(stream, first(document, TagKind::Td, 0)));
  EXPECT_FALSE(commands_open(stream, first(document, TagKind::Td, 1)));
  EXPECT_FALSE(commands_open(stream, first(document, TagKind::Td, 2)));
  EXPECT_TRUE(commands_open(stream, first(document, TagKind::Td, 3)));
  EXPECT_TRUE(commands_open(stream, first(document, TagKind::Td, 4)));  // spans a shown column too
}

TEST(TableColumnsTest, ColumnBackgroundsLieUnderTheCellsOfTheirFirstColumnBelowTheRows) {
  const css::Color group{0xcc, 0xdd, 0xee, 0xff};
  const css::Color column{0x99, 0xcc, 0x99, 0xff};
  const css::Color row{0xff, 0xff, 0x88, 0xff};
  const css::Color own{0xff, 0xff, 0xff, 0xff};
  const testing::PaintedDocument laid = lay_out_painted(R"html(<body style="margin:0">
<table style="border-spacing:6px">
  <colgroup style="background:#cde"><col><col span="2" style="background:#9c9"></colgroup>
  <tr><td>a</td><td>b</td><td>c</td></tr>
  <tr style="background:#ff8"><td>d</td><td>e</td><td style="background:#fff">f</td></tr>
  <tr><td colspan="2">wide</td><td>g</td></tr>
</table></body>)html");
  const ViewDocument& document = laid.document;
  const PaintStream stream = build_paint_stream(document, laid.paint, {});
  const auto cell = [&](std::size_t n) { return first(document, TagKind::Td, n); };
  EXPECT_EQ(colors_of(stream, cell(0)), (std::vector<css::Color>{group}));
  EXPECT_EQ(colors_of(stream, cell(1)), (std::vector<css::Color>{group, column}));
  EXPECT_EQ(colors_of(stream, cell(2)), (std::vector<css::Color>{group, column}));
  // A row paints over its columns; a cell over both.
  EXPECT_EQ(colors_of(stream, cell(4)), (std::vector<css::Color>{group, column, row}));
  EXPECT_EQ(colors_of(stream, cell(5)), (std::vector<css::Color>{group, column, row, own}));
  // A spanning cell takes the backgrounds of the column it starts in.
  EXPECT_EQ(colors_of(stream, cell(6)), (std::vector<css::Color>{group}));
  // Each lies over the cell's border box, and the commands carry every one of them.
  for (const PaintStreamItem& item : stream.items) {
    if (item.node_id != cell(1)) continue;
    if (const auto* color = item_as<BackgroundColorItem>(item)) {
      EXPECT_EQ(color->rect, box_of(document, cell(1)));
    }
  }
  EXPECT_EQ(commanded_colors(stream, cell(5)), colors_of(stream, cell(5)));
  // The column elements paint nothing over their own boxes.
  EXPECT_TRUE(colors_of(stream, first(document, TagKind::Colgroup)).empty());
  EXPECT_TRUE(colors_of(stream, first(document, TagKind::Col, 1)).empty());
}

}  // namespace
}  // namespace morva::web
