// The replay of hand-built command lists: order values, scopes, extent, video frames, selection, inline
// frames, svg paths, canvases, backdrop blurs, focus rings and the log of unsupported commands.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-scene/tests/paint_commands_fixture.h"

#include <spdlog/logger.h>

namespace morva::scene {
namespace {

using namespace testing;  // NOLINT: the fixture's builders
using zog::draw::DrawCmd;
using zog::draw::FillRect;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::Vec2;

constexpr std::int32_t kMaxOrder = std::numeric_limits<std::int32_t>::max();

web::WebPaintCommand transform(std::vector<web::TransformOp> ops, float origin_x = 0, float origin_y = 0) {
  return cmd<pc::PushTransform>(web::TransformItem{.operations = std::move(ops), .origin_x = origin_x,
                                                   .origin_y = origin_y});
}
web::WebPaintCommand pop_transform(std::vector<web::TransformOp> ops) {
  return cmd<pc::PopTransform>(web::TransformItem{.operations = std::move(ops)});
}

TEST(PaintReplay, AnEmptyListPaintsNothingAndHasNoExtent) {
  Painter painter(1, 100, 100);
  std::vector<ScrollContainerRecord> records;
  EXPECT_EQ(replay_web_paint_commands(painter, web::PaintStream{}, {}, records), (Vec2{0, 0}));
  EXPECT_EQ(replay(painter, {}), (Vec2{0, 0}));
  EXPECT_TRUE(painter.commands.empty());
  EXPECT_TRUE(records.empty());
}

TEST(PaintReplay, OrderValuesAreTheBasePlusTheNodesOwnValueSaturating) {
  struct Case {
    std::int32_t base;
    std::int32_t outer;
    std::int32_t inner;
    std::int32_t inner_z;
    std::int32_t outer_z;
  };
  for (const Case& c : {Case{0, 5, 3, 3, 5}, Case{kMaxOrder, 1, 1, kMaxOrder, kMaxOrder}, Case{10, 2, 4, 14, 12},
                        Case{std::numeric_limits<std::int32_t>::min(), -1, 0,
                             std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}}) {
    Painter painter(1, 100, 100);
    replay(painter,
           {begin_node(1, c.outer), begin_node(2, c.inner), background({0, 0, 5, 5}, 2), closing<pc::EndNode>(2),
            background({0, 0, 6, 6}), closing<pc::EndNode>()},
           {.base_z = c.base});
    const auto fills = all_of<FillRect>(painter.commands);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->z, c.inner_z) << "base " << c.base;
    EXPECT_EQ(fills[1]->z, c.outer_z) << "base " << c.base;
  }
}

TEST(PaintReplay, OpacityGroupsOpenOnlyBelowOne) {
  struct Case {
    float opacity;
    std::optional<float> group;
  };
  for (const Case& c : {Case{1.0f, std::nullopt}, Case{1.5f, std::nullopt}, Case{NAN, std::nullopt}, Case{0.5f, 0.5f},
                        Case{-0.2f, 0.0f}}) {
    Painter painter(1, 100, 100);
    replay(painter, {begin_node(1, 0), cmd<pc::PushOpacity>(web::OpacityItem{c.opacity}), closing<pc::PopOpacity>(),
                     closing<pc::EndNode>()});
    const auto pushes = all_of<zog::draw::PushOpacity>(painter.commands);
    if (!c.group) {
      EXPECT_TRUE(painter.commands.empty()) << c.opacity;
      continue;
    }
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]->opacity, *c.group);
    EXPECT_EQ(all_of<zog::draw::PopOpacity>(painter.commands).size(), 1u);
    EXPECT_EQ(painter.opacity_depth, 0u);
  }
}

TEST(PaintReplay, TransformsTurnAboutTheirOriginAndPopEveryStep) {
  Painter painter(1, 100, 100);
  replay(painter, {begin_node(1, 0), transform({}), pop_transform({}), closing<pc::EndNode>()});
  EXPECT_TRUE(painter.commands.empty());

  const std::vector<web::TransformOp> ops{{web::TransformOpKind::Translate, {5, 0}},
                                          {web::TransformOpKind::Scale, {2, 2}}};
  replay(painter, {begin_node(1, 0), transform(ops, 10, 10), background({0, 0, 1, 1}), pop_transform(ops),
                   closing<pc::EndNode>()});
  EXPECT_EQ(all_of<zog::draw::PushTransform>(painter.commands).size(), 4u);
  EXPECT_EQ(all_of<zog::draw::PopTransform>(painter.commands).size(), 4u);
  EXPECT_EQ(painter.transforms.size(), 1u);
  // origin, translate, scale, back from the origin: (0, 0) lands on (10, 10) + (5, 0) + 2 × (-10, -10).
  EXPECT_EQ(all_of<FillRect>(painter.commands)[0]->transform, (zog::draw::Transform2D{2, 0, 0, 2, -5, -10}));
}

TEST(PaintReplay, RoundedClipsOnlyWithARadiusAndUnbalancedPopsAreIgnored) {
  Painter painter(1, 100, 100);
  replay(painter, {closing<pc::PopClipPath>(), closing<pc::PopOverflowClip>(), closing<pc::PopOpacity>(),
                   pop_transform({{}}), closing<pc::EndNode>(), closing<pc::EndScrollContainer>()});
  EXPECT_TRUE(painter.commands.empty());

  for (const auto& [radii, rounded] : {std::pair{std::array<float, 4>{0, 0, 4, 0}, true},
                                       std::pair{std::array<float, 4>{0, 0, 0, 0}, false}}) {
    Painter clipped(1, 100, 100);
    replay(clipped, {cmd<pc::PushClipPath>(web::ClipPathInsetItem{{0, 0, 50, 50}, radii}),
                     closing<pc::PopClipPath>()});
    EXPECT_EQ(all_of<zog::draw::PushClip>(clipped.commands).size(), 1u);
    EXPECT_EQ(all_of<zog::draw::PushRoundedClip>(clipped.commands).size(), rounded ? 1u : 0u);
    EXPECT_EQ(all_of<zog::draw::PopClip>(clipped.commands).size(), 1u);
    EXPECT_EQ(clipped.clip_depth, 0u);
  }
}

TEST(PaintReplay, TheExtentIsCutByTheOpenClipsAndIgnoresFixedSubtrees) {
  Painter painter(1, 100, 100);
  const Vec2 clipped = replay(painter, {cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = {0, 0, 80, 200}}),
                                        background({10, 10, 100, 50}), closing<pc::PopOverflowClip>()});
  EXPECT_EQ(clipped, (Vec2{80, 60}));

  const Vec2 fixed = replay(painter, {begin_node(1, 0, true), begin_node(2, 0), background({10, 10, 500, 500}, 2),
                                      closing<pc::EndNode>(2), closing<pc::EndNode>(1)});
  EXPECT_EQ(fixed, (Vec2{0, 0}));

  // An invisible command still counts; an empty one does not, nor does what lies left of or above the origin.
  const Vec2 invisible =
      replay(painter, {cmd<pc::BackgroundColor>(web::BackgroundColorItem{.rect = {0, 0, 30, 40},
                                                                         .color = css::Color::transparent()}),
                       background({0, 0, 0, 900}), background({-50, -50, 10, 10})});
  EXPECT_EQ(invisible, (Vec2{30, 40}));
}

TEST(PaintReplay, FixedAndStickyNodesPaintInKeyedLayers) {
  Painter painter(1, 100, 100);
  const web::NodeOffsetMap paint_sticky{{8, {0.0f, 30.0f}}};
  const web::NodeOffsetMap live_sticky{{8, {0.0f, 45.0f}}};
  replay(painter,
         {begin_node(7, 0, true), closing<pc::EndNode>(7), begin_node(8, 0), background({0, 50, 10, 10}, 8),
          closing<pc::EndNode>(8)},
         {.fixed_offset = {0, 120}, .document = {{12, 40}}, .paint_sticky = &paint_sticky,
          .live_sticky = &live_sticky});
  const auto layers = all_of<zog::draw::BeginScrollLayer>(painter.commands);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->layer_id, "web/WebDocumentId([12, 40])/fixed/7");
  EXPECT_EQ(layers[0]->scroll_key, "web/WebDocumentId([12, 40])/viewport-offset");
  EXPECT_EQ(layers[0]->offset, (Vec2{0, 120}));
  EXPECT_EQ(layers[1]->layer_id, "web/WebDocumentId([12, 40])/sticky/8");
  EXPECT_EQ(layers[1]->scroll_key, layers[1]->layer_id);
  EXPECT_EQ(layers[1]->offset, (Vec2{0, 45}));
  // The paint-time shift comes out and the live one goes in: a net move of 15 px.
  EXPECT_EQ(all_of<FillRect>(painter.commands)[0]->transform.f, 15.0f);
  EXPECT_EQ(painter.scroll_depth, 0u);
  EXPECT_EQ(painter.transforms.size(), 1u);
}

// A recording made for a band of the page leaves out the decorations that nothing they paint can bring into it
// (above, below or beside it), and keeps those whose shadow, outline or border reaches in, and everything that a layer or transform can move.
TEST(PaintReplay, TheBandLeavesOutOnlyDecorationsThatCannotReachIt) {
  const css::Color red = css::Color::rgba(255, 0, 0);
  const auto shadow = [&](web::Rect rect, css::BoxShadow s) {
    return cmd<pc::BoxShadows>(web::BoxShadowsItem{.shadows = {s}, .rect = rect});
  };
  const auto node = [](std::vector<web::WebPaintCommand> inner, bool fixed = false) {
    inner.insert(inner.begin(), begin_node(1, 0, fixed));
    inner.push_back(closing<pc::EndNode>());
    return inner;
  };
  const std::vector<web::TransformOp> up{{web::TransformOpKind::Translate, {0, -250}}};
  const css::Border thick{8.0f, css::BorderStyle::Solid, red};
  const web::NodeOffsetMap sticky{{1, {0.0f, 0.0f}}};
  struct Case {
    const char* name;
    std::vector<web::WebPaintCommand> commands;
    bool drawn;
    const web::NodeOffsetMap* sticky = nullptr;
  };
  const std::vector<Case> cases = {
      {"far below", {background({0, 300, 50, 20})}, false},
      {"far above", {background({0, -200, 50, 20})}, false},
      {"across the edge", {background({0, 90, 50, 20})}, true},
      {"just past the anti-aliasing slack", {background({0, 103, 50, 10})}, false},
      {"far to the right", {background({300, 0, 50, 20})}, false},
      {"far to the left", {background({-200, 40, 50, 20})}, false},
      {"beside it and below it", {background({300, 300, 50, 20})}, false},
      {"a shadow moved left into it", {shadow({150, 0, 50, 20}, {-60, 0, 0, 0, red, false})}, true},
      {"a shadow moved up into it", {shadow({0, 150, 50, 20}, {0, -60, 0, 0, red, false})}, true},
      {"a shadow blurred into it", {shadow({0, 160, 50, 20}, {0, 0, 30, 0, red, false})}, true},
      {"a shadow spread into it", {shadow({0, 120, 50, 20}, {0, 0, 0, 25, red, false})}, true},
      {"a small shadow far below", {shadow({0, 300, 50, 20}, {0, 10, 4, 0, red, false})}, false},
      {"an outline and its offset",
       {cmd<pc::Outline>(web::OutlineItem{.rect = {0, 120, 50, 20}, .width = 10, .color = red, .offset = 5,
                                          .style = css::BorderStyle::Solid})},
       true},
      {"a collapsed border across the cell's edge",
       {cmd<pc::CollapsedCellBorder>(
           web::CollapsedCellBorderItem{.rect = {0, 105, 50, 20}, .top = thick, .right = thick, .bottom = thick,
                                        .left = thick})},
       true},
      {"moved by a transform", {transform(up), background({0, 300, 50, 20}), pop_transform(up)}, true},
      {"inside a fixed box", node({background({0, 300, 50, 20})}, true), true},
      {"inside a sticky box", node({background({0, 300, 50, 20})}), true, &sticky},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painter painter(1, 100, 100);
    bool left_out = false;
    const Vec2 extent = replay(painter, c.commands,
                               {.paint_sticky = c.sticky, .live_sticky = c.sticky, .band = PaintRect{0, 0, 100, 100},
                                .left_out = &left_out});
    const bool drawn = std::ranges::any_of(painter.commands,
                                           [](const DrawCmd& d) { return zog::draw::z_key(d).has_value(); });
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(left_out, !c.drawn);
    // What is left out still counts towards the page's extent.
    Painter whole(1, 100, 100);
    EXPECT_EQ(extent, replay(whole, c.commands, {.paint_sticky = c.sticky, .live_sticky = c.sticky}));
  }
}

// A clip that lies wholly outside the band is recorded with nothing in it, so that what moves inside it (the rest of
// a card whose paragraph wrapped anew) leaves the recording as it was; a clip reaching into the band is kept with
// what it holds. Scroll containers inside a hidden clip are still met, and its content still counts for the extent.
TEST(PaintReplay, AClipOutsideTheBandIsRecordedEmptyWhateverItHolds) {
  const web::ScrollContainerItem box{.rect = {0, 330, 50, 20}, .viewport_rect = {0, 330, 50, 20},
                                     .viewport_width = 50, .viewport_height = 20, .content_width = 50,
                                     .content_height = 100, .overflow_y = css::OverflowKind::Auto};
  const auto page = [&](web::Rect clip, float moved) {
    return std::vector<web::WebPaintCommand>{
        background({0, 0, 50, 20}),
        cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = clip}),
        background({0, clip.y + moved, 50, 40}),
        cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = {0, clip.y + moved, 20, 20}}),
        background({0, clip.y + 2 * moved, 10, 10}),
        closing<pc::PopOverflowClip>(),
        cmd<pc::BeginScrollContainer>(box, 5),
        background({0, 340 + moved, 10, 10}),
        closing<pc::EndScrollContainer>(5),
        closing<pc::PopOverflowClip>(),
        background({0, 60, 50, 20}),
    };
  };
  const auto record = [](const std::vector<web::WebPaintCommand>& commands, bool& left_out,
                         std::vector<ScrollContainerRecord>& containers) {
    Painter painter(1, 100, 100);
    const Vec2 extent = replay(painter, commands, {.band = PaintRect{0, 0, 100, 100}, .left_out = &left_out},
                               &containers);
    return std::pair{std::move(painter.commands), extent};
  };
  bool left_out = false;
  std::vector<ScrollContainerRecord> containers;
  const auto [before, before_extent] = record(page({0, 300, 100, 100}, 0), left_out, containers);
  EXPECT_TRUE(left_out);
  EXPECT_EQ(containers.size(), 1u);
  const auto [after, after_extent] = record(page({0, 300, 100, 100}, 18), left_out, containers);
  EXPECT_TRUE(zog::draw::draw_lists_equal(before, after));
  EXPECT_TRUE(all_of<zog::draw::PushClip>(before).empty());
  std::vector<float> rows;
  for (const FillRect* fill : all_of<FillRect>(before)) rows.push_back(fill->rect.y);
  EXPECT_EQ(rows, (std::vector<float>{0.0f, 60.0f}));
  // The extent is the whole page's, the hidden content included.
  Painter whole(1, 100, 100);
  EXPECT_EQ(after_extent, replay(whole, page({0, 300, 100, 100}, 18)));
  EXPECT_NE(before_extent, after_extent);

  // A clip across the band's edge keeps what it holds.
  bool edge_left_out = false;
  std::vector<ScrollContainerRecord> edge_containers;
  const auto edge = record(page({0, 90, 100, 100}, 0), edge_left_out, edge_containers).first;
  EXPECT_GE(all_of<zog::draw::PushClip>(edge).size(), 2u);
  std::vector<float> edge_rows;
  for (const FillRect* fill : all_of<FillRect>(edge)) edge_rows.push_back(fill->rect.y);
  EXPECT_EQ(std::ranges::count(edge_rows, 90.0f), 2);
  EXPECT_FALSE(edge_left_out);
}

// Inside a scroll container the band is the container's own view at its offset, reaching as far as the page's band
// at least; what it leaves out is reported with the offset it was recorded at.
TEST(PaintReplay, AScrollContainersContentIsLeftOutOnlyFarFromItsOwnView) {
  const web::ScrollContainerItem box{.rect = {0, 0, 100, 50}, .viewport_rect = {0, 0, 100, 50},
                                     .viewport_width = 100, .viewport_height = 50, .content_width = 100,
                                     .content_height = 1000, .overflow_y = css::OverflowKind::Auto,
                                     .scrollbar_width = css::ScrollbarWidth::None};
  const std::vector<web::WebPaintCommand> commands{cmd<pc::BeginScrollContainer>(box, 5), background({0, 120, 10, 10}),
                                                   background({0, 400, 10, 10}),
                                                   closing<pc::EndScrollContainer>(5)};
  const auto painted_rows = [](const Painter& painter) {
    std::vector<float> rows;
    for (const FillRect* fill : all_of<FillRect>(painter.commands)) rows.push_back(fill->rect.y);
    return rows;
  };
  const ScrollTarget target{{}, "5"};
  for (const float offset : {0.0f, 300.0f}) {
    SCOPED_TRACE(offset);
    ScrollContext scroll;
    scroll.offsets[target] = {0, offset, 0};
    std::vector<ContainerBand> bands;
    Painter painter(1, 100, 100);
    // The band reaches 100 px (the page's band) past the container's view.
    replay(painter, commands,
           {.scroll = &scroll, .band = PaintRect{0, 0, 100, 100}, .container_bands = &bands});
    EXPECT_EQ(painted_rows(painter), std::vector<float>{offset == 0 ? 120.0f : 400.0f});
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].target, target);
    EXPECT_EQ(bands[0].offset_y, offset);
    EXPECT_EQ(bands[0].margin, 100.0f);

    // Without the list to report to, the container's content is recorded whole.
    Painter whole(1, 100, 100);
    replay(whole, commands, {.scroll = &scroll, .band = PaintRect{0, 0, 100, 100}});
    EXPECT_EQ(painted_rows(whole), (std::vector<float>{120.0f, 400.0f}));
  }
}

TEST(PaintReplay, VideoFramesAreFittedIntoTheReplacedBox) {
  struct Case {
    web::ReplacedFitMode fit;
    PaintRect drawn;
    bool clipped;
  };
  for (const Case& c : {Case{web::ReplacedFitMode::Contain, {0, 87.5f, 400, 225}, false},
                        Case{web::ReplacedFitMode::Cover, {-155.5556f, 0, 711.1111f, 400}, true},
                        Case{web::ReplacedFitMode::Fill, {0, 0, 400, 400}, false}}) {
    Painter painter(1, 400, 400);
    ReplayInputs inputs;
    inputs.media_frame = [](web::NodeId node) -> std::optional<MediaFrame> {
      if (node != 3) return std::nullopt;
      return MediaFrame{{1, 2, 3, 4}, 1280, 720};
    };
    replay(painter,
           {cmd<pc::ReplacedImage>(web::ReplacedImageItem{.source = "morva-live-video:cam", .rect = {0, 0, 400, 400},
                                                          .fit_mode = c.fit},
                                   3)},
           inputs);
    ASSERT_EQ(painter.webview_frames.size(), 1u);
    const zog::draw::WebviewFrameRecord& frame = painter.webview_frames[0];
    EXPECT_NEAR(frame.rect.x, c.drawn.x, 1e-3);
    EXPECT_NEAR(frame.rect.y, c.drawn.y, 1e-3);
    EXPECT_NEAR(frame.rect.width, c.drawn.width, 1e-3);
    EXPECT_NEAR(frame.rect.height, c.drawn.height, 1e-3);
    EXPECT_EQ(frame.device_clip, c.clipped ? std::optional<PaintRect>(PaintRect{0, 0, 400, 400}) : std::nullopt);
    EXPECT_EQ(frame.pixel_width, 1280u);
    EXPECT_EQ(painter.clip_depth, 0u);
  }
  // A live-video source without a frame draws nothing at all.
  Painter painter(1, 400, 400);
  replay(painter, {cmd<pc::ReplacedImage>(web::ReplacedImageItem{.source = "morva-live-video:cam",
                                                                 .rect = {0, 0, 400, 400}})});
  EXPECT_TRUE(painter.webview_frames.empty());
  EXPECT_TRUE(painter.commands.empty());
}

TEST(PaintReplay, ReplacedImagesAskTheResolverAndFallBackToTheSource) {
  Painter painter(1, 100, 100);
  std::vector<std::string> asked;
  ReplayInputs inputs;
  inputs.resolve_image = [&](std::string_view source) -> std::optional<std::string> {
    asked.emplace_back(source);
    return std::nullopt;
  };
  replay(painter, {cmd<pc::ReplacedImage>(web::ReplacedImageItem{.source = "a.png", .rect = {0, 0, 10, 10}})},
         inputs);
  EXPECT_EQ(asked, std::vector<std::string>{"a.png"});
}

// A text run of "aébc" (é is two bytes) at (100, 50), or where asked, in a 16 px style.
web::WebPaintCommand run(std::string text = "aébc", float x = 100, float y = 50) {
  auto style = std::make_shared<const css::ComputedStyle>();
  std::vector<web::PositionedTextFragment> lines{{x, y, 40, 0, std::move(text)}};
  return cmd<pc::TextRun>(web::TextRunItem{.runs = std::move(lines), .style = style, .origin_x = x, .origin_y = y,
                                           .box_width = 40, .box_height = 20});
}

std::vector<PaintRect> highlights(std::optional<SelectionEndpoint> anchor, std::optional<SelectionEndpoint> focus,
                                  int runs = 1) {
  FixedTextProvider text;
  Painter painter(1, 400, 400);
  std::vector<web::WebPaintCommand> commands;
  for (int i = 0; i < runs; ++i) commands.push_back(run());
  replay(painter, commands, {.text = &text, .selection = TextSelection{anchor, focus}});
  std::vector<PaintRect> out;
  for (const FillRect* fill : all_of<FillRect>(painter.commands)) {
    EXPECT_EQ(std::get<zog::draw::SolidBrush>(fill->brush).color,
              zog::draw::srgba8_to_linear_premul(45u | (112u << 8) | (220u << 16) | (150u << 24)));
    out.push_back(fill->rect);
  }
  return out;
}

// Lines of text are left out of a band's recording only beyond a line height from it, across as well as down.
TEST(PaintReplay, TheBandLeavesOutLinesMoreThanALineHeightAwayFromIt) {
  FixedTextProvider text;
  // The run at (100, 50), 40 px wide, with a 19.2 px line, moved by each case; the band is (0, 0) to (100, 100).
  struct Case {
    float dx;
    float dy;
    bool drawn;
  };
  for (const Case& c : {Case{0, 0, true}, Case{19, 0, true}, Case{20, 0, false}, Case{-159, 0, true},
                        Case{-160, 0, false}, Case{0, 50, true}, Case{0, 51, false}, Case{0, -69, true},
                        Case{0, -70, false}}) {
    SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
    Painter painter(1, 400, 400);
    bool left_out = false;
    replay(painter, {run("aébc", 100 + c.dx, 50 + c.dy)},
           {.text = &text, .band = PaintRect{0, 0, 100, 100}, .left_out = &left_out});
    EXPECT_EQ(!all_of<zog::draw::DrawText>(painter.commands).empty(), c.drawn);
    EXPECT_EQ(left_out, !c.drawn);
  }
}

// One unbroken run many bands wide (a long word, a base64 text) is drawn only where it reaches into the band, a line
// height around it; text that may run right to left, and a run drawn without a band, are drawn whole.
TEST(PaintReplay, ALongRunIsCutToWhatReachesIntoTheBand) {
  FixedTextProvider text;
  const std::string word(100'000, 'a');
  struct Case {
    std::string text;
    bool banded;
    bool cut;
  };
  for (const Case& c : {Case{word, true, true}, Case{word, false, false}, Case{word + "\u05d0", true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.text.size() << " bytes, banded " << c.banded);
    // 10 px a character, starting 50,000 px left of the band (0, 0) to (100, 100).
    const float x = -50'000;
    const float width = 10.0f * static_cast<float>(c.text.size());
    std::vector<web::PositionedTextFragment> lines{{x, 50, width, 0, c.text}};
    const web::WebPaintCommand command = cmd<pc::TextRun>(
        web::TextRunItem{.runs = std::move(lines), .style = std::make_shared<const css::ComputedStyle>(),
                         .origin_x = x, .origin_y = 50, .box_width = width, .box_height = 20});
    Painter painter(1, 400, 400);
    bool left_out = false;
    ReplayInputs inputs{.text = &text, .left_out = &left_out};
    if (c.banded) inputs.band = PaintRect{0, 0, 100, 100};
    replay(painter, {command}, inputs);
    const auto drawn = all_of<zog::draw::DrawText>(painter.commands);
    ASSERT_FALSE(drawn.empty());
    std::size_t bytes = 0;
    float left = std::numeric_limits<float>::infinity();
    for (const zog::draw::DrawText* run : drawn) {
      bytes += run->run.text.size();
      left = std::min(left, run->run.origin.x);
    }
    EXPECT_EQ(left_out, c.cut);
    if (!c.cut) {
      EXPECT_EQ(bytes, c.text.size());
      continue;
    }
    // The drawn part starts at a character's place at or before the band's margin and reaches past its far side.
    EXPECT_LT(bytes, 2'000u);
    EXPECT_LE(left, -19.0f);
    EXPECT_EQ(std::fmod(left, 10.0f), 0.0f);
    EXPECT_GE(left + 10.0f * static_cast<float>(bytes), 119.0f);
  }
}

// Every subtree of the list given its summary, as the command builder gives it.
std::vector<web::WebPaintCommand> summarized(std::vector<web::WebPaintCommand> commands) {
  for (std::size_t i = commands.size(); i-- > 0;) {
    if (commands[i].type() == web::WebPaintCommandType::BeginNode) (void)web::summarize_subtree(commands, i);
  }
  return commands;
}

// A subtree that draws nothing in the band is passed over whole, and the replay ends as walking it would have left
// it: the same recording, extent (cut by the clips inside and around it), text run count for the selection, top
// order for an open scroll container's thumbs, and note that something was left out; a subtree holding what is drawn
// wherever the view is (an opacity group, a fixed box) is still walked.
TEST(PaintReplay, SubtreesOutsideTheBandArePassedOverAsIfWalked) {
  const web::ScrollContainerItem box{.rect = {0, 0, 100, 50}, .viewport_rect = {0, 0, 100, 50},
                                     .viewport_width = 100, .viewport_height = 50, .content_width = 100,
                                     .content_height = 1000, .overflow_y = css::OverflowKind::Auto};
  const auto node = [](web::NodeId id, std::int32_t order, std::vector<web::WebPaintCommand> inner,
                       bool fixed = false) {
    for (web::WebPaintCommand& command : inner) {
      if (command.node_id == 1) command.node_id = id;
    }
    inner.insert(inner.begin(), begin_node(id, order, fixed));
    inner.push_back(closing<pc::EndNode>(id));
    return inner;
  };
  const auto join = [](std::initializer_list<std::vector<web::WebPaintCommand>> parts) {
    std::vector<web::WebPaintCommand> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  web::WebPaintCommand far_run = run("far", 10, 700);
  const auto clipped_card = node(3, 2, join({{cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = {0, 300, 150, 200}})},
                                             node(4, 3, {background({0, 300, 400, 900}), far_run}),
                                             {closing<pc::PopOverflowClip>(3)}}));
  const std::vector<web::WebPaintCommand> page =
      node(1, 0,
           join({{background({0, 0, 100, 20})}, clipped_card, node(5, 4, {run("one", 10, 900), run("two", 10, 950)}),
                 {run("aébc", 100, 50)},
                 node(6, 5, {cmd<pc::PushOpacity>(web::OpacityItem{0.5f}), background({0, 600, 10, 10}),
                             closing<pc::PopOpacity>()}),
                 node(7, 6, {background({0, 800, 10, 10})}, true),
                 {cmd<pc::BeginScrollContainer>(box, 1)},
                 node(8, 40, {background({0, 500, 10, 10})}),
                 {closing<pc::EndScrollContainer>(1)}}));
  FixedTextProvider text;
  ScrollContext scroll;
  scroll.offsets[ScrollTarget{{}, "1"}] = {0, 0, 1};  // thumbs shown, above the top order inside
  // The selection starts in the visible run, the fourth of the page: only a right count highlights it.
  const TextSelection selection{SelectionEndpoint{.run = 3, .offset = 0}, SelectionEndpoint{.run = 3, .offset = 1}};
  struct Outcome {
    Painter painter{1, 100, 100};
    Vec2 extent;
    bool left_out = false;
    std::vector<ContainerBand> bands;
    std::vector<ScrollContainerRecord> records;
  };
  const auto play = [&](const std::vector<web::WebPaintCommand>& commands, Outcome& out) {
    out.extent = replay(out.painter, commands,
                        {.text = &text, .selection = selection, .scroll = &scroll, .band = PaintRect{0, 0, 100, 100},
                         .left_out = &out.left_out, .container_bands = &out.bands},
                        &out.records);
  };
  Outcome walked;
  play(page, walked);
  Outcome passed;
  play(summarized(page), passed);
  EXPECT_TRUE(zog::draw::draw_lists_equal(passed.painter.commands, walked.painter.commands));
  EXPECT_EQ(passed.extent, walked.extent);
  EXPECT_EQ(passed.extent, (Vec2{150, 950 + 19.2f}));
  EXPECT_TRUE(passed.left_out);
  EXPECT_EQ(passed.bands.size(), walked.bands.size());
  ASSERT_EQ(passed.records.size(), 1u);
  ASSERT_EQ(walked.records.size(), 1u);
  EXPECT_EQ(passed.records[0].state.offset_y, walked.records[0].state.offset_y);
  EXPECT_EQ(all_of<FillRect>(passed.painter.commands).size(), all_of<FillRect>(walked.painter.commands).size());
  EXPECT_EQ(all_of<zog::draw::PushOpacity>(passed.painter.commands).size(), 1u);
  EXPECT_EQ(all_of<zog::draw::BeginScrollLayer>(passed.painter.commands).size(),
            all_of<zog::draw::BeginScrollLayer>(walked.painter.commands).size());

  // The opacity group's subtree passed over on the word of a summary that holds nothing: the group is gone, which
  // shows the replay trusts the summary rather than walking.
  std::vector<web::WebPaintCommand> trusted = summarized(page);
  for (web::WebPaintCommand& command : trusted) {
    if (command.node_id == 6 && command.type() == web::WebPaintCommandType::BeginNode) {
      std::get<pc::BeginNode>(command.kind).subtree.held = 0;
    }
  }
  Outcome forged;
  play(trusted, forged);
  EXPECT_TRUE(all_of<zog::draw::PushOpacity>(forged.painter.commands).empty());
}

TEST(PaintReplay, SelectionsHighlightTheirRangeOfEachRun) {
  const SelectionEndpoint inside_e{.run = 0, .offset = 2};  // the second byte of é
  const SelectionEndpoint end{.run = 0, .offset = 4};
  // Cut inside é: from its first byte. Prefix "a" is 10 px, "éb" 20 px; the height is the 1.2 line height.
  const std::vector<PaintRect> expected{{110, 50, 20, 19.2f}};
  EXPECT_EQ(highlights(inside_e, end), expected);
  EXPECT_EQ(highlights(end, inside_e), expected);
  EXPECT_TRUE(highlights(end, end).empty());
  EXPECT_TRUE(highlights(end, std::nullopt).empty());
  // Across runs: the middle run whole, the last up to its offset.
  EXPECT_EQ(highlights(SelectionEndpoint{.run = 0, .offset = 4}, SelectionEndpoint{.run = 2, .offset = 1}, 3),
            (std::vector<PaintRect>{{130, 50, 10, 19.2f}, {100, 50, 40, 19.2f}, {100, 50, 10, 19.2f}}));
  // Endpoints equal but for the further value are not collapsed.
  SelectionEndpoint other = end;
  other.extra[0] = 1;
  EXPECT_TRUE(highlights(end, other).empty());  // nothing lies between them in this run
}

TEST(PaintReplay, InlineFramesReplayTheirDocumentInsideTheFrame) {
  Painter painter(1, 400, 400);
  auto child = std::make_shared<web::PaintStream>(
      stream_of({begin_node(1, 2), background({0, 0, 100, 700}), closing<pc::EndNode>()}));
  ScrollContext scroll;
  const std::vector<std::uint32_t> child_path{9};
  scroll.offsets[ScrollTarget::for_frame_viewport(child_path)] = {0, 50, 0.5f};
  std::vector<ScrollContainerRecord> records;
  const Vec2 extent = replay(
      painter,
      {begin_node(9, 10),
       cmd<pc::Iframe>(web::IframeItem{.stream = child, .content_rect = {20, 30, 200, 150}}, 9),
       closing<pc::EndNode>(9)},
      {.scroll = &scroll}, &records);
  EXPECT_EQ(extent, (Vec2{220, 180}));
  const auto fills = all_of<FillRect>(painter.commands);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->rect, (PaintRect{0, 0, 200, 150}));  // the transparent frame
  EXPECT_EQ(fills[1]->z, 12);                              // the child's order values start at the frame's
  EXPECT_EQ(fills[1]->transform.f, 30.0f - 50.0f);         // moved into the frame, scrolled by 50
  const auto layers = all_of<zog::draw::BeginScrollLayer>(painter.commands);
  ASSERT_FALSE(layers.empty());
  EXPECT_EQ(layers[0]->layer_id, "web/WebDocumentId([9])/viewport");
  EXPECT_EQ(layers[0]->scroll_key, "web/WebDocumentId([9])/viewport-offset");
  // The frame's own bar follows the fade: 0.5 × 170 rounds to 85.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[1]->layer_id, "web/WebDocumentId([9])/viewport-offset/thumb/0");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].target.is_frame_viewport());
  EXPECT_EQ(records[0].state.content_height, 700.0f);
  EXPECT_EQ(records[0].state.offset_y, 50.0f);
  EXPECT_EQ(painter.scroll_depth, 0u);
  EXPECT_EQ(painter.opacity_depth, 0u);
  EXPECT_EQ(painter.clip_depth, 0u);

  // An empty child still paints its frame and records a viewport the size of the frame.
  Painter empty(1, 400, 400);
  records.clear();
  replay(empty, {cmd<pc::Iframe>(web::IframeItem{.content_rect = {0, 0, 50, 60}})}, {}, &records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].state.content_width, 50.0f);
  EXPECT_EQ(records[0].state.content_height, 60.0f);
  EXPECT_EQ(all_of<FillRect>(empty.commands).size(), 1u);
}

TEST(PaintReplay, SvgPathsAreMappedIntoTheSvgBoxAndKeepWhatPrecedesAnError) {
  Painter painter(1, 100, 100);
  replay(painter, {cmd<pc::SvgPath>(web::SvgPathItem{.data = "M0 0 L10 0 L10 5 Q", .svg_box = {100, 200, 50, 50},
                                                     .scale_x = 2, .scale_y = 3,
                                                     .fill = css::Color::rgba(0, 0, 0),
                                                     .stroke = css::Color::rgba(0, 0, 0, 0), .stroke_width = 2})});
  const auto fills = all_of<zog::draw::FillPath>(painter.commands);
  ASSERT_EQ(fills.size(), 1u);
  zog::draw::PaintPath expected;
  expected.move_to(100, 200);
  expected.line_to(120, 200);
  expected.line_to(120, 215);
  EXPECT_EQ(fills[0]->path, expected);
  EXPECT_TRUE(all_of<zog::draw::StrokePath>(painter.commands).empty());  // a transparent stroke

  Painter nothing(1, 100, 100);
  replay(nothing, {cmd<pc::SvgPath>(web::SvgPathItem{.data = "nonsense", .fill = css::Color::black()})});
  EXPECT_TRUE(nothing.commands.empty());
}

TEST(PaintReplay, CanvasesDrawTheirSurfaceOnlyOnceItExists) {
  Painter painter(1, 100, 100);
  replay(painter, {cmd<pc::Canvas>(web::CanvasPaint{.rect = {0, 0, 10, 10}}),
                   cmd<pc::Canvas>(
                       web::CanvasPaint{.image = 42, .rect = {0, 0, 10, 10}, .clip = web::Rect{0, 0, 5, 5}})});
  const auto surfaces = all_of<zog::draw::CompositeTexture>(painter.commands);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0]->texture_id, 42u);
  EXPECT_EQ(surfaces[0]->dclip, (PaintRect{0, 0, 5, 5}));
  EXPECT_EQ(painter.clip_depth, 0u);
}

TEST(PaintReplay, BackdropBlursTakeTheLargestBlurAndSkipWhatTheClipHides) {
  const auto blur = [](float amount) { return css::FilterFunction::of(css::FilterFunction::Kind::Blur, amount); };
  Painter painter(1, 100, 100);
  replay(painter, {cmd<pc::BackdropFilter>(web::BackdropFilterItem{
                       {blur(3), css::FilterFunction::of(css::FilterFunction::Kind::Invert, 1), blur(8)},
                       {0, 0, 50, 50}})});
  ASSERT_EQ(painter.backdrop_blurs.size(), 1u);
  EXPECT_EQ(*painter.backdrop_blurs[0].filters, std::vector<zog::draw::LayerFilter>{zog::draw::BlurFilter{8}});

  Painter hidden(1, 100, 100);
  replay(hidden, {cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = {0, 0, 10, 10}}),
                  cmd<pc::BackdropFilter>(web::BackdropFilterItem{{blur(4)}, {20, 20, 5, 5}}),
                  cmd<pc::BackdropFilter>(web::BackdropFilterItem{{blur(0)}, {0, 0, 5, 5}}),
                  closing<pc::PopOverflowClip>()});
  EXPECT_TRUE(hidden.backdrop_blurs.empty());
}

// The ring sits at its control's own key, which no other node holds: not at the key of the node painted next
// (a fresh ranking puts it four above), which would leave the two tied.
TEST(PaintReplay, FocusRingsOfTextControlsAreFourStripsAroundSquareBoxes) {
  Painter painter(1, 100, 100);
  auto paint = std::make_shared<const web::ElementTextPaint>(
      web::ElementTextPaint{.focus_ring = web::FormControlFocusRingPaint{.width = 2, .offset = 1}});
  replay(painter, {begin_node(1, 6),
                   cmd<pc::ElementText>(web::ElementTextItem{.paint = paint,
                                                             .style = std::make_shared<const css::ComputedStyle>(),
                                                             .rect = {10, 10, 40, 20}}),
                   closing<pc::EndNode>(), begin_node(2, 10), background({60, 60, 20, 20}, 2),
                   closing<pc::EndNode>(2)});
  std::vector<PaintRect> strips;
  for (const FillRect* fill : all_of<FillRect>(painter.commands)) {
    if (fill->rect == PaintRect{60, 60, 20, 20}) {
      EXPECT_EQ(fill->z, 10);
      continue;
    }
    EXPECT_EQ(fill->z, 6);
    strips.push_back(fill->rect);
  }
  // d = 2 / 2 + 1: the ring is (8, 8, 44, 24).
  EXPECT_EQ(strips, (std::vector<PaintRect>{{8, 8, 44, 2}, {8, 30, 44, 2}, {8, 10, 2, 20}, {50, 10, 2, 20}}));
}

TEST(PaintReplay, MarkersAreRightAlignedAndCentredOnTheirBox) {
  FixedTextProvider text;
  Painter painter(1, 100, 100);
  const auto marker = [](std::string label, web::Rect rect) {
    return cmd<pc::ListItemMarker>(
        web::ListItemMarkerItem{std::move(label), std::make_shared<const css::ComputedStyle>(), rect});
  };
  replay(painter, {begin_node(1, 3), marker("1.", {0, 0, 40, 20}), marker("", {0, 0, 40, 20}),
                   marker("2.", {0, 0, 0, 20}), marker("10.", {0, 0, 20, 10}), closing<pc::EndNode>()},
         {.text = &text});
  const auto runs = all_of<zog::draw::DrawText>(painter.commands);
  ASSERT_EQ(runs.size(), 2u);
  // 20 px of text in a 40 px box; a 16 px line (ascent 12, descent 4) centred in 20 px puts the baseline at 14.
  EXPECT_EQ(runs[0]->run.text, "1.");
  EXPECT_EQ(runs[0]->run.origin, (Vec2{20, 14}));
  EXPECT_EQ(runs[0]->z, 3);
  // Wider than its box: it starts at the box's left edge and its line at the box's top.
  EXPECT_EQ(runs[1]->run.origin, (Vec2{0, 12}));
}

TEST(PaintReplay, UnsupportedCommandsLogOnlyUnderTheSwitch) {
  base::logger("morva_scene::ir_renderer::web_render::paint_command_replay").set_level(spdlog::level::debug);
  const auto logged = [] {
    ::testing::internal::CaptureStderr();
    Painter painter(1, 100, 100);
    replay(painter, {cmd<pc::Unsupported>(
                        web::UnsupportedPaint{"clip-path is not painted", web::UnsupportedPaintFamily::ClipPath}, 5)});
    EXPECT_TRUE(painter.commands.empty());
    return ::testing::internal::GetCapturedStderr();
  };
  base::env_unset("MORVA_LOG_UNSUPPORTED_WEB_PAINT");
  EXPECT_EQ(logged(), "");
  base::env_set("MORVA_LOG_UNSUPPORTED_WEB_PAINT", "");
  EXPECT_NE(logged().find("unsupported web paint command: node NodeId(5), family ClipPath: clip-path is not painted"),
            std::string::npos);
  base::env_unset("MORVA_LOG_UNSUPPORTED_WEB_PAINT");
}

}  // namespace
}  // namespace morva::scene
