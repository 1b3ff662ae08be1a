#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

#include "morva-web/layout/display_layout.h"
#include "morva-web/layout/flex/flex_container.h"
#include "morva-web/layout/flex/flex_lines.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using css::Display;
using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::LaidOutPage;

constexpr float kNone = std::numeric_limits<float>::infinity();

FlexItemSizing sized(float base, float grow = 0.0f, float shrink = 1.0f, float min = 0.0f, float max = kNone) {
  FlexItemSizing item;
  item.flex_base_size = base;
  item.grow = grow;
  item.shrink = shrink;
  item.min_main_size = min;
  item.max_main_size = max;
  return item;
}

TEST(FlexibleLengthsTest, ItemsGrowAndShrinkWithinTheirLimits) {
  struct Case {
    const char* name;
    std::vector<FlexItemSizing> line;
    float available;
    bool may_flex;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"grow 1 and 3 share 200", {sized(100, 1), sized(100, 3)}, 400, true, {150, 250}},
      // Growing is one pass: the capped item's excess goes to nobody.
      {"a capped item gives nothing back", {sized(100, 1), sized(100, 3, 1, 0, 200)}, 400, true, {150, 200}},
      {"shrink evenly", {sized(200), sized(200)}, 300, true, {150, 150}},
      // The first freezes at its minimum, and the next pass takes the rest from the other.
      {"a minimum freezes", {sized(200, 0, 1, 180), sized(200)}, 300, true, {180, 120}},
      {"no grow factor keeps the sizes", {sized(100), sized(50)}, 400, true, {100, 50}},
      {"without flexing nothing shrinks", {sized(200), sized(200)}, 300, false, {200, 200}},
      // Base sizes above the maximum fill the line without free space: the unclamped bases are kept.
      {"no free space beside clamped bases", {sized(300, 1, 1, 0, 100), sized(100, 1)}, 250, true, {300, 100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_flexible_lengths(c.line, c.available, 0.0f, c.may_flex), c.expected) << c.name;
  }
  // Gaps come out of the free space: 200 − 20 left to share.
  EXPECT_EQ(resolve_flexible_lengths({sized(50, 1), sized(50, 1)}, 200, 20, true), (std::vector<float>{90, 90}));
}

TEST(FlexLinesTest, WrappingBreaksWhenALineOverflowsByMoreThanHalfAPixel) {
  const std::vector<FlexItemSizing> items{sized(100), sized(100), sized(100)};
  using Lines = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(collect_flex_lines(true, 250, items, 10, true), (Lines{{0, 1}, {2}}));
  EXPECT_EQ(collect_flex_lines(true, 209.6f, items, 10, true), (Lines{{0, 1}, {2}}));  // 0.4 over still fits
  EXPECT_EQ(collect_flex_lines(true, 209.4f, items, 10, true), (Lines{{0}, {1}, {2}}));
  EXPECT_EQ(collect_flex_lines(true, 50, items, 10, true), (Lines{{0}, {1}, {2}}));  // each alone, however wide
  EXPECT_EQ(collect_flex_lines(false, 50, items, 10, true), (Lines{{0, 1, 2}}));      // no definite main size
  EXPECT_EQ(collect_flex_lines(true, 50, items, 10, false), (Lines{{0, 1, 2}}));
}

TEST(FlexLinesTest, TextAreaMinContentIsItsFrame) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(Display::Flex));
  css::ComputedStyle style = block_style(Display::InlineBlock);
  style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(3));
  const NodeId area = host.add(0, style, "textarea");
  LayoutMaps maps;
  const FlexIntrinsicWidths widths =
      flex_item_intrinsic_widths(host, area, 500, testing::FixedAdvanceTextMeasurer{}, maps);
  EXPECT_EQ(widths.min_content, 6);
  EXPECT_GT(widths.max_content, 6);
}

// ---- Containers ----

css::ComputedStyle flex_style(css::FlexDirection direction = css::FlexDirection::Row) {
  css::ComputedStyle style = block_style(Display::Flex);
  style.flex_direction = direction;
  return style;
}

css::ComputedStyle sized_box(std::optional<float> width, std::optional<float> height) {
  css::ComputedStyle style = block_style();
  if (width) style.width = LengthPercentageAuto::px(*width);
  if (height) style.height = LengthPercentageAuto::px(*height);
  return style;
}

// A block item whose content is `height` px tall, without a height of its own.
NodeId content_item(FakeLayoutHost& host, NodeId parent, float height, css::ComputedStyle style = block_style()) {
  const NodeId item = host.add(parent, std::move(style));
  host.add(item, sized_box(std::nullopt, height));
  return item;
}

struct Laid {
  LayoutMaps maps;
  float height = 0.0f;

  [[nodiscard]] const FlexLayout& plan(NodeId id) const { return maps.boxes.flex.at(id); }
  [[nodiscard]] const Rect& rect(NodeId id) const { return maps.box_rects.at(id); }
};

// Lays the container out at the origin `width` wide, as its parent would.
Laid lay_out(const FakeLayoutHost& host, NodeId container, float width, std::optional<float> height = std::nullopt) {
  Laid laid;
  const testing::FixedAdvanceTextMeasurer measurer;
  laid.height = layout_by_display(host, container, 0, 0, width, 800, 600, measurer, laid.maps, height).height;
  return laid;
}

TEST(RowFlexTest, CenteredButtonFollowsItsTextAlignment) {
  for (const auto& [align, expected] : {std::pair{css::TextAlign::Left, css::JustifyContent::FlexStart},
                                        std::pair{css::TextAlign::Center, css::JustifyContent::Center},
                                        std::pair{css::TextAlign::Right, css::JustifyContent::FlexEnd}}) {
    FakeLayoutHost host;
    css::ComputedStyle style = flex_style();
    style.justify_content = css::JustifyContent::Center;
    style.text.align = align;
    const NodeId button = host.add(std::nullopt, style, "button");
    host.add_text(button, "Go");
    EXPECT_EQ(lay_out(host, button, 200).plan(button).justify_content, expected);
  }
  FakeLayoutHost host;
  css::ComputedStyle style = flex_style();
  style.justify_content = css::JustifyContent::Center;
  const NodeId div = host.add(std::nullopt, style);
  host.add_text(div, "Go");
  EXPECT_EQ(lay_out(host, div, 200).plan(div).justify_content, css::JustifyContent::Center);
}

TEST(RowFlexTest, ItemsStretchToASingleLine) {
  css::ComputedStyle item_style = block_style();
  item_style.margin.top = LengthPercentageAuto::px(4);
  item_style.margin.bottom = LengthPercentageAuto::px(6);
  {
    FakeLayoutHost host;
    const NodeId flex = host.add(std::nullopt, flex_style());
    const NodeId a = content_item(host, flex, 20, item_style);
    const NodeId b = content_item(host, flex, 20, item_style);
    const Laid laid = lay_out(host, flex, 300, 100.0f);
    EXPECT_EQ(laid.rect(a).height, 90);
    EXPECT_EQ(laid.rect(b).height, 90);
    EXPECT_TRUE(laid.plan(flex).lines[0].items[0].stretch);
  }
  // Without a height, a min-height that leaves more than 0.01 px of room makes the container single-line.
  struct Case {
    float min_height;
    float expected;
  };
  for (const Case& c : {Case{100, 100}, Case{20.005f, 20}}) {
    FakeLayoutHost host;
    css::ComputedStyle style = flex_style();
    style.min_height = LengthPercentageAuto::px(c.min_height);
    const NodeId flex = host.add(std::nullopt, style);
    content_item(host, flex, 20);
    const Laid laid = lay_out(host, flex, 300);
    EXPECT_FLOAT_EQ(laid.plan(flex).lines[0].items[0].cross_size, c.expected) << c.min_height;
    EXPECT_FLOAT_EQ(laid.plan(flex).lines[0].cross_size, c.expected) << c.min_height;
  }
  // A stretched item keeps to its max-height.
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style());
  css::ComputedStyle capped = block_style();
  capped.max_height = LengthPercentageAuto::px(60);
  const NodeId a = content_item(host, flex, 20, capped);
  EXPECT_EQ(lay_out(host, flex, 300, 120.0f).rect(a).height, 60);
}

TEST(RowFlexTest, FlexBaseSizes) {
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style());
  // aspect-ratio 2 with a height of 50: a base of 100 plus the horizontal frame.
  css::ComputedStyle ratio = block_style();
  ratio.aspect_ratio = 2.0f;
  ratio.height = LengthPercentageAuto::px(50);
  ratio.padding.left = css::LengthPercentage::px(5);
  ratio.padding.right = css::LengthPercentage::px(5);
  const NodeId wide = host.add(flex, ratio);
  // fit-content takes the content's width whatever the basis says: "abcd" is 32 px.
  css::ComputedStyle fit = block_style();
  fit.width = LengthPercentageAuto{.kind = LengthPercentageAuto::Kind::FitContent};
  fit.flex_basis = LengthPercentageAuto::px(200);
  const NodeId fitted = host.add(flex, fit);
  host.add_text(fitted, "abcd");
  css::ComputedStyle basis = block_style();
  basis.flex_basis = LengthPercentageAuto::percent(25);
  basis.width = LengthPercentageAuto::px(10);
  const NodeId quarter = host.add(flex, basis);
  const Laid laid = lay_out(host, flex, 1000);
  EXPECT_EQ(laid.rect(wide).width, 110);
  EXPECT_EQ(laid.rect(wide).height, 50);
  EXPECT_EQ(laid.rect(fitted).width, 32);
  EXPECT_EQ(laid.rect(quarter).width, 250);
}

TEST(RowFlexTest, AutoMainMarginsShareTheFreeSpace) {
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style());
  css::ComputedStyle style = sized_box(100, 10);
  style.margin.left = LengthPercentageAuto::automatic();
  const NodeId a = host.add(flex, style);
  const NodeId b = host.add(flex, style);
  const Laid laid = lay_out(host, flex, 260);
  const std::vector<FlexItem>& items = laid.plan(flex).lines[0].items;
  EXPECT_EQ(items[0].margin_main_start, 30);
  EXPECT_EQ(items[1].margin_main_start, 30);
  EXPECT_EQ(laid.rect(a).x, 30);
  EXPECT_EQ(laid.rect(b).x, 160);
}

TEST(RowFlexTest, GrowingItemAndFixedItemFillTheRow) {
  // A 300 × 40 row holding a growing item and a 100 px one: 200 and 100, both 40 tall.
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "html");
  css::ComputedStyle style = flex_style();
  style.width = LengthPercentageAuto::px(300);
  style.height = LengthPercentageAuto::px(40);
  const NodeId flex = host.add(0, style);
  css::ComputedStyle grow = block_style(Display::Inline);
  grow.flex_grow = 1;
  const NodeId a = host.add(flex, grow, "span");
  const NodeId b = host.add(flex, sized_box(100, std::nullopt), "span");
  const SizePassOutput out = compute_sizes(host, 800, 600, testing::FixedAdvanceTextMeasurer{});
  EXPECT_EQ(out.box_rects.at(a), (Rect{0, 0, 200, 40}));
  EXPECT_EQ(out.box_rects.at(b), (Rect{200, 0, 100, 40}));
}

TEST(RowFlexTest, EmptyItemsWithAWidthShrinkButContentKeepsItsMinimum) {
  // Two 400 px items in a 600 px row: empty ones share the overflow (300 each); one holding a 400 px block
  // cannot get narrower than that block, so the other takes all of the overflow.
  for (const bool first_has_content : {false, true}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "html");
    css::ComputedStyle style = flex_style();
    style.width = LengthPercentageAuto::px(600);
    const NodeId flex = host.add(0, style);
    const NodeId a = host.add(flex, sized_box(400, 30));
    if (first_has_content) host.add(a, sized_box(400, 10));
    const NodeId b = host.add(flex, sized_box(400, 30));
    const SizePassOutput out = compute_sizes(host, 800, 600, testing::FixedAdvanceTextMeasurer{});
    const float a_width = first_has_content ? 400.0f : 300.0f;
    EXPECT_EQ(out.box_rects.at(a), (Rect{0, 0, a_width, 30})) << first_has_content;
    EXPECT_EQ(out.box_rects.at(b), (Rect{a_width, 0, 600 - a_width, 30})) << first_has_content;
  }
}

TEST(RowFlexTest, WrappedLinesKeepTheRowGapOnlyWhenThereAreTwo) {
  for (const float width : {250.0f, 500.0f}) {
    FakeLayoutHost host;
    css::ComputedStyle style = flex_style();
    style.flex_wrap = css::FlexWrap::Wrap;
    style.row_gap = 7;
    const NodeId flex = host.add(std::nullopt, style);
    host.add(flex, sized_box(100, 10));
    host.add(flex, sized_box(100, 10));
    host.add(flex, sized_box(100, 10));
    const Laid laid = lay_out(host, flex, width);
    const bool wrapped = width < 300;
    EXPECT_EQ(laid.plan(flex).lines.size(), wrapped ? 2u : 1u);
    EXPECT_EQ(laid.plan(flex).cross_gap, wrapped ? 7 : 0);
    EXPECT_EQ(laid.height, wrapped ? 27 : 10);
  }
}

TEST(RowFlexTest, TextInAFlexItemIsRecordedOnce) {
  // The item is measured and then laid out at its size; its text keeps the fragments of the last layout only.
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "html");
  const NodeId flex = host.add(0, flex_style());
  const NodeId item = host.add(flex, block_style());
  const NodeId text = host.add_text(item, "ab cd");
  const SizePassOutput out = compute_sizes(host, 800, 600, testing::FixedAdvanceTextMeasurer{});
  // "cd" after "ab" and a space on the same line: one run.
  EXPECT_EQ(out.text_fragments.at(text), (std::vector<PositionedTextFragment>{{0, 0, 40, 0, "ab cd"}}));
  EXPECT_EQ(out.box_rects.at(item).width, 40);
}

TEST(RowFlexTest, TextItemsWrapAtTheirFlexedWidth) {
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style());
  const NodeId text = host.add_text(flex, "aaaa bbbb");  // 72 px on one line, each word 32
  css::ComputedStyle rigid = sized_box(60, 10);
  rigid.flex_shrink = 0;
  host.add(flex, rigid);
  const Laid laid = lay_out(host, flex, 100);
  EXPECT_EQ(laid.rect(text).width, 40);  // shrunk to the room left, not below its longest word
  EXPECT_EQ(laid.rect(text).height, 32);  // two lines of 16
  EXPECT_EQ(laid.maps.text_fragments.at(text).size(), 2u);
  EXPECT_EQ(laid.height, 32);
}

TEST(ColumnFlexTest, ItemsGrowIntoTheHeightButNeverShrink) {
  struct Case {
    float height;
    float grow;
    float expected;
  };
  for (const Case& c : {Case{100, 0, 80}, Case{200, 1, 100}}) {
    FakeLayoutHost host;
    const NodeId flex = host.add(std::nullopt, flex_style(css::FlexDirection::Column));
    css::ComputedStyle style = block_style();
    style.flex_grow = c.grow;
    const NodeId a = content_item(host, flex, 80, style);
    const NodeId b = content_item(host, flex, 80, style);
    const Laid laid = lay_out(host, flex, 300, c.height);
    EXPECT_EQ(laid.rect(a).height, c.expected) << c.height;
    EXPECT_EQ(laid.rect(b).height, c.expected) << c.height;
    EXPECT_EQ(laid.rect(b).y, c.expected) << c.height;
    EXPECT_EQ(laid.rect(a).width, 300) << "stretched across";
  }
}

TEST(ColumnFlexTest, ContentHeightBeforeAndAfterTheContainersMaxHeight) {
  FakeLayoutHost host;
  css::ComputedStyle style = flex_style(css::FlexDirection::Column);
  style.max_height = LengthPercentageAuto::px(50);
  const NodeId flex = host.add(std::nullopt, style);
  content_item(host, flex, 40);
  content_item(host, flex, 40);
  const testing::FixedAdvanceTextMeasurer measurer;
  LayoutMaps maps;
  const ContainerFrame frame{flex, 0, 0, 300, 800, 600};
  EXPECT_EQ(layout_flex_container(host, frame, measurer, maps, {1, 3}, std::nullopt), 80);
  EXPECT_EQ(flex_content_height(host, frame, measurer, maps, std::nullopt), 50);
}

TEST(ColumnFlexTest, CrossSizes) {
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style(css::FlexDirection::Column));
  css::ComputedStyle centred = block_style();
  centred.align_self = css::AlignItems::Center;
  const NodeId narrow = host.add(flex, centred);
  host.add_text(narrow, "abc");  // 24 px of text
  const NodeId wide = host.add(flex, centred);
  host.add_text(wide, std::string(40, 'x'));  // one word of 320 px, which cannot be cut
  const NodeId text = host.add_text(flex, "word");
  // A max-width limits how far an item shrinks to fit, but does not make it that wide.
  css::ComputedStyle capped = block_style();
  capped.align_self = css::AlignItems::FlexStart;
  capped.max_width = LengthPercentageAuto::percent(60.0f);
  const NodeId short_capped = host.add(flex, capped);
  host.add_text(short_capped, "abc");
  const NodeId long_capped = host.add(flex, capped);
  host.add_text(long_capped, std::string(40, 'x'));
  capped.align_self = css::AlignItems::Stretch;
  const NodeId stretched_capped = host.add(flex, capped);
  const Laid laid = lay_out(host, flex, 200);
  EXPECT_EQ(laid.rect(short_capped).width, 24);
  EXPECT_EQ(laid.rect(long_capped).width, 120);
  EXPECT_EQ(laid.rect(stretched_capped).width, 120);
  EXPECT_EQ(laid.rect(narrow).width, 24);
  EXPECT_EQ(laid.rect(narrow).x, 88);
  // An item never shrinks below its widest word: centred, it overflows the container on both sides.
  EXPECT_EQ(laid.rect(wide).width, 320);
  EXPECT_EQ(laid.rect(wide).x, -60);
  EXPECT_EQ(laid.rect(text).height, 16);  // a text item gets its line
  EXPECT_EQ(laid.maps.text_fragments.at(text).size(), 1u);
  // Without wrapping the one line is as wide as the container.
  EXPECT_EQ(laid.plan(flex).lines[0].cross_size, 200);
}

TEST(SubtreeLayoutCacheTest, AnIdenticalCallReusesOnlyTheLatestLayout) {
  FakeLayoutHost host;
  const NodeId flex = host.add(std::nullopt, flex_style());
  const NodeId item = content_item(host, flex, 20);
  const testing::FixedAdvanceTextMeasurer measurer;
  LayoutMaps maps;
  const auto at = [&](float x) {
    return layout_by_display(host, flex, x, 0, 300, 800, 600, measurer, maps, std::nullopt).height;
  };
  EXPECT_EQ(at(0), 20);
  EXPECT_EQ(maps.box_rects.at(item).x, 0);
  const std::size_t stored = maps.subtree_layouts.size();
  EXPECT_EQ(at(0), 20);
  EXPECT_EQ(maps.subtree_layouts.size(), stored);  // nothing laid out again
  EXPECT_EQ(at(50), 20);
  EXPECT_EQ(maps.box_rects.at(item).x, 50);
  // Back at 0 the records must move back: the stored size alone would leave them at 50.
  EXPECT_EQ(at(0), 20);
  EXPECT_EQ(maps.box_rects.at(item).x, 0);
  // A measurement takes any identical earlier layout and writes nothing.
  EXPECT_EQ(measure_by_display(host, flex, 50, 0, 300, 800, 600, measurer, maps, std::nullopt).height, 20);
  EXPECT_EQ(maps.box_rects.at(item).x, 0);
}

TEST(SubtreeLayoutCacheTest, RecordsMovedAfterTheirLayoutAreLaidOutAgain) {
  // A cell's vertical alignment moves its content after laying it out: a second layout of the table must not take
  // the flex container's stored layout, whose records have been moved since, and move them again.
  FakeLayoutHost host;
  css::ComputedStyle table = block_style(Display::Table);
  table.border_spacing = {0.0f, 0.0f};
  const NodeId root = host.add(std::nullopt, table, "table");
  css::ComputedStyle row = block_style(Display::TableRow);
  row.height = LengthPercentageAuto::px(100);
  const NodeId tr = host.add(root, row, "tr");
  css::ComputedStyle cell = block_style(Display::TableCell);
  cell.vertical_align.kind = css::VerticalAlign::Kind::Middle;
  const NodeId td = host.add(tr, cell, "td");
  const NodeId flex = host.add(td, flex_style());
  const NodeId item = content_item(host, flex, 20);
  const testing::FixedAdvanceTextMeasurer measurer;
  LayoutMaps maps;
  // At a set height of 500 the row takes all of it and the content is centred there.
  const std::pair<std::optional<float>, float> layouts[] = {{std::nullopt, 40.0f}, {500.0f, 240.0f}};
  for (const auto& [height, item_y] : layouts) {
    static_cast<void>(layout_by_display(host, root, 0, 0, 300, 800, 600, measurer, maps, height));
    EXPECT_EQ(maps.box_rects.at(item).y, item_y);
  }
}

TEST(FlexPageTest, ItemsAreLaidOutAndPaintedInTheirOrderPropertysOrder) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="display:flex"><div id=a style="order:2;width:100px;height:10px"></div>)"
      R"(<div id=b style="order:1;width:100px;height:10px;margin-left:-50px"></div>)"
      R"(<div id=c style="width:100px;height:10px"></div></div>)"
      R"(<div style="display:flex;flex-direction:row-reverse;width:400px"><div id=d style="order:1;width:100px;)"
      R"(height:10px"></div><div id=e style="order:-1;width:100px;height:10px"></div></div></body>)");
  EXPECT_EQ(page.box("c"), (Rect{0, 0, 100, 10}));
  EXPECT_EQ(page.box("b"), (Rect{50, 0, 100, 10}));
  EXPECT_EQ(page.box("a"), (Rect{150, 0, 100, 10}));
  EXPECT_EQ(page.box("e"), (Rect{300, 10, 100, 10}));
  EXPECT_EQ(page.box("d"), (Rect{200, 10, 100, 10}));
  const auto rank = [&](const char* id) { return geometry(page.document(), page.node(id)).paint_order; };
  EXPECT_LT(rank("c"), rank("b"));
  EXPECT_LT(rank("b"), rank("a"));
}

TEST(FlexPageTest, AContentBasisSizesTheItemByItsContentNotItsWidth) {
  // "abcd" is 32 px wide; the row item's width and the column item's height are passed over.
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="display:flex;width:400px"><div id=row style="flex-basis:content;)"
      R"(width:300px">abcd</div><div id=auto style="flex:0 0 auto;width:50px">ab</div></div>)"
      R"(<div style="display:flex;flex-direction:column;height:200px"><div id=column style="flex:0 0 content;)"
      R"(height:100px">abcd</div></div></body>)");
  EXPECT_EQ(page.box("row").width, 32.0f);
  EXPECT_EQ(page.box("auto"), (Rect{32, 0, 50, 16}));
  EXPECT_EQ(page.box("column").height, 16.0f);
}

// Percentage margins take the container's width on all four sides, in a row and in a column.
TEST(FlexPageTest, PercentageMarginsResolveAgainstTheContainersWidth) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=row style="display:flex;width:600px">)"
      R"(<div id=a style="margin:1% 2%;width:50px;height:10px"></div></div>)"
      R"(<div style="display:flex;flex-direction:column;width:400px;height:200px">)"
      R"(<div id=b style="margin:5% 0 10%;height:10px"></div><div id=c style="height:10px"></div></div></body>)");
  EXPECT_EQ(page.box("a"), (Rect{12, 6, 50, 10}));
  EXPECT_EQ(page.box("row").height, 22.0f);
  EXPECT_EQ(page.box("b").y, 22.0f + 20.0f);
  EXPECT_EQ(page.box("c").y, 22.0f + 20.0f + 10.0f + 40.0f);
}

TEST(FlexPageTest, AColumnFlexBoxGrowsItsItemsIntoAPercentageMinHeight) {
  // The sticky footer: the column box is at least as tall as its container, and its middle item takes the rest.
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="height:300px"><div id=app style="display:flex;flex-direction:column;)"
      R"(min-height:100%"><div style="height:40px"></div><div id=main style="flex:1">a</div>)"
      R"(<div id=foot style="height:30px"></div></div></div>)"
      // Content taller than the minimum keeps its own height.
      R"(<div style="height:50px"><div id=tall style="display:flex;flex-direction:column;min-height:50%">)"
      R"(<div style="height:40px"></div><div id=grow style="flex:1">b</div></div></div></body>)");
  EXPECT_EQ(page.box("app").height, 300.0f);
  EXPECT_EQ(page.box("main"), (Rect{0, 40, 800, 230}));
  EXPECT_EQ(page.box("foot").y, 270.0f);
  EXPECT_EQ(page.box("tall").height, 56.0f);
  EXPECT_EQ(page.box("grow").height, 16.0f);
}

TEST(FlexPageTest, TextFieldsAndSelectsStretchAcrossAColumn) {
  const LaidOutPage page(
      R"(<body style="margin:0"><form style="display:flex;flex-direction:column;width:300px">)"
      R"(<input id=field><select id=select><option>a</option></select><textarea id=area></textarea>)"
      R"(<input id=sized style="width:50px"><input id=box type=checkbox>)"
      R"(<input id=centred style="align-self:center"></form></body>)");
  for (const char* id : {"field", "select", "area"}) EXPECT_EQ(page.box(id).width, 300.0f) << id;
  EXPECT_LT(page.box("sized").width, 300.0f);
  EXPECT_LT(page.box("box").width, 300.0f);
  EXPECT_LT(page.box("centred").width, 300.0f);
}

}  // namespace
}  // namespace morva::web
