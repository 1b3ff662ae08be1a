/*
 * Builds small flex and grid layouts by hand and compares the rectangles that placement gives them
 * with sums that can be checked by head. The flex tests go through place_flex_lines and the grid
 * tests through align_grid_items, which also takes the boxes of the items. The last test runs
 * place_node over a small tree, where a flex placement meets the geometry table, and then shifts a
 * subtree with translate_subtree. Fields that a test does not set keep their defaults, so a
 * changed default can change an expected number.
 */
#include "morva-web/layout/placement.h"

#include <gtest/gtest.h>

#include "morva-web/layout/grid/grid_alignment.h"

namespace morva::web {
namespace {

// Cross alignment is pinned to the start so that tests of the main axis do not depend on it.
// Margins, limits and stretching keep their defaults until a test sets them.
FlexItem item(NodeId id, float main, float cross) {
  FlexItem i;
  i.node_id = id;
  i.main_size = main;
  i.cross_size = cross;
  i.align = css::AlignItems::FlexStart;
  return i;
}

// The same cross size goes to the line and to the container, so the single line fills the cross
// axis. The items add up to less than main_size in these tests, and the difference is the free
// space being shared out.
FlexLayout row_of(std::vector<FlexItem> items, float main_size, float cross_size) {
  FlexLayout layout;
  layout.lines.push_back({std::move(items), cross_size});
  layout.main_size = main_size;
  layout.cross_size = cross_size;
  return layout;
}

// The values come out in placement order, which follows the items and not their place from left to
// right: the reversed row below gives 90 before 70.
std::vector<float> xs(const std::vector<ItemPlacement>& placements) {
  std::vector<float> out;
  for (const ItemPlacement& p : placements) out.push_back(p.x);
  return out;
}

TEST(FlexLinesTest, JustifyContentDistributesTheFreeSpace) {
  FlexLayout layout = row_of({item(1, 10, 5), item(2, 10, 5), item(3, 10, 5)}, 60, 5);
  layout.justify_content = css::JustifyContent::SpaceAround;
  EXPECT_EQ(xs(place_flex_lines(layout)), (std::vector<float>{5, 25, 45}));  // 5 before, 10 between
  layout.justify_content = css::JustifyContent::SpaceBetween;
  layout.lines[0].items.resize(1);
  EXPECT_EQ(xs(place_flex_lines(layout)), (std::vector<float>{0}));  // one item: as flex_start
  // A fresh layout also drops the space-between set above. With that still in force the two items
  // would go to opposite ends of the reversed row, at 90 and 0.
  layout = row_of({item(1, 10, 5), item(2, 20, 5)}, 100, 5);
  layout.direction = css::FlexDirection::RowReverse;
  // Packed at the right, where a reversed row starts: the first item rightmost.
  EXPECT_EQ(xs(place_flex_lines(layout)), (std::vector<float>{90, 70}));
  // The main end of a reversed row is its left side, so the 70 free moves to the right of the
  // items: 90 - 70 = 20 and 70 - 70 = 0.
  layout.justify_content = css::JustifyContent::FlexEnd;
  EXPECT_EQ(xs(place_flex_lines(layout)), (std::vector<float>{20, 0}));
}

TEST(FlexLinesTest, AutoMarginsTakeTheSpaceBeforeJustifyContent) {
  FlexLayout layout = row_of({item(1, 20, 5), item(2, 20, 5)}, 100, 5);
  layout.lines[0].items[0].auto_main_end = true;
  layout.lines[0].items[1].auto_main_end = true;
  layout.justify_content = css::JustifyContent::Center;
  // The two auto end margins take 30 each of the 60 free, so the second item starts at 20 + 30 =
  // 50. Centring would also put the second at 50 but the first at 30, so it is the 0 that shows
  // the margins came first.
  EXPECT_EQ(xs(place_flex_lines(layout)), (std::vector<float>{0, 50}));
}

TEST(FlexLinesTest, CrossAxisStretchesAlignsAndPacksLines) {
  FlexLayout layout = row_of({item(1, 10, 20), item(2, 10, 20)}, 100, 50);
  layout.lines[0].items[0].stretch = true;
  // The stretched item fills the line less both margins, 50 - 5 - 5 = 40. Its neighbour keeps its
  // 20 and is centred at (50 - 20) / 2 = 15.
  layout.lines[0].items[0].margin_cross_start = layout.lines[0].items[0].margin_cross_end = 5;
  layout.lines[0].items[1].align = css::AlignItems::Center;
  const std::vector<ItemPlacement> placed = place_flex_lines(layout);
  EXPECT_EQ(placed[0].height, 40);  // the 20 px line grows by the 30 free and the item follows it
  EXPECT_EQ(placed[0].y, 5);
  EXPECT_EQ(placed[1].y, 15);
  layout.lines[0].items[0].max_cross_size = 30;  // a stretched item keeps to its max-height as its line grows
  EXPECT_EQ(place_flex_lines(layout)[0].height, 30);

  FlexLayout wrapped;
  // Two lines of 10 in a cross size of 50 leave 30 free. Reversed wrapping puts the cross start at
  // the bottom, so the first line sits at 50 - 10 = 40 and the second at 30. The placements keep
  // the order of the lines, so index 0 is still the first line.
  wrapped.lines = {{{item(1, 10, 10)}, 10}, {{item(2, 10, 10)}, 10}};
  wrapped.cross_size = 50;
  wrapped.main_size = 100;
  wrapped.wrap = css::FlexWrap::WrapReverse;
  wrapped.align_content = css::AlignContent::FlexStart;
  const std::vector<ItemPlacement> lines = place_flex_lines(wrapped);
  EXPECT_EQ(lines[1].y, 30);  // packed at the cross end, the last line first
  EXPECT_EQ(lines[0].y, 40);

  wrapped.direction = css::FlexDirection::Column;
  EXPECT_EQ(place_flex_lines(wrapped)[0].x, 40);  // columns swap the axes
}

// Rows of 20 and 30 in a height of 90 leave 40 free. The first track is fixed and the second is a
// default one, which the stretch case treats as auto. Both items stretch, so a placed height shows
// the final size of its row.
GridLayout two_rows(css::AlignContent align) {
  GridLayout grid;
  grid.column_sizes = {50};
  grid.row_sizes = {20, 30};
  grid.row_tracks = {css::GridTrackSize::px(20), css::GridTrackSize{}};
  grid.width = 50;
  grid.height = 90;
  grid.align_content = align;
  for (NodeId id : {1u, 2u}) {
    GridItem item;
    item.node_id = id;
    // Ids start at 1 and rows at 0, so node 1 goes in the first row and node 2 in the second.
    item.row_start = id - 1;
    item.stretch_height = true;
    grid.items.push_back(item);
  }
  return grid;
}

LayoutBoxes boxes_for(std::initializer_list<NodeId> ids, float width = 10, float height = 10) {
  LayoutBoxes boxes;
  for (NodeId id : ids) boxes.boxes[id] = LayoutBox{.width = width, .height = height};
  return boxes;
}

TEST(GridPlacementTest, AlignContentStretchGrowsOnlyAutoRows) {
  const LayoutBoxes boxes = boxes_for({1, 2});
  std::vector<ItemPlacement> placed = align_grid_items(two_rows(css::AlignContent::Stretch), boxes);
  EXPECT_EQ(placed[0].y, 0);
  EXPECT_EQ(placed[0].height, 20);
  EXPECT_EQ(placed[1].y, 20);
  EXPECT_EQ(placed[1].height, 70);  // the auto row takes all 40 free
  placed = align_grid_items(two_rows(css::AlignContent::Center), boxes);
  // Centring keeps the row sizes and puts half of the 40 free above the first row.
  EXPECT_EQ(placed[0].y, 20);
  GridLayout fixed = two_rows(css::AlignContent::Stretch);
  // With both tracks fixed there is no row to take the free space, so the second stays at 30.
  fixed.row_tracks[1] = css::GridTrackSize::px(30);
  EXPECT_EQ(align_grid_items(fixed, boxes)[1].height, 30);
}

TEST(GridPlacementTest, CellsOutsideAndPastTheGridAndSelfAlignment) {
  GridLayout grid;
  grid.column_sizes = {30, 40};
  grid.row_sizes = {100};
  grid.column_gap = 5;
  grid.width = 75;
  grid.height = 100;
  GridItem spanning;
  spanning.node_id = 1;
  // The span is cut to the two columns that exist, 30 + 40 = 70. Counting the gap between them
  // would give 75.
  spanning.column_span = 5;  // past the last column: the existing sizes, no gaps
  spanning.stretch_width = true;
  GridItem outside;
  outside.node_id = 2;
  // Column 7 does not exist in a grid of two, and the item falls back to x = 0.
  outside.column_start = 7;
  GridItem end;
  end.node_id = 3;
  // The box is 45 wide in a column of 30, so end alignment alone would give 30 - 45 = -15. The
  // height stretches towards the row's 100 and stops at max_height.
  end.justify_self = css::AlignItems::FlexEnd;
  end.align_self = css::AlignItems::Stretch;
  end.stretch_height = true;
  end.max_height = 50;
  grid.items = {spanning, outside, end};
  const LayoutBoxes boxes = boxes_for({1, 2, 3}, 45, 10);
  const std::vector<ItemPlacement> placed = align_grid_items(grid, boxes);
  EXPECT_EQ(placed[0].width, 70);
  EXPECT_EQ(placed[1].x, 0);
  EXPECT_EQ(placed[2].x, 0);  // wider than its cell: end alignment clamps at 0
  EXPECT_EQ(placed[2].height, 50);

  // Baselines of 10 and 14 are lined up on the larger one, so the first item moves down by 14 - 10
  // = 4.
  GridLayout baseline;
  baseline.column_sizes = {100};
  baseline.row_sizes = {40};
  for (auto [id, value] : {std::pair{1u, 10.0f}, std::pair{2u, 14.0f}}) {
    GridItem item;
    item.node_id = id;
    item.align_self = css::AlignItems::Baseline;
    item.baseline = value;
    baseline.items.push_back(item);
  }
  EXPECT_EQ(align_grid_items(baseline, boxes_for({1, 2}))[0].y, 4);
}

// A flex container grown by the position pass moves its items, and the absolutely positioned boxes they
// contain, by the growth; a fixed box stays where the size pass put it.
TEST(PlacementTest, DisplacementsFollowAGrownFlexContainer) {
  ViewDocument document;
  NodeMap& nodes = document.nodes;
  // A parent has to be added before its children, because nodes.at throws for an id that is not
  // there yet.
  const auto add = [&](NodeId id, std::optional<NodeId> parent, css::PositionKind position) {
    ViewNode node(id, NodeKind::element(), ElementTag(TagKind::Unknown));
    node.computed_style.make_mut().display = css::Display::Block;
    node.computed_style.make_mut().position = position;
    node.parent = parent;
    nodes.emplace(id, std::move(node));
    if (parent) nodes.at(*parent).children.push_back(id);
  };
  add(0, std::nullopt, css::PositionKind::Static);      // flex container
  add(1, 0, css::PositionKind::Relative);               // item
  add(2, 1, css::PositionKind::Absolute);               // inside the item
  add(3, 1, css::PositionKind::Fixed);

  LayoutBoxes boxes;
  boxes.boxes[0] = LayoutBox{.width = 300, .height = 20};
  boxes.boxes[1] = LayoutBox{.x = 100, .width = 100, .height = 20};
  boxes.boxes[2] = LayoutBox{.x = 110, .y = 5, .width = 10, .height = 10};
  boxes.boxes[3] = LayoutBox{.x = 7, .y = 8, .width = 10, .height = 10};
  // The flex line was laid out for a main size of 200 while the container's box is 300 wide. The
  // item ended at 200 - 100 = 100 in the size pass and ends at 300 - 100 = 200 now, a shift of 100
  // that the absolute box repeats: 110 + 100 = 210.
  FlexLayout flex = row_of({item(1, 100, 20)}, 200, 20);
  flex.justify_content = css::JustifyContent::FlexEnd;
  boxes.flex[0] = flex;
  const NodeIdMap<ScrollExtent> extents;
  GeometryTable& geometry = geometry_table(document);
  place_node({nodes, geometry, boxes, extents}, 0, {}, {}, {});

  EXPECT_EQ(geometry[1].x, 200);  // flex_end in 300 rather than 200
  EXPECT_EQ(geometry[2].x, 210);
  EXPECT_EQ(geometry[2].y, 5);
  EXPECT_EQ(geometry[3].x, 7);
  ASSERT_TRUE(geometry[2].layout_fragment);
  EXPECT_EQ(geometry[2].layout_fragment->border_rect, (Rect{210, 5, 10, 10}));

  // Floats near 200 lie about 0.000015 apart, so a shift this small must leave x at exactly 200.
  translate_subtree(nodes, geometry, 1, 0.0000001f, 0.0f);
  EXPECT_EQ(geometry[1].x, 200);
  // The shift has to reach the descendants and their fragments as well as node 1. The fragment
  // keeps its own copy of the rectangle, which would otherwise stay at 210.
  translate_subtree(nodes, geometry, 1, 3.0f, 0.0f);
  EXPECT_EQ(geometry[2].layout_fragment->border_rect.x, 213);
}

}  // namespace
}  // namespace morva::web
