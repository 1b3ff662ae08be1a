/*
 * Builds small trees by hand, with geometry, styles and paint records set directly, and compares
 * the list that build_hit_test_rects makes of them with rectangles worked out from those numbers.
 * The list runs from front to back, so several tests check positions in it as well as contents.
 * One node may have several entries, or none, and rects_of picks them out for the tests that look
 * at a single node.
 */
#include "morva-web/paint/hit_test.h"

#include <gtest/gtest.h>

#include <vector>

#include "paint_stream_fixture.h"

namespace morva::web {
namespace {

using testing::HandTree;
using testing::style_of;

// Keeps the order of the full list, so index 0 is the node's frontmost entry. An empty result
// means that the node has no entry at all, which the select test checks for its option.
std::vector<HitTestRect> rects_of(const std::vector<HitTestRect>& all, NodeId id) {
  std::vector<HitTestRect> found;
  for (const HitTestRect& rect : all) {
    if (rect.node_id == id) found.push_back(rect);
  }
  return found;
}

// Allows for float rounding, as in a line height of 1.2 × 16 or a turn by 90 degrees. Tests whose
// numbers are whole compare the rectangles exactly instead.
void expect_near(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.width, expected.width, 1e-3);
  EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

TEST(HitTestTest, LinkInAParagraphIsHitByItsLineBoxesInLineOrder) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 400, 400}).node_id;
  ViewNode& p = t.add(root, {10, 20, 200, 40}, TagKind::P);
  ViewNode& a = t.add(p.node_id, {10, 20, 200, 40}, TagKind::A);
  t.paint.set_render_kind(a.node_id, RenderKind::LinkRegion);
  // Set on the link alone, this moves each of its rectangles down by 5, while the paragraph's flow
  // stays where it is.
  t.geometry(a.node_id).sticky_translate_y = 5;
  const NodeId text = t.add_text(a.node_id, "wrapped link").node_id;
  const NodeId other = t.add_text(p.node_id, "outside").node_id;
  ParagraphFlowPaint flow;
  flow.content_rect = {10, 20, 200, 40};
  flow.line_count = 2;
  flow.text_runs = {{other, 0, {0, 0, 48, 0, "outside"}},
                    {text, 1, {0, 20, 30, 0, "link"}},
                    {text, 0, {50, 0, 40, 2, "wrapped"}}};
  // The flow is recorded on the paragraph, not on the link, so the link's boxes have to be found
  // through the text nodes below it.
  t.paint.records(p.node_id).paragraph_flow_paint = flow;

  std::vector<HitTestRect> link = rects_of(build_hit_test_rects(t.document, t.paint), a.node_id);
  ASSERT_EQ(link.size(), 2u);
  // line-height normal: 1.2 × the 16 px font; moved by the link's sticky translation
  expect_near(link[0].rect, {62, 25, 40, 19.2f});
  expect_near(link[1].rect, {10, 45, 30, 19.2f});

  // Runs of no width leave the link its border box.
  for (ParagraphTextRunPaint& run : t.paint.records(p.node_id).paragraph_flow_paint->text_runs) run.fragment.width = 0;
  link = rects_of(build_hit_test_rects(t.document, t.paint), a.node_id);
  ASSERT_EQ(link.size(), 1u);
  // The border box {10, 20, 200, 40} still takes the sticky translation of 5.
  EXPECT_EQ(link[0].rect, (Rect{10, 25, 200, 40}));
}

TEST(HitTestTest, FixedElementsEscapeTheClipsOfTheirAncestors) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 800, 600}).node_id;
  ViewNode& scroller = t.add(root, {0, 0, 300, 200});
  // Overflow on one axis is enough: the clip expected below limits both width and height.
  t.geometry(scroller.node_id).overflow_y = css::OverflowKind::Auto;
  t.geometry(scroller.node_id).sticky_translate_x = 7;  // clip rectangles carry the sticky translation
  ViewNode& inside = t.add(scroller.node_id, {0, 0, 300, 900});
  ViewNode& fixed = t.add(scroller.node_id, {0, 0, 100, 50});
  style_of(fixed).position = css::PositionKind::Fixed;
  t.geometry(fixed.node_id).overflow_x = css::OverflowKind::Hidden;
  ViewNode& middle = t.add(fixed.node_id, {0, 0, 80, 40});
  t.geometry(middle.node_id).overflow_y = css::OverflowKind::Clip;
  ViewNode& deep = t.add(middle.node_id, {0, 0, 10, 10});

  const std::vector<HitTestRect> all = build_hit_test_rects(t.document, t.paint);
  EXPECT_EQ(rects_of(all, inside.node_id)[0].clip_rects, (std::vector<Rect>{{7, 0, 300, 200}}));
  EXPECT_TRUE(rects_of(all, fixed.node_id)[0].clip_rects.empty());
  // Clips are listed from the outermost in. The scroller's own {7, 0, 300, 200} is absent, but its
  // sticky translation still shows in the x of 7 on both clips below it.
  EXPECT_EQ(rects_of(all, deep.node_id)[0].clip_rects,
            (std::vector<Rect>{{7, 0, 100, 50}, {7, 0, 80, 40}}));
  EXPECT_TRUE(rects_of(all, scroller.node_id)[0].scroll_container);
  EXPECT_FALSE(rects_of(all, inside.node_id)[0].scroll_container);
}

TEST(HitTestTest, ClipOfARotatedContainerIsTheBoundsOfItsRotatedPaddingBox) {
  HandTree t;
  ViewNode& box = t.add(std::nullopt, {0, 0, 100, 50});
  t.geometry(box.node_id).overflow_x = css::OverflowKind::Hidden;
  style_of(box).transform = {css::TransformFunction::rotate(css::AngleUnit::deg(90))};
  const NodeId child = t.add(box.node_id, {40, 20, 20, 10}).node_id;
  const std::vector<HitTestRect> all = build_hit_test_rects(t.document, t.paint);
  const HitTestRect rect = rects_of(all, child)[0];
  ASSERT_EQ(rect.clip_rects.size(), 1u);
  // The 100 × 50 box has its centre at (50, 25). Turned by 90 degrees it is 50 wide and 100 tall
  // around that point, so it starts at (50 - 25, 25 - 50).
  expect_near(rect.clip_rects[0], {25, -25, 50, 100});
  expect_near(rect.rect, {45, 15, 10, 20});  // turned about the container's centre
}

TEST(HitTestTest, OpenSelectListComesFirstAndCoversTheControl) {
  HandTree t;
  const NodeId root = t.add(std::nullopt, {0, 0, 800, 600}).node_id;
  ViewNode& select = t.add(root, {10, 10, 100, 20}, TagKind::Select);
  const NodeId option = t.add(select.node_id, {10, 30, 100, 20}, TagKind::Option).node_id;
  ViewNode& cover = t.add(root, {0, 0, 400, 400});
  // The cover lies over the select and has a higher z-index, so without the open list it would be
  // hit first.
  style_of(cover).z_index = 10;
  t.geometry(cover.node_id).layout_fragment = Fragment{{0, 0, 400, 400}, {}, {}, {}, {}, 10};
  SelectControlPaint paint;
  paint.popup = SelectPopupPaint{{10, 30, 120, 60}, {}};
  t.paint.records(select.node_id).form_control_paint = FormControlPaint{{FormControlPaintKind::Select{paint}}, std::nullopt};
  t.paint.set_render_kind(select.node_id, RenderKind::Select);
  // The fragment starts at (12, 14) while the geometry says (10, 10), so the popup has to move by
  // (2, 4) along with its control.
  t.geometry(select.node_id).layout_fragment = Fragment{{12, 14, 100, 20}, {}, {}, {}, {}, 0};

  const std::vector<HitTestRect> all = build_hit_test_rects(t.document, t.paint);
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all[0].is_popup);
  EXPECT_EQ(all[0].node_id, select.node_id);
  // The popup {10, 30, 120, 60} moves to {12, 34, 120, 60}. United with the control's {12, 14,
  // 100, 20} it spans y from 14 to 94, hence the height of 80.
  EXPECT_EQ(all[0].rect, (Rect{12, 14, 120, 80}));  // the popup, moved onto the fragment, united with the control
  EXPECT_EQ(all[0].z_index, 1000);
  EXPECT_EQ(all[0].depth, 1001u);
  EXPECT_EQ(all[1].node_id, cover.node_id);
  EXPECT_TRUE(rects_of(all, option).empty());  // content of a select is hit through the select
  // One entry is the open list and the other is the control itself, which keeps its normal place
  // in the order.
  EXPECT_EQ(rects_of(all, select.node_id).size(), 2u);
}

TEST(HitTestTest, PathsAreHitAlongTheirOutlineAtLeastTwelvePixelsWide) {
  // The svg starts at (100, 50), so "M10 10 L110 10" runs from (110, 60) to (210, 60). Widened by
  // 6 on every side, that is {104, 54, 112, 12}. The closing z counts as a segment too: its
  // diagonal gives the third rectangle of the second case.
  const struct {
    const char* d;
    bool view_box;
    std::vector<Rect> expected;
  } cases[] = {
      {"M10 10 L110 10", false, {{104, 54, 112, 12}}},  // stroke width 2: 6 px either side of the outline
      {"M10 10 h100 v20 z", false, {{104, 54, 112, 12}, {204, 54, 12, 32}, {104, 54, 112, 32}}},
      {"M10 10 L110 10", true, {}},
      {"M5 5", false, {}},
      {"  ", false, {}},
  };
  for (const auto& c : cases) {
    HandTree t;
    const NodeId root = t.add(std::nullopt, {0, 0, 800, 600}).node_id;
    ViewNode& svg = t.add(root, {100, 50, 200, 100}, TagKind::Svg);
    // With a viewBox the same outline is expected to give no entries.
    if (c.view_box) svg.attributes.insert_or_assign("viewBox", "0 0 10 10");
    ViewNode& g = t.add(svg.node_id, {}, TagKind::Unknown);
    ViewNode& path = t.add(g.node_id);
    path.tag = ElementTag::from_name("path");
    path.attributes.insert_or_assign("d", c.d);
    style_of(path).stroke_width = 2;
    const std::vector<HitTestRect> segments = rects_of(build_hit_test_rects(t.document, t.paint), path.node_id);
    std::vector<Rect> rects;
    for (const HitTestRect& segment : segments) {
      rects.push_back(segment.rect);
      EXPECT_TRUE(segment.hit_testable);
      EXPECT_EQ(segment.z_index, 0);
    }
    // An empty expectation also shows that a path without segments does not fall back to a box.
    EXPECT_EQ(rects, c.expected) << c.d;
  }
}

TEST(HitTestTest, TiesGoToTheDeeperNodeThenTheLargerId) {
  HandTree t;
  ViewNode& root = t.add(std::nullopt, {0, 0, 100, 100});
  ViewNode& a = t.add(root.node_id, {0, 0, 10, 10});
  ViewNode& b = t.add(root.node_id, {0, 0, 10, 10});
  ViewNode& deep = t.add(a.node_id, {0, 0, 10, 10});
  ViewNode& hidden = t.add(root.node_id, {0, 0, 10, 10});
  // Levels the paint order, so that only depth and id are left to decide.
  for (ViewNode* node : {&root, &a, &b, &deep, &hidden}) t.geometry(node->node_id).paint_order = 0;
  style_of(hidden).visibility = css::Visibility::Hidden;
  const std::vector<HitTestRect> all = build_hit_test_rects(t.document, t.paint);
  std::vector<NodeId> order;
  for (const HitTestRect& rect : all) order.push_back(rect.node_id);
  // `deep` is two levels down and comes first. The three children of the root follow by falling
  // id, the last one added being the largest, and the root comes last.
  EXPECT_EQ(order, (std::vector<NodeId>{deep.node_id, hidden.node_id, b.node_id, a.node_id, root.node_id}));
  // A hidden node keeps its entry and its place in the order; only the flag tells that it cannot
  // be hit.
  EXPECT_FALSE(rects_of(all, hidden.node_id)[0].hit_testable);
  EXPECT_TRUE(rects_of(all, b.node_id)[0].hit_testable);
}

}  // namespace
}  // namespace morva::web
