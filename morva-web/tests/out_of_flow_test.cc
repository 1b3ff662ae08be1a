#include "morva-web/layout/out_of_flow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

css::ComputedStyle positioned(css::PositionKind position) {
  css::ComputedStyle style = block_style();
  style.position = position;
  return style;
}

SizePassOutput lay_out(const FakeLayoutHost& host, float width = 800.0f, float height = 600.0f) {
  const testing::FixedAdvanceTextMeasurer measurer;
  return compute_sizes(host, width, height, measurer);
}

// A 200 px wide relatively positioned container 50 px down the page, holding `child`.
struct Container {
  FakeLayoutHost host;
  NodeId container = 0;
  NodeId child = 0;

  explicit Container(css::ComputedStyle child_style) {
    host.add(std::nullopt, block_style(), "body");
    host.add(0, [] {
      css::ComputedStyle spacer = block_style();
      spacer.height = LengthPercentageAuto::px(50.0f);
      return spacer;
    }());
    css::ComputedStyle box = positioned(css::PositionKind::Relative);
    box.width = LengthPercentageAuto::px(200.0f);
    box.height = LengthPercentageAuto::px(100.0f);
    box.border.left = css::Border{4.0f, css::BorderStyle::Solid};
    container = host.add(0, box);
    child = host.add(container, std::move(child_style));
  }
};

TEST(OutOfFlowTest, AbsoluteBoxesStretchBetweenTheirInsetsInThePaddingBox) {
  css::ComputedStyle style = positioned(css::PositionKind::Absolute);
  style.left = LengthPercentageAuto::px(10.0f);
  style.right = LengthPercentageAuto::px(10.0f);
  Container page(style);
  const SizePassOutput out = lay_out(page.host);
  // The containing block is the container's padding box: x 4, y 50, 200 wide.
  EXPECT_EQ(out.box_rects.at(page.child), (Rect{14, 50, 180, 0}));
  EXPECT_EQ(out.relative_offsets.at(page.child), (RelativeOffsets{0, 10, 100, 10}));
  EXPECT_EQ(out.boxes.boxes.at(page.child).x, 14);  // positioned boxes keep document coordinates
}

TEST(OutOfFlowTest, UsedInsetsAreTheDistancesToTheContainingBlockEdges) {
  css::ComputedStyle style = positioned(css::PositionKind::Absolute);
  style.left = LengthPercentageAuto::px(10.0f);
  style.top = LengthPercentageAuto::px(20.0f);
  style.width = LengthPercentageAuto::px(30.0f);
  style.height = LengthPercentageAuto::px(40.0f);
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  const NodeId child = host.add(0, style);
  const SizePassOutput out = lay_out(host, 100.0f, 100.0f);
  EXPECT_EQ(out.box_rects.at(child), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(out.relative_offsets.at(child), (RelativeOffsets{20, 60, 40, 10}));
}

TEST(OutOfFlowTest, FixedBoxesTakeTheViewportAndInsetsGiveTheHeight) {
  css::ComputedStyle style = positioned(css::PositionKind::Fixed);
  style.top = LengthPercentageAuto::px(10.0f);
  style.bottom = LengthPercentageAuto::px(30.0f);
  style.left = LengthPercentageAuto::px(0.0f);
  style.width = LengthPercentageAuto::px(20.0f);
  Container page(style);
  page.host.add_text(page.child, "content that is not measured for the height");
  const SizePassOutput out = lay_out(page.host);
  EXPECT_EQ(out.box_rects.at(page.child), (Rect{0, 10, 20, 560}));
}

TEST(OutOfFlowTest, AutoWidthsShrinkToTheirContent) {
  css::ComputedStyle style = positioned(css::PositionKind::Absolute);
  style.top = LengthPercentageAuto::px(0.0f);
  Container page(style);
  page.host.add_text(page.child, "abc");
  const SizePassOutput out = lay_out(page.host);
  EXPECT_EQ(out.box_rects.at(page.child).width, 24);
  EXPECT_EQ(out.box_rects.at(page.child).height, 16);  // laid out for its content height
}

TEST(OutOfFlowTest, AutoWidthsTakeThePreferredWidthOfTheirContent) {
  css::ComputedStyle style = positioned(css::PositionKind::Absolute);
  Container page(style);
  // A child whose min-width is a share of the containing block wants only its text's width.
  css::ComputedStyle share = block_style();
  share.min_width = LengthPercentageAuto::percent(50.0f);
  page.host.add_text(page.host.add(page.child, share), "ab");
  const SizePassOutput out = lay_out(page.host);
  EXPECT_EQ(out.box_rects.at(page.child).width, 16);
}

TEST(OutOfFlowTest, TheDebugSwitchLogsEachResolutionWhileItExists) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  const NodeId child = host.add(0, positioned(css::PositionKind::Absolute));
  ::unsetenv("MORVA_DEBUG_BUTTON_RELAYOUT");
  ::testing::internal::CaptureStderr();
  (void)lay_out(host);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::setenv("MORVA_DEBUG_BUTTON_RELAYOUT", "", 1);
  ::testing::internal::CaptureStderr();
  (void)lay_out(host);
  ::unsetenv("MORVA_DEBUG_BUTTON_RELAYOUT");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[abs-resolve] node=" + std::to_string(child) + " parent_content=(0.0,0.0) cb=(0.0,0.0 800.0x600.0)\n");
}

TEST(OutOfFlowTest, StaticPositionFollowsTheFlexCrossAxisAlignment) {
  FakeLayoutHost host;
  css::ComputedStyle flex = block_style(css::Display::Flex);
  flex.flex_direction = css::FlexDirection::Column;
  const NodeId parent = host.add(std::nullopt, flex);
  css::ComputedStyle style = positioned(css::PositionKind::Absolute);
  style.align_self = css::AlignItems::Center;
  const NodeId child = host.add(parent, style);
  LayoutMaps maps;
  FlexLayout layout;
  layout.direction = css::FlexDirection::Column;
  layout.cross_size = 100.0f;
  maps.boxes.flex[parent] = layout;
  EXPECT_EQ(static_position_in_flex(host, parent, child, 10, 0, Rect{0, 0, 500, 500}, 40, 20, maps),
            (std::pair{40.0f, 0.0f}));
}

// ---- Whole pages ----

TEST(OutOfFlowPageTest, APositionedGridChildTakesTheAreaItsLinesName) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div id=g style="display:grid;position:relative;grid-template-columns:100px 200px;)"
      R"(grid-template-rows:50px 60px;gap:10px;padding:5px;width:310px">)"
      R"(<div id=area style="position:absolute;grid-column:2 / 3;grid-row:2 / span 1;inset:0"></div>)"
      R"(<div id=end style="position:absolute;grid-column:2;grid-row:2;inset:0"></div>)"
      R"(<div id=span style="position:absolute;grid-column:1 / 3;grid-row:1;left:5px;top:5px;width:20px;height:10px">)"
      R"(</div><div id=open style="position:absolute;grid-column:2 / auto;inset:0"></div>)"
      R"(<div id=row style="position:absolute;grid-row:2;left:0;right:0;top:0;height:10px"></div>)"
      R"(<div id=none style="position:absolute;inset:0"></div></div></body>)");
  EXPECT_EQ(page.box("area"), (Rect{115, 65, 200, 60}));
  EXPECT_EQ(page.box("span"), (Rect{10, 10, 20, 10}));
  // An automatic line is the padding edge: a start line alone leaves the end automatic.
  EXPECT_EQ(page.box("end"), (Rect{115, 65, 205, 65}));
  EXPECT_EQ(page.box("open"), (Rect{115, 0, 205, 130}));
  EXPECT_EQ(page.box("row"), (Rect{0, 65, 320, 10}));
  EXPECT_EQ(page.box("none"), (Rect{0, 0, 320, 130}));
}

TEST(OutOfFlowPageTest, APositionedBoxWithoutInsetsSitsWhereTheFlowLeftIt) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="position:relative;padding:5px"><div style="height:30px;margin-bottom:10px">)"
      R"(</div><div id=a style="position:absolute;width:60px;height:20px"></div><div style="height:40px"></div>)"
      R"(<div id=b style="position:absolute;left:100px;width:60px;height:20px"></div>)"
      R"(<div id=c style="position:absolute;top:2px;margin-left:20px;width:60px;height:20px"></div></div></body>)");
  EXPECT_EQ(page.box("a"), (Rect{5, 45, 60, 20}));
  EXPECT_EQ(page.box("b"), (Rect{100, 85, 60, 20}));
  EXPECT_EQ(page.box("c"), (Rect{25, 2, 60, 20}));
}

TEST(OutOfFlowPageTest, APositionedBoxInsideAnInlineElementTakesNoRoomOnItsLines) {
  // Each character is 8 px wide: the positioned box's three letters must add nothing to the element around it,
  // neither to its line box nor to the narrowest width its words need, while the box itself holds them.
  const struct {
    const char* html;
    float span_width;
    float container_width;
  } cases[] = {
      {R"(<div id=c style="width:400px"><span id=s>ab <b id=p style="position:absolute">xyz</b>cd</span></div>)",
       40.0f, 400.0f},
      {R"(<div id=c style="width:min-content"><span id=s>ab<b id=p style="position:fixed">xyz</b>cd</span></div>)",
       32.0f, 32.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const LaidOutPage page(std::string(R"(<body style="margin:0">)") + c.html + "</body>");
    EXPECT_EQ(page.box("s").width, c.span_width);
    EXPECT_EQ(page.box("c").width, c.container_width);
    EXPECT_EQ(page.box("p").width, 24);
    EXPECT_EQ(page.box("p").height, 16);
  }
}

TEST(OutOfFlowPageTest, APositionedBoxMetInRunningTextStartsWhereTheFlowMeetsIt) {
  // Each character is 8 px wide and each line 16 px tall. A box that was inline-level before it was taken out of
  // the flow stands on its line at the pen (past the space before it, unless that space hangs at the line's end),
  // the line's top its top; a block-level one stands below the line it follows, at the line's start; either
  // counts from its parent's content box.
  const struct {
    const char* html;
    Rect expected;
  } cases[] = {
      {R"(<div>ab cd <span id=p style="position:absolute;width:5px;height:5px"></span>ef</div>)", {48, 0, 5, 5}},
      {R"(<div>ab cd <div id=p style="position:absolute;width:5px;height:5px"></div>ef</div>)", {0, 16, 5, 5}},
      {R"(<div>ab <img id=p style="position:absolute;width:5px;height:5px"> cd</div>)", {24, 0, 5, 5}},
      {R"(<div><i>ab</i> <span style="padding-left:3px">cd <b id=p style="position:absolute">x</b></span></div>)",
       {43, 0, 8, 16}},
      {R"(<div style="text-align:center;width:100px">abc <span id=p style="position:absolute">x</span>de</div>)",
       {58, 0, 8, 16}},
      {R"(<div style="width:64px">abc def ghij <span id=p style="position:absolute">x</span>kl</div>)",
       {40, 16, 8, 16}},
      {R"(<div style="width:64px">abc def ghij <div id=p style="position:absolute">x</div>kl</div>)",
       {0, 32, 8, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const LaidOutPage page(std::string(R"(<body style="margin:0">)") + c.html + "</body>");
    EXPECT_EQ(page.box("p"), c.expected);
  }
}

TEST(OutOfFlowPageTest, APositionedBoxInsideAnInlineElementWithNoBoxOfItsOwnIsStillLaidOut) {
  // Each character is 8 px wide and each line 16 px tall. An inline element holding nothing but positioned boxes
  // makes no box; the boxes inside still resolve against their containing block, from where the flow met them.
  const struct {
    const char* html;
    Rect expected;
  } cases[] = {
      {R"(<div style="position:relative;padding:4px">ab <span><div id=p style="position:absolute;top:0;left:0;)"
       R"(width:5px;height:5px"></div></span>cd</div>)",
       {0, 0, 5, 5}},
      {R"(<div>ab <a><span id=p style="position:absolute;width:5px;height:5px"></span></a>cd</div>)", {24, 0, 5, 5}},
      {R"(<div>ab <span>cd <em><i><b id=p style="position:absolute;width:5px;height:5px"></b></i></em>ef</span></div>)",
       {48, 0, 5, 5}},
      {R"(<div>ab <span style="display:contents"><b><i id=p style="position:absolute;width:5px;height:5px"></i></b>)"
       R"(</span>cd</div>)",
       {24, 0, 5, 5}},
      {R"(<div>ab <span><span id=p style="position:fixed;right:0;bottom:0;width:5px;height:5px"></span></span></div>)",
       {795, 595, 5, 5}},
      // An empty relatively positioned inline element contains them where it stands.
      {R"(<div style="padding:4px">ab <span style="position:relative"><i><span id=p style="position:absolute;)"
       R"(top:1px;left:2px;width:5px;height:5px"></span></i></span>cd</div>)",
       {30, 5, 5, 5}},
      {R"(<div style="padding:4px">ab <a style="position:relative"><div id=p style="position:absolute;left:2px;)"
       R"(width:5px;height:5px"></div></a>cd</div>)",
       {30, 20, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const LaidOutPage page(std::string(R"(<body style="margin:0">)") + c.html + "</body>");
    EXPECT_EQ(page.box("p"), c.expected);
  }
}

TEST(OutOfFlowPageTest, AnEmptyPositionedInlineElementStandsWhereThePenWasInVisualOrder) {
  // A block-level positioned box stands below its line, an inline-level one on it; the empty element holding
  // either stands at the pen among the line's reordered and aligned runs, the same for both.
  for (const char* paragraph : {"direction:rtl", "text-align:center"}) {
    SCOPED_TRACE(paragraph);
    const auto held = [&](const char* tag) {
      const LaidOutPage page(std::string(R"(<body style="margin:0"><div style="width:200px;)") + paragraph +
                             R"(">ab <span style="position:relative"><)" + tag +
                             R"( id=p style="position:absolute;left:0;top:0;width:5px;height:5px"></)" + tag +
                             "></span>cd ef</div></body>");
      return page.box("p");
    };
    const Rect block = held("div");
    EXPECT_EQ(block, held("i"));
    EXPECT_GT(block.x, 0.0f);
  }
}

TEST(OutOfFlowPageTest, PositionedBoxesInsideTheContentOfAnImageLikeElementAreNotLaidOut) {
  // A canvas's or a video's children are fallback content, never shown; an object's are shown when it has nothing
  // to show itself.
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="position:relative">ab)"
      R"(<canvas width=50 height=50><div id=a style="position:absolute;inset:0"></div>)"
      R"(<span><i id=b style="position:absolute;inset:0"></i></span></canvas>)"
      R"(<video><span><i id=c style="position:absolute;inset:0"></i></span></video>)"
      R"(<object><span><i id=d style="position:absolute;left:0;top:0;width:5px;height:5px"></i></span></object></div>)"
      R"(</body>)");
  for (const char* id : {"a", "b", "c"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(page.box(id), (Rect{0, 0, 0, 0}));
  }
  EXPECT_EQ(page.box("d").width, 5);
}

}  // namespace
}  // namespace morva::web
