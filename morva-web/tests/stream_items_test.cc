/*
 * Builds paint streams and checks which items each node contributes, in what order and with what
 * geometry. Trees come either from markup that is really laid out or from a HandTree, where a test
 * sets boxes, styles and paint records itself and so can reach states that are awkward to get from
 * markup. A stream reflects the tree at the time it was built, so tests that change an attribute
 * or a style build it again before looking. Items are then looked up by type and node id. Some
 * tests also call the border, background and select helpers directly.
 */
#include "morva-web/paint/stream_items.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "first_element.h"
#include "morva-web/paint/paint_stream.h"
#include "paint_stream_fixture.h"

namespace morva::web {
namespace {

using testing::find_item;
using testing::first;
using testing::HandTree;
using testing::ids_of;
using testing::lay_out_painted;
using testing::style_of;

// In a collapsing table only the first row paints top edges and only the first column left edges.
TEST(StreamItemsTest, CollapsedTableCellsGiveUpTheEdgesTheirNeighboursPaint) {
  const testing::PaintedDocument laid = lay_out_painted(
      R"html(<table style="border-collapse:collapse"><tr><td style="border:2px solid red">a</td>)html"
      R"html(<td style="border:2px solid red">b</td></tr><tr><td style="border:2px solid red">c</td>)html"
      R"html(<td style="border:2px solid red">d</td></tr></table>)html");
  const ViewDocument& document = laid.document;
  const PaintTable& paint = laid.paint;
  const PaintStream stream = build_paint_stream(document, paint, {});
  // Cells are numbered in document order, so 0 and 1 form the first row and 0 and 2 the first
  // column.
  const struct {
    std::size_t cell;
    bool top, left;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
  for (const auto& c : cases) {
    // The last argument is the number of matching elements to skip, which makes the case number
    // pick the cell.
    const NodeId cell = first(document, TagKind::Td, c.cell);
    const CollapsedCellBorderItem* border = find_item<CollapsedCellBorderItem>(stream, cell);
    // Stops the test here, because the checks below dereference the item.
    ASSERT_NE(border, nullptr) << c.cell;
    EXPECT_EQ(border->top.style != css::BorderStyle::None, c.top) << c.cell;
    EXPECT_EQ(border->left.style != css::BorderStyle::None, c.left) << c.cell;
    // An edge that is given up loses its width along with its style, so it takes no space in the
    // painted border. Right and bottom edges are kept by all four cells, which is what draws the
    // lines between neighbours.
    EXPECT_EQ(border->top.width, c.top ? 2.0f : 0.0f) << c.cell;
    EXPECT_EQ(border->right.width, 2.0f);
    EXPECT_EQ(border->bottom.width, 2.0f);
    EXPECT_NE(find_item<BoxBorderItem>(stream, cell), nullptr);  // the command builder chooses between them
  }
}

TEST(StreamItemsTest, CellJustBelowAnotherStillOwnsItsTopEdge) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 200, 200}).node_id;
  // The references to the table, row and cells are used after further nodes are added, so HandTree
  // must keep its nodes at stable addresses.
  ViewNode& table = t.add(root, {0, 0, 200, 40}, TagKind::Table);
  ViewNode& row = t.add(table.node_id, {0, 0, 200, 20}, TagKind::Tr);
  ViewNode& left = t.add(row.node_id, {0, 0, 100, 20}, TagKind::Td);
  // The cell sits 0.4px lower than its neighbour, the kind of offset that rounding in layout can
  // leave within one row.
  ViewNode& right = t.add(row.node_id, {100, 0.4f, 100, 20}, TagKind::Td);
  t.paint.set_render_kind(left.node_id, RenderKind::TableCell);
  t.paint.set_render_kind(right.node_id, RenderKind::TableCell);
  const auto owns = [&](NodeId cell, CellEdge edge) {
    return collapsed_border_owns_edge(t.document, t.paint, table.node_id, cell, edge);
  };
  // A cell owns its top edge when no other cell lies clearly above it. An offset of 0.4 is
  // tolerated, while 0.6 below already counts as a lower row.
  EXPECT_TRUE(owns(right.node_id, CellEdge::Top));
  EXPECT_TRUE(owns(left.node_id, CellEdge::Top));
  // The left cell starts at 0 and this one at 100, so the edge between them belongs to the
  // neighbour.
  EXPECT_FALSE(owns(right.node_id, CellEdge::Left));
  EXPECT_TRUE(owns(left.node_id, CellEdge::Left));
  t.geometry(right.node_id).y = 0.6f;
  EXPECT_FALSE(owns(right.node_id, CellEdge::Top));
  t.geometry(left.node_id).y = 0.6f;  // level again
  // What counts is the position relative to the other cells and not to the table: both cells now
  // lie 0.6 below the table's top and both own their edge.
  EXPECT_TRUE(owns(right.node_id, CellEdge::Top));
  EXPECT_TRUE(owns(left.node_id, CellEdge::Top));
  // A child id that does not resolve ends the visit before the right cell: nothing left of the left cell.
  t.geometry(left.node_id).x = 150;
  // The id goes between the two cells, so the order of the visit is left cell, unknown id, right
  // cell.
  row.children.insert(row.children.begin() + 1, 999);
  EXPECT_TRUE(owns(left.node_id, CellEdge::Left));
  row.children.erase(row.children.begin() + 1);
  // With the unknown id gone, the visit reaches the right cell at x 100, which lies left of the
  // moved cell at 150 and takes the edge from it.
  EXPECT_FALSE(owns(left.node_id, CellEdge::Left));
}

TEST(StreamItemsTest, BackgroundLayersPaintBottomFirstWithUncycledLists) {
  HandTree t;
  ViewNode& node = t.add(std::nullopt, {0, 0, 100, 50});
  css::ComputedStyle& style = style_of(node);
  // Four layers with a gap at index 1, so that the reported indices show whether positions in the
  // list survive the skipped layer.
  style.background_image = {css::BackgroundImage::of_url("a.png"), css::BackgroundImage{},
                            css::BackgroundImage::of_url("c.png"), css::BackgroundImage::of_url("d.png")};
  // One size for four layers. It belongs to layer 0 alone; the layers past the end of the list get
  // the automatic size and not a repeated Cover.
  style.background_size = {css::BackgroundSize{css::BackgroundSize::Kind::Cover, {}, {}}};
  style.border_radius = css::Corners<css::LengthPercentage>::all(css::LengthPercentage::px(10));
  PaintStream stream = build_paint_stream(t.document, t.paint, {});
  std::vector<std::size_t> indices;
  std::vector<css::BackgroundSize::Kind> sizes;
  for (const PaintStreamItem& item : stream.items) {
    if (const auto* layer = item_as<BackgroundImageLayerItem>(item)) {
      indices.push_back(layer->layer_index);
      sizes.push_back(layer->size.kind);
      // With no background clip set, the layer is clipped to the same rectangle it is painted in,
      // rounded by the border radius.
      EXPECT_EQ(layer->clip_rect, layer->painting_rect);
      EXPECT_EQ(layer->radii, (CornerRadii{10, 10, 10, 10}));
    }
  }
  // The first image listed is the topmost, so the stream starts with the last one for later items
  // to paint over it.
  EXPECT_EQ(indices, (std::vector<std::size_t>{3, 2, 0}));  // the `none` layer paints nothing
  // Sizes are in paint order too: layers 3 and 2 come first with Auto, and Cover is last because
  // it goes with layer 0.
  EXPECT_EQ(sizes, (std::vector<css::BackgroundSize::Kind>{css::BackgroundSize::Kind::Auto,
                                                           css::BackgroundSize::Kind::Auto,
                                                           css::BackgroundSize::Kind::Cover}));

  style_of(node).background_clip = css::BackgroundClip::Text;
  stream = build_paint_stream(t.document, t.paint, {});
  // A background clipped to text leaves no image layer items in the stream.
  EXPECT_TRUE(ids_of<BackgroundImageLayerItem>(stream).empty());
}

TEST(StreamItemsTest, BackgroundClippedToThePaddingBoxRoundsItsInnerCorners) {
  HandTree t;
  ViewNode& node = t.add(std::nullopt, {0, 0, 100, 100});
  // The third rectangle is the padding box. It is inset by 4 on the left and right (100 - 4 - 92 =
  // 4) and by 6 at the top and bottom (100 - 6 - 88 = 6).
  t.geometry(node.node_id).layout_fragment = Fragment{{0, 0, 100, 100}, {10, 10, 80, 80}, {4, 6, 92, 88}, {}, {}, 0};
  css::ComputedStyle& style = style_of(node);
  style.border_radius = css::Corners<css::LengthPercentage>::all(css::LengthPercentage::px(20));
  style.background_clip = css::BackgroundClip::PaddingBox;
  const BackgroundPaintArea area = background_paint_area({node, t.geometry(node.node_id), {1, 2}});
  // The padding box moved by the paint offset: 4 + 1 and 6 + 2, with its size unchanged.
  EXPECT_EQ(area.rect, (Rect{5, 8, 92, 88}));
  // Each corner joins an inset of 4 with one of 6, so the radius is 20 - 6 = 14 everywhere.
  EXPECT_EQ(area.radii, (CornerRadii{14, 14, 14, 14}));  // 20 less the larger of the two insets at each corner
}

TEST(StreamItemsTest, TextUnderANowrapEllipsisContainerIsLimitedToItsRightEdge) {
  HandTree t;
  ViewNode& box = t.add(std::nullopt, {10, 0, 100, 20});
  css::ComputedStyle& style = style_of(box);
  // Hidden overflow, ellipsis and nowrap are set on the outer box and not on the span. The text
  // must find them by going past its direct parent.
  style.overflow.x = css::OverflowKind::Hidden;
  style.text.text_overflow = css::TextOverflow::Ellipsis;
  style.text.white_space = css::WhiteSpace::Nowrap;
  ViewNode& span = t.add(box.node_id, {30, 0, 200, 20}, TagKind::Span);
  ViewNode& text = t.add_text(span.node_id, "long text");
  t.geometry(text.node_id).x = 30;
  t.geometry(text.node_id).width = 200;
  t.geometry(text.node_id).height = 20;
  // The run positions are relative to the text node's box, which starts at x 30.
  t.paint.set_text_paint_runs(text.node_id, {{0, 0, 72, 0, "long text"}, {80, 0, 0, 0, ""}});
  const PaintStream stream = build_paint_stream(t.document, t.paint, {});
  const std::vector<NodeId> runs = ids_of<TextRunItem>(stream);
  ASSERT_EQ(runs.size(), 1u);
  const TextRunItem* run = find_item<TextRunItem>(stream, text.node_id);
  ASSERT_TRUE(run->ellipsis_limit.has_value());
  // The container's right edge is at 10 + 100 = 110 and the text starts at 30, so 80 is left. The
  // limit is a width counted from the start of the text, not a page position.
  EXPECT_EQ(*run->ellipsis_limit, 80.0f);
  // An empty run paints nothing; the other is placed at the box's origin.
  EXPECT_EQ(std::vector<PositionedTextFragment>(run->runs.begin(), run->runs.end()),
            (std::vector<PositionedTextFragment>{{30, 0, 72, 0, "long text"}}));
  ASSERT_NE(run->style, nullptr);
  const css::ComputedStyle& text_style = text.computed_style;
  EXPECT_EQ(run->style->color, text_style.color);

  style_of(box).text.white_space = css::WhiteSpace::Normal;
  // The stream is a temporary that lives until the end of this statement, so the pointer into it
  // must not be kept. Text that may wrap gets no limit, even with the ellipsis still set.
  EXPECT_FALSE(find_item<TextRunItem>(build_paint_stream(t.document, t.paint, {}), text.node_id)->ellipsis_limit);
}

TEST(StreamItemsTest, SvgWithoutViewBoxIsDrawnAsItsVisiblePaths) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 400, 400}).node_id;
  ViewNode& svg = t.add(root, {10, 20, 100, 100}, TagKind::Svg);
  // The node carries a complete image record and source, so only the absent view box keeps it from
  // being painted as an image.
  t.paint.records(svg.node_id).replaced_paint = ReplacedPaintGeometry{{10, 20, 100, 100}, std::nullopt, ReplacedFitMode::Fill};
  t.paint.records(svg.node_id).replaced_paint_source = "icon.svg";
  const auto add_path = [&](const char* d, css::Color fill, css::Color stroke, float width) {
    ViewNode& path = t.add(svg.node_id);
    // The node is added with a default tag and turned into a path by name; the tag must be set
    // before the stream is built for the node to count as a path.
    path.tag = ElementTag::from_name("path");
    path.attributes.insert_or_assign("d", d);
    css::ComputedStyle& style = style_of(path);
    style.fill = fill;
    style.stroke = stroke;
    style.stroke_width = width;
    return path.node_id;
  };
  const css::Color none{0, 0, 0, 0};
  const css::Color red{255, 0, 0, 255};
  const NodeId filled = add_path("M0 0 L5 5", red, none, 1);
  const NodeId stroked = add_path("M0 0 L5 5", none, red, 1);
  add_path("M0 0 L5 5", none, red, 0);  // a stroke of no width shows nothing
  // Path data of blanks alone gives no item, although both fill and stroke are visible.
  add_path(" ", red, red, 1);

  PaintStream stream = build_paint_stream(t.document, t.paint, {});
  EXPECT_EQ(ids_of<SvgPathItem>(stream), (std::vector<NodeId>{filled, stroked}));
  EXPECT_TRUE(ids_of<ReplacedImageItem>(stream).empty());
  for (const PaintStreamItem& item : stream.items) {
    if (const auto* path = item_as<SvgPathItem>(item)) {
      // Path items take the paint order of the svg element and not of their own nodes, which keeps
      // the drawing together at the svg's place in the stack.
      EXPECT_EQ(item.paint_order, t.geometry(svg.node_id).paint_order);
      EXPECT_EQ(path->svg_box, (Rect{10, 20, 100, 100}));
    }
  }

  // The attribute name is matched without regard to case. Adding it switches the whole element
  // over: one image item for the svg and no path items, so that nothing is drawn twice.
  svg.attributes.insert_or_assign("VIEWBOX", "0 0 10 10");
  stream = build_paint_stream(t.document, t.paint, {});
  EXPECT_TRUE(ids_of<SvgPathItem>(stream).empty());
  EXPECT_EQ(ids_of<ReplacedImageItem>(stream), (std::vector<NodeId>{svg.node_id}));
}

TEST(StreamItemsTest, ControlsPaintOnlyWhatTheyShow) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 400, 400}).node_id;
  ViewNode& select = t.add(root, {0, 0, 1, 1}, TagKind::Select);
  t.paint.set_render_kind(select.node_id, RenderKind::Select);
  t.paint.records(select.node_id).form_control_paint = FormControlPaint{{FormControlPaintKind::Select{}}, std::nullopt};
  // The 1x1 box, aria-hidden, the negative tabindex and the clipped overflow together mark a
  // select that the page hides, typically behind a styled replacement.
  select.attributes.insert_or_assign("aria-hidden", "true");
  select.attributes.insert_or_assign("tabindex", "-1");
  t.geometry(select.node_id).overflow_x = css::OverflowKind::Hidden;
  t.geometry(select.node_id).overflow_y = css::OverflowKind::Clip;
  ViewNode& radio = t.add(root, {0, 0, 20, 20}, TagKind::Input);
  t.paint.set_render_kind(radio.node_id, RenderKind::Radio);
  // The record's kind contradicts the render kind on purpose: a radio must not be painted from a
  // checkbox record.
  t.paint.records(radio.node_id).form_control_paint = FormControlPaint{{FormControlPaintKind::Checkbox{}}, std::nullopt};
  ViewNode& button = t.add(root, {0, 0, 80, 20}, TagKind::Button);
  t.paint.set_render_kind(button.node_id, RenderKind::Button);
  // A label of white space alone counts as no label, unlike the empty value of the text input
  // below.
  t.paint.records(button.node_id).element_text_paint = ElementTextPaint{.text = "  \n "};
  ViewNode& input = t.add(root, {0, 0, 80, 20}, TagKind::Input);
  t.paint.set_render_kind(input.node_id, RenderKind::TextInput);
  t.paint.records(input.node_id).element_text_paint = ElementTextPaint{};
  ViewNode& audio = t.add(root, {0, 0, 80, 20}, TagKind::Audio);

  EXPECT_TRUE(is_hidden_native_select(t.paint, select, t.geometry(select.node_id)));
  PaintStream stream = build_paint_stream(t.document, t.paint, {});
  EXPECT_TRUE(ids_of<FormControlItem>(stream).empty());  // hidden select; radio with a checkbox record
  EXPECT_EQ(ids_of<ElementTextItem>(stream), (std::vector<NodeId>{input.node_id}));  // an empty value still paints
  EXPECT_TRUE(ids_of<MediaControlsItem>(stream).empty());

  // Making the select focusable again is enough to have it painted; the other signs of hiding are
  // still in place.
  select.attributes.insert_or_assign("tabindex", "0");
  // The presence of the attribute decides, so an empty value turns the controls on.
  audio.attributes.insert_or_assign("controls", "");
  stream = build_paint_stream(t.document, t.paint, {});
  // The radio stays out of the list, since its record still does not match.
  EXPECT_EQ(ids_of<FormControlItem>(stream), (std::vector<NodeId>{select.node_id}));
  EXPECT_EQ(ids_of<MediaControlsItem>(stream), (std::vector<NodeId>{audio.node_id}));
  EXPECT_FALSE(find_item<MediaControlsItem>(stream, audio.node_id)->is_video);
}

// Input buttons have no content of their own, so their label is painted from the record like a textarea's text;
// a button element's label is its content, painted as its text runs.
TEST(StreamItemsTest, TextareasAndInputButtonsPaintTheirRecordButButtonElementsTheirRuns) {
  const auto page = lay_out_painted(
      "<textarea>Notes</textarea><input type=submit value=Send><input type=reset><input type=button>"
      "<button>Save</button>");
  const PaintStream stream = build_paint_stream(page.document, page.paint, {});
  struct Case {
    TagKind tag;
    std::size_t skip;
    std::string text;
    bool painted;
  };
  // The second input has no value and falls back to the default label "Reset". The button element
  // does have an item with its text, but its flag is false, which tells the painter to leave the
  // label to the text runs.
  for (const Case& c : {Case{TagKind::Textarea, 0, "Notes", true}, Case{TagKind::Input, 0, "Send", true},
                        Case{TagKind::Input, 1, "Reset", true}, Case{TagKind::Button, 0, "Save", false}}) {
    SCOPED_TRACE(c.text);
    const ElementTextItem* item = find_item<ElementTextItem>(stream, first(page.document, c.tag, c.skip));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->paint, nullptr);
    EXPECT_EQ(item->paint->text, c.text);
    EXPECT_EQ(item->is_text_control, c.painted);
  }
  // A plain button input has no label at all.
  EXPECT_EQ(find_item<ElementTextItem>(stream, first(page.document, TagKind::Input, 2)), nullptr);
}

TEST(StreamItemsTest, TextRunsKeepTheirLinesAndCopiesShareALongList) {
  const std::vector<PositionedTextFragment> lines{
      {0, 0, 10, 0, "first line"}, {0, 20, 12, 0, "second line"}, {0, 40, 8, 0, "third"}};
  // Starts at 0 and includes the full list, so the empty, single and shared forms are all copied
  // and compared.
  for (std::size_t count = 0; count <= lines.size(); ++count) {
    const std::vector<PositionedTextFragment> some(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
    const TextRuns runs(some);
    const TextRuns copy = runs;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test
    EXPECT_EQ(std::vector<PositionedTextFragment>(copy.begin(), copy.end()), some) << count;
    EXPECT_EQ(copy.empty(), count == 0);
    EXPECT_EQ(copy, runs);
    // A list of several lines is shared by the copies; a single line is copied with the item.
    if (count > 0) {
      // Equal data pointers mean one shared list. An empty list is left out, as its pointer says
      // nothing about sharing.
      EXPECT_EQ(copy.view().data() == runs.view().data(), count > 1) << count;
    }
  }
  using Lines = std::vector<PositionedTextFragment>;
  // Equality goes by the lines themselves, so a shorter list with the same beginning differs, as
  // do two single lines with different text.
  EXPECT_NE(TextRuns(lines), TextRuns(Lines{lines[0], lines[1]}));
  EXPECT_NE(TextRuns(Lines{lines[0]}), TextRuns(Lines{lines[1]}));
}

}  // namespace
}  // namespace morva::web
