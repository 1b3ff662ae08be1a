/*
 * Paint streams are built from small documents, and their items are checked for order, kind and
 * geometry. Pages that need real layout start as markup and go through styling, sizing,
 * positioning and paint records before build_paint_stream reads them. Trees that need exact boxes,
 * paint orders or sticky shifts are put together by hand, with an empty PaintTable, and those
 * values must be set before the stream is built. The corner radius and transform tests call their
 * resolving functions directly, without a stream. The last test runs a very deep chain through
 * paint order and stream building to show that both cope with the depth.
 */
#include "morva-web/paint/paint_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "first_element.h"
#include "morva-web/layout/paint_order.h"
#include "paint_stream_fixture.h"

namespace morva::web {
namespace {

using testing::find_item;
using testing::first;
using testing::HandTree;
using testing::ids_of;
using testing::kinds_of;
using testing::lay_out_painted;
using testing::style_of;

// These are positions of alternatives in an item's kind, compared with kind.index() and with what
// kinds_of returns. Adding or moving an alternative ahead of one of them shifts its number, so the
// constants must change along with the item type.
constexpr std::size_t kNode = 0;
constexpr std::size_t kOpacity = 1;
constexpr std::size_t kBackgroundColor = 6;
constexpr std::size_t kOverflowClip = 19;
constexpr std::size_t kScrollContainer = 20;
constexpr std::size_t kHitTestRegion = 21;

// Paint order is the first sort key and the node id breaks ties. The expected list is root, the
// two tied nodes, then the node that was added before both of them.
TEST(PaintStreamTest, NodesComeInPaintOrderThenAscendingId) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 100, 100}).node_id;
  ViewNode& late = t.add(root, {0, 0, 10, 10});
  ViewNode& tie_a = t.add(root, {0, 0, 10, 10});
  ViewNode& tie_b = t.add(root, {0, 0, 10, 10});
  // HandTree gives a node its own id as paint order, which would leave the nodes in creation
  // order. Raising the earliest child to 5 and tying the other two at 2 makes the two sort keys
  // disagree, so sorting by id alone would fail here.
  t.geometry(late.node_id).paint_order = 5;
  t.geometry(tie_a.node_id).paint_order = 2;
  t.geometry(tie_b.node_id).paint_order = 2;
  const PaintStream stream = build_paint_stream(t.document, t.paint, {});
  EXPECT_EQ(ids_of<NodeItem>(stream), (std::vector<NodeId>{root, tie_a.node_id, tie_b.node_id, late.node_id}));
  // Every item of a node carries its paint order; hit regions come after every node's own items.
  for (const PaintStreamItem& item : stream.items) {
    EXPECT_EQ(item.paint_order, geometry(t.document, item.node_id).paint_order);
  }
  // The stream is split at the first hit region. If a node's own item came after that point, the
  // all_of check below would fail.
  const auto first_region = std::ranges::find_if(
      stream.items, [](const PaintStreamItem& item) { return item.kind.index() == kHitTestRegion; });
  EXPECT_TRUE(std::all_of(first_region, stream.items.end(),
                          [](const PaintStreamItem& item) { return item.kind.index() == kHitTestRegion; }));
  // The root and its three children are visible and have boxes with an area, so there is one
  // region for each of the four.
  EXPECT_EQ(std::distance(first_region, stream.items.end()), 4);
}

TEST(PaintStreamTest, ZeroOpacitySetsUpScopesButDrawsNothing) {
  const testing::PaintedDocument laid = lay_out_painted(
      R"html(<div style="opacity:0;background:red;box-shadow:2px 2px red;outline:2px solid red;overflow:hidden;)html"
      R"html(height:50px;transform:translate(5px,0)"><p style="background:blue;height:10px">x</p></div>)html");
  const ViewDocument& document = laid.document;
  const PaintTable& paint = laid.paint;
  const NodeId div = first(document, TagKind::Div);
  const NodeId p = first(document, TagKind::P);
  const PaintStream stream = build_paint_stream(document, paint, {});
  // The exact list also proves what is absent: no background, shadow, outline or overflow clip,
  // though the style asks for all four. The hit region stays, so an element at zero opacity can
  // still be hit, unlike a hidden one.
  EXPECT_EQ(kinds_of(stream, div), (std::vector<std::size_t>{kNode, kOpacity, 2, kHitTestRegion}));
  ASSERT_NE(find_item<OpacityItem>(stream, div), nullptr);
  EXPECT_EQ(find_item<OpacityItem>(stream, div)->opacity, 0.0f);
  // The child is judged by itself.
  EXPECT_NE(find_item<BackgroundColorItem>(stream, p), nullptr);
}

// A hidden element keeps the scopes its visible descendants paint inside, draws nothing of its own and cannot be
// hit; its visible child is drawn and hit.
TEST(PaintStreamTest, HiddenParentKeepsItsScopesAndItsVisibleChildPaints) {
  const testing::PaintedDocument laid = lay_out_painted(
      R"html(<div style="visibility:hidden;opacity:0.5;background:red;border:1px solid red;overflow:hidden;height:50px">)html"
      R"html(<p style="visibility:visible;background:blue;height:10px">x</p></div>)html");
  const ViewDocument& document = laid.document;
  const PaintTable& paint = laid.paint;
  const NodeId div = first(document, TagKind::Div);
  const NodeId p = first(document, TagKind::P);
  const PaintStream stream = build_paint_stream(document, paint, {});
  // Comparing the whole list shows that the red background and the border gave no items and that
  // there is no hit region, while the opacity and the clip remain for the child.
  EXPECT_EQ(kinds_of(stream, div), (std::vector<std::size_t>{kNode, kOpacity, kOverflowClip}));
  const std::vector<std::size_t> child = kinds_of(stream, p);
  EXPECT_NE(std::ranges::find(child, kBackgroundColor), child.end());
  EXPECT_NE(std::ranges::find(child, kHitTestRegion), child.end());
}

TEST(PaintStreamTest, FixedHeaderPaintsAfterTheRestOfThePage) {
  const testing::PaintedDocument laid = lay_out_painted(
      R"html(<body><header style="position:fixed;top:0;width:100%;height:40px;background:white">)html"
      R"html(<span>menu</span></header><main><p>text</p><p>more</p></main></body>)html");
  const ViewDocument& document = laid.document;
  const PaintTable& paint = laid.paint;
  const NodeId header = first(document, TagKind::Header);
  const PaintStream stream = build_paint_stream(document, paint, {});
  // NodeItem ids in stream order give the order in which nodes are painted. The header comes first
  // in the markup, so its place here comes from its fixed position and not from document order.
  const std::vector<NodeId> nodes = ids_of<NodeItem>(stream);
  const auto at = std::ranges::find(nodes, header);
  ASSERT_NE(at, nodes.end());
  // Only the header's own subtree follows it.
  for (auto it = at; it != nodes.end(); ++it) {
    // The header holds a span and the span holds text, so looking two parents up covers its whole
    // subtree. Deeper markup inside the header would need a longer walk.
    EXPECT_TRUE(*it == header || document.node(*it)->parent == header ||
                document.node(*document.node(*it)->parent)->parent == header);
  }
  EXPECT_TRUE(find_item<NodeItem>(stream, header)->fixed_root);
}

// A fixed element inside another fixed element is not a fixed root of its own; only the outermost
// one is marked. Sticky shifts behave differently and add up through the ancestors, across both
// fixed boxes.
TEST(PaintStreamTest, FixedRootsAndStickyShiftsFollowTheAncestors) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 500, 500}).node_id;
  ViewNode& outer = t.add(root, {10, 10, 100, 100});
  ViewNode& inner = t.add(outer.node_id, {20, 20, 50, 50});
  ViewNode& leaf = t.add(inner.node_id, {30, 30, 10, 10});
  style_of(outer).position = css::PositionKind::Fixed;
  style_of(inner).position = css::PositionKind::Fixed;
  // Shifts of 1, 10 and 100 give a different sum for each combination, so a wrong total shows
  // which level was left out or counted twice.
  t.geometry(outer.node_id).sticky_translate_y = 1;
  t.geometry(inner.node_id).sticky_translate_y = 10;
  t.geometry(leaf.node_id).sticky_translate_y = 100;
  style_of(leaf).background_color = css::Color{0, 0, 255, 255};
  const PaintStream stream = build_paint_stream(t.document, t.paint, {});
  EXPECT_TRUE(find_item<NodeItem>(stream, outer.node_id)->fixed_root);
  EXPECT_FALSE(find_item<NodeItem>(stream, inner.node_id)->fixed_root);
  ASSERT_NE(find_item<BackgroundColorItem>(stream, leaf.node_id), nullptr);
  // Boxes are in page coordinates, so x stays 30 and the parents' 10 and 20 are not added. Only
  // the shifts move the leaf: 30 + 1 + 10 + 100 = 141.
  EXPECT_EQ(find_item<BackgroundColorItem>(stream, leaf.node_id)->rect, (Rect{30, 141, 10, 10}));
}

// When two radii on one side add up to more than its length, all corners shrink by the same
// factor. With 60 + 60 on a side of 100 the factor is 100/120, which gives 50. In the last case 80
// + 20 on a width of 50 gives a factor of 0.5, so the corners become 40 and 10 and keep their
// ratio. A zero width or a negative radius gives square corners.
TEST(PaintStreamTest, CornerRadiiShrinkTogetherWhenCurvesOverlap) {
  const auto all = [](css::LengthPercentage r) { return css::Corners<css::LengthPercentage>::all(r); };
  const struct {
    css::Corners<css::LengthPercentage> corners;
    float width, height;
    CornerRadii expected;
  } cases[] = {
      {all(css::LengthPercentage::px(60)), 100, 100, {50, 50, 50, 50}},
      {all(css::LengthPercentage::px(60)), 0, 100, {0, 0, 0, 0}},
      {all(css::LengthPercentage::percent(50)), 200, 100, {50, 50, 50, 50}},  // against the smaller side
      {all(css::LengthPercentage::px(-5)), 100, 100, {0, 0, 0, 0}},
      {{css::LengthPercentage::px(80), css::LengthPercentage::px(20), css::LengthPercentage::zero(),
        css::LengthPercentage::zero()},
       50, 200, {40, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_corner_radii(c.corners, c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

TEST(PaintStreamTest, TransformOperationsComeInDeclarationOrderAboutTheOrigin) {
  HandTree t;
  ViewNode& node = t.add(std::nullopt, {10, 20, 100, 50});
  const Rect box{10, 20, 100, 50};
  style_of(node).transform_origin = {css::LengthPercentage::px(0), css::LengthPercentage::percent(100)};
  EXPECT_FALSE(build_transform_ops(node, box).has_value());  // an origin alone transforms nothing

  css::ComputedStyle& style = style_of(node);
  // The percentage is taken of the box width, so 10% of 100 gives the translation of 10 checked
  // below.
  style.translate = css::TwoLengthPercentages{css::LengthPercentage::percent(10), css::LengthPercentage::px(3)};
  style.rotate = css::AngleUnit::turn(0.5f);
  style.scale = css::TwoFloats{2.0f, 3.0f};
  css::TransformFunction skew;
  skew.kind = css::TransformFunction::Kind::SkewX;
  skew.angle = css::AngleUnit::deg(45);
  style.transform = {css::TransformFunction::scale(4, 5), skew};
  const std::optional<TransformItem> ops = build_transform_ops(node, box);
  ASSERT_TRUE(ops.has_value());
  std::vector<TransformOpKind> kinds;
  for (const TransformOp& op : ops->operations) kinds.push_back(op.kind);
  // The separate translate, rotate and scale properties come first, in that order, followed by the
  // transform list. The second Scale is therefore the list's scale(4, 5), and the skew arrives as
  // a matrix.
  EXPECT_EQ(kinds, (std::vector<TransformOpKind>{TransformOpKind::Translate, TransformOpKind::Rotate,
                                                 TransformOpKind::Scale, TransformOpKind::Scale,
                                                 TransformOpKind::Matrix}));
  EXPECT_FLOAT_EQ(ops->operations[0].values[0], 10.0f);
  // Angles come out in radians: half a turn is pi. The skew's matrix entry on the next line is the
  // tangent of 45 degrees, compared with a tolerance because it is computed in floating point.
  EXPECT_FLOAT_EQ(ops->operations[1].values[0], 3.1415927f);
  EXPECT_NEAR(ops->operations[4].values[2], 1.0f, 1e-6);
  // The origin is in page coordinates and not relative to the box: 10 + 0 across, and 20 + 100% of
  // the height 50 = 70 down.
  EXPECT_EQ(ops->origin_x, 10.0f);
  EXPECT_EQ(ops->origin_y, 70.0f);
}

TEST(PaintStreamTest, ScrollContainerWithoutFragmentMeasuresItsContent) {
  HandTree t;
  ViewNode& scroller = t.add(std::nullopt, {0, 0, 100, 100});
  const NodeId root = scroller.node_id;
  ViewNode& tall = t.add(root, {0, 50, 40, 250});
  ViewNode& clipped = t.add(tall.node_id, {0, 0, 40, 900});
  ViewNode& fixed = t.add(root, {0, 0, 40, 2000});
  style_of(fixed).position = css::PositionKind::Fixed;
  t.geometry(scroller.node_id).overflow_y = css::OverflowKind::Auto;
  t.geometry(tall.node_id).overflow_y = css::OverflowKind::Hidden;  // its child shows only inside its padding box
  (void)clipped;
  scroller.attributes.insert_or_assign("data-radix-scroll-area-viewport", "");
  const PaintStream stream = build_paint_stream(t.document, t.paint, {});
  const ScrollContainerItem* scroll = find_item<ScrollContainerItem>(stream, root);
  ASSERT_NE(scroll, nullptr);
  // The tall child ends at 50 + 250 = 300. Its own child would reach 900 but is clipped by it, and
  // the fixed child would reach 2000 but does not scroll with the content, so neither counts.
  EXPECT_EQ(scroll->content_height, 300.0f);
  // The children are only 40 wide, so the content width is the scroller's own 100 and not the
  // extent of what it holds.
  EXPECT_EQ(scroll->content_width, 100.0f);
  EXPECT_EQ(scroll->scrollbar_width, css::ScrollbarWidth::None);
  EXPECT_NE(find_item<OverflowClipItem>(stream, root), nullptr);
}

// The background that colours the canvas is painted once, under the whole page: the root's or body's box that
// gave it paints none of its own (a translucent one would show twice), while a body under a coloured root
// keeps its own.
TEST(PaintStreamTest, TheBackgroundGivenToTheCanvasIsNotPaintedAgainInItsBox) {
  struct Case {
    const char* html;
    bool root_paints;
    bool body_paints;
  };
  // In the first case the root has no background, so the body's goes to the canvas. In the other
  // two the root's own is used, and the body paints only if it has a colour itself.
  const Case cases[] = {
      {R"html(<html><body style="background:rgba(255,0,0,0.5);height:50px"></body></html>)html", false, false},
      {R"html(<html style="background:rgba(0,0,255,0.5)"><body style="background:red;height:50px">)html"
       R"(</body></html>)",
       false, true},
      {R"(<html style="background:blue"><body style="height:50px"></body></html>)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const testing::PaintedDocument laid = lay_out_painted(c.html);
    const PaintStream stream = build_paint_stream(laid.document, laid.paint, {});
    EXPECT_EQ(find_item<BackgroundColorItem>(stream, laid.document.root) != nullptr, c.root_paints);
    EXPECT_EQ(find_item<BackgroundColorItem>(stream, first(laid.document, TagKind::Body)) != nullptr,
              c.body_paints);
  }
}

// A table's captions lie outside its border: its background and border go around its rows alone.
TEST(PaintStreamTest, ATablesBackgroundAndBorderLeaveItsCaptionsOut) {
  const testing::PaintedDocument laid = lay_out_painted(
      R"(<body style="margin:0"><table style="background:blue;border:5px solid red;padding:7px;border-spacing:0">)"
      R"(<caption style="height:10px"></caption><caption style="height:6px;caption-side:bottom"></caption>)"
      R"(<tr><td style="padding:0;width:50px;height:20px"></td></tr></table></body>)");
  const NodeId table = first(laid.document, TagKind::Table);
  const PaintStream stream = build_paint_stream(laid.document, laid.paint, {});
  const BackgroundColorItem* background = find_item<BackgroundColorItem>(stream, table);
  ASSERT_NE(background, nullptr);
  // The cell is 50 by 20, and a border of 5 plus padding of 7 on both sides adds 24 each way,
  // giving 74 by 44. The box starts at y 10, below the top caption, and ends at 54, where the
  // bottom caption begins.
  EXPECT_EQ(background->rect, (Rect{0, 10, 74, 44}));
  const BoxBorderItem* border = find_item<BoxBorderItem>(stream, table);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->rect, (Rect{0, 10, 74, 44}));
}

// Scripts can nest elements far deeper than the call stack allows recursion.
TEST(PaintStreamTest, AHundredThousandLevelDocumentPaintsAndHitTests) {
  constexpr NodeId kDepth = 100'000;
  ViewDocument document = testing::deep_chain_document(kDepth);
  const NodeId top = document.node(document.root)->children.at(0);
  ASSERT_EQ(document.nodes.size(), kDepth + 1);
  for (const auto& [id, live] : document.nodes) {
    NodeGeometry& node = mutable_geometry(document, id);
    node.width = 10;
    node.height = 10;
    node.sticky_translate_x = 1;
    // Ten levels of the chain clip, at offsets 0, 10,000 and so on up to 90,000 from the top,
    // which is where the ten clip rects expected at the deepest node come from.
    if ((id - top) % 10'000 == 0) node.overflow_x = css::OverflowKind::Hidden;
  }
  // Layout is not run here, so the computed paint orders are written into the geometry by hand
  // before the stream is built.
  for (const auto& [id, order] : compute_paint_order(document.nodes, document.root)) {
    mutable_geometry(document, id).paint_order = order;
  }
  const PaintStream stream = build_paint_stream(document, PaintTable{}, {});
  EXPECT_EQ(ids_of<NodeItem>(stream).size(), kDepth + 1);
  const std::vector<NodeId> regions = ids_of<HitTestRegionItem>(stream);
  ASSERT_EQ(regions.size(), kDepth + 1);
  // Regions run from the topmost down, the reverse of painting, so the node painted last comes
  // first. Its id follows from the chain's ids running on from top without gaps.
  EXPECT_EQ(regions.front(), top + kDepth - 1);  // the deepest is topmost
  const HitTestRegionItem* deepest = find_item<HitTestRegionItem>(stream, top + kDepth - 1);
  EXPECT_EQ(deepest->depth, kDepth);
  // Each of the kDepth + 1 nodes, root included, shifts by 1, so the deepest region ends up at x
  // 100,001. A float holds that whole number exactly, which is why equality is enough.
  EXPECT_EQ(deepest->rect.x, static_cast<float>(kDepth + 1));
  EXPECT_EQ(deepest->clip_rects.size(), 10u);
}

}  // namespace
}  // namespace morva::web
