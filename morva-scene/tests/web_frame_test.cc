// The frame pass without a GPU: page key resets, reveal, the content size and scrollbar, the retained recording a
// scroll-only frame draws again, the hit index it keeps, the frame's snapshot crop, and what the renderer is
// handed (placed recordings, glyph runs).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-scene/window/frames/frame_renderer.h"
#include "morva-scene/window/frames/web_frame.h"
#include "morva-web/layout/layout_snapshot.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using zog::draw::DrawCmd;

// Whether the command list holds a backdrop filter, in nested documents too.
bool has_backdrop_filter(const std::vector<web::WebPaintCommand>& commands) {
  for (const web::WebPaintCommand& command : commands) {
    if (command.type() == web::WebPaintCommandType::BackdropFilter) return true;
    if (const auto* frame = web::command_as<web::paint_command::Iframe>(command)) {
      const web::IframeItem& item = frame->get();
      if (item.stream && item.stream->commands && has_backdrop_filter(*item.stream->commands)) return true;
    }
  }
  return false;
}

// A page built through the engine at 800 × 600, with its paint output.
struct Page {
  web::DocumentPipelineOutput pipeline;
  web::PaintOutput paint;
};

Page build(const std::string& html) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  Page page{web::process_top_level_document(html, {}, {800, 600}, measurer), {}};
  page.paint = web::build_paint_output(page.pipeline.document, page.pipeline.paint, {});
  return page;
}

WebFrameInputs inputs_for(const Page* page, const std::string& url = "file:///page.html") {
  WebFrameInputs in;
  in.surface_width = 800;
  in.surface_height = 600;
  in.content = {0, 0, 800, 600};
  in.page = page ? &page->paint : nullptr;
  in.page_url = url;
  return in;
}

std::size_t count_retained(const zog::draw::Painter& painter) {
  return static_cast<std::size_t>(std::count_if(painter.commands.begin(), painter.commands.end(), [](const DrawCmd& c) {
    return std::holds_alternative<zog::draw::RetainedScene>(c);
  }));
}

TEST(WebFrameTest, AnotherPageResetsScrollingAndTheSamePageKeepsIt) {
  const Page page = build("<body style='margin:0;background:#ff0000'>x</body>");
  WebFrameState state;
  ScrollPosition scroll;
  (void)record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_TRUE(state.redraw_requested);
  EXPECT_EQ(state.page_key->first, "web-document:file:///page.html");

  state.redraw_requested = false;
  state.content_height = 5000;
  scroll = {0, 300, 0, 320, true};
  (void)record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_EQ(scroll.y, 300.0f);
  EXPECT_EQ(scroll.target_y, 320.0f);

  (void)record_web_frame(state, scroll, inputs_for(&page, "file:///other.html"));
  EXPECT_EQ(scroll.y, 0.0f);
  EXPECT_EQ(scroll.target_y, 0.0f);
  EXPECT_FALSE(scroll.animating);
  EXPECT_TRUE(state.redraw_requested);
}

TEST(WebFrameTest, TheContentAreaIsFilledWithTheCanvasColourOrTheTheme) {
  const Page red = build("<html style='background:#ff0000'><body></body></html>");
  WebFrameState state;
  ScrollPosition scroll;
  const RecordedWebFrame frame = record_web_frame(state, scroll, inputs_for(&red));
  const auto* fill = std::get_if<zog::draw::FillRect>(&frame.painter.commands.front());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(std::get<zog::draw::SolidBrush>(fill->brush).color, zog::draw::srgba8_to_linear_premul(0xFF0000FFu));
  EXPECT_EQ(*frame.painter.clear_color, zog::draw::srgba8_to_linear_premul(kFrameClearColour));

  WebFrameInputs none = inputs_for(nullptr);
  none.theme_background = {0.25f, 0.5f, 0.75f, 1};
  const RecordedWebFrame blank = record_web_frame(state, scroll, none);
  const auto* theme = std::get_if<zog::draw::FillRect>(&blank.painter.commands.front());
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(std::get<zog::draw::SolidBrush>(theme->brush).color, none.theme_background);
}

TEST(WebFrameTest, RevealCentresWhatIsOutOfViewWithinTheScrollRange) {
  const Page page = build("<body style='margin:0'><div style='height:3000px'></div></body>");
  WebFrameState state;
  ScrollPosition scroll;
  (void)record_web_frame(state, scroll, inputs_for(&page));
  state.content_height = 3000;
  struct Case {
    base::Rect box;
    float from;
    float expected;
  };
  for (const Case& c : {Case{{0, 100, 50, 50}, 0, 0},          // already in view: unchanged
                        Case{{0, 1000, 50, 100}, 0, 750},      // centred
                        Case{{0, 2950, 50, 50}, 0, 2400},      // limited to the end of the range
                        Case{{0, 10, 50, 20}, 1000, 0}}) {     // before the view, centred at the start
    scroll = {0, c.from, 0, c.from, true};
    WebFrameInputs in = inputs_for(&page);
    in.reveal = c.box;
    (void)record_web_frame(state, scroll, in);
    EXPECT_EQ(scroll.y, c.expected) << c.box.y;
    EXPECT_EQ(scroll.target_y, c.expected);
    EXPECT_FALSE(scroll.animating);
  }
}

// The page's scrollbar is an overlay: once shown it takes no width, so content as wide as the window does not
// scroll sideways.
TEST(WebFrameTest, OverflowingContentShowsTheScrollbarAndClampsTheOffsets) {
  const Page page = build("<body style='margin:0'><div style='height:3000px'></div></body>");
  WebFrameState state;
  ScrollPosition scroll;
  state.content_width = 800;  // as the layout reports the scrolling area: as wide as the window
  state.content_height = 3000;
  state.page_key = {"web-document:file:///page.html", 0};
  scroll = {50, 9000, 50, 9000, false};
  (void)record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_TRUE(state.vscrollbar_shown);
  EXPECT_TRUE(state.redraw_requested);
  EXPECT_EQ(scroll.y, 2400.0f);
  EXPECT_EQ(scroll.x, 0.0f);  // nothing is wider than the view
  EXPECT_EQ(scroll.target_x, 0.0f);
  scroll.x = scroll.target_x = 50;
  (void)record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_EQ(state.cache.view_size[0], 800.0f);
  EXPECT_EQ(scroll.x, 0.0f);
  EXPECT_EQ(scroll.target_x, 0.0f);
}

TEST(WebFrameTest, AScrollOnlyFrameDrawsTheRecordingAgainAndKeepsItsHitIndex) {
  const Page page = build("<body style='margin:0'><div style='height:3000px;background:#00f'>a</div></body>");
  WebFrameState state;
  ScrollPosition scroll;
  state.content_height = 3000;  // as the replay reports it: the view is narrower for the scrollbar from the start
  state.vscrollbar_shown = true;
  state.page_key = {"web-document:file:///page.html", 0};
  const RecordedWebFrame first = record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_FALSE(state.cache.paint_replay_reused);
  EXPECT_TRUE(state.cache.hit_index_rebuilt);
  EXPECT_EQ(count_retained(first.painter), 1u);

  scroll.y = 120;
  WebFrameInputs scrolled = inputs_for(&page);
  scrolled.scroll_only = true;
  scrolled.package_reused = true;
  const RecordedWebFrame second = record_web_frame(state, scroll, scrolled);
  EXPECT_TRUE(state.cache.paint_replay_reused);
  EXPECT_FALSE(state.cache.hit_index_rebuilt);
  ASSERT_EQ(count_retained(second.painter), 1u);
  ASSERT_EQ(second.hit_index.scenes.size(), 1u);
  EXPECT_EQ(second.hit_index.scenes[0].transform.f, -120.0f);  // the recording moved with the scroll

  // Anything but scrolling records again: a commit, a resized view, a frame that is not scroll-only.
  struct Case {
    const char* what;
    bool scroll_only;
    bool committed_empty;
    float width;
  };
  for (const Case& c : {Case{"commit", true, false, 800}, Case{"resize", true, true, 700},
                        Case{"not scroll-only", false, true, 800}}) {
    (void)record_web_frame(state, scroll, scrolled);  // a reusable recording first
    WebFrameInputs in = inputs_for(&page);
    in.scroll_only = c.scroll_only;
    in.package_reused = c.scroll_only;
    in.committed_nodes_empty = c.committed_empty;
    in.content.width = c.width;
    (void)record_web_frame(state, scroll, in);
    EXPECT_FALSE(state.cache.paint_replay_reused) << c.what;
  }
}

TEST(WebFrameTest, APageWithABackdropBlurIsReplayedOnEveryFrame) {
  const Page page = build(
      "<body style='margin:0'><div style='height:3000px'>"
      "<div style='width:100px;height:100px;backdrop-filter:blur(4px)'></div></div></body>");
  ASSERT_TRUE(has_backdrop_filter(*page.paint.stream.commands));
  WebFrameState state;
  ScrollPosition scroll;
  // The first frame finds the filter while recording into the page's layer and draws again straight; the next
  // draws straight from the start: both leave the same painter.
  const RecordedWebFrame first = record_web_frame(state, scroll, inputs_for(&page));
  const RecordedWebFrame again = record_web_frame(state, scroll, inputs_for(&page));
  EXPECT_EQ(count_retained(first.painter), 0u);
  EXPECT_TRUE(zog::draw::draw_lists_equal(first.painter.commands, again.painter.commands));
  const auto side_lists = [](const zog::draw::Painter& p) {
    return std::array{p.transforms.size(), p.clip_rects.size(), p.glyphs.size(), p.backdrop_blurs.size(),
                      p.scroll_depth,      p.clip_depth,        p.opacity_depth};
  };
  EXPECT_EQ(side_lists(first.painter), side_lists(again.painter));
  EXPECT_EQ(first.painter.backdrop_blurs.size(), 1u);
  WebFrameInputs scrolled = inputs_for(&page);
  scrolled.scroll_only = true;
  scrolled.package_reused = true;
  scroll.y = 50;
  const RecordedWebFrame second = record_web_frame(state, scroll, scrolled);
  EXPECT_FALSE(state.cache.paint_replay_reused);
  EXPECT_EQ(count_retained(second.painter), 0u);
  // Without a recording the hit index is built every frame.
  EXPECT_TRUE(state.cache.hit_index_rebuilt);

  // The page without its filter is retained again from the frame after the first that meets none.
  const Page plain = build("<body style='margin:0'><div style='height:3000px'><div>plain</div></div></body>");
  EXPECT_FALSE(has_backdrop_filter(*plain.paint.stream.commands));
  EXPECT_EQ(count_retained(record_web_frame(state, scroll, inputs_for(&plain)).painter), 0u);
  EXPECT_EQ(count_retained(record_web_frame(state, scroll, inputs_for(&plain)).painter), 1u);
}

TEST(WebFrameTest, TheScrollRegistryFollowsTheFramesContainersAndAppliesPendingScrollsOnce) {
  WebScrollRegistry registry;
  registry.view_scroll_states["99"] = {};  // a container the page no longer paints
  registry.frame_scroll_states[ScrollTarget{{7}, "3"}] = {};
  registry.pending_view_scrolls["12"] = {0, 250};
  registry.pending_view_scrolls["40"] = {0, 10};  // for a container not painted: it stays pending
  ScrollContainerRecord page;
  page.target = ScrollTarget{{}, "12"};
  page.state = ScrollState::make({0, 0, 100, 100}, {0, 0, 100, 100}, 100, 100, 100, 300);
  page.scrollbar_width = 1;
  ScrollContainerRecord nested;
  nested.target = ScrollTarget{{7}, "5"};
  nested.state = page.state;
  update_scroll_registry(registry, {page, nested});
  EXPECT_FALSE(registry.view_scroll_states.contains("99"));
  ASSERT_TRUE(registry.view_scroll_states.contains("12"));
  EXPECT_EQ(registry.view_scroll_states["12"].scrollbar_width, 1);
  EXPECT_FALSE(registry.frame_scroll_states.contains(ScrollTarget{{7}, "3"}));
  EXPECT_TRUE(registry.frame_scroll_states.contains(ScrollTarget{{7}, "5"}));
  EXPECT_FALSE(registry.pending_view_scrolls.contains("12"));
  EXPECT_TRUE(registry.pending_view_scrolls.contains("40"));
  // The request is clamped to the range (300 - 100) and kept by the next frame, which has none.
  EXPECT_EQ(registry.view_scroll_states["12"].state.offset_y, 200.0f);
  update_scroll_registry(registry, {page});
  EXPECT_EQ(registry.view_scroll_states["12"].state.offset_y, 200.0f);
  update_scroll_registry(registry, {});
  update_scroll_registry(registry, {page});
  EXPECT_EQ(registry.view_scroll_states["12"].state.offset_y, 0.0f);  // one that reappears starts at 0
}

TEST(WebFrameTest, TheFrameLineIsMillisecondsWithTwoDecimals) {
  EXPECT_EQ(frame_line(1.25, 0.5, true, false),
            "[frame] ir_walk=1.25ms  gpu=0.50ms  total=1.75ms  scroll_only=true pkg_reused=false");
}

TEST(FrameCropTest, TheCropIsScaledRoundedAndCutToTheFrame) {
  RgbaImage frame{4, 3, {}};
  for (std::uint8_t i = 0; i < 12; ++i) frame.pixels.insert(frame.pixels.end(), {i, 0, 0, 255});
  struct Case {
    CropRequest crop;
    std::uint32_t width, height;
    std::uint8_t first;  // red of the top-left pixel: its index in the frame
  };
  for (const Case& c : {Case{{1, 1, 10, 10, 1}, 3, 2, 5},        // partly outside: cut to the frame
                        Case{{0.5f, 0, 1, 1, 2}, 2, 2, 1},       // scaled, halves away from zero
                        Case{{-3, -3, 2, 2, 1}, 2, 2, 0},        // negative start: from 0
                        Case{{2, 1, 0, 0, 1}, 1, 1, 6}}) {      // zero size: one pixel
    const auto image = crop_frame(frame, c.crop);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->pixels[0], c.first);
    EXPECT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4);
  }
  EXPECT_EQ(crop_frame(frame, {4, 0, 1, 1, 1}).error(), "crop rect (4,0 1x1 @scale 1) outside surface (4x3)");
  EXPECT_EQ(crop_frame(frame, {0, 1.5f, 2.5f, 1, 2}).error(), "crop rect (0,1.5 2.5x1 @scale 2) outside surface (4x3)");
}

TEST(FrameEncodeTest, RecordingsArePlacedForTheirCommandAndLiveOffsets) {
  zog::draw::Painter recorder(1.0f, 100, 100);
  recorder.begin_scroll_layer("inner", "inner", {0, 0}, {1, 1});
  recorder.fill_rect({0, 0, 10, 10}, zog::draw::SolidBrush{{1, 0, 0, 1}}, 3);
  recorder.end_scroll_layer();
  auto scene = std::make_shared<zog::draw::ScrollScene>();
  scene->commands = std::make_shared<zog::draw::DrawList>(recorder.commands);
  scene->id = zog::draw::next_scroll_scene_id();

  zog::draw::Painter frame(1.0f, 100, 100);
  frame.push_transform({1, 0, 0, 1, 0, -40});  // the page scrolled by 40 since the recording
  frame.draw_retained_scene(scene, {{"inner", {0, 5}}});
  const zog::draw::DrawList composed = compose_retained_scenes(frame.commands);
  ASSERT_TRUE(std::none_of(composed.begin(), composed.end(),
                           [](const DrawCmd& c) { return std::holds_alternative<zog::draw::RetainedScene>(c); }));
  const auto fill = std::find_if(composed.begin(), composed.end(),
                                 [](const DrawCmd& c) { return std::holds_alternative<zog::draw::FillRect>(c); });
  ASSERT_NE(fill, composed.end());
  EXPECT_EQ(std::get<zog::draw::FillRect>(*fill).transform.f, -35.0f);  // -40 for the page, +5 for the layer
}

TEST(FrameEncodeTest, ClipsReachTheGpuInDevicePixelsAndDrawingKeepsItsLogicalTransform) {
  zog::draw::Painter painter(2.0f, 200, 100);
  painter.push_transform({1, 0, 0, 1, 10, 0});
  painter.push_clip_rect({0, 0, 50, 25});
  painter.fill_rect({0, 0, 100, 50}, zog::draw::SolidBrush{{0, 1, 0, 1}}, 1);
  painter.pop_clip();
  painter.pop_transform();
  const zog::draw::DrawList prepared = prepare_for_gpu(painter.commands, 2.0f);
  const std::vector<zog::draw::ScopedDraw> draws = zog::draw::sort_commands_by_z(prepared);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_TRUE(draws[0].clip.has_value());
  EXPECT_EQ(*draws[0].clip, (zog::draw::PaintRect{20, 0, 100, 50}));
  EXPECT_EQ(std::get<zog::draw::FillRect>(prepared[draws[0].index]).transform.e, 10.0f);
  // At scale 1 the list is only composed.
  EXPECT_TRUE(zog::draw::draw_lists_equal(prepare_for_gpu(painter.commands, 1.0f), painter.commands));
}

// Gives every run one 2 × 2 glyph at (1, -2) device pixels from its origin.
class OneGlyphShaper final : public zog::draw::TextRunShaper {
 public:
  zog::draw::ShapedRun get_or_shape(const zog::draw::TextRunKey& key, const zog::draw::TextProvider&) override {
    keys.push_back(key);
    auto bitmap = std::make_shared<zog::draw::GlyphBitmap>();
    bitmap->width = 2;
    bitmap->height = 2;
    bitmap->pixels = {255, 128, 0, 64};
    return std::make_shared<const std::vector<zog::draw::ShapedGlyph>>(
        std::vector<zog::draw::ShapedGlyph>{{bitmap, 1, -2}});
  }
  std::vector<zog::draw::TextRunKey> keys;
};

TEST(FrameEncodeTest, TextRunsCarryTheirClipOpacityAndDevicePlacement) {
  zog::draw::Painter painter(2.0f, 200, 200);
  painter.push_clip_rect({0, 0, 50, 50});
  painter.push_opacity(0.5f);
  painter.push_transform({1, 0, 0, 1, 10, 20});
  painter.draw_text_run({3, 4}, "Hi", 12, 700, 0, std::string("serif"), {0, 0, 1, 1}, 7);
  painter.pop_transform();
  painter.pop_opacity();
  painter.pop_clip();
  OneGlyphShaper shaper;
  const auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider.has_value());
  const std::vector<zog::draw::GpuTextRun> runs = gpu_text_runs(painter.commands, shaper, **provider, 2.0f);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].z, 7.0f);
  ASSERT_TRUE(runs[0].clip.has_value());
  ASSERT_EQ(runs[0].glyphs.size(), 1u);
  const zog::draw::GpuGlyph& glyph = runs[0].glyphs[0];
  EXPECT_EQ(glyph.x, (13.0f * 2 + 1) / 2);
  EXPECT_EQ(glyph.y, (24.0f * 2 - 2) / 2);
  EXPECT_EQ(glyph.color, (zog::draw::PaintColor{0, 0, 0.5f, 0.5f}));
  EXPECT_EQ(glyph.mask->rgba, (std::vector<std::uint8_t>{255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 0, 0, 64, 64, 64, 0}));
  ASSERT_EQ(shaper.keys.size(), 1u);
  EXPECT_EQ(shaper.keys[0].device_size, 24.0f);
  EXPECT_EQ(shaper.keys[0].logical_size, 12.0f);
}

TEST(FrameEncodeTest, OnlyTheRunsThatMeetTheirClipAreShaped) {
  // A thousand lines 20 px apart, scrolled by 1000 px under a 50 px high view.
  zog::draw::Painter painter(2.0f, 200, 100);
  painter.push_clip_rect({0, 0, 100, 50});
  painter.push_transform({1, 0, 0, 1, 0, -1000});
  for (int line = 0; line < 1000; ++line) {
    painter.draw_text_run({0, 20.0f * line + 14}, "line " + std::to_string(line), 12, 400, 0, std::nullopt,
                          {0, 0, 0, 1}, 1);
  }
  painter.pop_transform();
  painter.pop_clip();
  OneGlyphShaper shaper;
  const auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider.has_value());
  const std::vector<zog::draw::GpuTextRun> runs =
      gpu_text_runs(prepare_for_gpu(painter.commands, 2.0f), shaper, **provider, 2.0f);
  std::set<std::string> shaped;
  for (const zog::draw::TextRunKey& key : shaper.keys) shaped.insert(key.text);
  EXPECT_EQ(runs.size(), shaped.size());
  // Lines 50 to 52 have their baselines in view, 49 and 53 reach into it; lines far off it are never shaped.
  for (int line = 49; line <= 53; ++line) EXPECT_TRUE(shaped.contains("line " + std::to_string(line))) << line;
  for (const std::string& text : shaped) {
    const int line = std::stoi(text.substr(5));
    EXPECT_GT(line, 40) << text;
    EXPECT_LT(line, 60) << text;
  }
}

TEST(FrameEncodeTest, TheGlyphShaperDrawsInkedGlyphsWhereTheRunIsMeasured) {
  const zog::text::testing::TestFonts fonts;
  const auto provider = zog::draw::SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(provider.has_value());
  const auto shaper = std::make_shared<GlyphRunShaper>();
  zog::draw::TextRunKey key{"Hi i", std::string("Liberation Sans"), 32, 32, {0, 0, 0, 1}, 400, 0};
  const zog::draw::ShapedRun run = shaper->get_or_shape(key, **provider);
  const std::vector<zog::draw::ShapedGlyph>& glyphs = *run;
  ASSERT_EQ(glyphs.size(), 4u);
  // Asking again, in another colour too, answers the cached run itself: its glyphs are not copied.
  EXPECT_EQ(shaper->get_or_shape(key, **provider), run);
  zog::draw::TextRunKey red = key;
  red.color = {1, 0, 0, 1};
  EXPECT_EQ(shaper->get_or_shape(red, **provider), run);
  float right = 0;
  int inkless = 0;
  for (const zog::draw::ShapedGlyph& glyph : glyphs) {
    if (!glyph.bitmap) {
      ++inkless;
      continue;
    }
    EXPECT_GT(std::count_if(glyph.bitmap->pixels.begin(), glyph.bitmap->pixels.end(), [](auto c) { return c > 200; }),
              0);
    EXPECT_LT(glyph.offset_y, 0.0f);  // above the baseline
    right = std::max(right, glyph.offset_x + static_cast<float>(glyph.bitmap->width));
    // Rasters for the three quarter pixels, each a whole number of pixels from the pen.
    EXPECT_EQ(glyph.offset_x - glyph.pen_x, std::round(glyph.offset_x - glyph.pen_x));
    for (const zog::draw::ShapedGlyph::Shifted& shifted : glyph.shifted) {
      ASSERT_TRUE(shifted.bitmap);
      EXPECT_NE(shifted.bitmap->pixels, glyph.bitmap->pixels);
      EXPECT_EQ(shifted.offset_x - glyph.pen_x, std::round(shifted.offset_x - glyph.pen_x));
    }
  }
  EXPECT_EQ(inkless, 1);  // the space
  zog::draw::TextRunRequest request;
  request.text = key.text;
  request.family = key.family;
  request.size = 32;
  EXPECT_NEAR(right, (**provider).measure_run(request), 4.0f);
}

// A run mixing directions is shaped stretch by stretch in visual order: Hebrew inside English reads right to left
// and the English around it left to right, whichever comes first.
TEST(FrameEncodeTest, EachStretchOfOneDirectionIsShapedInItsOwnDirection) {
  const zog::text::testing::TestFonts fonts;
  const auto provider = zog::draw::SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(provider.has_value());
  GlyphRunShaper shaper;
  const auto shape = [&](std::string text) {
    return *shaper.get_or_shape({std::move(text), std::string("Liberation Sans"), 20, 20, {0, 0, 0, 1}, 400, 0},
                                **provider);
  };
  // Each letter alone gives its raster, shared with every run that draws it.
  std::map<std::string, const zog::draw::GlyphBitmap*> raster;
  for (const char* letter : {"a", "b", "א", "ב"}) {
    const std::vector<zog::draw::ShapedGlyph> alone = shape(letter);
    ASSERT_EQ(alone.size(), 1u);
    raster[letter] = alone[0].bitmap.get();
  }
  const auto left_to_right = [&](const std::string& text) {
    std::string order;
    std::vector<std::pair<float, std::string>> placed;
    for (const zog::draw::ShapedGlyph& glyph : shape(text)) {
      for (const auto& [letter, bitmap] : raster) {
        if (glyph.bitmap.get() == bitmap) placed.emplace_back(glyph.pen_x, letter);
      }
    }
    std::ranges::sort(placed);
    for (const auto& entry : placed) order += entry.second;
    return order;
  };
  // Alef then bet in memory: bet is drawn left of alef.
  EXPECT_EQ(left_to_right("a אב b"), "aבאb");
  EXPECT_EQ(left_to_right("ab"), "ab");
  // A run starting with Hebrew takes the right-to-left direction: the English follows on the left, in its order.
  EXPECT_EQ(left_to_right("אב ab"), "abבא");
}

}  // namespace
}  // namespace morva::scene

namespace morva::scene {
namespace {

// The IR dump writes each per-side entry as an object of exactly four strings, top, right, bottom, left.
TEST(BoxModelExportTest, PerSideEntriesAreFourStringsInSideOrder) {
  web::ExportDocument document;
  web::ExportNode node;
  web::ExportComputedStyle style;
  style.padding = {"4px", "3px", "2px", "1px"};
  style.border_style = {"none", "solid", "dashed", "dotted"};
  node.style = style;  // margin, border width and colour left empty
  document.nodes.push_back(node);
  std::string json = web::export_document_json(document);
  std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
  for (const char* entry : {R"("margin":{"top":"","right":"","bottom":"","left":""})",
                            R"("padding":{"top":"4px","right":"3px","bottom":"2px","left":"1px"})",
                            R"("border_width":{"top":"","right":"","bottom":"","left":""})",
                            R"("border_style":{"top":"none","right":"solid","bottom":"dashed","left":"dotted"})",
                            R"("border_color":{"top":"","right":"","bottom":"","left":""})",
                            R"("border_radius":{"top_left":"","top_right":"","bottom_right":"","bottom_left":""})"}) {
    EXPECT_NE(json.find(entry), std::string::npos) << entry;
  }
  EXPECT_LT(json.find("\"margin\""), json.find("\"padding\""));
  EXPECT_LT(json.find("\"border_color\""), json.find("\"border_radius\""));
}

// The overlay layers: after the background, over the page outside its clip and scroll, and last; each sees the
// viewport and the scroll, and a hit region one paints is in the frame's hit index.
TEST(WebFrameTest, OverlaysPaintInTheirThreePlacesAndTheirRegionsAreHit) {
  const Page page = build("<body style='margin:0'><div style='height:3000px;background:#00ff00'></div></body>");
  WebFrameState state;
  state.content_height = 3000;
  state.page_key = std::pair{std::string("web-document:file:///page.html"), std::uint64_t{0}};
  ScrollPosition scroll{0, 40, 0, 40, false};
  WebFrameInputs inputs = inputs_for(&page);
  inputs.content = {0, 30, 800, 570};
  struct Call {
    OverlayLayer layer;
    std::size_t commands_before;
    OverlayFrame frame;
  };
  std::vector<Call> calls;
  inputs.paint_overlay = [&](OverlayLayer layer, zog::draw::Painter& painter, const OverlayFrame& frame) {
    calls.push_back({layer, painter.commands.size(), frame});
    if (layer == OverlayLayer::Panel) {
      painter.add_hit_region(1202, {100, 500, 50, 20}, static_cast<std::uint32_t>(frame.z_base + 10300));
    }
  };
  const RecordedWebFrame frame = record_web_frame(state, scroll, inputs);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].layer, OverlayLayer::Background);
  EXPECT_EQ(calls[1].layer, OverlayLayer::Panel);
  EXPECT_EQ(calls[2].layer, OverlayLayer::Picker);
  EXPECT_EQ(calls[0].commands_before, 1u) << "only the background before the first layer";
  EXPECT_GT(calls[1].commands_before, calls[0].commands_before) << "the page comes before the panel layer";
  for (const Call& call : calls) {
    EXPECT_EQ(call.frame.viewport_y, 30.0f);
    EXPECT_EQ(call.frame.viewport_height, 570.0f);
    EXPECT_EQ(call.frame.scroll_y, 40.0f);
    EXPECT_EQ(call.frame.z_base, kOverlayZBase);
  }
  // The region is in window coordinates: no clip or scroll of the page applies to it.
  const auto hit = frame.hit_index.hit_test({110, 510});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->region_id, 1202u);
}

}  // namespace
}  // namespace morva::scene
