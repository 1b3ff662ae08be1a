/*
 * Runs the size pass over small hand-built trees and checks the boxes, fragments, scroll extents
 * and sticky entries it returns. A fake host supplies nodes and styles, and a fixed-advance
 * measurer makes text sizes predictable: 8px per character and 16px per line in the cases here.
 * The first node added to a host gets id 0, which later calls use as parent, so the root has to be
 * added first. The last test leaves the host aside and follows select label widths from measuring
 * a parsed document to writing them into a paint table.
 */
#include "morva-web/layout/size_pass.h"

#include <gtest/gtest.h>

#include "morva-web/dom/build.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;

// Counts text measurements: one text node is measured once per layout pass.
class CountingMeasurer final : public TextMeasurer {
 public:
  // Mutable because the measuring interface is const. Only whole-text layout measurements count;
  // the other calls are forwarded without touching the counter.
  mutable int measured = 0;
  float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override {
    ++measured;
    return inner.measure_text_for_layout(text, style);
  }
  float space_width(const css::ComputedStyle& style) const override { return inner.space_width(style); }
  LineMetrics line_metrics(const css::ComputedStyle& style) const override { return inner.line_metrics(style); }
  LineMetrics text_line_metrics(std::string_view text, const css::ComputedStyle& style) const override {
    return inner.text_line_metrics(text, style);
  }
  TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style, float max) const override {
    return inner.fit_text_prefix(text, style, max);
  }
  float x_height(const css::ComputedStyle& style) const override { return inner.x_height(style); }

 private:
  testing::FixedAdvanceTextMeasurer inner;
};

// Only the vertical overflow is set, so the tests see a gutter on the right edge and none at the
// bottom.
css::ComputedStyle scroller(css::OverflowKind y, float height) {
  css::ComputedStyle style = block_style();
  style.overflow.y = y;
  style.height = LengthPercentageAuto::px(height);
  return style;
}

TEST(SizePassTest, ScrollingBoxesKeepAStableGutter) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "html");
  const NodeId box = host.add(0, scroller(css::OverflowKind::Scroll, 50));
  const SizePassOutput out = compute_sizes(host, 800.0f, 600.0f, testing::FixedAdvanceTextMeasurer{});
  // The gutter is taken as right padding even though the box has no content to scroll: 800 - 10
  // leaves a content width of 790, while the height of 50 is untouched.
  EXPECT_EQ(out.boxes.boxes.at(box).padding.right, 10.0f);
  EXPECT_EQ(out.fragments.at(box).content_rect.width, 790.0f);
  EXPECT_EQ(out.scroll_extents.at(box).client_height, 50.0f);
}

TEST(SizePassTest, AutoScrollersCostAPassOnlyWhenTheyOverflow) {
  for (const bool overflowing : {false, true}) {
    FakeLayoutHost host;
    host.add(std::nullopt, block_style(), "html");
    // The text line is 16px high, so it overflows a 10px box and fits in a 100px one.
    const NodeId box = host.add(0, scroller(css::OverflowKind::Auto, overflowing ? 10.0f : 100.0f));
    host.add_text(box, "text");
    CountingMeasurer measurer;
    const SizePassOutput out = compute_sizes(host, 800.0f, 600.0f, measurer);
    // The second measurement comes from laying out again once the overflow is known and the gutter
    // has narrowed the content; a box that fits settles in one pass.
    EXPECT_EQ(measurer.measured, overflowing ? 2 : 1) << overflowing;
    EXPECT_EQ(out.boxes.boxes.at(box).padding.right, overflowing ? 10.0f : 0.0f) << overflowing;
    // The content height does not drop below the box's own height: 16 for the overflowing line in
    // 10px, but 100 when the line fits.
    EXPECT_EQ(out.scroll_extents.at(box).content_height, overflowing ? 16.0f : 100.0f);
  }
}

TEST(SizePassTest, RootBoxAndViewportHeights) {
  FakeLayoutHost host;
  css::ComputedStyle root = block_style();
  root.margin.top = LengthPercentageAuto::px(8.0f);
  root.margin.left = LengthPercentageAuto::px(8.0f);
  host.add(std::nullopt, root, "body");
  const NodeId child = host.add(0, [] {
    css::ComputedStyle style = block_style();
    style.height = LengthPercentageAuto::px(40.0f);
    return style;
  }());
  css::ComputedStyle none = block_style();
  // Placed after the 40px child so that the last child in the tree is not the last displayed one.
  none.display = css::Display::None;
  host.add(0, none);
  // With no viewport height given, the pass has to derive one from the root.
  const SizePassOutput out = compute_sizes(host, 800.0f, std::nullopt, testing::FixedAdvanceTextMeasurer{});
  // The left margin comes off the available width, 800 - 8 = 792, and the auto height is that of
  // the 40px child.
  EXPECT_EQ(out.box_rects.at(0), (Rect{8, 8, 792, 40}));
  EXPECT_EQ(out.box_rects.at(child), (Rect{8, 8, 792, 40}));
  // The outer height includes the top margin, 8 + 40 = 48, and stands in for the missing viewport
  // height.
  EXPECT_EQ(out.root_outer_height, 48.0f);
  EXPECT_EQ(out.viewport_height, 48.0f);
  // The last displayed child decides the content bottom: its content top.
  EXPECT_EQ(out.content_bottom, 8.0f);
  EXPECT_EQ(out.placement_root, 0u);
}

TEST(SizePassTest, StickyInsetsResolveAgainstTheViewport) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "html");
  // A hidden-overflow box still counts as a scroll container for sticky nodes. Its height of 100
  // differs from the viewport's, so a percentage resolved against the wrong box would show up as
  // 10 and not 80.
  const NodeId clip = host.add(0, scroller(css::OverflowKind::Hidden, 100));
  css::ComputedStyle sticky = block_style();
  sticky.position = css::PositionKind::Sticky;
  sticky.top = LengthPercentageAuto::percent(10.0f);
  sticky.left = LengthPercentageAuto::percent(10.0f);
  const NodeId inner = host.add(clip, sticky);
  const NodeId outer = host.add(0, sticky);
  const SizePassOutput out = compute_sizes(host, 400.0f, 800.0f, testing::FixedAdvanceTextMeasurer{});
  ASSERT_EQ(out.sticky_entries.size(), 2u);
  EXPECT_EQ(out.sticky_entries[0].node_id, inner);
  // 10% of the viewport height 800; the left inset is 10% of the width 400. An inset that was not
  // set stays absent and does not become 0.
  EXPECT_EQ(out.sticky_entries[0].top, 80.0f);
  EXPECT_EQ(out.sticky_entries[0].left, 40.0f);
  EXPECT_EQ(out.sticky_entries[0].bottom, std::nullopt);
  EXPECT_EQ(out.sticky_entries[0].scroll_container, clip);
  EXPECT_EQ(out.sticky_entries[1].node_id, outer);
  // Without a scrolling ancestor the entry falls back to the root node.
  EXPECT_EQ(out.sticky_entries[1].scroll_container, 0u);
}

TEST(SizePassTest, SelectsRecordTheirWidestOptionLabel) {
  ViewDocument document =
      build_view_document(R"(<select id="a"><option>abc</option><option label="abcdef">x</option></select>)"
                          R"(<select id="b"></select><select id="c"><option>z</option></select>)",
                          FetchedTexts{})
          .document;
  PaintTable paint;
  for (const char* id : {"a", "b"}) {
    // Seeds a width of 1 so that the test can tell a written value from one left alone. The third
    // select deliberately gets no record.
    paint.records(document.id_index.at(id)).form_control_paint =
        FormControlPaint{FormControlPaintKind{FormControlPaintKind::Select{SelectControlPaint{.widest_option_label_width = 1.0f}}}, {}};
  }
  const OptionLabelWidths widths = measure_select_option_widths(document, testing::FixedAdvanceTextMeasurer{});
  // Measuring covers every select in the document, whether or not it has a paint record.
  EXPECT_EQ(widths.size(), 3u);
  write_option_label_widths(paint, widths);
  // Dereferences the record without a check, so it may be called only for the two selects seeded
  // above.
  const auto widest = [&](const char* id) {
    const FormControlPaint* control = paint.form_control_paint(document.id_index.at(id));
    return std::get<FormControlPaintKind::Select>(control->kind.value).paint.widest_option_label_width;
  };
  // The label attribute replaces the option's text: "abcdef" gives 6 * 8 = 48, against 24 for
  // "abc".
  EXPECT_EQ(widest("a"), 48.0f);
  // A select without options clears the seeded width instead of keeping it.
  EXPECT_EQ(widest("b"), std::nullopt);
  EXPECT_EQ(paint.form_control_paint(document.id_index.at("c")), nullptr);  // no record, nothing written
}

}  // namespace
}  // namespace morva::web
