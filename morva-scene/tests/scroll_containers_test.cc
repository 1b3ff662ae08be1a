// Scrollbar geometry, scroll keys and states, the thumbs' scroll layers, and the replay's scroll containers and
// popups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "morva-scene/paint/controls/overlay_order.h"
#include "morva-scene/paint/scrollbar_geometry.h"
#include "morva-scene/tests/paint_commands_fixture.h"

namespace morva::scene {
namespace {

using namespace testing;  // NOLINT: the fixture's builders
using zog::draw::FillRect;
using zog::draw::FillRoundedRect;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::Vec2;
using Overflow = css::OverflowKind;

ScrollContainerGeometry container(float w, float h, float content_w, float content_h, float top = 0,
                                  Overflow overflow_y = Overflow::Auto) {
  return {.scroll_top = top, .viewport_width = w, .viewport_height = h, .content_width = content_w,
          .content_height = content_h, .overflow_y = overflow_y};
}

TEST(ScrollbarGeometry, BarsTracksAndThumbs) {
  struct Case {
    const char* name;
    ScrollContainerGeometry geometry;
    ScrollbarGeometry vertical;
  };
  const Case cases[] = {
      {"half way down 800 px of content", container(300, 200, 300, 800, 300),
       {true, {290, 4, 6, 192}, {290, 76, 6, 48}}},
      {"scroll with fitting content fills the track", container(300, 200, 300, 200, 0, Overflow::Scroll),
       {true, {290, 4, 6, 192}, {290, 4, 6, 192}}},
      {"a short thumb is raised to 24 and ends at the track's end", container(200, 100, 200, 400, 300),
       {true, {190, 4, 6, 92}, {190, 72, 6, 24}}},
      {"9 px wide", container(9, 200, 9, 800), {}},
      {"31 px high", container(300, 31, 300, 800), {}},
      {"auto with fitting content", container(300, 200, 300, 200), {}},
      {"hidden", container(300, 200, 300, 800, 0, Overflow::Hidden), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scrollbar_geometry_vertical(c.geometry), c.vertical) << c.name;
    EXPECT_FALSE(scrollbar_geometry_horizontal(c.geometry).shown) << c.name;
  }
  ScrollContainerGeometry wide = container(300, 200, 1200, 200);
  wide.scroll_left = 900;
  EXPECT_EQ(scrollbar_geometry_horizontal(wide), (ScrollbarGeometry{true, {4, 190, 292, 6}, {223, 190, 73, 6}}));
}

TEST(ScrollbarGeometry, ThumbsKeepClearOfRoundedCorners) {
  const ScrollContainerGeometry c = [] {
    ScrollContainerGeometry g = container(300, 200, 300, 800);
    g.origin_x = 10;
    g.origin_y = 20;
    return g;
  }();
  const ScrollbarThumbs plain = scrollbar_thumbs(c, {0, 0, 0, 0});
  EXPECT_EQ(plain.vertical, (PaintRect{300, 24, 6, 48}));
  EXPECT_FALSE(plain.horizontal);
  // A top-right radius of 20 starts the track at 17.
  EXPECT_EQ(scrollbar_thumbs(c, {0, 20, 0, 0}).vertical, (PaintRect{300, 37, 6, 48}));
  // Radii that leave no track between them hide the thumb.
  EXPECT_FALSE(scrollbar_thumbs(c, {0, 110, 110, 0}).vertical);
  // Cut to [17, 196]: 179 px of track, the thumb still half way along its travel.
  EXPECT_EQ(thumb_in_track(4, 192, 76, 48, 17, 200), (ThumbSpan{17 + (179 - 48) * 0.5f, 48}));
  EXPECT_EQ(thumb_in_track(4, 192, 4, 48, 0, 20), (ThumbSpan{4, 16}));
  EXPECT_FALSE(thumb_in_track(4, 192, 4, 48, 100, 100));
}

TEST(ScrollTargets, KeysAndFrameViewports) {
  EXPECT_EQ(to_string(WebDocumentId{}), "WebDocumentId([])");
  EXPECT_EQ(to_string(WebDocumentId{{12, 40}}), "WebDocumentId([12, 40])");
  const ScrollTarget frame = ScrollTarget::for_frame_viewport({12, 40});
  EXPECT_EQ(frame.label.size(), 15u);
  EXPECT_EQ(frame.label[0], '\0');
  EXPECT_TRUE(frame.is_frame_viewport());
  EXPECT_EQ(scroll_key(frame), "web/WebDocumentId([12, 40])/viewport-offset");
  EXPECT_FALSE(ScrollTarget::for_frame_viewport({}).is_frame_viewport());
  const ScrollTarget box{{}, "7"};
  EXPECT_FALSE(box.is_frame_viewport());
  EXPECT_EQ(scroll_key(box), "web/WebDocumentId([])/scroll/7");
}

TEST(ScrollTargets, OffsetsAreClampedIntoTheScrollRange) {
  ScrollState state = ScrollState::make({0, 0, 300, 200}, {0, 0, 300, 200}, 300, 200, 300, 800);
  state.animating = true;
  state.set_offset(-5, 1000);
  EXPECT_EQ((std::pair{state.offset_x, state.offset_y}), (std::pair{0.0f, 600.0f}));
  EXPECT_EQ((std::pair{state.target_x, state.target_y}), (std::pair{0.0f, 600.0f}));
  EXPECT_FALSE(state.animating);
  state.set_offset(NAN, 250);
  EXPECT_EQ((std::pair{state.offset_x, state.offset_y}), (std::pair{0.0f, 250.0f}));
}

TEST(ScrollContainerPainting, ThumbsMoveInLayersDrivenByTheContainersKey) {
  Painter painter(1, 400, 400);
  ScrollState state = ScrollState::make({0, 0, 300, 200}, {10, 20, 300, 200}, 300, 200, 300, 800);
  state.set_offset(0, 300);
  paint_scroll_container(painter, "web/WebDocumentId([])/scroll/4", state, {}, 41, {});
  const auto layers = all_of<zog::draw::BeginScrollLayer>(painter.commands);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]->layer_id, "web/WebDocumentId([])/scroll/4/thumb/0");
  EXPECT_EQ(layers[0]->scroll_key, "web/WebDocumentId([])/scroll/4");
  EXPECT_EQ(layers[0]->offset, (Vec2{0, 300}));
  EXPECT_EQ(layers[0]->scale, (Vec2{0, 144.0f / 600.0f}));  // the thumb's travel per pixel of scroll
  const auto thumbs = all_of<FillRoundedRect>(painter.commands);
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0]->rrect, (zog::draw::RoundedRect{{300, 24, 6, 48}, {3, 3, 3, 3}}));  // where offset 0 has it
  EXPECT_EQ(thumbs[0]->z, 42);
  EXPECT_FLOAT_EQ(thumbs[0]->transform.f, 72.0f);  // and the layer moves it to 76 + 20
  EXPECT_EQ(std::get<zog::draw::SolidBrush>(thumbs[0]->brush).color,
            zog::draw::srgba8_to_linear_premul(128u | (128u << 8) | (128u << 16) | (170u << 24)));

  Painter faded(1, 400, 400);
  paint_scroll_container(faded, "k", state, {}, std::numeric_limits<std::int32_t>::max(), {0.002f, 1.0f});
  EXPECT_TRUE(faded.commands.empty());
  paint_scroll_container(faded, "k", state, {}, std::numeric_limits<std::int32_t>::max(), {0.5f, 1.0f});
  ASSERT_EQ(all_of<FillRoundedRect>(faded.commands).size(), 1u);
  EXPECT_EQ(all_of<FillRoundedRect>(faded.commands)[0]->z, std::numeric_limits<std::int32_t>::max());
}

web::WebPaintCommand scroller(web::NodeId node, web::Rect viewport, float content_height,
                              css::ScrollbarWidth width = css::ScrollbarWidth::Auto) {
  return cmd<pc::BeginScrollContainer>(
      web::ScrollContainerItem{.rect = viewport, .viewport_rect = viewport, .viewport_width = viewport.width,
                               .viewport_height = viewport.height, .content_width = viewport.width,
                               .content_height = content_height, .overflow_x = Overflow::Auto,
                               .overflow_y = Overflow::Auto, .scrollbar_width = width},
      node);
}

TEST(ScrollContainerReplay, NestedBarsPaintAboveTheirContentAndTheirParentsAboveThem) {
  Painter painter(1, 400, 400);
  ScrollContext scroll;
  scroll.offsets[ScrollTarget{{}, "1"}] = {0, 100, 1};  // its bar shown
  std::vector<ScrollContainerRecord> records;
  replay(painter,
         {begin_node(1, 1), scroller(1, {0, 0, 300, 300}, 900), begin_node(2, 2),
          scroller(2, {0, 0, 200, 200}, 400), begin_node(3, 7), background({0, 0, 10, 10}, 3),
          closing<pc::EndNode>(3), closing<pc::EndScrollContainer>(2), closing<pc::EndNode>(2),
          closing<pc::EndScrollContainer>(1), closing<pc::EndNode>(1)},
         {.scroll = &scroll}, &records);
  const auto thumbs = all_of<FillRoundedRect>(painter.commands);
  ASSERT_EQ(thumbs.size(), 2u);
  EXPECT_EQ(thumbs[0]->z, 8);  // the inner bar, above its content at 7
  EXPECT_EQ(thumbs[1]->z, 9);  // the outer bar, above the inner one
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, (ScrollTarget{{}, "1"}));
  EXPECT_EQ(records[0].state.offset_y, 100.0f);
  EXPECT_EQ(records[1].state.content_height, 400.0f);
  const auto layers = all_of<zog::draw::BeginScrollLayer>(painter.commands);
  ASSERT_GE(layers.size(), 2u);
  EXPECT_EQ(layers[0]->layer_id, "web/WebDocumentId([])/scroll/1");
  EXPECT_EQ(layers[0]->scale, (Vec2{-1, -1}));
  EXPECT_EQ(layers[0]->offset, (Vec2{0, 100}));
  EXPECT_EQ(painter.scroll_depth, 0u);

  // Without bars the content still scrolls.
  Painter bare(1, 400, 400);
  replay(bare, {scroller(5, {0, 0, 300, 300}, 900, css::ScrollbarWidth::None), closing<pc::EndScrollContainer>(5)},
         {.scroll = &scroll});
  EXPECT_EQ(all_of<zog::draw::BeginScrollLayer>(bare.commands).size(), 1u);
  EXPECT_TRUE(all_of<FillRoundedRect>(bare.commands).empty());
}

// A select at (0, 0, 100, 30) whose open list hangs below it.
web::WebPaintCommand open_select(web::NodeId node) {
  web::FormControlPaint paint{.kind = {web::FormControlPaintKind::Select{web::SelectControlPaint{
                                  .label = "One",
                                  .popup = web::SelectPopupPaint{
                                      .rect = {0, 30, 120, 48},
                                      .options = {{.index = 0, .label = "One", .rect = {0, 30, 120, 24},
                                                   .highlighted = true},
                                                  {.index = 1, .label = "Two", .rect = {0, 54, 120, 24},
                                                   .selected = true}}}}}}};
  return cmd<pc::FormControl>(
      web::FormControlItem{std::make_shared<const css::ComputedStyle>(),
                           std::make_shared<const web::FormControlPaint>(std::move(paint)), {0, 0, 100, 30},
                           {0, 0, 100, 30}},
      node);
}

TEST(OverlayPaths, AnOpenSelectIsPaintedAfterEverythingAboveTheClipsOfItsPage) {
  Painter painter(1, 400, 400);
  painter.push_clip_rect({0, 0, 400, 60});  // opened before the replay: it still clips the list
  const std::size_t before = painter.commands.size();
  FixedTextProvider text;
  replay(painter,
         {begin_node(1, 1), cmd<pc::PushOpacity>(web::OpacityItem{0.5f}, 1),
          cmd<pc::PushOverflowClip>(web::OverflowClipItem{.rect = {0, 0, 100, 30}, .overflow_x = Overflow::Hidden,
                                                          .overflow_y = Overflow::Hidden}),
          begin_node(2, 2), open_select(2), closing<pc::EndNode>(2), begin_node(3, 3),
          background({0, 0, 50, 50}, 3), closing<pc::EndNode>(3), closing<pc::PopOverflowClip>(),
          closing<pc::PopOpacity>(), closing<pc::EndNode>()},
         {.text = &text});

  // After the page's own commands: a copy of the open group, the list, and the group's close.
  const zog::draw::DrawList& all = painter.commands;
  std::size_t last_page_command = 0;
  for (std::size_t i = before; i < all.size(); ++i) {
    if (std::holds_alternative<zog::draw::PopClip>(all[i])) last_page_command = i;
  }
  const zog::draw::DrawList overlay(all.begin() + static_cast<std::ptrdiff_t>(last_page_command) + 2, all.end());
  ASSERT_FALSE(overlay.empty());
  EXPECT_EQ(std::get<zog::draw::PushOpacity>(overlay.front()).opacity, 0.5f);
  EXPECT_TRUE(std::holds_alternative<zog::draw::PopOpacity>(overlay.back()));
  // The page's own fill came before it, cut by the hidden box.
  const zog::draw::DrawList page(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(last_page_command));
  const auto page_fills = all_of<FillRect>(page);
  ASSERT_EQ(page_fills.size(), 1u);
  EXPECT_EQ(page_fills[0]->rect, (PaintRect{0, 0, 50, 30}));

  std::vector<std::pair<PaintRect, std::int32_t>> fills;
  for (const FillRect* fill : all_of<FillRect>(overlay)) fills.emplace_back(fill->rect, fill->z);
  ASSERT_GE(fills.size(), 3u);
  // The panel is not cut by the hidden box, only by the clip from before the replay.
  EXPECT_EQ(fills[0], (std::pair{PaintRect{0, 30, 120, 30}, kPopupZ}));
  EXPECT_EQ(fills[1], (std::pair{PaintRect{0, 30, 120, 24}, kPopupZ + 1}));  // highlighted
  EXPECT_EQ(fills[2], (std::pair{PaintRect{0, 54, 120, 6}, kPopupZ + 1}));   // selected
  for (std::size_t i = 3; i < fills.size(); ++i) EXPECT_EQ(fills[i].second, kPopupZ + 3);  // the outline
  const auto labels = all_of<zog::draw::DrawText>(overlay);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->run.text, "One");
  EXPECT_EQ(labels[0]->z, kPopupZ + 2);
  EXPECT_EQ(labels[0]->run.origin.x, 10.0f);

  // The painter's clips are as the replay found them.
  EXPECT_EQ(painter.clip_rects.size(), 2u);
  EXPECT_EQ(painter.clip_depth, 1u);
  EXPECT_EQ(painter.opacity_depth, 0u);
}

// Keys run to a few times the page's node count: on a page past a million nodes, and in a frame nested in one,
// an open list still lies above every box the page paints, the one painted after the control included.
TEST(OverlayPaths, AnOpenListStaysAboveTheKeysOfAPageOfMillionsOfNodes) {
  const std::int32_t last_key = web::PaintOrderIndex::kKeyLimit - 1;
  Painter painter(1, 400, 400);
  replay(painter, {begin_node(1, 4'000'000), open_select(1), closing<pc::EndNode>(1), begin_node(3, last_key),
                   background({0, 0, 300, 300}, 3), closing<pc::EndNode>(3)});
  std::int32_t page_top = std::numeric_limits<std::int32_t>::min();
  for (const FillRect* fill : all_of<FillRect>(painter.commands)) {
    if (fill->rect == PaintRect{0, 0, 300, 300}) page_top = std::max(page_top, fill->z);
  }
  ASSERT_EQ(page_top, last_key);
  const auto panels = all_of<FillRect>(painter.commands);
  const auto panel = std::ranges::find_if(panels, [](const FillRect* f) { return f->rect == PaintRect{0, 30, 120, 48}; });
  ASSERT_NE(panel, panels.end());
  EXPECT_GT((*panel)->z, page_top);
  // A nested document's keys start from its frame's own key, up to twice the limit.
  EXPECT_GT(kPopupZ, 2 * static_cast<std::int64_t>(web::PaintOrderIndex::kKeyLimit));
  EXPECT_GT(kDragGhostZ, 2 * static_cast<std::int64_t>(web::PaintOrderIndex::kKeyLimit));
  EXPECT_GT(kPopupZ, static_cast<std::int64_t>(kDragGhostZ) + web::PaintOrderIndex::kKeyLimit);
}

TEST(OverlayPaths, AListOutsideAnyLayerIsGroupedSoItsTextKeepsItsPlace) {
  Painter painter(1, 400, 400);
  replay(painter, {open_select(2), background({0, 0, 5, 5})});
  // The closed box comes in the page's order, the background after it, then the list in an opacity group.
  const auto& all = painter.commands;
  const auto background_at = std::ranges::find_if(all, [](const zog::draw::DrawCmd& c) {
    const auto* fill = std::get_if<FillRect>(&c);
    return fill != nullptr && fill->rect == PaintRect{0, 0, 5, 5};
  });
  ASSERT_NE(background_at, all.end());
  ASSERT_NE(background_at + 1, all.end());
  EXPECT_EQ(std::get<zog::draw::PushOpacity>(*(background_at + 1)).opacity, 1.0f);
  EXPECT_TRUE(std::holds_alternative<zog::draw::PopOpacity>(all.back()));
  EXPECT_NE(background_at, all.begin());  // the closed box's label clip

  // A closed control is painted in place and leaves no group; an open date picker floats like a list.
  Painter closed(1, 400, 400);
  replay(closed, {cmd<pc::FormControl>(web::FormControlItem{
                     std::make_shared<const css::ComputedStyle>(),
                     std::make_shared<const web::FormControlPaint>(web::FormControlPaint{
                         .kind = {web::FormControlPaintKind::Select{web::SelectControlPaint{.label = "x"}}}}),
                     {0, 0, 100, 30}, {0, 0, 100, 30}})});
  EXPECT_FALSE(closed.commands.empty());
  EXPECT_TRUE(all_of<zog::draw::PushOpacity>(closed.commands).empty());
  Painter date(1, 400, 400);
  replay(date, {cmd<pc::FormControl>(web::FormControlItem{
                   std::make_shared<const css::ComputedStyle>(),
                   std::make_shared<const web::FormControlPaint>(web::FormControlPaint{
                       .kind = {web::FormControlPaintKind::DateTime{
                           web::ClosedTextControlPaint{.popup = web::DateTimePickerPopupPaint{}}}}}),
                   {0, 0, 100, 30}, {0, 0, 100, 30}})});
  EXPECT_TRUE(std::holds_alternative<zog::draw::PopOpacity>(date.commands.back()));
  const auto panels = all_of<zog::draw::FillRoundedRect>(date.commands);
  ASSERT_FALSE(panels.empty());
  EXPECT_GE(panels.back()->z, kPopupZ);
  EXPECT_EQ(date.opacity_depth, 0u);
}

TEST(OverlayPaths, ListsInsideScrolledContainersKeepTheirScrollLayerUnderANewId) {
  Painter painter(1, 400, 400);
  replay(painter, {scroller(4, {0, 0, 300, 300}, 900), open_select(2), closing<pc::EndScrollContainer>(4)});
  const auto layers = all_of<zog::draw::BeginScrollLayer>(painter.commands);
  ASSERT_EQ(layers.size(), 3u);  // the container's, its thumb's, then the copy around the list
  // The id ends in the painter's command count where the list began, after the closed box's own commands.
  EXPECT_EQ(layers[2]->layer_id, "web/WebDocumentId([])/scroll/4/overlay/4");
  EXPECT_EQ(layers[2]->scroll_key, "web/WebDocumentId([])/scroll/4");
  EXPECT_TRUE(std::holds_alternative<zog::draw::PopTransform>(painter.commands.back()));
  EXPECT_EQ(painter.scroll_depth, 0u);
}

TEST(OverlayPaths, AListInsideAnInlineFrameEndsTheFramesReplayInsideTheFrame) {
  Painter painter(1, 400, 400);
  auto child = std::make_shared<web::PaintStream>(stream_of({open_select(2), background({0, 0, 5, 5}, 3)}));
  replay(painter,
         {begin_node(9, 10), cmd<pc::Iframe>(web::IframeItem{.stream = child, .content_rect = {20, 30, 200, 150}}, 9),
          closing<pc::EndNode>(9), background({0, 0, 7, 7}, 10)});
  std::vector<std::pair<PaintRect, std::size_t>> fills;
  for (std::size_t i = 0; i < painter.commands.size(); ++i) {
    if (const auto* fill = std::get_if<FillRect>(&painter.commands[i])) fills.emplace_back(fill->rect, i);
  }
  const auto at = [&](const PaintRect& rect) {
    for (const auto& [r, i] : fills) {
      if (r == rect) return i;
    }
    return std::size_t{0};
  };
  const std::size_t panel = at({0, 30, 120, 48});
  ASSERT_GT(panel, 0u);
  EXPECT_GT(panel, at({0, 0, 5, 5}));  // after the rest of the frame's document
  EXPECT_LT(panel, at({0, 0, 7, 7}));  // before what the page paints after the frame
  // Still inside the frame: moved by its position, and inside its viewport layer.
  EXPECT_EQ(std::get<FillRect>(painter.commands[panel]).transform.e, 20.0f);
  EXPECT_EQ(std::get<FillRect>(painter.commands[panel]).transform.f, 30.0f);
  EXPECT_EQ(painter.scroll_depth, 0u);
  EXPECT_EQ(painter.opacity_depth, 0u);
}

}  // namespace
}  // namespace morva::scene
