/*
 * Builds small grid containers in a fake layout host and checks the grid code stage by stage:
 * which children become items, which cells they land in, how wide and tall the tracks become, and
 * how items are finally sized inside them. Placement tests call GridFixture::place with a column
 * count and never size a track, while sizing tests call lay_out, which runs the whole container
 * layout and leaves its results in the fixture's maps. Items must therefore be added before either
 * call, and boxes can be read only after lay_out. The last group lays out real markup through
 * LaidOutPage, so style parsing and block layout take part as well.
 */
#include "morva-web/layout/grid/grid_flow.h"

#include <gtest/gtest.h>

#include "morva-web/style/values/grid.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using css::Display;
using css::GridTrackSize;
using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::LaidOutPage;

// Zero-based track indices with the row first. PlacedGridItem is initialised with the column
// first, so the two brace lists must not be mixed up when expectations are edited.
struct Cell {
  std::uint64_t row;
  std::uint64_t column;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Drops node ids and spans and keeps the order of `placed`, so a comparison fails on a wrong
// sequence as well as on a wrong cell.
std::vector<Cell> cells(const std::vector<PlacedGridItem>& placed) {
  std::vector<Cell> out;
  for (const PlacedGridItem& p : placed) out.push_back({p.row, p.column});
  return out;
}

// Both lists are parsed with a 16 px font and an 800 by 600 viewport, the same viewport that
// GridFixture::lay_out passes. Only the tracks are kept: the minimum of an auto-fill or auto-fit
// repeat is lost here, so tests of those set auto_fill_min_px or auto_fit_min_px themselves.
css::ComputedStyle grid_style(std::string_view columns = "", std::string_view rows = "") {
  css::ComputedStyle style = block_style(Display::Grid);
  style.grid_template_columns = parse_grid_track_list(columns, 16.0f, {800.0f, 600.0f}).tracks;
  style.grid_template_rows = parse_grid_track_list(rows, 16.0f, {800.0f, 600.0f}).tracks;
  return style;
}

// A width or height of zero leaves that dimension as `style` has it, so sized(0.0f, 50.0f) fixes
// only the height and the width can still stretch.
css::ComputedStyle sized(float width, float height, css::ComputedStyle style = block_style()) {
  if (width > 0.0f) style.width = LengthPercentageAuto::px(width);
  if (height > 0.0f) style.height = LengthPercentageAuto::px(height);
  return style;
}

// A grid host: the container is node 0; `add` appends items.
struct GridFixture {
  FakeLayoutHost host;
  NodeId grid = 0;
  // Filled by lay_out. A second lay_out of the same fixture writes into the same maps.
  LayoutMaps maps;
  // The value layout_grid_container returned in the latest lay_out; it stays zero until then.
  float content_height = 0.0f;

  // The container is added without a parent, so it becomes the root and the first item added after
  // it gets node id 1, which some expectations spell out.
  explicit GridFixture(css::ComputedStyle style) { grid = host.add(std::nullopt, std::move(style)); }

  NodeId add(css::ComputedStyle style = block_style()) { return host.add(grid, std::move(style)); }

  // Takes the column count from the caller instead of deriving it from the style, so placement can
  // be tested apart from track sizing. Named areas do come from the style and are resolved anew on
  // each call.
  std::vector<PlacedGridItem> place(std::size_t columns) {
    const css::ComputedStyle& style = host.computed_style(grid);
    return place_items_on_grid(host, style, collect_grid_items(host, grid), columns,
                               grid_areas(style.grid_template_areas));
  }

  // Returns a reference into `maps`, so the fixture must outlive it and values should be read
  // before the fixture is laid out again. Leaving out `definite_height` lays the grid out with an
  // indefinite height, where rows are sized from their content.
  const GridLayout& lay_out(float width, std::optional<float> definite_height = std::nullopt) {
    const testing::FixedAdvanceTextMeasurer measurer;
    // The offsets 10 and 20 are deliberately nonzero: item positions are expected relative to the
    // content box, so an item in the first column at x 0 would show up wrongly if an offset leaked
    // into its box.
    const ContainerFrame frame{grid, 10.0f, 20.0f, width, 800.0f, 600.0f};
    content_height = layout_grid_container(host, frame, measurer, maps, definite_height);
    return maps.boxes.grid.at(grid);
  }

  const LayoutBox& box(NodeId id) const { return maps.boxes.boxes.at(id); }
};

// Four of the children survive, in document order. The item inside the display: contents box takes
// that box's place in the sequence, between the preserved blanks and the last text.
TEST(GridItemsTest, CollectionSkipsBlankTextAndFlattensContents) {
  FakeLayoutHost host;
  const NodeId grid = host.add(std::nullopt, grid_style());
  const NodeId first = host.add(grid, block_style());
  host.add_text(grid, " \n\t");
  const NodeId kept = host.add_text(grid, "  ");
  // With preserved white space the two blanks are real content, so this text becomes an item while
  // the blank text before it does not.
  host.node(kept).style.text.white_space = css::WhiteSpace::Pre;
  const NodeId contents = host.add(grid, block_style(Display::Contents));
  const NodeId inner = host.add(contents, block_style());
  css::ComputedStyle absolute = block_style();
  // An absolutely positioned child is out of flow and takes no grid cell, so it is missing from
  // the expected list just like the display: none child after it.
  absolute.position = css::PositionKind::Absolute;
  host.add(grid, absolute);
  host.add(grid, block_style(Display::None));
  const NodeId last = host.add_text(grid, "x");
  EXPECT_EQ(collect_grid_items(host, grid), (std::vector<NodeId>{first, kept, inner, last}));
}

// Chains display: contents boxes with a single block at the bottom, which is found only if the
// walk gets through the whole chain.
TEST(GridItemsTest, DisplayContentsNestingStopsAtTheDepthCap) {
  // The second depth is derived from the cap, so it stays ten levels beyond it if the constant
  // changes.
  for (const std::uint32_t levels : {100u, kMaxLayoutDepth + 10}) {
    FakeLayoutHost host;
    const NodeId grid = host.add(std::nullopt, grid_style());
    NodeId parent = grid;
    for (std::uint32_t i = 0; i < levels; ++i) parent = host.add(parent, block_style(Display::Contents));
    const NodeId item = host.add(parent, block_style());
    // The walk recurses once per level: below the cap it stops, so no nesting can overflow the stack.
    const std::vector<NodeId> expected = levels < kMaxLayoutDepth ? std::vector<NodeId>{item} : std::vector<NodeId>{};
    EXPECT_EQ(collect_grid_items(host, grid), expected) << levels;
  }
}

// In row flow with three columns, the fourth item wraps to row 1. The column count bounds row flow
// only: in column flow the same argument of 3 does not stop items from reaching column 4.
TEST(GridPlacementOnGridTest, AutomaticItemsInRowAndColumnFlow) {
  GridFixture rows(grid_style());
  for (int i = 0; i < 5; ++i) rows.add();
  EXPECT_EQ(cells(rows.place(3)), (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}));

  // Column flow fills the grid's rows (one when none is given) of each column, then adds columns as needed.
  css::ComputedStyle column_flow = grid_style();
  column_flow.grid_auto_flow = css::GridAutoFlow::Column;
  GridFixture columns(column_flow);
  for (int i = 0; i < 5; ++i) columns.add();
  EXPECT_EQ(cells(columns.place(3)), (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}));

  // With two explicit rows, item i lands in row i % 2 and column i / 2, so the fifth item (i = 4)
  // is at row 0, column 2, although place is told of one column.
  css::ComputedStyle two_rows = grid_style("", "20px 20px");
  two_rows.grid_auto_flow = css::GridAutoFlow::Column;
  GridFixture down(two_rows);
  for (int i = 0; i < 5; ++i) down.add();
  EXPECT_EQ(cells(down.place(1)), (std::vector<Cell>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}));
}

// Covers the two things that decide the sequence of automatic placement: the order property, and
// cells already taken by items with fixed lines.
TEST(GridPlacementOnGridTest, OrderSortsStablyAndFixedCellsAreSkipped) {
  GridFixture grid(grid_style());
  std::vector<NodeId> ids;
  // Sorting gives -1, 0, 0, 1, that is ids 2, 1, 3, 0. The two zeros must stay in document order,
  // which an unstable sort would not guarantee.
  for (int order : {1, 0, -1, 0}) {
    css::ComputedStyle style = block_style();
    style.order = order;
    ids.push_back(grid.add(style));
  }
  const std::vector<PlacedGridItem> placed = grid.place(4);
  std::vector<NodeId> sequence;
  for (const PlacedGridItem& p : placed) sequence.push_back(p.node_id);
  EXPECT_EQ(sequence, (std::vector<NodeId>{ids[2], ids[1], ids[3], ids[0]}));

  // A fixed cell at (0, 1): sparse automatic items skip it; dense ones fill an earlier hole.
  for (const css::GridAutoFlow flow : {css::GridAutoFlow::Row, css::GridAutoFlow::Dense}) {
    css::ComputedStyle style = grid_style();
    style.grid_auto_flow = flow;
    GridFixture g(style);
    css::ComputedStyle fixed = block_style();
    fixed.grid_column_start = 2;
    fixed.grid_row_start = 1;
    g.add(fixed);
    css::ComputedStyle wide = block_style();
    // Row 0 has columns 0 and 2 free, but no two adjacent ones, so this item moves to row 1 and
    // covers columns 0 and 1.
    wide.grid_column_span = 2;
    g.add(wide);
    g.add();
    // The last item shows the difference between the flows. Sparse flow goes on from the cursor to
    // (1, 2), while dense flow searches from the start again and finds the hole at (0, 0).
    const std::vector<Cell> expected = flow == css::GridAutoFlow::Row ? std::vector<Cell>{{0, 1}, {1, 0}, {1, 2}}
                                                                      : std::vector<Cell>{{0, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(cells(g.place(3)), expected);
  }
}

// Fixes only the column of some items, which leaves the row to be searched for, and checks how
// that search moves the cursor for the automatic items around it.
TEST(GridPlacementOnGridTest, ItemsInADefiniteColumnGoDownFromTheCursor) {
  // Row flow on three columns: an item at column 2 (0-based 1) spanning two, then three automatic items, then
  // one at column 1, which lies before the cursor and so starts a row further down.
  for (const css::GridAutoFlow flow : {css::GridAutoFlow::Row, css::GridAutoFlow::Dense}) {
    css::ComputedStyle style = grid_style();
    style.grid_auto_flow = flow;
    GridFixture g(style);
    css::ComputedStyle wide = block_style();
    wide.grid_column_start = 2;
    wide.grid_column_span = 2;
    g.add(wide);
    g.add();
    g.add();
    css::ComputedStyle first_column = block_style();
    first_column.grid_column_start = 1;
    g.add(first_column);
    g.add();
    // In row flow the cursor stands at (1, 2) when the column 0 item comes, so it goes to row 2
    // and the last item follows at (2, 1). In dense flow that item finds rows 0 and 1 of column 0
    // taken and also lands in row 2, but the last item then returns to the hole at (1, 1).
    const std::vector<Cell> expected = flow == css::GridAutoFlow::Row
                                           ? std::vector<Cell>{{0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}
                                           : std::vector<Cell>{{0, 1}, {0, 0}, {1, 0}, {2, 0}, {1, 1}};
    EXPECT_EQ(cells(g.place(3)), expected) << (flow == css::GridAutoFlow::Row ? "row" : "dense");
  }
}

TEST(GridPlacementOnGridTest, LineNumbersResolveAgainstTheColumns) {
  struct Case {
    std::optional<std::int16_t> start;
    std::optional<std::int16_t> end;
    std::optional<std::uint16_t> span;
    std::optional<std::int16_t> row_start;
    Cell cell;
  };
  const Case cases[] = {
      {std::nullopt, 3, 2, std::nullopt, {0, 0}},  // end 3, span 2
      {std::nullopt, 2, 2, std::nullopt, {0, 0}},  // cut at the first column
      {-2, std::nullopt, std::nullopt, std::nullopt, {0, 2}},
      {0, std::nullopt, std::nullopt, std::nullopt, {0, 0}},
      {std::nullopt, std::nullopt, std::nullopt, -1, {0, 0}},  // a negative row is ignored
      {std::nullopt, std::nullopt, std::nullopt, 3, {2, 0}},
  };
  for (const Case& c : cases) {
    GridFixture grid(grid_style());
    css::ComputedStyle style = block_style();
    style.grid_column_start = c.start;
    style.grid_column_end = c.end;
    style.grid_column_span = c.span;
    style.grid_row_start = c.row_start;
    grid.add(style);
    EXPECT_EQ(cells(grid.place(3)), std::vector<Cell>{c.cell});
  }
}

// Spans here come from a pair of lines, without a span keyword: the distance between start and end
// is the number of tracks covered.
TEST(GridPlacementOnGridTest, StartAndEndLinesSpanTheTracksBetweenThem) {
  GridFixture grid(grid_style());
  css::ComputedStyle both = block_style();
  both.grid_column_start = 1;
  both.grid_column_end = 3;
  both.grid_row_start = 2;
  both.grid_row_end = 5;
  grid.add(both);
  css::ComputedStyle to_last = block_style();
  to_last.grid_column_start = 2;
  to_last.grid_column_end = -1;
  grid.add(to_last);
  css::ComputedStyle reversed = block_style();
  reversed.grid_column_start = 3;
  reversed.grid_column_end = 1;
  grid.add(reversed);
  const std::vector<PlacedGridItem> placed = grid.place(3);
  // The fields run column, row, column span, row span, node id. Columns 1 / 3 give column 0 and
  // span 2, and rows 2 / 5 give row 1 and span 3.
  EXPECT_EQ(placed[0], (PlacedGridItem{0, 1, 2, 3, 1}));
  EXPECT_EQ(placed[1].column_span, 2u);  // line 2 to the last line, 4
  EXPECT_EQ(placed[2].column_span, 1u);
}

// An area is the smallest rectangle around its name. The cells of "a" form an L shape, so its 2 by
// 2 rectangle also covers (1, 1), which belongs to "b". A dot marks an unnamed cell and makes no
// area.
TEST(GridPlacementOnGridTest, NamedAreasAreBoundingBoxes) {
  const GridAreaMap areas = grid_areas(std::vector<std::string>{"a a .", "a b b"});
  EXPECT_EQ(areas.at("a"), (GridAreaRect{0, 0, 2, 2}));
  EXPECT_EQ(areas.at("b"), (GridAreaRect{1, 1, 2, 1}));
  EXPECT_FALSE(areas.contains("."));

  css::ComputedStyle style = grid_style();
  style.grid_template_areas = std::vector<std::string>{"a a .", "a b b"};
  GridFixture grid(style);
  css::ComputedStyle in_b = block_style();
  in_b.grid_area = "b";
  grid.add(in_b);
  css::ComputedStyle unknown = block_style();
  unknown.grid_area = "nav";
  grid.add(unknown);
  const std::vector<PlacedGridItem> placed = grid.place(3);
  // Area "b" starts at column 1, row 1 and is two columns wide and one row tall. The item gets
  // this rectangle without any line numbers of its own.
  EXPECT_EQ(placed[0], (PlacedGridItem{1, 1, 2, 1, 1}));
  EXPECT_EQ(cells({placed[1]}), (std::vector<Cell>{{0, 0}}));  // no such area: automatic
}

// A span of 5 cannot fit three columns. Without the clamp, a row flow search would never find a
// row wide enough; column flow could add columns, yet the same limit is expected there.
TEST(GridPlacementOnGridTest, OverWideAutomaticItemsAreClampedInBothFlows) {
  for (const css::GridAutoFlow flow :
       {css::GridAutoFlow::Row, css::GridAutoFlow::Column, css::GridAutoFlow::Dense, css::GridAutoFlow::ColumnDense}) {
    // Adds the flow's number to any failure message, since the same assertions run for four flows.
    SCOPED_TRACE(static_cast<int>(flow));
    css::ComputedStyle style = grid_style();
    style.grid_auto_flow = flow;
    GridFixture grid(style);
    css::ComputedStyle wide = block_style();
    wide.grid_column_span = 5;
    grid.add();
    grid.add(wide);
    grid.add(wide);
    const std::vector<PlacedGridItem> placed = grid.place(3);
    // Stops the test here on a wrong count, because the loops below index three items.
    ASSERT_EQ(placed.size(), 3u);
    // Starts at 1 because the first item spans a single column.
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(placed[i].column_span, 3u);
    if (flow == css::GridAutoFlow::Column || flow == css::GridAutoFlow::ColumnDense) {
      // The grid's one row: each item starts a column past the one before.
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(placed[i].row, 0u);
      // The first item holds column 0 of the only row, so the wide one can start at column 1 at
      // the earliest. The next check rules out overlap without pinning exact columns.
      EXPECT_GE(placed[1].column, 1u);
      EXPECT_GE(placed[2].column, placed[1].column + placed[1].column_span);
    } else {
      // An item as wide as the grid can only start in column 0. The single item already occupies
      // row 0, so the wide ones need later rows, one for each.
      for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(placed[i].column, 0u);
      EXPECT_NE(placed[1].row, placed[2].row);
      EXPECT_GT(placed[1].row, placed[0].row);
    }
  }
}

// Guards the step from one column to the next when an item is too tall for what is left of the
// current one.
TEST(GridPlacementOnGridTest, ColumnFlowRunningOutOfRowsStartsTheNextColumn) {
  css::ComputedStyle style = grid_style();
  style.grid_auto_flow = css::GridAutoFlow::Column;
  GridFixture grid(style);
  // Rows 0 to 2 of the first column are taken; the tall item makes the grid four rows tall and starts the next
  // column.
  for (std::int16_t row : {1, 2, 3}) {
    css::ComputedStyle fixed = block_style();
    fixed.grid_row_start = row;
    fixed.grid_column_start = 1;
    grid.add(fixed);
  }
  css::ComputedStyle tall = block_style();
  // Spanning four rows needs rows 0 to 3 free. Column 0 has only row 3 left, so the item goes to
  // column 1, past the single column passed to place.
  tall.grid_row_span = 4;
  grid.add(tall);
  const std::vector<PlacedGridItem> placed = grid.place(1);
  EXPECT_EQ(cells({placed[3]}), (std::vector<Cell>{{0, 1}}));
}

// Checks how many columns an auto-fill repeat yields for a given width, including inputs that
// would otherwise divide by zero or ask for an endless number of tracks.
TEST(GridTracksTest, AutoRepetitionsAreCountedAndBounded) {
  struct Case {
    float minimum;
    float gap;
    float width;
    std::size_t columns;
  };
  // Each repetition needs its minimum plus a gap, and the last one needs no gap: (350 + 10) / (100
  // + 10) = 3.27 gives 3. A width of 50 holds none, but one is kept. A zero or negative minimum
  // and an infinite width also give one, and a huge finite width stops at the cap.
  const Case cases[] = {
      {100.0f, 10.0f, 350.0f, 3},
      {100.0f, 10.0f, 50.0f, 1},
      {0.0f, 0.0f, 300.0f, 1},
      {1.0f, 0.0f, 1e9f, kMaxGridTracks},
      {1.0f, 0.0f, std::numeric_limits<float>::infinity(), 1},
      {-5.0f, 0.0f, 300.0f, 1},
  };
  for (const Case& c : cases) {
    css::ComputedStyle style = grid_style();
    style.auto_fill_min_px = c.minimum;
    style.column_gap = c.gap;
    const std::vector<GridTrackSize> columns = grid_column_tracks(style, c.width);
    ASSERT_EQ(columns.size(), c.columns) << c.minimum << " " << c.width;
    // The minimum is a floor and not the final size: each repetition may grow with a share of 1fr,
    // so the columns fill the width.
    EXPECT_EQ(columns[0], GridTrackSize::minmax_px_fr(c.minimum, 1.0f));
  }
  // The area row names four columns but the template sizes two, so grid_auto_columns supplies the
  // last two.
  css::ComputedStyle areas = grid_style("10px 20px");
  areas.grid_template_areas = std::vector<std::string>{"a b c d"};
  areas.grid_auto_columns = GridTrackSize::px(5.0f);
  EXPECT_EQ(grid_column_tracks(areas, 300.0f), (std::vector{GridTrackSize::px(10.0f), GridTrackSize::px(20.0f),
                                                            GridTrackSize::px(5.0f), GridTrackSize::px(5.0f)}));
}

// Runs the column sizing end to end for one set of tracks at a time. Gaps are taken off the width
// before anything is shared out.
TEST(GridColumnsTest, WidthsFromTracksAndItems) {
  struct Case {
    std::string_view columns;
    float gap;
    float width;
    std::vector<float> item_widths;  // one fixed-width item per column, 0 for none
    css::JustifyContent justify;
    std::vector<float> expected;
  };
  using J = css::JustifyContent;
  // Some sums: 400 - 100 leaves 300, shared 1 to 2. Auto columns of 50 and 70 leave 180 of 300, so
  // each is stretched by 90, unless centering keeps them at their content. Contents of 300 and 100
  // in 200 are scaled by one half. For minmax(100px, 1fr) the minimum comes off first, and the
  // other 400 is split evenly on top of it.
  const Case cases[] = {
      {"100px 1fr 2fr", 0.0f, 400.0f, {}, J::FlexStart, {100.0f, 100.0f, 200.0f}},
      {"1fr 1fr", 20.0f, 420.0f, {}, J::FlexStart, {200.0f, 200.0f}},
      {"50% 50%", 10.0f, 300.0f, {}, J::FlexStart, {145.0f, 145.0f}},
      {"0.5fr", 0.0f, 300.0f, {}, J::FlexStart, {300.0f}},
      {"auto auto", 0.0f, 300.0f, {50.0f, 70.0f}, J::FlexStart, {140.0f, 160.0f}},
      {"auto auto", 0.0f, 300.0f, {50.0f, 70.0f}, J::Center, {50.0f, 70.0f}},
      {"auto auto", 0.0f, 200.0f, {300.0f, 100.0f}, J::FlexStart, {150.0f, 50.0f}},
      {"minmax(100px, 1fr) 1fr", 0.0f, 500.0f, {}, J::FlexStart, {300.0f, 200.0f}},
      {"100px 100px", 0.0f, 400.0f, {300.0f, 10.0f}, J::FlexStart, {100.0f, 100.0f}},  // fixed takes nothing
  };
  for (const Case& c : cases) {
    css::ComputedStyle style = grid_style(c.columns);
    style.column_gap = c.gap;
    style.justify_content = c.justify;
    GridFixture grid(style);
    // A row without item widths still gets one item, so that the case does not take the path of an
    // empty grid.
    if (c.item_widths.empty()) grid.add();
    for (float w : c.item_widths) grid.add(sized(w, 0.0f));
    const GridLayout& plan = grid.lay_out(c.width);
    // The sizes are compared one by one below, so a wrong count has to end the test first.
    ASSERT_EQ(plan.column_sizes.size(), c.expected.size()) << c.columns;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_FLOAT_EQ(plan.column_sizes[i], c.expected[i]) << c.columns << " column " << i;
    }
  }
}

// The spanning item covers both columns and the 10 px gap, so the tracks must supply 150 - 10 =
// 140. They hold 40 + 60 = 100 already, and the missing 40 is split evenly, which gives 60 and 80.
TEST(GridColumnsTest, SpanningItemsGrowContentSizedColumns) {
  css::ComputedStyle style = grid_style("auto auto");
  style.column_gap = 10.0f;
  style.justify_content = css::JustifyContent::Center;  // no stretching, to see the contributions
  GridFixture grid(style);
  grid.add(sized(40.0f, 0.0f));
  grid.add(sized(60.0f, 0.0f));
  css::ComputedStyle spanning = sized(150.0f, 0.0f);
  spanning.grid_column_span = 2;
  grid.add(spanning);
  const GridLayout& plan = grid.lay_out(500.0f);
  EXPECT_FLOAT_EQ(plan.column_sizes[0], 60.0f);
  EXPECT_FLOAT_EQ(plan.column_sizes[1], 80.0f);
}

// The count is (430 + 10) / (100 + 10) = 4. The two repetitions without an item shrink to zero and
// lose their gaps, so one gap remains and the others get (430 - 10) / 2 = 210 each. The collapsed
// tracks stay in the list, which keeps column indices valid.
TEST(GridColumnsTest, AutoFitCollapsesEmptyRepetitions) {
  css::ComputedStyle style = grid_style();
  style.auto_fit_min_px = 100.0f;
  style.column_gap = 10.0f;
  GridFixture grid(style);
  grid.add();
  grid.add();
  const GridLayout& plan = grid.lay_out(430.0f);  // four repetitions fit
  EXPECT_EQ(plan.column_sizes, (std::vector<float>{210.0f, 210.0f, 0.0f, 0.0f}));
}

TEST(GridColumnsTest, AnItemPastTheColumnsGetsImplicitColumns) {
  css::ComputedStyle style = grid_style("10px 10px 10px");
  style.grid_auto_columns = GridTrackSize::px(20.0f);
  GridFixture grid(style);
  css::ComputedStyle far = block_style();
  far.grid_column_start = 7;
  const NodeId item = grid.add(far);
  const GridLayout& plan = grid.lay_out(300.0f);
  EXPECT_EQ(plan.column_sizes, (std::vector<float>{10, 10, 10, 20, 20, 20, 20}));
  EXPECT_FLOAT_EQ(grid.box(item).width, 20.0f);
  EXPECT_FLOAT_EQ(grid.box(item).x, 90.0f);

  // A line beyond the track cap leaves the item past every track instead of growing without bound.
  GridFixture huge(grid_style("10px"));
  css::ComputedStyle farthest = block_style();
  // Both numbers still fit the style's 16-bit fields, so they reach the layout unchanged and it is
  // the track cap that must stop them.
  farthest.grid_column_start = 32'000;
  farthest.grid_column_span = 60'000;
  huge.add(farthest);
  EXPECT_EQ(huge.lay_out(300.0f).column_sizes.size(), kMaxGridTracks);
}

// The tall item needs 80 - 10 = 70 px from two rows, an equal share of 35 each. Row 0 is already
// 50 from its own item and keeps that, while row 1 becomes 35. Unlike spanning items in columns,
// the 15 px surplus of row 0 is not credited to row 1. The content height is 50 + 10 + 35 = 95.
TEST(GridRowsTest, ItemsSpreadOverTheirRows) {
  css::ComputedStyle style = grid_style("100px 100px");
  style.row_gap = 10.0f;
  style.align_content = css::AlignContent::FlexStart;
  GridFixture grid(style);
  grid.add(sized(0.0f, 50.0f));
  css::ComputedStyle tall = sized(0.0f, 80.0f);
  tall.grid_row_span = 2;
  grid.add(tall);
  const GridLayout& plan = grid.lay_out(210.0f);
  EXPECT_EQ(plan.row_sizes, (std::vector<float>{50.0f, 35.0f}));
  EXPECT_FLOAT_EQ(grid.content_height, 95.0f);

  // Margins count; a fixed row takes no contribution; a flexible row does only in an indefinite height.
  GridFixture rows(grid_style("100px", "auto 100px 1fr"));
  css::ComputedStyle margins = sized(0.0f, 40.0f);
  margins.margin.top = LengthPercentageAuto::px(5.0f);
  margins.margin.bottom = LengthPercentageAuto::px(5.0f);
  rows.add(margins);
  rows.add(sized(0.0f, 200.0f));
  rows.add(sized(0.0f, 200.0f));
  EXPECT_EQ(rows.lay_out(100.0f).row_sizes, (std::vector<float>{50.0f, 100.0f, 200.0f}));
  // With a definite height the flexible row gets what the others leave, 400 - 50 - 100 = 250,
  // instead of its item's 200.
  EXPECT_EQ(rows.lay_out(100.0f, 400.0f).row_sizes, (std::vector<float>{50.0f, 100.0f, 250.0f}));
}

TEST(GridRowsTest, BaselineItemsAlignTheirFirstLines) {
  css::ComputedStyle style = grid_style("100px 100px");
  style.align_items = css::AlignItems::Baseline;
  GridFixture grid(style);
  const NodeId first = grid.add(sized(0.0f, 30.0f));
  grid.host.add_text(first, "x");
  css::ComputedStyle padded = sized(0.0f, 25.0f);
  // The 25 px include the padding, which moves the text down by 8 px and so puts the baseline at 8
  // + 12 = 20 without making the item taller.
  padded.box_sizing = css::BoxSizing::BorderBox;
  padded.padding.top = css::LengthPercentage::px(8.0f);
  const NodeId second = grid.add(padded);
  grid.host.add_text(second, "y");
  const GridLayout& plan = grid.lay_out(200.0f);
  // Baselines 12 and 20 (the measurer's ascent is 12), heights 30 and 25: 20 + max(18, 5).
  EXPECT_EQ(plan.row_sizes, std::vector<float>{38.0f});
  EXPECT_FLOAT_EQ(plan.items[0].baseline, 12.0f);
  EXPECT_FLOAT_EQ(plan.items[1].baseline, 20.0f);
}

// A percentage height depends on the row it helps to size, so such items must not hold their rows
// open. Two auto rows share the definite 100 px as 50 each, which is still above the 30 px
// minimum.
TEST(GridRowsTest, PercentageItemsShrinkAutoRowsIntoADefiniteHeight) {
  GridFixture grid(grid_style());
  std::vector<NodeId> items;
  for (int i = 0; i < 2; ++i) {
    css::ComputedStyle style = block_style();
    style.height = LengthPercentageAuto::percent(250.0f);
    style.min_height = LengthPercentageAuto::px(30.0f);
    items.push_back(grid.add(style));
  }
  const GridLayout& plan = grid.lay_out(100.0f, 100.0f);
  EXPECT_EQ(plan.row_sizes, (std::vector<float>{50.0f, 50.0f}));
  EXPECT_FLOAT_EQ(grid.content_height, 100.0f);
  // The stretch pass sizes them again against their rows: 250 % of 50.
  EXPECT_FLOAT_EQ(grid.box(items[1]).height, 125.0f);

  // Rows whose items have length heights keep them and overflow.
  GridFixture fixed(grid_style());
  // 80 + 60 = 140 exceeds the definite height of 100, and neither row gives way.
  fixed.add(sized(0.0f, 80.0f));
  fixed.add(sized(0.0f, 60.0f));
  EXPECT_EQ(fixed.lay_out(100.0f, 100.0f).row_sizes, (std::vector<float>{80.0f, 60.0f}));
}

// The height is indefinite, but min-height still promises 300 px. The auto row needs 100 of them,
// so the 1fr row gets 200 although it holds no item.
TEST(GridRowsTest, FlexibleRowsTakeWhatMinHeightLeaves) {
  css::ComputedStyle style = grid_style("", "1fr auto");
  style.min_height = LengthPercentageAuto::px(300.0f);
  GridFixture grid(style);
  css::ComputedStyle second_row = sized(0.0f, 100.0f);
  second_row.grid_row_start = 2;
  grid.add(second_row);
  EXPECT_EQ(grid.lay_out(100.0f).row_sizes, (std::vector<float>{200.0f, 100.0f}));
  EXPECT_FLOAT_EQ(grid.content_height, 300.0f);
}

// One column with fixed rows makes the row of each item known in advance, so a box height shows
// directly how the stretch step treated that item.
TEST(GridStretchTest, ItemsFollowTheirRows) {
  GridFixture grid(grid_style("100px", "200px 120px 120px 120px"));
  css::ComputedStyle half = block_style();
  half.height = LengthPercentageAuto::percent(50.0f);
  half.padding.top = css::LengthPercentage::px(4.0f);
  const NodeId percent = grid.add(half);
  css::ComputedStyle margins = block_style();
  margins.margin.top = LengthPercentageAuto::px(10.0f);
  margins.margin.bottom = LengthPercentageAuto::px(10.0f);
  const NodeId stretched = grid.add(margins);
  // The previous item was added with its own copy of the style, so this limit applies only to the
  // items added from here on.
  margins.max_height = LengthPercentageAuto::px(60.0f);
  const NodeId capped = grid.add(margins);
  css::ComputedStyle centered = sized(0.0f, 0.0f);
  centered.align_self = css::AlignItems::Center;
  const NodeId kept = grid.add(centered);
  grid.host.add_text(kept, "x");
  grid.lay_out(100.0f);
  EXPECT_FLOAT_EQ(grid.box(percent).height, 104.0f);  // 100 content + 4 padding
  // Stretching fills the row less the margins: 120 - 10 - 10 = 100. The next item would get the
  // same height, but its maximum cuts it to 60.
  EXPECT_FLOAT_EQ(grid.box(stretched).height, 100.0f);
  EXPECT_FLOAT_EQ(grid.box(capped).height, 60.0f);
  EXPECT_FLOAT_EQ(grid.box(kept).height, 16.0f);  // one line of text, not its row
  // Every item's box record holds its place in the grid, relative to the container's content box.
  EXPECT_FLOAT_EQ(grid.box(stretched).y, 210.0f);
  EXPECT_FLOAT_EQ(grid.box(capped).y, 330.0f);
}

TEST(GridStretchTest, EmptyGridsAndItemWidths) {
  css::ComputedStyle empty = grid_style("1fr");
  empty.min_height = LengthPercentageAuto::px(40.0f);
  GridFixture none(empty);
  const GridLayout& plan = none.lay_out(100.0f);
  // Without items the grid keeps its explicit tracks.
  EXPECT_EQ(plan.column_sizes, std::vector<float>{100.0f});
  EXPECT_FLOAT_EQ(none.content_height, 40.0f);
  // A definite height replaces the content-based one, so the 40 px minimum no longer shows.
  none.lay_out(100.0f, 70.0f);
  EXPECT_FLOAT_EQ(none.content_height, 70.0f);

  GridFixture grid(grid_style("200px 300px 300px"));
  css::ComputedStyle half = block_style();
  half.width = LengthPercentageAuto::percent(50.0f);
  half.padding.left = half.padding.right = css::LengthPercentage::px(10.0f);
  const NodeId content_box = grid.add(half);
  css::ComputedStyle centered = block_style();
  centered.justify_self = css::AlignItems::Center;
  const NodeId text = grid.add(centered);
  grid.host.add_text(text, "abcde");
  css::ComputedStyle ratio = block_style();
  ratio.aspect_ratio = 2.0f;
  const NodeId wide = grid.add(ratio);
  grid.lay_out(800.0f);
  // Half of the 200 px column is the content width, and the padding of 10 on both sides comes on
  // top.
  EXPECT_FLOAT_EQ(grid.box(content_box).width, 120.0f);
  // Centering in the column turns stretching off, so the item is as wide as its five characters at
  // 8 px each.
  EXPECT_FLOAT_EQ(grid.box(text).width, 40.0f);
  // This item does stretch to its 300 px column, and the ratio of 2 turns that width into a height
  // of 150.
  EXPECT_FLOAT_EQ(grid.box(wide).height, 150.0f);
}

// Lays out the same grid in both writing modes and compares the columns with each other, so the
// test does not depend on how the widths are worked out.
TEST(GridStretchTest, VerticalWritingModeLaysOutAsHorizontal) {
  std::vector<std::vector<float>> columns;
  for (const css::WritingMode mode : {css::WritingMode::HorizontalTb, css::WritingMode::VerticalRl}) {
    css::ComputedStyle style = grid_style("100px 1fr");
    style.writing_mode = mode;
    GridFixture grid(style);
    grid.add(sized(0.0f, 30.0f));
    grid.add(sized(0.0f, 50.0f));
    const GridLayout& plan = grid.lay_out(300.0f);
    // Copies the sizes, because `plan` refers into a fixture that is destroyed at the end of each
    // pass.
    columns.push_back(plan.column_sizes);
    EXPECT_EQ(plan.row_sizes, std::vector<float>{50.0f});
  }
  EXPECT_EQ(columns[0], columns[1]);
}

TEST(GridPageTest, AGridWithoutItemsIsAsTallAsItsExplicitRows) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=rows style="display:grid;grid-template-rows:50px 30px;row-gap:10px"></div>)"
      R"(<div id=framed style="display:grid;grid-template-rows:40px;padding:5px;border:2px solid"></div>)"
      R"(<div id=auto style="display:grid;grid-template-rows:30px auto"></div></body>)");
  // The heights are 50 + 10 + 30 = 90 for the first grid and 40 plus twice 5 padding and 2 border,
  // 54, for the second. In the third, an auto row without items adds nothing to the 30.
  EXPECT_EQ(page.box("rows"), (Rect{0, 0, 800, 90}));
  EXPECT_EQ(page.box("framed"), (Rect{0, 90, 800, 54}));
  EXPECT_EQ(page.box("auto").height, 30.0f);
}

// A row of minmax(60px, auto) is as tall as its content, and never less than 60 px.
TEST(GridPageTest, AMinimumBelowAnAutoMaximumHoldsTheRow) {
  const LaidOutPage page(
      "<body style=\"margin:0\"><div style=\"display:grid;grid-template-columns:100px;"
      "grid-auto-rows:minmax(60px, auto)\"><div id=short>a</div><div id=tall style=\"height:90px\"></div>"
      "</div></body>");
  // One line of text is lower than 60 px, so the minimum sets this row and the item stretches to
  // it. The second row starts right below and follows its 90 px item.
  EXPECT_EQ(page.box("short"), (Rect{0, 0, 100, 60}));
  EXPECT_EQ(page.box("tall"), (Rect{0, 60, 100, 90}));
}

// A minmax() column with a fixed maximum reaches it before flexible and auto columns share the rest.
TEST(GridPageTest, FixedMaximumsGrowBeforeFlexibleAndAutoColumns) {
  const LaidOutPage page(
      "<body style=\"margin:0\">"
      "<div style=\"display:grid;width:500px;grid-template-columns:1fr minmax(100px, 150px) minmax(50px, 60px)\">"
      "<div id=fr></div><div id=fixed></div><div id=small></div></div>"
      "<div style=\"display:grid;width:300px;grid-template-columns:auto minmax(10px, 100px)\">"
      "<div id=auto>aa</div><div id=capped></div></div>"
      "<div style=\"display:grid;width:150px;grid-template-columns:minmax(50px, 100px) minmax(50px, 100px)\">"
      "<div id=left></div><div id=right></div></div></body>");
  // Both fixed maximums are reached first, which leaves 500 - 150 - 60 = 290 for the 1fr column.
  // In the second grid the capped column takes 100 of 300 and the auto column the other 200.
  EXPECT_EQ(page.box("fixed").width, 150.0f);
  EXPECT_EQ(page.box("small").width, 60.0f);
  EXPECT_EQ(page.box("fr").width, 290.0f);
  EXPECT_EQ(page.box("capped").width, 100.0f);
  EXPECT_EQ(page.box("auto").width, 200.0f);
  // Too little room for both maximums: equal shares of what there is.
  EXPECT_EQ(page.box("left").width, 75.0f);
  EXPECT_EQ(page.box("right").width, 75.0f);
}

}  // namespace
}  // namespace morva::web
