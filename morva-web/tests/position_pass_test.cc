/*
 * Checks how laid-out boxes get their final place in the document. The first three tests call
 * single helpers with hand-made styles and fragments: absolute boxes, containing blocks and the
 * merging of text runs. The others parse a snippet of HTML into a Page, change computed styles
 * directly, run sizing and then positioning, and read the geometry back by element id. Two of them
 * compare whole documents, one after a second layout and one between the two variants of the
 * position pass.
 */
#include "morva-web/layout/position_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "morva-web/dom/build.h"
#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;

// A built document whose elements are all blocks until a test styles them otherwise.
struct Page {
  // Styles are written straight into the nodes, with no cascade run here, so a test sees the
  // defaults of the builder plus its own changes. Text nodes are skipped and keep their style.
  explicit Page(std::string_view html) : document(build_view_document(html, FetchedTexts{}).document) {
    for (auto& [id, node] : document.nodes) {
      if (node.kind.is_element()) node.computed_style.make_mut().display = css::Display::Block;
    }
  }

  css::ComputedStyle& style(std::string_view element_id) { return node(element_id).computed_style.make_mut(); }
  // Both lookups use at, so a misspelt element id throws instead of adding an entry.
  ViewNode& node(std::string_view element_id) { return document.nodes.at(document.id_index.at(std::string(element_id))); }
  const NodeGeometry& geometry(std::string_view element_id) {
    // The namespace has to be named, because inside Page the member function geometry hides the
    // free function.
    return web::geometry(document, document.id_index.at(std::string(element_id)));
  }

  // The order matters: sizes are computed from the host, positions from the sizes, and the paint
  // records are built once the document has been positioned. The host is built anew on each call,
  // so styles changed between two calls are picked up. Passing a const SizePassOutput keeps its
  // text fragments intact.
  void lay_out(float width = 800.0f, float height = 600.0f) {
    const testing::FixedAdvanceTextMeasurer measurer;
    const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
    const SizePassOutput sizes = compute_sizes(host, width, height, measurer);
    compute_positions(document, sizes);
    build_paint_records(document, paint, &sizes.boxes.boxes);
  }

  ViewDocument document;
  PaintTable paint;
};

TEST(PositionPassTest, AbsoluteBoxesResolveAgainstTheirContainingBlock) {
  css::ComputedStyle style;
  style.position = css::PositionKind::Absolute;
  style.left = LengthPercentageAuto::px(10.0f);
  style.right = LengthPercentageAuto::px(10.0f);
  const Rect cb{50.0f, 30.0f, 200.0f, 100.0f};
  // The measured size is 40 by 20. Left and right together fix the width at 200 - 10 - 10 = 180,
  // so the 40 is not used, while the height has no insets and stays at 20.
  EXPECT_EQ(resolve_absolute_box(style, 0, 0, 40, 20, cb, std::nullopt), (Rect{60, 30, 180, 20}));

  // Over-constrained with both margins auto: they share what is left, negative too.
  style.width = LengthPercentageAuto::px(100.0f);
  // Insets and width leave 200 - 20 - 100 = 80, or 40 for each margin. With a width of 240 the
  // remainder is -60, so each margin is -30 and the box starts to the left of its containing
  // block.
  style.margin.left = style.margin.right = LengthPercentageAuto::automatic();
  EXPECT_EQ(resolve_absolute_box(style, 0, 0, 40, 20, cb, std::nullopt).x, 50 + 10 + 40);
  style.width = LengthPercentageAuto::px(240.0f);
  EXPECT_EQ(resolve_absolute_box(style, 0, 0, 40, 20, cb, std::nullopt).x, 50 + 10 - 30);

  // Anchored by right alone, a max-width shrinks the box and keeps its right edge.
  css::ComputedStyle right;
  right.position = css::PositionKind::Absolute;
  right.right = LengthPercentageAuto::px(20.0f);
  right.width = LengthPercentageAuto::px(100.0f);
  // The right edge lies at 250 - 20 = 230. The limited width must be subtracted from it, 230 - 60
  // = 170; using the specified 100 would leave the box at 130, away from its anchor.
  right.max_width = LengthPercentageAuto::px(60.0f);
  EXPECT_EQ(resolve_absolute_box(right, 0, 0, 0, 0, cb, std::nullopt), (Rect{50 + 120, 30, 60, 0}));

  // Without insets the static position holds; a content-box width gains the frame.
  css::ComputedStyle still;
  still.position = css::PositionKind::Absolute;
  still.width = LengthPercentageAuto::px(50.0f);
  still.padding.left = css::LengthPercentage::px(5.0f);
  // The static position 7, 9 is relative to the containing block, giving 50 + 7 and 30 + 9. The
  // width is 50 plus 5 of padding, and the height is the measured 12.
  EXPECT_EQ(resolve_absolute_box(still, 7, 9, 0, 12, cb, std::nullopt), (Rect{57, 39, 55, 12}));
}

TEST(PositionPassTest, ContainingBlocksComeFromPositionTransformsAndWillChange) {
  css::ComputedStyle style;
  EXPECT_FALSE(establishes_containing_block(style));
  // Naming a property is not enough by itself: opacity leaves the answer false, and transform
  // makes it true wherever it stands in the list.
  style.will_change.kind = css::WillChange::Kind::Properties;
  style.will_change.properties = {"opacity"};
  EXPECT_FALSE(establishes_containing_block(style));
  style.will_change.properties = {"opacity", "transform"};
  EXPECT_TRUE(establishes_containing_block(style));
  css::ComputedStyle relative;
  relative.position = css::PositionKind::Relative;
  EXPECT_TRUE(establishes_containing_block(relative));
}

TEST(PositionPassTest, TextFragmentsMergeIntoRunsWithinHalfAPixel) {
  const std::vector<PositionedTextFragment> fragments{
      {0, 0, 16, 0, "ab"}, {16, 0.5f, 16, 8, "cd"}, {32, 1.1f, 16, 0, "e "}, {48, 1.1f, 8, 8, "f"}};
  // The second fragment is 0.5 lower than the first and still joins it, for a width of 16 + 16 =
  // 32. The third, at 1.1, is more than half a pixel from either and starts a new run, which the
  // fourth joins at the same height.
  const std::vector<PositionedTextFragment> runs = merge_text_runs(fragments);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "ab cd");  // a space before a fragment joins as one space
  EXPECT_EQ(runs[0].width, 32);
  EXPECT_EQ(runs[1].text, "e f");  // the run already ends in white space
  EXPECT_EQ(runs[1].space_before, 0);
  EXPECT_TRUE(merge_text_runs({}).empty());
}

TEST(PositionPassTest, BoxesLandInDocumentSpaceAndARerunChangesNothing) {
  Page page(R"(<body><div id="a">hello world</div><div id="b"><p id="c">x</p></div></body>)");
  page.style("a").margin.top = LengthPercentageAuto::px(10.0f);
  page.style("b").padding.left = css::LengthPercentage::px(20.0f);
  page.style("b").position = css::PositionKind::Relative;
  // A relative offset moves the box after normal flow has placed it, so b ends 5 above the bottom
  // of a.
  page.style("b").bottom = LengthPercentageAuto::px(5.0f);
  page.style("b").overflow.y = css::OverflowKind::Hidden;
  page.lay_out();
  const NodeGeometry& c = page.geometry("c");
  const NodeGeometry& b = page.geometry("b");
  EXPECT_FLOAT_EQ(c.x, b.x + 20);
  EXPECT_FLOAT_EQ(c.y, b.y);
  ASSERT_TRUE(c.layout_fragment);
  EXPECT_EQ(c.layout_fragment->border_rect, (Rect{c.x, c.y, c.width, c.height}));
  // Only bottom set: the record completes top as its negation and the box moves up.
  const NodeId b_id = page.document.id_index.at("b");
  // Index 0 holds top and index 2 holds bottom. The two horizontal entries are 0 because neither
  // side was set.
  EXPECT_EQ(page.document.resolved_offsets.at(b_id), (std::array<float, 4>{-5, 0, 5, 0}));
  const NodeGeometry& a = page.geometry("a");
  EXPECT_FLOAT_EQ(b.y, a.y + a.height - 5);
  EXPECT_EQ(b.overflow_y, css::OverflowKind::Hidden);
  const NodeId text = page.node("a").children.front();
  EXPECT_EQ(page.paint.text_paint_runs(text).size(), 1u);

  // The copy must be taken before the second layout, which writes into the same document. If the
  // pass added offsets to the old geometry instead of starting afresh, b would rise by another 5
  // and the comparison would fail.
  const ViewDocument before = page.document;
  page.lay_out();
  for (const auto& [id, live] : page.document.nodes) {
    const NodeGeometry& node = geometry(page.document, id);
    const NodeGeometry& old = geometry(before, id);
    EXPECT_EQ(node.layout_fragment, old.layout_fragment) << id;
    EXPECT_EQ((Rect{node.x, node.y, node.width, node.height}), (Rect{old.x, old.y, old.width, old.height})) << id;
    EXPECT_EQ(node.text_fragments, old.text_fragments) << id;
    EXPECT_EQ(node.paint_order, old.paint_order) << id;
  }
}

// The pass that moves the size pass's text fragments onto their nodes places every node as the copying pass
// does, and leaves none behind.
TEST(PositionPassTest, TakingTheTextFragmentsPlacesNodesAsCopyingThemDoes) {
  // At a layout width of 120 the first paragraph has to wrap, so its node owns several fragments.
  // The second block has a relative offset, so shifted text is compared too.
  Page page(R"(<body><p id="a">one two three four five six seven eight nine ten eleven twelve</p>)"
            R"(<div id="b"><span>x</span> tail text</div></body>)");
  page.style("b").position = css::PositionKind::Relative;
  page.style("b").left = LengthPercentageAuto::px(7.0f);
  const testing::FixedAdvanceTextMeasurer measurer;
  const ViewDocumentLayoutHost host = build_whole_document_host(page.document.nodes, page.document.root);
  SizePassOutput sizes = compute_sizes(host, 120.0f, 600.0f, measurer);
  // Without this check the later test for emptiness would also pass if no fragments had been made
  // at all.
  ASSERT_FALSE(sizes.text_fragments.empty());
  ViewDocument copied = page.document;
  // The copying pass has to run first, since the other one empties sizes.text_fragments. Both
  // start from the same document because the copy was taken before either ran.
  compute_positions(copied, sizes);
  compute_positions_taking_texts(page.document, sizes);
  EXPECT_TRUE(sizes.text_fragments.empty());
  const NodeId text = page.node("a").children.front();
  EXPECT_GT(geometry(page.document, text).text_fragments.size(), 1u);  // wrapped over several lines
  for (const auto& [id, live] : page.document.nodes) {
    EXPECT_EQ(geometry(page.document, id), geometry(copied, id)) << id;
  }
  EXPECT_EQ(page.document.resolved_offsets, copied.resolved_offsets);
}

TEST(PositionPassTest, StickyNodesCarryTheirInsetsAndScrollContainer) {
  Page page(R"(<body><div id="s"><div id="k">x</div></div></body>)");
  page.style("s").overflow.y = css::OverflowKind::Auto;
  page.style("k").position = css::PositionKind::Sticky;
  // The percentage resolves against the layout height: 10% of 600 is 60. Insets that were not set
  // stay empty and do not become 0, so an unset side can be told from one that sticks at the edge.
  page.style("k").top = LengthPercentageAuto::percent(10.0f);
  page.lay_out(800, 600);
  const NodeGeometry& k = page.geometry("k");
  ASSERT_TRUE(k.sticky);
  EXPECT_EQ(k.sticky->scroll_container, page.document.id_index.at("s"));
  EXPECT_EQ(k.sticky->top, 60.0f);
  EXPECT_FALSE(k.sticky->left);
  EXPECT_FALSE(page.geometry("s").sticky);
}

}  // namespace
}  // namespace morva::web
