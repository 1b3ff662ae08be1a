/*
 * Turns small HTML snippets into view documents, gives nodes hand-written boxes instead of running
 * layout, and checks the paint data derived from them. In most tests the payload check fills a
 * PaintTable from the document, and the test then reads kinds, geometry, sources and text runs
 * back from that table. The table outlives a single pass, so several tests run the check twice to
 * see what is replaced, cleared or kept. A null last argument covers the whole document, while a
 * list of node ids limits the rebuild to those nodes. The later tests call the table, the
 * replaced-element payload and the SVG sizing directly, without a full pass.
 */
#include "morva-web/paint/render_payloads.h"

#include <gtest/gtest.h>

#include <string>

#include "first_element.h"
#include "morva-base/testing/log_capture.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/paint/replaced_paint.h"

namespace morva::web {
namespace {

// The empty FetchedTexts means a document is built from its markup alone. Tests hold references
// into the returned BuiltDocument, so it has to stay in scope for as long as they are used.
BuiltDocument build(std::string_view html) { return build_view_document(html, FetchedTexts{}); }

using testing::first;

ViewNode& node(ViewDocument& document, NodeId id) { return document.nodes.at(id); }

NodeGeometry& placed(ViewDocument& document, NodeId id) { return mutable_geometry(document, id); }

// Writes only the four box numbers. Other geometry, such as text_fragments, keeps its value, so a
// test may set the box and the fragments in either order.
void place(ViewDocument& document, NodeId id, float x, float y, float width, float height) {
  NodeGeometry& node = placed(document, id);
  node.x = x;
  node.y = y;
  node.width = width;
  node.height = height;
}

// The payload claims to be an image but carries neither a source nor geometry, so one call has to
// report two violations for the same node.
TEST(RenderPayloadsTest, ImagePayloadWithoutRecordsLogsBothViolationsSourceFirst) {
  BuiltDocument built = build("<div></div>");
  ViewDocument& document = built.document;
  const NodeId id = first(document, TagKind::Div);
  RenderPayload image;
  image.node_id = id;
  image.render_kind = RenderKind::Image;
  base::testing::LogCapture log(kRenderPayloadsLogger);
  log_payload_contract_violations(document, std::span(&image, 1));
  const std::string text = log.text();
  const std::string prefix = "view render payload contract violation for node NodeId(" + std::to_string(id) + "): ";
  const std::size_t source = text.find(prefix + "image payload did not populate replaced_paint_source");
  // The newline is part of the search because "replaced_paint" is also the start of
  // "replaced_paint_source". Without it this search would stop at the source message, and the
  // order check below would compare a position with itself.
  const std::size_t geometry = text.find(prefix + "image payload did not populate replaced_paint\n");
  ASSERT_NE(source, std::string::npos) << text;
  ASSERT_NE(geometry, std::string::npos) << text;
  EXPECT_LT(source, geometry);
}

TEST(RenderPayloadsTest, ImageInParagraphIsAnAtomicItemOnTheFirstLayout) {
  BuiltDocument built = build(R"(<p>ab<img src="a.png" width="20" height="10"></p>)");
  ViewDocument& document = built.document;
  const NodeId p = first(document, TagKind::P);
  const NodeId img = first(document, TagKind::Img);
  PaintTable paint;
  // The table starts without a kind for the image, so the paragraph cannot depend on an earlier
  // pass having marked it as one.
  ASSERT_EQ(paint.render_kind(img), RenderKind::None);
  place(document, p, 10, 10, 200, 20);
  place(document, img, 26, 12, 20, 10);
  base::testing::LogCapture log(kRenderPayloadsLogger);
  check_render_payloads(document, paint, nullptr);
  // An empty log means that the pass left no payload breaking its contract.
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(paint.render_kind(img), RenderKind::Image);
  EXPECT_EQ(paint.replaced_paint_source(img), "a.png");
  const ParagraphFlowPaint* flow = paint.paragraph_flow_paint(p);
  ASSERT_NE(flow, nullptr);
  ASSERT_EQ(flow->atomic_items.size(), 1u);
  EXPECT_EQ(flow->atomic_items[0].node_id, img);
  // Item rects are relative to the paragraph: 26 - 10 = 16 across and 12 - 10 = 2 down, with the
  // size unchanged.
  EXPECT_EQ(flow->atomic_items[0].rect, (Rect{16, 2, 20, 10}));
  EXPECT_EQ(flow->line_count, 1u);
}

// Two text nodes of equal height sit side by side, the second lower by the gap. A difference of
// exactly 0.5 still counts as the same line, while 0.6 starts a new one.
TEST(RenderPayloadsTest, TextRunsShareALineWithinHalfAPixel) {
  for (const float gap : {0.5f, 0.6f}) {
    BuiltDocument built = build("<p>a<span>b</span></p>");
    ViewDocument& document = built.document;
    const NodeId p = first(document, TagKind::P);
    place(document, p, 0, 0, 100, 40);
    // The runs belong to the text nodes, not to the elements around them, so the boxes and
    // fragments are set on the first child of the paragraph and of the span.
    const NodeId a = node(document, p).children[0];
    const NodeId b = node(document, first(document, TagKind::Span)).children[0];
    place(document, a, 0, 10, 8, 16);
    place(document, b, 8, 10 + gap, 8, 16);
    placed(document, a).text_fragments = {{0, 0, 8, 0, "a"}};
    placed(document, b).text_fragments = {{0, 0, 8, 0, "b"}};
    // An empty temporary table is enough here, because the flow is computed from the document's
    // geometry and not from earlier records.
    const std::optional<RenderPayload> payload = build_render_payload(document, PaintTable{}, p);
    ASSERT_TRUE(payload && payload->paragraph_flow_paint);
    const ParagraphFlowPaint& flow = *payload->paragraph_flow_paint;
    ASSERT_EQ(flow.text_runs.size(), 2u);
    EXPECT_EQ(flow.text_runs[1].line_index, gap <= 0.5f ? 0u : 1u) << gap;
    EXPECT_EQ(flow.line_count, gap <= 0.5f ? 1u : 2u) << gap;
    // The run takes its height from the text node's box: the node is at 10, the paragraph at 0 and
    // the fragment at 0 within the node.
    EXPECT_FLOAT_EQ(flow.text_runs[0].fragment.y, 10.0f);
  }
}

TEST(RenderPayloadsTest, RenderKindsByTag) {
  BuiltDocument built = build(
      R"(<a>x</a><a href="/">y</a><ul><li>i</li></ul><table><tr><td>c</td></tr></table><div></div><!--c-->)");
  ViewDocument& document = built.document;
  // The first anchor has no href and is made a flex container, yet a plain Box is expected; the
  // div with inline-flex becomes a FlexBox.
  node(document, first(document, TagKind::A)).computed_style.make_mut().display = css::Display::Flex;
  node(document, first(document, TagKind::Div)).computed_style.make_mut().display = css::Display::InlineFlex;
  PaintTable paint;
  check_render_payloads(document, paint, nullptr);
  EXPECT_EQ(paint.render_kind(first(document, TagKind::A)), RenderKind::Box);
  // The index counts matches from zero, so 1 selects the second anchor, the one with an href.
  EXPECT_EQ(paint.render_kind(first(document, TagKind::A, 1)), RenderKind::LinkRegion);
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Ul)), RenderKind::List);
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Tr)), RenderKind::TableRow);
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Td)), RenderKind::TableCell);
  // The markup has no tbody. HTML parsing supplies one around the row, and it is painted with the
  // kind of a table.
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Tbody)), RenderKind::Table);
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Div)), RenderKind::FlexBox);
  // A list item without a box shows no marker.
  EXPECT_EQ(paint.render_kind(first(document, TagKind::Li)), RenderKind::Box);
}

TEST(RenderPayloadsTest, TextTakesTheGradientOfTheNearestTextClippedAncestor) {
  BuiltDocument built = build("<div><span>t</span></div>");
  ViewDocument& document = built.document;
  const NodeId div = first(document, TagKind::Div);
  const NodeId span = first(document, TagKind::Span);
  const NodeId text = node(document, span).children[0];
  css::ComputedStyle& owner = node(document, div).computed_style.make_mut();
  owner.background_clip = css::BackgroundClip::Text;
  // One default entry is enough for the div to count as having a background image. The span clips
  // to text too but has no image, so the search passes it and goes on to the div.
  owner.background_image.resize(1);
  node(document, span).computed_style.make_mut().background_clip = css::BackgroundClip::Text;  // no image: skipped
  place(document, div, 1, 2, 30, 40);
  PaintTable paint;
  check_render_payloads(document, paint, nullptr);
  const ViewNode& run = node(document, text);
  ASSERT_NE(paint.text_gradient_paint_area(text), nullptr);
  // The area records both the owning node and the owner's box, so the gradient spans the div and
  // not just the text.
  EXPECT_EQ(*paint.text_gradient_paint_area(text), (TextGradientArea{div, Rect{1, 2, 30, 40}}));
  // The pass also writes the clip and the image into the text node's own style, which is why the
  // second pass has to undo them there as well as in the table.
  EXPECT_EQ(run.computed_style->background_clip, css::BackgroundClip::Text);
  EXPECT_EQ(run.computed_style->background_image.size(), 1u);

  // Once the owner stops clipping, the text goes back to painting its own colour.
  node(document, div).computed_style.make_mut().background_clip = css::BackgroundClip::BorderBox;
  check_render_payloads(document, paint, nullptr);
  EXPECT_EQ(paint.text_gradient_paint_area(text), nullptr);
  EXPECT_EQ(node(document, text).computed_style->background_clip, css::BackgroundClip::BorderBox);
  EXPECT_TRUE(node(document, text).computed_style->background_image.empty());
}

TEST(RenderPayloadsTest, EditedTextAndCaretSurviveRelayout) {
  BuiltDocument built = build(R"(<input value="v"><button>Go</button>)");
  ViewDocument& document = built.document;
  ElementTextPaint edited;
  edited.text = "typed";
  edited.caret = FormControlCaretPaint{5};
  const NodeId input = first(document, TagKind::Input);
  PaintTable paint;
  // Stores the edit as if it came from before the pass. The markup still says "v", so rebuilding
  // the text from the attribute would lose both "typed" and the caret.
  paint.records(input).element_text_paint = edited;
  check_render_payloads(document, paint, nullptr);
  ASSERT_NE(paint.element_text_paint(input), nullptr);
  EXPECT_EQ(*paint.element_text_paint(input), edited);
  EXPECT_EQ(paint.render_kind(input), RenderKind::TextInput);
}

TEST(RenderPayloadsTest, TextPaintRunsFollowTheTextFragments) {
  BuiltDocument built = build("<p>ab</p>");
  ViewDocument& document = built.document;
  const NodeId p = first(document, TagKind::P);
  const NodeId text = node(document, p).children[0];
  placed(document, text).text_fragments = {{0, 0, 8, 0, "a"}, {10, 0, 8, 2, "b"}};
  // A node outside the document's tree keeps no runs once the whole document is painted again.
  const NodeId loose = document.create_synthetic_text_node("z", css::ComputedStyle(), "before");
  PaintTable paint;
  paint.set_text_paint_runs(loose, {{0, 0, 8, 0, "z"}});
  build_paint_records(document, paint, nullptr);
  // The two fragments become one run. It reaches from 0 to 10 + 8 = 18, and the gap between 8 and
  // 10 shows up as a space in the text.
  EXPECT_EQ(paint.text_paint_runs(text), (std::vector<PositionedTextFragment>{{0, 0, 18, 0, "a b"}}));
  EXPECT_TRUE(paint.text_paint_runs(loose).empty());
  placed(document, text).text_fragments.clear();
  // Limits the pass to the text node. With its fragments gone the earlier run must be removed, not
  // left over from the last pass.
  check_render_payloads(document, paint, std::vector<NodeId>{text});
  EXPECT_TRUE(paint.text_paint_runs(text).empty());
}

TEST(RenderPayloadsTest, ASubtreeRebuildLeavesTheOtherNodesRecordsAlone) {
  BuiltDocument built = build(R"(<div><img src="a.png"></div><div><img src="b.png"></div>)");
  ViewDocument& document = built.document;
  const NodeId a = first(document, TagKind::Img);
  const NodeId b = first(document, TagKind::Img, 1);
  place(document, a, 0, 0, 10, 10);
  place(document, b, 0, 20, 10, 10);
  PaintTable paint;
  check_render_payloads(document, paint, nullptr);
  ASSERT_NE(paint.replaced_paint(b), nullptr);
  // Copies the geometry instead of keeping the pointer, because the pointer leads into the table
  // and would show any later change on both sides of the comparison.
  const ReplacedPaintGeometry before_b = *paint.replaced_paint(b);
  place(document, a, 5, 0, 10, 10);
  // Both images move by 5, but only the first is listed for the rebuild. The second keeps its old
  // record, which differs from its new box, and that proves it was not touched.
  place(document, b, 5, 20, 10, 10);
  check_render_payloads(document, paint, std::vector<NodeId>{a});
  EXPECT_EQ(paint.replaced_paint(a)->rect.x, 5.0f);
  EXPECT_EQ(*paint.replaced_paint(b), before_b);
  EXPECT_EQ(paint.render_kind(b), RenderKind::Image);
}

TEST(PaintTableTest, UnknownIdsReadEmptyAndOnlyRecordsMakeRows) {
  PaintTable paint;
  EXPECT_EQ(paint.render_kind(1'000'000), RenderKind::None);
  EXPECT_TRUE(paint.text_paint_runs(1'000'000).empty());
  EXPECT_EQ(paint.find(3), nullptr);
  paint.set_render_kind(4, RenderKind::Image);
  EXPECT_EQ(paint.render_kind(4), RenderKind::Image);
  // The kind is stored apart from the record rows, so setting it leaves find() without a result,
  // while records() creates the row on demand.
  EXPECT_EQ(paint.find(4), nullptr) << "a render kind alone makes no row";
  paint.records(4).replaced_paint_source = std::string("x.png");
  EXPECT_EQ(paint.replaced_paint_source(4), "x.png");
  EXPECT_EQ(paint.replaced_paint(4), nullptr);
  paint.records(4).replaced_paint = ReplacedPaintGeometry{.rect = {1, 2, 3, 4}};
  // Clears the geometry but keeps the row and its source, since the source does not depend on
  // where the element is placed.
  paint.drop_replaced_paint();
  EXPECT_EQ(paint.replaced_paint(4), nullptr);
  EXPECT_EQ(paint.replaced_paint_source(4), "x.png") << "only the geometry follows layout";

  NodeTable<int> table;
  EXPECT_EQ(table[7], 0);
  table.at(7) = 3;
  // Asking for id 7 makes room for ids 0 to 7, hence 8 rows. Resetting id 7 restores the default
  // without shrinking the table, and resetting id 100, past the end, does not grow it.
  EXPECT_EQ(table.size(), 8u);
  EXPECT_EQ(table[7], 3);
  table.reset(7);
  table.reset(100);
  EXPECT_EQ(table[7], 0);
  EXPECT_EQ(table.size(), 8u);
  // Room asked for one more id at a time moves the rows only now and then, not on every request.
  int moves = 0;
  // The address of row 0 changes when the rows are moved to new storage, so comparing it after a
  // request counts the moves.
  const int* first = &table.at(0);
  for (std::size_t ids = 9; ids <= 4'096; ++ids) {
    table.reserve(ids);
    if (&table.at(0) != first) ++moves;
    first = &table.at(0);
  }
  // Doubling from 8 to 4096 takes 9 steps, so 12 leaves a little slack, while growing to the exact
  // size would move the rows on nearly all of the 4088 requests.
  EXPECT_LE(moves, 12);
  EXPECT_EQ(table.size(), 8u) << "room is not rows";
}

TEST(ReplacedPayloadTest, ObjectFitPlacesTheImageInItsContentBox) {
  struct Case {
    css::ObjectFit fit;
    Rect rect;
    bool clipped;
    // Not a one-to-one copy of object-fit: None and ScaleDown are both expected to report Contain,
    // so the rect and the clip carry the difference.
    ReplacedFitMode mode;
  };
  const Case cases[] = {
      {css::ObjectFit::Contain, {0, 25, 100, 50}, false, ReplacedFitMode::Contain},
      {css::ObjectFit::Cover, {-50, 0, 200, 100}, true, ReplacedFitMode::Cover},
      {css::ObjectFit::Fill, {0, 0, 100, 100}, false, ReplacedFitMode::Fill},
      {css::ObjectFit::None, {-50, 0, 200, 100}, true, ReplacedFitMode::Contain},
      {css::ObjectFit::ScaleDown, {0, 25, 100, 50}, false, ReplacedFitMode::Contain},
  };
  // The image is 200 × 100 by its attributes and its box is 100 × 100. Contain scales by 0.5 to
  // 100 × 50 and centres it at (100 - 50) / 2 = 25. Cover keeps the height of 100, so the width of
  // 200 starts at -50 and needs a clip.
  for (const Case& c : cases) {
    BuiltDocument built = build(R"(<img src="a.png" width="200" height="100">)");
    ViewNode& img = node(built.document, first(built.document, TagKind::Img));
    place(built.document, img.node_id, 0, 0, 100, 100);
    img.computed_style.make_mut().object_fit = c.fit;
    RenderPayload payload;
    replaced_payload(img, geometry(built.document, img.node_id), payload);
    ASSERT_TRUE(payload.replaced_paint);
    EXPECT_EQ(payload.replaced_paint->rect, c.rect) << static_cast<int>(c.fit);
    EXPECT_EQ(payload.replaced_paint->clip_rect.has_value(), c.clipped);
    EXPECT_EQ(payload.replaced_paint->fit_mode, c.mode);
    EXPECT_EQ(payload.render_kind, RenderKind::Image);
  }
}

TEST(ReplacedPayloadTest, SourcesAndDefaultSizes) {
  BuiltDocument built = build(
      R"(<img src="x.png"><video></video><canvas width="abc"></canvas><img>)"
      R"(<svg viewBox="0 0 24 24"/>)");
  ViewDocument& document = built.document;
  for (const TagKind kind : {TagKind::Img, TagKind::Video, TagKind::Canvas, TagKind::Svg}) {
    place(document, first(document, kind), 0, 0, 600, 300);
  }
  RenderPayload image;
  replaced_payload(node(document, first(document, TagKind::Img)), geometry(document, first(document, TagKind::Img)),
                   image);
  EXPECT_EQ(image.replaced_paint->rect, (Rect{0, 0, 600, 300}));  // 300 × 150 contained
  EXPECT_EQ(image.replaced_paint->fit_mode, ReplacedFitMode::Fill);

  const NodeId video_id = first(document, TagKind::Video);
  RenderPayload video;
  replaced_payload(node(document, video_id), geometry(document, video_id), video);
  // A video without a src still gets a source, made from its own node id, so two such videos in a
  // document do not share one.
  EXPECT_EQ(video.replaced_paint_source, "morva-live-video:" + std::to_string(video_id));

  ViewNode& canvas_node = node(document, first(document, TagKind::Canvas));
  // The width "abc" cannot be read, so the canvas falls back to 300 × 150. With object-fit none it
  // is drawn at that size and centred: (600 - 300) / 2 = 150 and (300 - 150) / 2 = 75.
  canvas_node.computed_style.make_mut().object_fit = css::ObjectFit::None;
  RenderPayload canvas;
  // The kind is set beforehand to show that a canvas keeps the kind it came with, where an img has
  // its kind set to Image.
  canvas.render_kind = RenderKind::Box;
  replaced_payload(canvas_node, geometry(document, canvas_node.node_id), canvas);
  EXPECT_EQ(canvas.replaced_paint->rect, (Rect{150, 75, 300, 150}));
  EXPECT_EQ(canvas.render_kind, RenderKind::Box);
  EXPECT_FALSE(canvas.replaced_paint_source);

  RenderPayload without_url;
  // This img has neither a src nor a box from the loop above; the call leaves the payload without
  // geometry and without a kind.
  const NodeId bare_img = first(document, TagKind::Img, 1);
  replaced_payload(node(document, bare_img), geometry(document, bare_img), without_url);
  EXPECT_FALSE(without_url.replaced_paint);
  EXPECT_EQ(without_url.render_kind, RenderKind::None);
}

TEST(ReplacedPayloadTest, InlineSvgGainsTheSizeItIsDrawnAt) {
  // The missing attributes go in just before the end of the opening tag, here ahead of "/>". Whole
  // numbers are written without a fraction.
  EXPECT_EQ(sized_inline_svg_markup(R"(<svg viewBox="0 0 24 24"/>)", 24.0f, 24.5f),
            R"(<svg viewBox="0 0 24 24" width="24" height="24.5"/>)");
  // An existing width is kept even though it differs from the drawn one, and only the height is
  // added.
  EXPECT_EQ(sized_inline_svg_markup(R"(<svg width="5" viewBox="0 0 1 1"><g/></svg>)", 10.0004f, 7.25f),
            R"(<svg width="5" viewBox="0 0 1 1" height="7.25"><g/></svg>)");
  const std::string both = R"(<svg width='1' height='2'></svg>)";
  EXPECT_EQ(sized_inline_svg_markup(both, 3.0f, 4.0f), both);
  // A zero size leaves the markup as it was, and so does a tag that never closes, as in the next
  // line.
  EXPECT_EQ(sized_inline_svg_markup("<svg viewBox='0 0 1 1'>", 0.0f, 4.0f), "<svg viewBox='0 0 1 1'>");
  EXPECT_EQ(sized_inline_svg_markup("<svg", 3.0f, 4.0f), "<svg");
}

}  // namespace
}  // namespace morva::web
