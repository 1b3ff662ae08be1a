#include "morva-web/layout/display_layout.h"

#include <utility>

#include <gtest/gtest.h>

#include "morva-web/dom/build.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/layout/table/column_widths.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/first_element.h"
#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using css::Display;
using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::LaidOutPage;

css::ComputedStyle table_style() {
  css::ComputedStyle style = block_style(Display::Table);
  style.border_spacing = {0.0f, 0.0f};
  return style;
}

css::ComputedStyle with_height(css::ComputedStyle style, float height) {
  style.height = LengthPercentageAuto::px(height);
  return style;
}

// A table given the whole room, so columns without content still share it.
css::ComputedStyle full_width_table_style() {
  css::ComputedStyle style = table_style();
  style.width = LengthPercentageAuto::percent(100.0f);
  return style;
}

struct Laid {
  LayoutMaps maps;
  DisplayLayoutSize size;
};

Laid lay_out(const FakeLayoutHost& host, NodeId table, float width = 300.0f) {
  Laid laid;
  const testing::FixedAdvanceTextMeasurer measurer;
  laid.size = layout_by_display(host, table, 0.0f, 0.0f, width, 800.0f, 600.0f, measurer, laid.maps, std::nullopt);
  return laid;
}

TEST(TableLayoutTest, CellSpanningTwoRowsGrowsBothEqually) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, full_width_table_style(), "table");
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

// A row's box record is relative to its group's box, so a group below another does not move its rows twice.
TEST(TableLayoutTest, RowsOfALowerGroupSitAtTheirGroupsTop) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId head = host.add(table, block_style(Display::TableHeaderGroup), "thead");
  host.add(host.add(head, block_style(Display::TableRow), "tr"), with_height(block_style(Display::TableCell), 20.0f),
           "td");
  const NodeId body = host.add(table, block_style(Display::TableRowGroup), "tbody");
  std::vector<NodeId> rows;
  for (int r = 0; r < 2; ++r) {
    rows.push_back(host.add(body, block_style(Display::TableRow), "tr"));
    host.add(rows.back(), with_height(block_style(Display::TableCell), 10.0f), "td");
  }
  const Laid laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.maps.boxes.boxes.at(body).y, 20.0f);
  EXPECT_FLOAT_EQ(laid.maps.boxes.boxes.at(rows[0]).y, 0.0f);
  EXPECT_FLOAT_EQ(laid.maps.boxes.boxes.at(rows[1]).y, 10.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(rows[1]).y, 30.0f);
}

// An automatic table is as wide as its columns' maximum widths when they fit; one with a width fills it.
TEST(TableLayoutTest, AutoWidthTableShrinksToItsColumns) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId a = host.add(row, block_style(Display::TableCell), "td");
  host.node(a).text = "ab";
  const NodeId b = host.add(row, block_style(Display::TableCell), "td");
  host.node(b).text = "abcd";
  Laid laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.size.width, 48.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(b).x, 16.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(b).width, 32.0f);
  host.node(table).style.width = LengthPercentageAuto::percent(100.0f);
  laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.size.width, 300.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(b).width, 200.0f);  // the room shared in proportion to the maximums
}

TEST(TableLayoutTest, HugeSpansCostOnlyTheRowsThatExist) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, full_width_table_style(), "table");
  std::vector<NodeId> cells;
  for (int r = 0; r < 3; ++r) {
    const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
    const NodeId cell = host.add(row, with_height(block_style(Display::TableCell), 10.0f), "td");
    host.node(cell).colspan = kMaxColspan;
    host.node(cell).rowspan = kMaxRowspan;
    cells.push_back(cell);
  }
  const Laid laid = lay_out(host, table);
  // Each row's cell starts past the columns the cells above still cover: three runs of 1,000 columns share
  // the 300 px.
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cells[0]).x, 0.0f);
  EXPECT_NEAR(laid.maps.box_rects.at(cells[1]).x, 100.0f, 0.01f);
  EXPECT_NEAR(laid.maps.box_rects.at(cells[2]).x, 200.0f, 0.01f);
}

css::Sides<css::Border> solid(float width) { return css::Sides<css::Border>::all({width, css::BorderStyle::Solid}); }

// A table whose borders collapse, `border` px wide all round, in a block root.
NodeId collapsing_table(FakeLayoutHost& host, float border, float padding = 0.0f) {
  host.add(std::nullopt, block_style(), "html");
  css::ComputedStyle style = table_style();
  style.border_collapse = css::BorderCollapse::Collapse;
  style.border = solid(border);
  style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(padding));
  return host.add(0, style, "table");
}

TEST(TableLayoutTest, CollapsedBordersAreSharedHalfAndHalf) {
  // Two rows of 20 px cells beside each other; 1 px borders everywhere except the first cell's 3 px.
  FakeLayoutHost host;
  const NodeId table = collapsing_table(host, 1, 5);
  css::ComputedStyle cell = with_height(block_style(Display::TableCell), 20.0f);
  cell.width = LengthPercentageAuto::px(50.0f);
  cell.border = solid(1);
  css::ComputedStyle thick = cell;
  thick.border = solid(3);
  const NodeId first = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId a = host.add(first, thick, "td");
  const NodeId b = host.add(first, cell, "td");
  const NodeId second = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId c = host.add(second, cell, "td");
  const SizePassOutput out = compute_sizes(host, 800, 600, testing::FixedAdvanceTextMeasurer{});
  const Rect t = out.box_rects.at(table);
  const Rect ra = out.box_rects.at(a);
  const Rect rb = out.box_rects.at(b);
  const Rect rc = out.box_rects.at(c);
  // The table keeps half of its outer borders (1.5 where the 3 px cell meets it) and no padding.
  EXPECT_FLOAT_EQ(ra.x - t.x, 1.5f);
  EXPECT_FLOAT_EQ(ra.y - t.y, 1.5f);
  // Each cell lays out half of each edge: 3 | 3 between a and b, 3 under a, 1 elsewhere.
  EXPECT_FLOAT_EQ(ra.width, 50.0f + 1.5f + 1.5f);
  EXPECT_FLOAT_EQ(ra.height, 20.0f + 1.5f + 1.5f);
  EXPECT_FLOAT_EQ(rb.x, ra.x + ra.width);
  EXPECT_FLOAT_EQ(rb.width, 50.0f + 1.5f + 0.5f);
  EXPECT_FLOAT_EQ(rc.y, ra.y + ra.height);
  EXPECT_FLOAT_EQ(rc.height, 20.0f + 1.5f + 0.5f);
  EXPECT_FLOAT_EQ(t.width, 1.5f + ra.width + rb.width + 0.5f);
  EXPECT_FLOAT_EQ(t.height, 1.5f + ra.height + rc.height + 0.5f);
  EXPECT_FLOAT_EQ(out.box_rects.at(second).y, rc.y);
}

TEST(TableLayoutTest, AHiddenCollapsedBorderTakesNoRoom) {
  FakeLayoutHost host;
  const NodeId table = collapsing_table(host, 4);
  css::ComputedStyle cell = with_height(block_style(Display::TableCell), 20.0f);
  cell.border = solid(2);
  cell.border.top.style = css::BorderStyle::Hidden;
  const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
  const NodeId a = host.add(row, cell, "td");
  const SizePassOutput out = compute_sizes(host, 800, 600, testing::FixedAdvanceTextMeasurer{});
  const Rect t = out.box_rects.at(table);
  const Rect ra = out.box_rects.at(a);
  EXPECT_FLOAT_EQ(ra.y, t.y);                        // the hidden top wins over the table's 4 px
  EXPECT_FLOAT_EQ(ra.height, 20.0f + 2.0f);         // half of the table's 4 px below
  EXPECT_FLOAT_EQ(t.height, ra.height + 2.0f);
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


// Column widths are read straight from cells built by hand; the fixed-advance measurer makes each letter 8 px.
class ColumnWidthsTest : public ::testing::Test {
 protected:
  NodeId cell(NodeId row, std::string text = {}, std::optional<LengthPercentageAuto> width = std::nullopt,
              std::uint32_t colspan = 1) {
    css::ComputedStyle style = block_style(Display::TableCell);
    style.width = width;
    const NodeId id = host.add(row, style, "td");
    if (!text.empty()) host.node(id).text = std::move(text);
    host.node(id).colspan = colspan;
    return id;
  }
  NodeId row() { return host.add(table, block_style(Display::TableRow), "tr"); }

  std::vector<float> widths(bool fixed, std::uint32_t columns, float available) {
    std::vector<std::vector<NodeId>> rows;
    for (NodeId r : host.layout_children(table)) rows.push_back(row_cell_children(host, r));
    const TableColumnInput input{host, rows, columns, available, &measurer, nullptr};
    return fixed ? fixed_column_widths(input) : auto_column_widths(input);
  }

  FakeLayoutHost host;
  NodeId table = host.add(std::nullopt, table_style(), "table");
  testing::FixedAdvanceTextMeasurer measurer;
};

TEST_F(ColumnWidthsTest, FixedLayoutSharesTheFirstRowsWidths) {
  const NodeId first = row();
  cell(first, {}, LengthPercentageAuto::px(100.0f));
  cell(first);
  // The second row's wide cell has no say in fixed layout.
  cell(row(), std::string(100, 'x'), LengthPercentageAuto::px(250.0f));
  EXPECT_EQ(widths(true, 2, 300.0f), (std::vector<float>{100.0f, 200.0f}));

  // A width spanning two columns is halved; no auto column takes the 200 px left over.
  FakeLayoutHost& h = host;
  h.node(h.layout_children(first)[0]).colspan = 2;
  h.node(first).children.pop_back();
  EXPECT_EQ(widths(true, 2, 300.0f), (std::vector<float>{50.0f, 50.0f}));
  // Percentages and calc sums share the available width; columns no first-row cell reaches stay 0.
  h.node(h.layout_children(first)[0]).style.width = LengthPercentageAuto::calc(10.0f, 20.0f);
  EXPECT_EQ(widths(true, 3, 300.0f), (std::vector<float>{25.0f, 25.0f, 0.0f}));
}

TEST_F(ColumnWidthsTest, FixedLayoutWithoutRowsGivesZeroColumns) {
  host.node(table).children.clear();
  EXPECT_EQ(widths(true, 1, 300.0f), (std::vector<float>{0.0f}));
  // Automatic layout gives the one column all the room.
  EXPECT_EQ(widths(false, 1, 300.0f), (std::vector<float>{300.0f}));
}

TEST_F(ColumnWidthsTest, AutomaticLayoutSharesRoomBetweenMinimumsAndMaximums) {
  const NodeId r = row();
  cell(r, "aa aaaa");  // min 32, max 56
  cell(r, "bb");       // 16 both
  struct Case {
    float available;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {30.0f, {32.0f, 16.0f}},   // narrower than the minimums: the minimums, overflowing
      {60.0f, {44.0f, 16.0f}},   // the 12 px above the minimums go where maximum exceeds minimum
      {144.0f, {112.0f, 32.0f}}, // above the maximums: in proportion to them
      {0.0f, {56.0f, 16.0f}},    // no room at all: the maximums
  };
  for (const Case& c : cases) EXPECT_EQ(widths(false, 2, c.available), c.expected) << c.available;
}

TEST_F(ColumnWidthsTest, AutomaticLayoutHonoursSpecifiedWidths) {
  const NodeId r = row();
  cell(r, "aa", LengthPercentageAuto::px(10.0f));  // the text's 16 px win over a smaller specified width
  cell(r, "a");
  // Spare room goes to the column without a specified width only.
  EXPECT_EQ(widths(false, 2, 100.0f), (std::vector<float>{16.0f, 84.0f}));
  // With every column specified, all of them grow in proportion.
  host.node(host.layout_children(r)[0]).style.width = LengthPercentageAuto::px(20.0f);
  host.node(host.layout_children(r)[1]).style.width = LengthPercentageAuto::percent(30.0f);
  EXPECT_EQ(widths(false, 2, 100.0f), (std::vector<float>{40.0f, 60.0f}));
}

TEST_F(ColumnWidthsTest, SpanningCellRaisesEachSpannedColumnEqually) {
  const NodeId top = row();
  for (int i = 0; i < 3; ++i) cell(top, "aaaa");
  const NodeId bottom = row();
  cell(bottom, std::string(18, 'x'), std::nullopt, 3);  // 144 px over 96: a third of 48 each
  cell(bottom, "zzzzzzzz");  // past the column count: ignored
  EXPECT_EQ(widths(false, 3, 0.0f), (std::vector<float>{48.0f, 48.0f, 48.0f}));
  // A colspan of 0 spans one column.
  host.node(host.layout_children(bottom)[0]).colspan = 0;
  EXPECT_EQ(widths(false, 3, 0.0f), (std::vector<float>{144.0f, 64.0f, 32.0f}));
}

TEST_F(ColumnWidthsTest, PreservedTextIsAsWideAsItsWidestLine) {
  const NodeId r = row();
  const NodeId pre = cell(r, "ab  cd\nefghijkl");
  host.node(pre).style.text.white_space = css::WhiteSpace::Pre;
  const NodeId nowrap = cell(r, "ab cd");
  host.node(nowrap).style.text.white_space = css::WhiteSpace::Nowrap;
  // pre: min is the widest line (64), max the whole text; nowrap: min is the whole line (40).
  EXPECT_EQ(widths(false, 2, 104.0f), (std::vector<float>{64.0f, 40.0f}));
}

TEST(TableCellTest, SpecifiedHeightPlacesContentByVerticalAlign) {
  struct Case {
    css::VerticalAlign::Kind align;
    float offset;
  };
  const Case cases[] = {{css::VerticalAlign::Kind::Middle, 30.0f},
                        {css::VerticalAlign::Kind::Bottom, 60.0f},
                        {css::VerticalAlign::Kind::Top, 0.0f}};
  for (const Case& c : cases) {
    FakeLayoutHost host;
    const NodeId table = host.add(std::nullopt, table_style(), "table");
    const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
    css::ComputedStyle style = with_height(block_style(Display::TableCell), 100.0f);
    style.vertical_align.kind = c.align;
    const NodeId cell = host.add(row, style, "td");
    const NodeId content = host.add(cell, with_height(block_style(), 40.0f));
    const Laid laid = lay_out(host, table);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cell).height, 100.0f);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(content).y, c.offset);
    EXPECT_FLOAT_EQ(laid.maps.boxes.boxes.at(content).y, c.offset);
  }
}

TEST(TableCellTest, CellHeightsFromOwnTextAndSpecifiedHeights) {
  FakeLayoutHost host;
  const NodeId table = host.add(std::nullopt, table_style(), "table");
  const NodeId row = host.add(table, block_style(Display::TableRow), "tr");
  css::ComputedStyle fixed = block_style(Display::TableCell);
  fixed.width = LengthPercentageAuto::px(100.0f);
  // A text of its own 304 px wide in 100 px takes four lines of 16 px.
  const NodeId worded = host.add(row, fixed, "td");
  host.node(worded).text = std::string(38, 'x');
  // A specified height below the content's wins; the content overflows.
  const NodeId small = host.add(row, with_height(block_style(Display::TableCell), 10.0f), "td");
  host.add(small, with_height(block_style(), 50.0f));
  host.node(table).style.table_layout = css::TableLayout::Fixed;
  const Laid laid = lay_out(host, table);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(row).height, 64.0f);
  // In its 64 px row the short cell is stretched; its own height stayed 10 (no slack inside it).
  const NodeId content = host.layout_children(small)[0];
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(content).height, 50.0f);
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(content).y, 0.0f);
}

TEST(TableDocumentTest, HugeColspanLaysOutAThousandColumns) {
  ViewDocument document =
      build_view_document("<table><tr><td colspan=10000000000>a</td></tr><tr><td>b</td><td>c</td></tr></table>",
                          FetchedTexts{})
          .document;
  const auto set_display = [&](TagKind kind, Display display) {
    for (auto& [id, node] : document.nodes) {
      if (node.kind.is_element() && node.tag == kind) node.computed_style.make_mut().display = display;
    }
  };
  set_display(TagKind::Table, Display::Table);
  set_display(TagKind::Tbody, Display::TableRowGroup);
  set_display(TagKind::Tr, Display::TableRow);
  set_display(TagKind::Td, Display::TableCell);
  set_display(TagKind::Body, Display::Block);
  set_display(TagKind::Html, Display::Block);
  document.node(testing::first(document, TagKind::Table))->computed_style.make_mut().table_layout = css::TableLayout::Fixed;
  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const SizePassOutput sizes = compute_sizes(host, 1000.0f, 600.0f, measurer);
  const NodeId wide = testing::first(document, TagKind::Td, 0);
  const NodeId c = testing::first(document, TagKind::Td, 2);
  // 1,000 auto columns share the 1,000 px; the second row's cells take the first two.
  EXPECT_FLOAT_EQ(sizes.box_rects.at(wide).width, 1000.0f);
  EXPECT_NEAR(sizes.box_rects.at(c).width, 1.0f, 1e-3f);
}

TEST(TableDocumentTest, DeeplyNestedTablesStopAtTheDepthCap) {
  // table > tr > td > table > ... 1,200 levels, far below where layout stops descending.
  ViewDocument document;
  std::vector<NodeId> chain;
  const Display levels[] = {Display::Table, Display::TableRow, Display::TableCell};
  const TagKind tags[] = {TagKind::Table, TagKind::Tr, TagKind::Td};
  for (std::size_t depth = 0; depth < 1200; ++depth) {
    const NodeId id = document.allocate_node_id();
    ViewNode& node = document.emplace_node(id, NodeKind::element(), ElementTag(tags[depth % 3]));
    node.computed_style.make_mut().display = levels[depth % 3];
    if (chain.empty()) {
      document.root = id;
    } else {
      node.parent = chain.back();
      document.node(chain.back())->children.push_back(id);
    }
    chain.push_back(id);
  }
  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const SizePassOutput sizes = compute_sizes(host, 800.0f, 600.0f, measurer);
  EXPECT_TRUE(sizes.box_rects.contains(chain[kMaxLayoutDepth]));
  EXPECT_FALSE(sizes.box_rects.contains(chain[kMaxLayoutDepth + 1]));
}

// ---- Whole pages ----

TEST(TablePageTest, ATableInABoxThatShrinksToFitIsAsWideAsItsColumns) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table{border:2px solid;border-spacing:0}td{padding:0}</style>)"
      R"(<div id=inline style="display:inline-block"><table id=t1><tr><td><div style="width:80px;height:20px">)"
      R"(</div></td><td id=c2><div style="width:120px;height:20px"></div></td><td><div style="width:60px;height:20px">)"
      R"(</div></td></tr></table></div>)"
      R"(<div style="display:flex"><div id=item><table id=t2><tr><td><div style="width:90px;height:20px"></div></td>)"
      R"(<td><div style="width:110px;height:20px"></div></td></tr></table></div></div>)"
      R"(<div style="position:relative;height:50px"><table id=t3 style="position:absolute;left:10px;top:0">)"
      R"(<tr><td><div style="width:70px;height:20px"></div></td><td><div style="width:50px;height:20px"></div></td>)"
      R"(</tr></table></div></body>)");
  // Three columns and the borders: 2 + 80 + 120 + 60 + 2.
  EXPECT_EQ(page.box("t1").width, 264.0f);
  EXPECT_EQ(page.box("inline").width, 264.0f);
  EXPECT_EQ(page.box("c2"), (Rect{82, 2, 120, 20}));
  EXPECT_EQ(page.box("t2").width, 204.0f);
  EXPECT_EQ(page.box("item").width, 204.0f);
  EXPECT_EQ(page.box("t3").width, 124.0f);
}

// A table taller than its rows gives them the rest (the reference browser's boxes): automatic body rows share it
// in proportion to their heights, evenly when all are empty; rows whose height is set, by the row or a cell, take
// it only where no automatic row is left; head and foot rows keep theirs. Cells fill their rows, a spanning cell
// the rows it covers, and align their content in them.
TEST(TablePageTest, ATableOfSetHeightSharesItAmongItsRows) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table,.t{border-spacing:0;margin-bottom:10px}td{padding:0})"
      R"(b{display:block;width:10px}</style>)"
      R"(<div class=t style="display:table;height:100px"><div id=a1 style="display:table-cell"><b style="height:20px">)"
      R"(</b></div><div id=a2 style="display:table-cell;vertical-align:bottom"><b id=a2b style="height:40px"></b>)"
      R"(</div></div>)"
      R"(<table style="height:120px"><tr id=b1><td><b style="height:20px"></b></td></tr><tr id=b2><td>)"
      R"(<b style="height:40px"></b></td></tr></table>)"
      R"(<table style="height:120px"><tr id=c1 style="height:20px"><td><b style="height:10px"></b></td></tr>)"
      R"(<tr id=c2><td><b style="height:20px"></b></td></tr></table>)"
      R"(<table style="height:120px"><tr id=d1><td style="height:30px"></td></tr><tr id=d2><td>)"
      R"(<b style="height:10px"></b></td></tr></table>)"
      R"(<table style="height:90px"><tr id=e1><td></td></tr><tr id=e2><td></td></tr><tr id=e3><td></td></tr></table>)"
      R"(<table style="height:120px"><thead><tr id=f1><td><b style="height:20px"></b></td></tr></thead><tbody>)"
      R"(<tr id=f2><td><b style="height:20px"></b></td></tr></tbody><tfoot><tr id=f3><td><b style="height:20px"></b>)"
      R"(</td></tr></tfoot></table>)"
      R"(<table style="height:120px"><tr id=g1 style="height:20px"><td></td></tr><tr id=g2 style="height:40px">)"
      R"(<td></td></tr></table>)"
      R"(<table style="height:120px"><tr id=h1><td id=hs rowspan=2><b id=hb style="height:60px"></b></td><td>)"
      R"(<b style="height:10px"></b></td></tr><tr id=h2><td><b style="height:10px"></b></td></tr></table></body>)");
  struct Case {
    const char* id;
    Rect box;
  };
  const Case cases[] = {
      // Cells placed directly in the table: one anonymous row as tall as the table.
      {"a1", {0, 0, 10, 100}},
      {"a2", {10, 0, 10, 100}},
      {"a2b", {10, 60, 10, 40}},
      // Automatic rows of 20 and 40 in 120.
      {"b1", {0, 110, 10, 40}},
      {"b2", {0, 150, 10, 80}},
      // A row of set height beside an automatic one, set by the row or by its cell.
      {"c1", {0, 240, 10, 20}},
      {"c2", {0, 260, 10, 100}},
      {"d1", {0, 370, 10, 30}},
      {"d2", {0, 400, 10, 90}},
      // Empty rows share evenly.
      {"e1", {0, 500, 0, 30}},
      {"e2", {0, 530, 0, 30}},
      {"e3", {0, 560, 0, 30}},
      // The body row alone grows.
      {"f1", {0, 600, 10, 20}},
      {"f2", {0, 620, 10, 80}},
      {"f3", {0, 700, 10, 20}},
      // Rows of set height alone share in proportion.
      {"g1", {0, 730, 0, 40}},
      {"g2", {0, 770, 0, 80}},
      // A cell spanning both rows: they grow to 30 each for it, then to 60 for the table; its content is
      // centred in the 120.
      {"h1", {0, 860, 20, 60}},
      {"h2", {0, 920, 20, 60}},
      {"hs", {0, 860, 10, 120}},
      {"hb", {0, 890, 10, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(page.box(c.id), c.box);
  }
}

TEST(TablePageTest, BoxSizingDecidesWhatATablesWidthAndHeightMeasure) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table{border:5px solid;padding:10px;border-spacing:0}</style>)"
      R"(<table id=content style="width:200px;height:100px"><tr><td></td></tr></table>)"
      R"(<table id=border style="width:200px;height:100px;box-sizing:border-box"><tr><td></td></tr></table>)"
      R"(<table id=percent style="width:50%"><tr><td></td></tr></table></body>)");
  EXPECT_EQ(page.box("content"), (Rect{0, 0, 230, 130}));
  EXPECT_EQ(page.box("border"), (Rect{0, 130, 200, 100}));
  EXPECT_EQ(page.box("percent").width, 430.0f);
}

TEST(TablePageTest, AFixedWidthBlockInACellGivesItsWidthNotItsContents) {
  const LaidOutPage page(
      R"(<body style="margin:0"><table id=t style="width:400px;border-spacing:0"><tr><td id=a style="padding:0">)"
      R"(<div style="width:60px;overflow:hidden;white-space:nowrap">a name far too long for sixty pixels</div></td>)"
      R"(<td id=b style="padding:0">more text here</td></tr></table>)"
      R"(<table id=auto style="border-spacing:0"><tr><td style="padding:0"><div style="width:80px;overflow:hidden;)"
      R"(white-space:nowrap">another unbroken label</div></td></tr></table></body>)");
  EXPECT_EQ(page.box("t").width, 400.0f);
  EXPECT_EQ(page.box("a").width + page.box("b").width, 400.0f);
  EXPECT_EQ(page.box("auto").width, 80.0f);
}

// A spanning cell widens its columns only by what they lack after their own cells, in proportion to their
// widths, whichever row comes first.
TEST(TablePageTest, ASpanningCellSharesWhatItsColumnsLackInProportion) {
  const LaidOutPage page(
      R"(<body style="margin:0"><table style="border-spacing:0"><tr><td id=wide colspan=2 style="padding:0">)"
      R"(<div style="width:80px"></div></td></tr><tr><td id=a style="padding:0"><div style="width:32px"></div></td>)"
      R"(<td id=b style="padding:0"><div style="width:16px"></div></td></tr></table>)"
      R"(<table style="border-spacing:0"><tr><td id=c style="padding:0"><div style="width:50px"></div></td>)"
      R"(<td id=d style="padding:0"><div style="width:10px"></div></td></tr><tr><td colspan=2 style="padding:0">)"
      R"(<div style="width:40px"></div></td></tr></table></body>)");
  EXPECT_EQ(page.box("wide").width, 80.0f);
  EXPECT_NEAR(page.box("a").width, 80.0f * 32.0f / 48.0f, 0.01f);
  EXPECT_NEAR(page.box("b").width, 80.0f * 16.0f / 48.0f, 0.01f);
  // Columns already wider than the span keep their widths.
  EXPECT_EQ(page.box("c").width, 50.0f);
  EXPECT_EQ(page.box("d").width, 10.0f);
}

TEST(TablePageTest, ColumnElementWidthsSizeTheirColumnsBeforeTheCells) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table{border-spacing:0}td{padding:0}</style>)"
      R"(<table style="width:400px;table-layout:fixed"><colgroup style="width:50px"><col style="width:100px"><col>)"
      R"(</colgroup><col style="width:25%"><col><tr><td id=a style="width:200px">x</td><td id=b>x</td>)"
      R"(<td id=c style="width:10px">x</td><td id=d>x</td></tr></table>)"
      R"(<table id=auto><col style="width:120px"><tr><td id=e>x</td><td id=f>x</td></tr></table>)"
      R"(<table id=spans><colgroup span=2 style="width:70px"></colgroup><tr><td>x</td><td id=g>x</td><td>x</td>)"
      R"(</tr></table></body>)");
  // In fixed layout the col's width wins over the first row's cell, a percentage is of the table's width, and the
  // columns nothing sizes share what is left: the width of a colgroup holding cols sizes none of them.
  EXPECT_EQ(page.box("a"), (Rect{0, 0, 100, 16}));
  EXPECT_EQ(page.box("b"), (Rect{100, 0, 100, 16}));
  EXPECT_EQ(page.box("c"), (Rect{200, 0, 100, 16}));
  EXPECT_EQ(page.box("d"), (Rect{300, 0, 100, 16}));
  // In automatic layout the col's width is its column's specified width; a colgroup without cols gives its width
  // to every column it spans.
  EXPECT_EQ(page.box("e").width, 120.0f);
  EXPECT_EQ(page.box("auto").width, 128.0f);
  EXPECT_EQ(page.box("g").x, 70.0f);
  EXPECT_EQ(page.box("spans").width, 148.0f);
}

TEST(TablePageTest, ChildrenThatAreNoTablePartsShareAnAnonymousCell) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=t style="display:table"><div id=a style="width:120px;height:20px"></div>)"
      R"(<div id=b style="width:80px;height:20px;margin-top:4px"></div></div>)"
      R"(<div id=mixed style="display:table"><div id=cell style="display:table-cell">)"
      R"(<div style="width:50px;height:20px"></div></div><div id=c style="width:70px;height:20px"></div></div>)"
      R"(<div id=text style="display:table;width:300px"><span id=s>in a table</span></div></body>)");
  EXPECT_EQ(page.box("t"), (Rect{0, 0, 120, 44}));
  EXPECT_EQ(page.box("a"), (Rect{0, 0, 120, 20}));
  EXPECT_EQ(page.box("b"), (Rect{0, 24, 80, 20}));
  // A cell and the run after it sit side by side in one row.
  EXPECT_EQ(page.box("cell"), (Rect{0, 44, 50, 20}));
  EXPECT_EQ(page.box("c"), (Rect{50, 44, 70, 20}));
  EXPECT_EQ(page.box("mixed").width, 120.0f);
  EXPECT_EQ(page.box("s"), (Rect{0, 64, 80, 16}));
  EXPECT_EQ(page.box("text"), (Rect{0, 64, 300, 16}));
}

// Separated borders keep their spacing between the outer cells and the table's padding as well as between
// cells, the horizontal and the vertical spacing each on its own axis (figures from a browser).
TEST(TablePageTest, BorderSpacingSurroundsTheCells) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>td{padding:0}</style>)"
      R"(<table id=t style="border-spacing:4px;border:2px solid;padding:3px"><tbody id=body>)"
      R"(<tr><td id=a style="width:20px;height:10px"></td><td id=b style="width:30px;height:10px"></td></tr>)"
      R"(<tr><td id=c style="height:12px"></td><td></td></tr></tbody></table>)"
      R"(<table id=u style="border-spacing:4px 6px;border:2px solid;padding:3px;width:200px">)"
      R"(<thead id=head><tr><td style="height:18px"></td></tr></thead>)"
      R"(<tbody id=foot><tr><td id=d style="height:18px"></td></tr></tbody></table></body>)");
  // The second table's set width leaves the columns what the spacing beside them does not take.
  const std::pair<const char*, Rect> expected[] = {
      {"t", {0, 0, 72, 44}},     {"body", {9, 9, 54, 26}},    {"a", {9, 9, 20, 10}},
      {"b", {33, 9, 30, 10}},    {"c", {9, 23, 20, 12}},      {"u", {0, 44, 210, 64}},
      {"head", {9, 55, 192, 18}}, {"foot", {9, 79, 192, 18}}, {"d", {9, 79, 192, 18}},
  };
  for (const auto& [id, box] : expected) EXPECT_EQ(page.box(id), box) << id;
}

// A table's set height is its rows', its captions come on top of it; a caption that cannot get as narrow as the
// columns widens them, in the table's own layout and in a box that shrinks to fit it (figures from a browser).
TEST(TablePageTest, CaptionsAddToATablesHeightAndWidenItsColumns) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table{border-spacing:0;border:1px solid}td{padding:0}</style>)"
      R"(<table id=t style="height:100px"><caption style="height:18px"></caption>)"
      R"(<tr id=row><td style="width:8px"></td></tr></table>)"
      R"(<table id=u><caption><div style="width:60px;height:4px"></div></caption><tr><td id=a style="width:8px">)"
      R"(</td><td id=b style="width:24px"></td></tr></table>)"
      R"(<div id=fit style="float:left"><table><caption><div style="width:60px"></div></caption>)"
      R"(<tr><td></td></tr></table></div></body>)");
  EXPECT_EQ(page.box("t"), (Rect{0, 0, 10, 120}));
  EXPECT_EQ(page.box("row"), (Rect{1, 19, 8, 100}));
  EXPECT_EQ(page.box("u").width, 60.0f);
  EXPECT_NEAR(page.box("a").width, 58.0f * 8.0f / 32.0f, 0.01f);
  EXPECT_NEAR(page.box("b").width, 58.0f * 24.0f / 32.0f, 0.01f);
  EXPECT_EQ(page.box("fit").width, 60.0f);
}

// Captions lie outside the table's border and padding, as wide as its border box, in the table's box with its
// rows (figures from a browser).
TEST(TablePageTest, CaptionsLieOutsideTheTablesBorderAndPadding) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>table{border:5px solid;padding:7px;border-spacing:0})"
      R"(td{padding:0;width:50px;height:20px}caption{height:10px}</style>)"
      R"(<table id=t><caption id=c1></caption><tr id=r1><td></td><td></td></tr></table>)"
      R"(<table id=u><caption id=c2 style="caption-side:bottom;margin:2px 3px"></caption><tr id=r2><td></td></tr>)"
      R"(</table></body>)");
  const std::pair<const char*, Rect> expected[] = {
      {"t", {0, 0, 124, 54}},   {"c1", {0, 0, 124, 10}},  {"r1", {12, 22, 100, 20}},
      {"u", {0, 54, 74, 58}},   {"c2", {3, 100, 68, 10}}, {"r2", {12, 66, 50, 20}},
  };
  for (const auto& [id, box] : expected) EXPECT_EQ(page.box(id), box) << id;
}

}  // namespace
}  // namespace morva::web
