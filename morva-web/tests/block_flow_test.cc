#include "morva-web/layout/block/block_flow.h"

#include <gtest/gtest.h>

#include <limits>

#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::LaidOutPage;

css::ComputedStyle sized(float height, float margin_top = 0.0f, float margin_bottom = 0.0f) {
  css::ComputedStyle style = block_style();
  style.height = LengthPercentageAuto::px(height);
  style.margin.top = LengthPercentageAuto::px(margin_top);
  style.margin.bottom = LengthPercentageAuto::px(margin_bottom);
  return style;
}

struct Laid {
  LayoutMaps maps;
  float height = 0.0f;
};

Laid lay_out(const FakeLayoutHost& host, float width = 400.0f) {
  Laid laid;
  const testing::FixedAdvanceTextMeasurer measurer;
  laid.height = compute_node_size(host, 0, 0.0f, 0.0f, width, 800.0f, 600.0f, measurer, laid.maps, std::nullopt);
  return laid;
}

TEST(BlockFlowTest, SiblingMarginsCollapse) {
  struct Case {
    float first_bottom;
    float second_top;
    float gap;
  };
  for (const Case& c : {Case{20, 30, 30}, Case{20, -5, 15}, Case{-10, -5, -10}}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    const NodeId a = host.add(0, sized(10, 0, c.first_bottom));
    const NodeId b = host.add(0, sized(10, c.second_top, 0));
    const Laid laid = lay_out(host);
    const Rect& first = laid.maps.box_rects.at(a);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(b).y - (first.y + first.height), c.gap)
        << c.first_bottom << " / " << c.second_top;
  }
}

TEST(BlockFlowTest, AnEmptyBoxSitsWhereItsTopMarginPutsIt) {
  // Margins 10 and 30 collapse through the empty box: it sits 10 below the block before it, and the block after
  // it 30 below that block.
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  const NodeId before = host.add(0, sized(10));
  css::ComputedStyle empty = block_style();
  empty.margin.top = LengthPercentageAuto::px(10.0f);
  empty.margin.bottom = LengthPercentageAuto::px(30.0f);
  const NodeId between = host.add(0, empty);
  const NodeId after = host.add(0, sized(10, 20, 0));
  const Laid laid = lay_out(host);
  EXPECT_EQ(laid.maps.box_rects.at(before).y, 0.0f);
  EXPECT_EQ(laid.maps.box_rects.at(between).y, 20.0f);
  EXPECT_EQ(laid.maps.box_rects.at(after).y, 40.0f);
}

TEST(BlockFlowTest, FloatsStackWhenTheyDoNotFitAndClearMovesBelow) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  css::ComputedStyle left = sized(50);
  left.float_ = css::Float::Left;
  left.width = LengthPercentageAuto::px(100.0f);
  const NodeId narrow = host.add(0, left);
  left.width = LengthPercentageAuto::px(200.0f);
  left.height = LengthPercentageAuto::px(20.0f);
  const NodeId wide = host.add(0, left);
  css::ComputedStyle cleared = sized(10);
  cleared.clear = css::Clear::Both;
  const NodeId after = host.add(0, cleared);
  const Laid laid = lay_out(host, 250.0f);
  EXPECT_EQ(laid.maps.box_rects.at(narrow), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(laid.maps.box_rects.at(wide), (Rect{0, 50, 200, 20}));
  EXPECT_EQ(laid.maps.box_rects.at(after).y, 70.0f);
}

TEST(BlockFlowTest, AFloatWithoutAWidthShrinksToItsContent) {
  struct Case {
    float available;
    float width;
  };
  // "ab cd" is 40 wide on one line; a narrower room caps the float at the room, but not below the wider word.
  for (const Case& c : {Case{400, 40}, Case{24, 24}, Case{8, 16}}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    css::ComputedStyle floating = block_style();
    floating.float_ = css::Float::Right;
    const NodeId f = host.add(0, floating);
    host.add_text(f, "ab cd");
    const Rect rect = lay_out(host, c.available).maps.box_rects.at(f);
    EXPECT_FLOAT_EQ(rect.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(rect.x, c.available - c.width) << c.available;
  }
}

TEST(BlockFlowTest, ClearBothStartsBelowAFloat) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  css::ComputedStyle floating = sized(50);
  floating.float_ = css::Float::Right;
  floating.width = LengthPercentageAuto::px(30.0f);
  const NodeId f = host.add(0, floating);
  css::ComputedStyle cleared = sized(10);
  cleared.clear = css::Clear::Both;
  const NodeId after = host.add(0, cleared);
  const Laid laid = lay_out(host, 200.0f);
  EXPECT_EQ(laid.maps.box_rects.at(f), (Rect{170, 0, 30, 50}));
  EXPECT_EQ(laid.maps.box_rects.at(after).y, 50.0f);
  EXPECT_FLOAT_EQ(laid.height, 60.0f);
}

TEST(BlockFlowTest, AFloatStartsBelowTheMarginsCollapsedBeforeIt) {
  css::ComputedStyle floating = sized(10);
  floating.float_ = css::Float::Left;
  floating.width = LengthPercentageAuto::px(50.0f);
  {
    // Below the 10 px bottom margin of the block before it; the 30 px top margin that follows moves only the
    // next block.
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    host.add(0, sized(5, 0, 10));
    const NodeId f = host.add(0, floating);
    const NodeId next = host.add(0, sized(5, 30, 0));
    host.add(0, floating);  // last: still below the margins before it
    const Laid laid = lay_out(host);
    EXPECT_EQ(laid.maps.box_rects.at(f), (Rect{0, 15, 50, 10}));
    EXPECT_EQ(laid.maps.box_rects.at(next).y, 35.0f);
  }
  {
    // First in a box whose top margin collapses with its first block's: the float and that block share a top.
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    host.add(0, sized(5, 0, 10));
    const NodeId inner = host.add(0, block_style());
    const NodeId f = host.add(inner, floating);
    const NodeId next = host.add(inner, sized(5, 30, 0));
    const Laid laid = lay_out(host);
    EXPECT_EQ(laid.maps.box_rects.at(f).y, 35.0f);
    EXPECT_EQ(laid.maps.box_rects.at(next).y, 35.0f);
  }
}

TEST(BlockFlowTest, FloatsNeverOverlapOrRiseAboveEarlierFloats) {
  const auto floating = [](css::Float side, float width, float height) {
    css::ComputedStyle style = sized(height);
    style.float_ = side;
    style.width = LengthPercentageAuto::px(width);
    return style;
  };
  {
    // A float too wide for the room left of the right float moves below it; a later small one may not rise
    // above it, and goes beside it instead.
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    const NodeId right = host.add(0, floating(css::Float::Right, 100, 50));
    const NodeId wide = host.add(0, floating(css::Float::Left, 250, 20));
    const NodeId small = host.add(0, floating(css::Float::Left, 50, 10));
    const Laid laid = lay_out(host, 300.0f);
    EXPECT_EQ(laid.maps.box_rects.at(right), (Rect{200, 0, 100, 50}));
    EXPECT_EQ(laid.maps.box_rects.at(wide), (Rect{0, 50, 250, 20}));
    EXPECT_EQ(laid.maps.box_rects.at(small), (Rect{250, 50, 50, 10}));
  }
  {
    // A row of floats whose bottom is not a whole pixel: the next one goes beside the one below the row, not
    // over it.
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    std::vector<NodeId> cards;
    for (int i = 0; i < 5; ++i) cards.push_back(host.add(0, floating(css::Float::Left, 100, 100.8f)));
    const Laid laid = lay_out(host, 310.0f);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cards[3]).y, 100.8f);
    EXPECT_EQ(laid.maps.box_rects.at(cards[3]).x, 0.0f);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cards[4]).y, 100.8f);
    EXPECT_EQ(laid.maps.box_rects.at(cards[4]).x, 100.0f);
  }
}

TEST(BlockFlowTest, AnEmptyGeneratedBlockClearsTheFloatsBeforeIt) {
  // The clearing idiom: a block made of an empty generated text after the floats.
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  const NodeId box = host.add(0, block_style());
  css::ComputedStyle floating = sized(40);
  floating.float_ = css::Float::Left;
  floating.width = LengthPercentageAuto::px(50.0f);
  host.add(box, floating);
  css::ComputedStyle clearing = block_style();
  clearing.clear = css::Clear::Both;
  const NodeId generated = host.add(box, clearing, "#text");
  host.node(generated).text = "";
  // A generated box taken out of the flow takes no room in it.
  css::ComputedStyle positioned = block_style();
  positioned.position = css::PositionKind::Absolute;
  const NodeId dot = host.add(box, positioned, "#text");
  host.node(dot).text = "";
  host.node(dot).style.height = LengthPercentageAuto::px(10.0f);
  const Laid laid = lay_out(host);
  EXPECT_EQ(laid.maps.box_rects.at(box).height, 40.0f);
}

TEST(BlockFlowTest, BoxesBesideAFloatAreNarrowed) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  css::ComputedStyle floating = sized(40);
  floating.float_ = css::Float::Left;
  floating.width = LengthPercentageAuto::px(60.0f);
  host.add(0, floating);
  const NodeId beside = host.add(0, sized(10));
  const Laid laid = lay_out(host, 200.0f);
  EXPECT_EQ(laid.maps.box_rects.at(beside), (Rect{60, 0, 140, 10}));
}

TEST(BlockFlowTest, RecordedBoxesCarryFragmentsAndParentRelativeCorners) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  css::ComputedStyle framed = sized(20, 5);
  framed.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(3.0f));
  framed.border.left = css::Border{.width = 2.0f, .style = css::BorderStyle::Solid};
  framed.overflow.y = css::OverflowKind::Hidden;
  framed.scrollbar_width = css::ScrollbarWidth::None;
  framed.z_index = 4;
  const NodeId box = host.add(0, framed);
  LayoutMaps maps;
  const testing::FixedAdvanceTextMeasurer measurer;
  (void)compute_node_size(host, 0, 10.0f, 10.0f, 200.0f, 800.0f, 600.0f, measurer, maps, std::nullopt);
  // body's top is sealed, so the child's margin stays inside it.
  const Rect border{10, 15, 200, 26};
  EXPECT_EQ(maps.box_rects.at(box), border);
  const Fragment& fragment = maps.fragments.at(box);
  EXPECT_EQ(fragment.padding_rect, (Rect{12, 15, 198, 26}));
  EXPECT_EQ(fragment.content_rect, (Rect{15, 18, 192, 20}));
  EXPECT_EQ(fragment.margin_rect, (Rect{10, 10, 200, 31}));
  EXPECT_EQ(fragment.z_index, 4);
  const LayoutBox& record = maps.boxes.boxes.at(box);
  EXPECT_EQ(record.x, 0.0f);
  EXPECT_EQ(record.y, 5.0f);
  EXPECT_EQ(maps.overflow.at(box), (OverflowPair{css::OverflowKind::Visible, css::OverflowKind::Hidden}));
}

TEST(BlockFlowTest, TextRunsMakeLinesAtForcedBreaks) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "p");
  const NodeId first = host.add_text(0, "ab  cd");
  host.add(0, css::ComputedStyle{}, "br");
  const NodeId second = host.add_text(0, "xyz");
  const Laid laid = lay_out(host);
  EXPECT_EQ(laid.maps.box_rects.at(first), (Rect{0, 0, 40, 16}));
  EXPECT_EQ(laid.maps.box_rects.at(second), (Rect{0, 16, 24, 16}));
  // The words of the line are one run, the collapsed spaces one space.
  const std::vector<PositionedTextFragment>& runs = laid.maps.text_fragments.at(first);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (PositionedTextFragment{0, 0, 40, 0, "ab cd"}));
  EXPECT_FLOAT_EQ(laid.height, 32.0f);
}

TEST(BlockFlowTest, WhiteSpaceBesideBlocksIsDroppedAndDisplayContentsFlattened) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  host.add_text(0, "\n  ");
  const NodeId wrapper = host.add(0, block_style(css::Display::Contents));
  const NodeId inner = host.add(wrapper, sized(10));
  css::ComputedStyle hidden = sized(10);
  hidden.display = css::Display::None;
  host.add(0, hidden);
  css::ComputedStyle absolute = sized(10);
  absolute.position = css::PositionKind::Absolute;
  const NodeId out = host.add(0, absolute);
  const std::vector<FlowItem> items = collect_flow_items(host, 0);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (FlowItem{FlowItem::Kind::Block, inner, {}}));
  EXPECT_EQ(items[1], (FlowItem{FlowItem::Kind::OutOfFlow, out, {}}));
}

TEST(BlockFlowTest, AspectRatioDerivesTheHeightUnlessTallerContentWins) {
  struct Case {
    css::OverflowKind overflow;
    std::uint32_t lines;
    float height;
  };
  // Each text line is 16 px; the ratio gives 100 / 2 = 50.
  for (const Case& c : {Case{css::OverflowKind::Visible, 1, 50}, Case{css::OverflowKind::Visible, 5, 80},
                        Case{css::OverflowKind::Hidden, 5, 50}}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    css::ComputedStyle style = block_style();
    style.width = LengthPercentageAuto::px(100.0f);
    style.aspect_ratio = 2.0f;
    style.overflow.y = c.overflow;
    style.scrollbar_width = css::ScrollbarWidth::None;
    const NodeId box = host.add(0, style);
    for (std::uint32_t i = 0; i < c.lines; ++i) {
      host.add_text(box, "x");
      host.add(box, css::ComputedStyle{}, "br");
    }
    EXPECT_FLOAT_EQ(lay_out(host).maps.box_rects.at(box).height, c.height) << c.lines;
  }
}

// A table lays out only its rows, groups, cells and captions (see the table tests).
TEST(BlockFlowTest, FlexGridAndTableContainersAreDispatchedAndTakeTheirHeight) {
  for (css::Display display : {css::Display::Flex, css::Display::Grid}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    css::ComputedStyle style = block_style(display);
    style.height = LengthPercentageAuto::px(40.0f);
    const NodeId container = host.add(0, style);
    css::ComputedStyle half = block_style();
    half.height = LengthPercentageAuto::percent(50.0f);
    const NodeId child = host.add(container, half);
    const Laid laid = lay_out(host);
    EXPECT_EQ(laid.maps.box_rects.at(container).height, 40.0f);
    EXPECT_EQ(laid.maps.box_rects.at(child).height, 20.0f);  // the container's height is definite for it
  }
}

// A table's width is its border box's; an automatic one takes its columns' width, and auto margins centre it.
TEST(BlockFlowTest, TablesAreAsWideAsTheirWidthAndFrameOrTheirColumns) {
  struct Case {
    std::optional<LengthPercentageAuto> width;
    bool centred;
    float x;
    float border_width;
  };
  // Under content-box sizing the width is the content box's: the borders come on top.
  const Case cases[] = {{LengthPercentageAuto::px(100.0f), false, 0.0f, 102.0f},
                        {LengthPercentageAuto::percent(100.0f), false, 0.0f, 402.0f},
                        {std::nullopt, false, 0.0f, 34.0f},
                        {std::nullopt, true, 183.0f, 34.0f}};
  for (const Case& c : cases) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    css::ComputedStyle style = block_style(css::Display::Table);
    style.border_spacing = {0.0f, 0.0f};
    style.width = c.width;
    style.border.left = style.border.right = css::Border{.width = 1.0f, .style = css::BorderStyle::Solid};
    if (c.centred) style.margin.left = style.margin.right = LengthPercentageAuto::automatic();
    const NodeId table = host.add(0, style, "table");
    const NodeId row = host.add(table, block_style(css::Display::TableRow), "tr");
    const NodeId cell = host.add(row, block_style(css::Display::TableCell), "td");
    host.node(cell).text = "abcd";
    const Laid laid = lay_out(host);
    const Rect& box = laid.maps.box_rects.at(table);
    EXPECT_FLOAT_EQ(box.x, c.x);
    EXPECT_FLOAT_EQ(box.width, c.border_width);
    EXPECT_FLOAT_EQ(laid.maps.box_rects.at(cell).x, c.x + 1.0f);
  }
}

TEST(BlockFlowTest, FitContentShrinksToTheContentWithinTheRoom) {
  struct Case {
    float available;
    float width;
    float x;
  };
  // "ab cd": max-content 40, min-content 16 (the wider word); auto margins centre the box.
  for (const Case& c : {Case{400, 40, 180}, Case{24, 24, 0}, Case{8, 16, 0}}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "body");
    css::ComputedStyle style = block_style();
    style.width = LengthPercentageAuto{.kind = LengthPercentageAuto::Kind::FitContent};
    style.margin.left = style.margin.right = LengthPercentageAuto::automatic();
    const NodeId box = host.add(0, style);
    host.add_text(box, "ab cd");
    const Rect rect = lay_out(host, c.available).maps.box_rects.at(box);
    EXPECT_FLOAT_EQ(rect.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(rect.x, c.x) << c.available;
  }
}

TEST(BlockFlowTest, BoxesLaidOutOnTheirOwnKeepTheirChildrensMargins) {
  // The child's 10 px margins pass through a block's edges, but stay inside a float, an absolutely positioned
  // box, an inline-block, a table cell and flex and grid items.
  struct Case {
    const char* name;
    void (*style)(css::ComputedStyle&);
    std::optional<css::Display> parent;  // the box's parent container, when not the body
    float height;
  };
  const Case cases[] = {
      {"block", [](css::ComputedStyle&) {}, std::nullopt, 20.0f},
      {"float", [](css::ComputedStyle& s) { s.float_ = css::Float::Left; }, std::nullopt, 40.0f},
      {"absolute", [](css::ComputedStyle& s) { s.position = css::PositionKind::Absolute; }, std::nullopt, 40.0f},
      {"inline-block", [](css::ComputedStyle& s) { s.display = css::Display::InlineBlock; }, std::nullopt, 40.0f},
      {"table cell", [](css::ComputedStyle& s) { s.display = css::Display::TableCell; }, css::Display::TableRow,
       40.0f},
      {"flex item", [](css::ComputedStyle&) {}, css::Display::Flex, 40.0f},
      {"grid item", [](css::ComputedStyle&) {}, css::Display::Grid, 40.0f},
  };
  for (const Case& c : cases) {
    FakeLayoutHost host;
    NodeId parent = host.add(std::nullopt, block_style(), "body");
    if (c.parent == css::Display::TableRow) parent = host.add(parent, block_style(css::Display::Table), "table");
    if (c.parent) parent = host.add(parent, block_style(*c.parent));
    css::ComputedStyle style = block_style();
    c.style(style);
    const NodeId box = host.add(parent, style);
    host.add(box, sized(20.0f, 10.0f, 10.0f));
    const testing::FixedAdvanceTextMeasurer measurer;
    const SizePassOutput out = compute_sizes(host, 400.0f, 600.0f, measurer);
    EXPECT_EQ(out.box_rects.at(box).height, c.height) << c.name;
  }
}

TEST(BlockFlowTest, AFieldsetsLegendSitsInItsTopBorderAsWideAsItsContent) {
  // A fieldset with a 2 px border and 10 px padding; its legend holds a 60 × 16 block, then comes a 30 px block.
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "html");
  css::ComputedStyle fieldset = block_style();
  fieldset.border = css::Sides<css::Border>::all({2.0f, css::BorderStyle::Solid});
  fieldset.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(10));
  const NodeId box = host.add(0, fieldset, "fieldset");
  const NodeId legend = host.add(box, block_style(), "legend");
  css::ComputedStyle label = sized(16);
  label.width = LengthPercentageAuto::px(60);
  host.add(legend, label);
  const NodeId after = host.add(box, sized(30));
  const Laid laid = lay_out(host);
  const Rect& field = laid.maps.box_rects.at(box);
  // The legend starts at the border's top edge and its content's left, 60 wide; the content follows the
  // legend's 16 px (not the 2 px border) and the padding.
  EXPECT_EQ(laid.maps.box_rects.at(legend), (Rect{field.x + 12, field.y, 60, 16}));
  EXPECT_FLOAT_EQ(laid.maps.box_rects.at(after).y, field.y + 16 + 10);
  EXPECT_FLOAT_EQ(field.height, 16 + 10 + 30 + 10 + 2);

  // Any other element in that place is laid out as a block of the content.
  FakeLayoutHost plain;
  plain.add(std::nullopt, block_style(), "html");
  const NodeId div = plain.add(0, fieldset, "div");
  const NodeId first = plain.add(div, block_style(), "legend");
  plain.add(first, label);
  const Laid flow = lay_out(plain);
  EXPECT_FLOAT_EQ(flow.maps.box_rects.at(first).y, flow.maps.box_rects.at(div).y + 12);
  EXPECT_FLOAT_EQ(flow.maps.box_rects.at(first).width, 400 - 24);
}

// ---- Whole pages: the boxes the reference browser gives them ----

TEST(BlockFlowPageTest, FloatsReachPastABoxThatHoldsNoFormattingContext) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=short style="width:400px"><div style="float:left;width:100px;height:80px">)"
      R"(</div>aa</div><p id=p style="margin:0;width:400px"><span id=beside>bb</span></p>)"
      R"(<div id=cleared style="clear:left">cc</div>)"
      R"(<div id=holder style="overflow:hidden"><div style="float:left;width:50px;height:60px"></div></div>)"
      R"(<div id=after><span id=under>dd</span></div></body>)");
  EXPECT_EQ(page.box("short").height, 16.0f);
  // The float stands beside the paragraph after the box it is in, and clearing it moves below it.
  EXPECT_EQ(page.box("beside").x, 100.0f);
  EXPECT_EQ(page.box("cleared").y, 80.0f);
  // A box that forms its own formatting context holds its floats.
  EXPECT_EQ(page.box("holder").height, 60.0f);
  EXPECT_EQ(page.box("under"), (Rect{0, 156, 16, 16}));
}

TEST(BlockFlowPageTest, MarginsAdjoinThroughEmptyBoxes) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=a style="height:10px"></div>)"
      // Nested empty boxes: the outer one stands below every margin but its own bottom one.
      R"(<div id=outer style="margin:20px 0"><div style="margin:15px 0 25px"></div></div>)"
      R"(<div id=b style="height:10px;margin-top:20px"></div>)"
      // An empty first child lets the next child's top margin reach its parent's.
      R"(<div id=p1 style="margin-top:10px"><div style="margin:5px 0"></div><div id=c1 style="margin-top:30px;height:10px"></div></div>)"
      // An empty last child lets the margins before it reach its parent's bottom.
      R"(<div id=p2><div style="height:10px;margin-bottom:18px"></div><div style="margin:5px 0"></div></div>)"
      R"(<div id=d style="height:10px"></div>)"
      // Margins of empty children that reach the parent's top do not come back at its bottom.
      R"(<div id=p3 style="padding-bottom:4px"><div style="margin:15px 0 25px"></div></div>)"
      R"(<div id=e style="height:10px"></div></body>)");
  EXPECT_EQ(page.box("outer").y, 10.0f + 25.0f);
  EXPECT_EQ(page.box("b").y, 10.0f + 25.0f);
  EXPECT_EQ(page.box("p1").y, page.box("b").y + 10.0f + 30.0f);
  EXPECT_EQ(page.box("c1").y, page.box("p1").y);
  EXPECT_EQ(page.box("p2").height, 10.0f);
  EXPECT_EQ(page.box("d").y, page.box("p2").y + 10.0f + 18.0f);
  EXPECT_EQ(page.box("p3").y, page.box("d").y + 10.0f + 25.0f);
  EXPECT_EQ(page.box("p3").height, 4.0f);
  EXPECT_EQ(page.box("e").y, page.box("p3").y + 4.0f);
}

// A positioned box that was inline-level stays in its run of white space, which makes no line: margins pass it
// as the flow does, between blocks, into an empty container and out of a container at either edge (the
// browser's boxes on the same page).
TEST(BlockFlowPageTest, MarginsPassARunOfWhiteSpaceAndPositionedBoxes) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=a><p id=a1 style="margin:20px">a</p> <span style="position:absolute">x</span>)"
      R"( <p id=a2 style="margin:30px">b</p></div>)"
      // Empty containers: the margins inside collapse through them.
      R"(<div id=b style="margin:10px 0"> <span style="position:absolute">x</span> <div style="margin:40px 0"></div>)"
      R"( <span style="position:absolute">y</span> </div>)"
      R"(<div id=c><div style="margin:25px 0"> <span style="position:absolute">x</span> </div></div>)"
      // The run first, then last, in a container the child's margins pass.
      R"(<section id=first style="margin:5px 0"><span style="position:absolute">z</span>)"
      R"( <p style="margin:15px 0">c</p></section>)"
      R"(<section id=last><p style="margin:15px 0">d</p> <span style="position:absolute">z</span></section>)"
      R"(<p id=end style="margin:0">end</p></body>)");
  EXPECT_EQ(page.box("a1").y, 20.0f);
  EXPECT_EQ(page.box("a2").y, 20.0f + 16.0f + 30.0f);
  const float a_bottom = page.box("a").y + page.box("a").height;
  EXPECT_EQ(a_bottom, page.box("a2").y + 16.0f);
  // Every margin from a2's bottom to the first section's paragraph meets in one: the largest, 40.
  for (const char* id : {"b", "c", "first"}) EXPECT_EQ(page.box(id).y, a_bottom + 40.0f) << id;
  EXPECT_EQ(page.box("b").height, 0.0f);
  EXPECT_EQ(page.box("last").y, page.box("first").y + 16.0f + 15.0f);
  EXPECT_EQ(page.box("end").y, page.box("last").y + 16.0f + 15.0f) << "the last paragraph's margin passes out";
}

// An empty inline element between blocks makes a line of its own when its margin, border or padding at its
// start or end takes room, and its border box stands on that line between its margins. Without such edges, with
// top and bottom ones only, or holding only a positioned box, its run makes no line and the margins around it
// meet (the browser's boxes on the same pages).
TEST(BlockFlowPageTest, AnEmptyInlineBoxMakesALineWhenItsSideEdgesTakeRoom) {
  struct Case {
    const char* span;  // the span's attributes and content
    bool line;
    float x;
    float width;
  };
  const Case cases[] = {
      {R"(style="padding:0 5px">)", true, 0, 10},
      {R"(style="border-left:2px solid">)", true, 0, 2},
      {R"(style="margin-left:4px">)", true, 4, 0},
      {R"(style="padding-right:3px"> )", true, 0, 3},
      {R"(style="padding-left:5%">)", true, 0, 10},  // of the container's 200px
      {R"(style="margin-left:4px"><span style="position:absolute">q</span>)", true, 4, 0},
      {R"(style="padding:0 2px"><span style="padding:0 3px"></span>)", true, 2, 6},
      {R"(>)", false, 0, 0},
      {R"(style="padding:5px 0;border-top:3px solid">)", false, 0, 0},
      {R"(style="border-left:4px none;padding:0 0px">)", false, 0, 0},
      {R"(><span style="position:absolute">q</span>)", false, 0, 0},
  };
  for (const Case& c : cases) {
    const LaidOutPage page(std::string(R"(<body style="margin:0"><div style="width:200px">)") +
                           R"(<p style="margin:20px 0">a</p> <span id=s )" + c.span +
                           R"(</span> <p id=b style="margin:30px 0">b</p></div></body>)");
    EXPECT_EQ(page.box("b").y, c.line ? 36.0f + 20.0f + 16.0f + 30.0f : 36.0f + 30.0f) << c.span;
    if (c.line) {
      EXPECT_EQ(page.box("s"), (Rect{c.x, 56, c.width, 16})) << c.span;
    }
  }
  // Among text the element takes the room of its edges.
  const LaidOutPage page(
      R"(<body style="margin:0"><div>a<span style="padding:0 5px"></span><span id=t>b</span></div>)");
  EXPECT_EQ(page.box("t").x, 8.0f + 10.0f);
}

TEST(BlockFlowPageTest, AnAbsoluteBoxAfterLinesStandsBelowThemNotBelowTheBlocksAfter) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="position:relative">aa)"
      R"(<div id=after_lines style="position:absolute;width:5px;height:5px"></div>)"
      R"(<div style="height:30px"></div>bb<div id=at_end style="position:absolute;width:5px;height:5px"></div>)"
      R"(</div></body>)");
  EXPECT_EQ(page.box("after_lines").y, 16.0f);
  // At the end of the content it stands below the last line.
  EXPECT_EQ(page.box("at_end").y, 16.0f + 30.0f + 16.0f);
}

TEST(BlockFlowPageTest, WhiteSpaceBetweenInlineBoxesBesideABlockCollapsesToOneSpace) {
  // The container also holds a block, so its inline content goes into anonymous blocks: the white space between
  // the inline boxes (a space, a newline, spaces around text) stays one space, before and after the block alike;
  // the newlines around the block make no line.
  const LaidOutPage page(
      "<body style=\"margin:0\"><div><span id=a>Name:</span> <span id=b>Alice</span> and <b id=c>Bob</b>\n"
      "<i id=d>here</i>\n<div id=x>x</div>\n<span id=e>aa</span>  <span id=f>bb</span>\n</div></body>");
  EXPECT_EQ(page.box("a").x, 0.0f);
  EXPECT_EQ(page.box("b").x, 48.0f);            // "Name:" and one space
  EXPECT_EQ(page.box("c").x, 48.0f + 40 + 40);  // "Alice", then " and "
  EXPECT_EQ(page.box("d").x, 128.0f + 24 + 8);  // "Bob", then the newline as a space
  EXPECT_EQ(page.box("x").y, 16.0f);
  EXPECT_EQ(page.box("e"), (Rect{0, 32, 16, 16}));
  EXPECT_EQ(page.box("f").x, 24.0f);
}

TEST(BlockFlowPageTest, AnInlineBlockHoldingAFloatIsWideEnoughForTheFloatBesideItsText) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=line>ab <span id=ib style="display:inline-block">)"
      R"(<span id=fl style="float:left;width:20px;height:10px"></span>inside</span> cd</div></body>)");
  EXPECT_EQ(page.box("ib").width, 20.0f + 48.0f);
  EXPECT_EQ(page.box("fl").x, page.box("ib").x);
  EXPECT_EQ(page.box("ib").height, 16.0f) << "its text stays on one line beside the float";
}

TEST(BlockFlowPageTest, BoxesSizedByTheirContentNeverGoBelowTheirWidestWord) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="position:relative;width:10px">)"
      R"(<div id=narrow style="position:absolute">aaaa bb</div>)"
      R"(<span id=block style="display:inline-block">aaaa bb</span>)"
      R"(<table id=table style="border-spacing:0"><tr><td style="padding:0">aaaa bb</td></tr></table></div>)"
      R"(<div style="position:relative;width:40px"><div id=room style="position:absolute">aaaa bb</div></div></body>)");
  EXPECT_EQ(page.box("narrow").width, 32.0f);
  EXPECT_EQ(page.box("block").width, 32.0f);
  EXPECT_EQ(page.box("table").width, 32.0f);
  // With room for more they take the room, and wrap in it.
  EXPECT_EQ(page.box("room").width, 40.0f);
}

TEST(BlockFlowPageTest, LogicalSizesSizeTheBoxAsWidthAndHeightDo) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=a style="block-size:100px;inline-size:200px"></div>)"
      R"(<div id=b style="width:300px;height:80px;max-inline-size:120px;max-block-size:30px"></div>)"
      R"(<div id=c style="height:60px;block-size:20px;min-inline-size:250px;inline-size:100px"></div></body>)");
  EXPECT_EQ(page.box("a"), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(page.box("b"), (Rect{0, 100, 120, 30}));
  // The later of two declarations for one size wins, whichever name it is written with.
  EXPECT_EQ(page.box("c"), (Rect{0, 130, 250, 20}));
}

TEST(BlockFlowPageTest, AFloatThatClearsGoesBelowTheFloatsItClears) {
  const LaidOutPage page(
      R"(<body style="margin:0;width:400px"><div id=a style="float:left;width:100px;height:50px"></div>)"
      R"(<div id=b style="float:left;clear:left;width:120px;height:30px"></div>)"
      R"(<div id=c style="float:right;width:100px;height:40px"></div>)"
      R"(<div id=d style="float:right;clear:right;width:80px;height:20px"></div>)"
      R"(<div id=e style="float:left;clear:both;width:60px;height:10px"></div></body>)");
  EXPECT_EQ(page.box("a"), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(page.box("b"), (Rect{0, 50, 120, 30}));
  // A float never starts above one placed before it.
  EXPECT_EQ(page.box("c"), (Rect{300, 50, 100, 40}));
  EXPECT_EQ(page.box("d"), (Rect{320, 90, 80, 20}));
  EXPECT_EQ(page.box("e"), (Rect{0, 110, 60, 10}));
}

TEST(BlockFlowPageTest, AFloatIsLaidOutByItsOwnDisplay) {
  const LaidOutPage page(
      R"(<body style="margin:0;width:600px">)"
      R"(<div id=flex style="float:left;display:flex;column-gap:6px"><div id=f1 style="width:50px;height:30px"></div>)"
      R"(<div id=f2 style="width:70px;height:30px"></div><div id=f3 style="width:40px;height:20px"></div></div>)"
      R"(<div id=grid style="float:left;display:grid;grid-template-columns:60px 80px;gap:4px">)"
      R"(<div id=g1 style="height:30px"></div><div id=g2 style="height:30px"></div><div id=g3 style="height:30px"></div></div>)"
      R"(<div id=table style="float:right;display:table"><div style="display:table-cell"><div style="width:45px;height:30px">)"
      R"(</div></div><div id=cell style="display:table-cell"><div style="width:55px;height:30px"></div></div></div></body>)");
  // The flex items side by side, the container as wide as they are with their gaps.
  EXPECT_EQ(page.box("flex"), (Rect{0, 0, 172, 30}));
  EXPECT_EQ(page.box("f2"), (Rect{56, 0, 70, 30}));
  EXPECT_EQ(page.box("f3"), (Rect{132, 0, 40, 20}));
  // The grid's columns and rows, beside the first float.
  EXPECT_EQ(page.box("grid"), (Rect{172, 0, 144, 64}));
  EXPECT_EQ(page.box("g2"), (Rect{236, 0, 80, 30}));
  EXPECT_EQ(page.box("g3"), (Rect{172, 34, 60, 30}));
  // The table as wide as its two cells.
  EXPECT_EQ(page.box("table"), (Rect{500, 0, 100, 30}));
  EXPECT_EQ(page.box("cell"), (Rect{545, 0, 55, 30}));
}

TEST(BlockFlowPageTest, ABoxThatFormsAFormattingContextKeepsClearOfFloats) {
  const LaidOutPage page(
      R"(<body style="margin:0;width:400px"><style>.f{float:left;width:100px;height:50px}</style>)"
      R"(<div class=f></div><div id=beside style="overflow:hidden;height:20px"></div>)"
      R"(<div id=wide style="overflow:hidden;width:350px;height:10px"></div>)"
      R"(<div class=f style="clear:left"></div><div id=margin style="overflow:hidden;margin-left:20px;height:10px">)"
      R"(</div><div id=far style="display:flow-root;margin-left:120px;height:10px"></div>)"
      R"(<div style="clear:left"><div class=f style="height:20px"></div><div class=f style="clear:left;width:200px">)"
      R"(</div><div id=tall style="display:flex;height:40px"></div></div>)"
      R"(<div style="clear:left"><div class=f style="width:150px"></div>)"
      R"(<table id=columns style="border-spacing:0"><tr><td style="padding:0">)"
      R"(<div style="width:300px;height:5px"></div></td></tr></table></div>)"
      R"(<div style="clear:left"><div class=f style="width:150px"></div>)"
      R"(<div id=centred style="overflow:hidden;width:100px;margin:0 auto;height:10px"></div></div></body>)");
  // Beside the float, as narrow as the room; too wide for the room, below it.
  EXPECT_EQ(page.box("beside"), (Rect{100, 0, 300, 20}));
  EXPECT_EQ(page.box("wide"), (Rect{0, 50, 350, 10}));
  // A margin counts from the container's edge: one narrower than the float changes nothing.
  EXPECT_EQ(page.box("margin"), (Rect{100, 60, 300, 10}));
  EXPECT_EQ(page.box("far"), (Rect{120, 70, 280, 10}));
  // The room over the box's whole height counts: the wider float below its top pushes it right.
  EXPECT_EQ(page.box("tall"), (Rect{200, 110, 200, 40}));
  // Laid out, a table wider than the room goes below the float.
  EXPECT_EQ(page.box("columns"), (Rect{0, 230, 300, 5}));
  // Auto margins centre it in the room beside the float.
  EXPECT_EQ(page.box("centred"), (Rect{225, 235, 100, 10}));
}

TEST(BlockFlowPageTest, EveryBoxThatFormsAFormattingContextHoldsItsFloats) {
  const LaidOutPage page(
      R"(<body style="margin:0;width:600px"><style>.f{float:left;width:80px;height:60px}</style>)"
      R"(<div style="display:flex"><div id=item style="width:200px"><div class=f></div></div></div>)"
      R"(<div id=root style="display:flow-root"><div class=f></div></div>)"
      R"(<div id=inline style="display:inline-block;width:150px"><div class=f></div></div>)"
      R"(<div style="position:relative;height:100px"><div id=abs style="position:absolute;width:200px">)"
      R"(<div class=f style="height:70px"></div></div></div>)"
      R"(<div id=plain><div class=f style="height:20px"></div></div></body>)");
  EXPECT_EQ(page.box("item").height, 60.0f);
  EXPECT_EQ(page.box("root").height, 60.0f);
  EXPECT_EQ(page.box("inline").height, 60.0f);
  EXPECT_EQ(page.box("abs").height, 70.0f);
  // A block that forms none lets its float hang out below it.
  EXPECT_EQ(page.box("plain").height, 0.0f);
}

// Intrinsic widths size a block by its content (8 px a character here): min-content by its longest word,
// max-content by its unbroken line even past the room, fit-content between the two within the room.
TEST(BlockFlowPageTest, IntrinsicWidthKeywordsSizeABlockByItsContent) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="width:100px"><div id=min style="width:min-content">ab cdef</div>)"
      R"(<div id=max style="width:max-content;padding:0 2px">abc defgh ijklm</div>)"
      R"(<div id=fit style="width:fit-content">abc defgh ijklm</div>)"
      R"(<div id=capped style="width:max-content;max-width:40px">abc defgh</div></div></body>)");
  EXPECT_EQ(page.box("min").width, 32.0f);
  EXPECT_EQ(page.box("max").width, 124.0f);
  EXPECT_EQ(page.box("fit").width, 100.0f);
  EXPECT_EQ(page.box("capped").width, 40.0f);
}


TEST(BlockFlowPageTest, AnAbsoluteBoxShrinksToTheRoomItsInsetsAndMarginsLeave) {
  // "aaaa bb" wants 56 px and cannot go below 32; the containing block is 100 px wide, and the box's static
  // position is 60 px in (where it starts when it has no inset).
  struct Case {
    const char* style;
    float width;
    float height;
  };
  for (const Case& c : {Case{"left:60px", 40, 32}, Case{"right:80px", 32, 32}, Case{"left:0;margin-left:50px", 50, 32},
                        Case{"left:20px", 56, 16}, Case{"left:10px;right:10px", 80, 16}, Case{"", 40, 32},
                        Case{"left:0", 56, 16}}) {
    const LaidOutPage page(std::string(R"(<body style="margin:0"><div style="position:relative;width:100px">)") +
                           R"(<div style="margin-left:60px"><div id=a style="position:absolute;)" + c.style +
                           R"(">aaaa bb</div></div></div></body>)");
    EXPECT_EQ(page.box("a").width, c.width) << c.style;
    EXPECT_EQ(page.box("a").height, c.height) << c.style;
  }
}

}  // namespace
}  // namespace morva::web
