// Frames of a long page recorded for the band around the view and drawn from tiles kept across frames, as the
// window records and draws them, through a window's renderer offscreen on SwiftShader, against the same frames
// recorded whole and put in place for each frame: pixel for pixel equal across scrolls, a change far outside the
// view scrolled into it afterwards, and a change inside it, on a page with shadows that reach far outside their
// box, a transformed box, fixed and sticky boxes, a scroll container, a collapsed table and list markers; a frame
// that changed nothing or scrolled within its tiles renders none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-scene/tests/swiftshader_text_fixture.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/gpu/resource_pool.h"

namespace morva::scene {
namespace {

constexpr std::uint32_t kWidth = 400;
constexpr std::uint32_t kHeight = 300;

std::string long_page() {
  std::string html =
      "<body style=\"margin:0; font: 14px 'Liberation Sans'\">"
      "<div style=\"position:fixed; top:10px; right:10px; width:40px; height:40px; background:#c33;"
      " box-shadow:0 4px 8px #000\"></div>"
      "<div style=\"position:sticky; top:0; height:20px; background:#3c3\">header</div>";
  for (int i = 0; i < 150; ++i) {
    html += "<div style=\"height:18px; margin:6px 8px; background:rgb(" + std::to_string(i % 200) +
            ",150,230); border:1px solid #333; outline:2px solid rgba(0,0,255,0.5); box-shadow:0 0 6px 2px "
            "rgba(0,0,0,0.4)\">Row " +
            std::to_string(i) + "</div>";
    if (i == 40) {
      // A thin box whose shadow falls far below it.
      html += "<div style=\"height:6px; background:#000; box-shadow:0 350px 0 20px #f0f\"></div>";
    }
    if (i == 80) {
      html += "<div style=\"height:30px; background:#fa0; transform:translateY(-400px) rotate(3deg)\">moved</div>"
              "<div style=\"height:80px; overflow:auto; border:2px solid #000\"><div style=\"height:400px;"
              " background:linear-gradient(#f00, #00f)\">scrolled</div></div>"
              "<table style=\"border-collapse:collapse\"><tr><td style=\"border:6px solid #0a0\">a</td>"
              "<td style=\"border:6px solid #a00\">b</td></tr></table>"
              "<ul><li>one</li><li>two</li></ul>";
    }
  }
  return html + "</body>";
}

// The paint output with the first painted background under page height `y` changed to another colour.
web::PaintOutput recoloured_at(const web::PaintOutput& page, float y) {
  namespace pc = web::paint_command;
  web::PaintOutput out = page;
  auto commands = std::make_shared<std::vector<web::WebPaintCommand>>(*page.stream.commands);
  for (web::WebPaintCommand& command : *commands) {
    auto* background = std::get_if<pc::BackgroundColor>(&command.kind);
    if (background == nullptr) continue;
    web::BackgroundColorItem item = background->get();
    if (!(item.rect.y <= y && y < item.rect.y + item.rect.height)) continue;
    item.color = css::Color::rgba(255, 30, 30);
    background->payload = item;
    break;
  }
  out.stream.commands = std::move(commands);
  return out;
}

class PageBandFramesTest : public testing::SwiftShaderTextTest {
 protected:
  virtual std::string page_html() const { return long_page(); }

  void SetUp() override {
    testing::SwiftShaderTextTest::SetUp();
    if (HasFatalFailure()) return;
    const PageFiles files{"long.html", page_html(), {}};
    page_ = build_page(files, kWidth, kHeight, *provider_, 1.0f).paint;
    const zog::draw::GpuContext& context = renderer_->context();
    for (Target& t : targets_) {
      t.renderer = std::make_unique<zog::draw::Renderer>(context.device(), context.queue(),
                                                         WGPUTextureFormat_RGBA8Unorm);
      t.texture = zog::draw::create_texture(context.device(), "band-frame",
                                            {WGPUTextureFormat_RGBA8Unorm, kWidth, kHeight,
                                             WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc});
    }
  }

  struct Target {
    std::unique_ptr<zog::draw::Renderer> renderer;
    zog::draw::GpuTexture texture;
    GlyphRunShaper shaper;
  };

  // One frame of `page` scrolled to `scroll_y` (and across to `scroll_x_`). Recorded whole, the view's clip spans the page, so the recording
  // holds every command; otherwise it is the view's, and `cache` carries the recording between frames as the
  // window's does (reused only on a frame that changed nothing but the scroll offset).
  zog::draw::RgbaImage frame(const web::PaintOutput& page, float scroll_y, bool whole, bool scroll_only = false) {
    WebFrameCache fresh;
    WebFrameCache& cache = whole ? fresh : cache_;
    cache.reuse_allowed = scroll_only;
    zog::draw::Painter painter(1.0f, kWidth, kHeight);
    painter.clear_color = zog::draw::PaintColor{1, 1, 1, 1};
    painter.text_provider = provider_;
    painter.push_clip_rect(whole ? zog::draw::PaintRect{-100000, -100000, 200000, 200000}
                                 : zog::draw::PaintRect{0, 0, kWidth, kHeight});
    painter.push_transform({1, 0, 0, 1, -scroll_x_, -scroll_y});
    WebPageFrame web;
    web.page = &page;
    web.text = provider_.get();
    web.view_width = kWidth;
    web.view_height = kHeight;
    web.scroll_x = scroll_x_;
    web.scroll_y = scroll_y;
    web.committed_nodes_empty = scroll_only;
    web.scroll = scroll_;
    WebScrollRegistry registry;
    std::vector<ScrollContainerRecord> containers;
    (void)paint_web_page(painter, cache, registry, web, containers);
    painter.pop_transform();
    painter.pop_clip();
    if (!whole) reused_ = cache.paint_replay_reused;

    // Drawn as the window draws a frame: the recording from tiles kept across frames, or, for `composed_`
    // frames, put in place for the frame's offsets first with the text drawn over it.
    Target& target = targets_[whole ? 1 : 0];
    GpuFrameInput input = gpu_frame_input(painter, target.shaper);
    EXPECT_TRUE(input.tiled);
    if (composed_) {
      input.commands = prepare_for_gpu(painter.commands, 1.0f, logical_frame(painter));
      input.text = gpu_text_runs(input.commands, target.shaper, *provider_, 1.0f);
      input.tiled = false;
    }
    auto drawn = target.renderer->render_frame(target.texture.get(),
                                               zog::draw::DisplayList{input.commands, kWidth, kHeight},
                                               painter.clear_color, input.text, input.layer_text());
    EXPECT_TRUE(drawn.has_value()) << drawn.error().message();
    if (!whole) layers_rendered_ = target.renderer->frame_record().layers_rendered;
    auto image = zog::draw::read_texture_rgba(renderer_->context(), target.texture.get());
    EXPECT_TRUE(image.has_value()) << image.error().message();
    return image ? std::move(*image) : zog::draw::RgbaImage{};
  }

  // The frame recorded for the view's band equals the frame recorded whole.
  void expect_same_as_whole(const web::PaintOutput& page, float scroll_y, bool scroll_only) {
    SCOPED_TRACE("scrolled to " + std::to_string(scroll_y));
    const zog::draw::RgbaImage cut = frame(page, scroll_y, false, scroll_only);
    const zog::draw::RgbaImage whole = frame(page, scroll_y, true);
    expect_same_pixels(cut, whole);
  }

  static void expect_same_pixels(const zog::draw::RgbaImage& a, const zog::draw::RgbaImage& b) {
    ASSERT_EQ(a.pixels.size(), std::size_t{kWidth} * kHeight * 4);
    ASSERT_EQ(b.pixels.size(), a.pixels.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
      if (std::equal(a.pixels.begin() + i, a.pixels.begin() + i + 4, b.pixels.begin() + i)) continue;
      if (differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
  }

  web::PaintOutput page_;
  ScrollContext scroll_;  // the scroll containers' offsets
  WebFrameCache cache_;
  bool reused_ = false;
  bool composed_ = false;
  float scroll_x_ = 0;  // the page's horizontal offset in every frame
  std::uint64_t layers_rendered_ = 0;  // by the band's last frame
  Target targets_[2];
};

TEST_F(PageBandFramesTest, FramesRecordedForTheViewsBandEqualFramesRecordedWhole) {
  expect_same_as_whole(page_, 0, false);
  ASSERT_TRUE(cache_.retained.has_value());
  ASSERT_TRUE(cache_.retained->band.has_value()) << "the page's far part was recorded";

  // A scroll inside the band draws the recording again; one past it records the page anew.
  expect_same_as_whole(page_, 200, true);
  EXPECT_TRUE(reused_);
  // Drawn again unchanged, or scrolled within the tiles it already has, the frame renders no tile: the fixed
  // and sticky boxes and the page move as tiles. Scrolled further, it renders the row of tiles newly in view.
  expect_same_as_whole(page_, 200, true);
  EXPECT_EQ(layers_rendered_, 0u);
  expect_same_as_whole(page_, 210, true);
  EXPECT_TRUE(reused_);
  EXPECT_EQ(layers_rendered_, 0u);
  expect_same_as_whole(page_, 300, true);
  EXPECT_TRUE(reused_);
  EXPECT_EQ(layers_rendered_, 1u);
  expect_same_as_whole(page_, 1100, true);
  EXPECT_FALSE(reused_);

  // The far shadow, the transformed box, the scroll container, the table and the list, scrolled through.
  for (const float y : {1300.0f, 1600.0f, 1900.0f, 2200.0f, 2500.0f}) expect_same_as_whole(page_, y, true);

  // A change far below the view, then scrolled into view.
  constexpr float kChangedRow = 3300.0f;
  const web::PaintOutput far = recoloured_at(page_, kChangedRow);
  expect_same_as_whole(far, 200, false);
  expect_same_as_whole(far, kChangedRow - 100, true);
  EXPECT_NE(frame(far, kChangedRow - 100, true).pixels, frame(page_, kChangedRow - 100, true).pixels)
      << "the changed row shows";

  // A change inside the view.
  const web::PaintOutput near = recoloured_at(far, kChangedRow + 60);
  expect_same_as_whole(near, kChangedRow - 100, false);
  EXPECT_NE(frame(near, kChangedRow - 100, true).pixels, frame(far, kChangedRow - 100, true).pixels);
}

// A short page whose scroll container holds a long list: the container's content is recorded for a band around
// its own view, drawn again while the container scrolls inside that band and recorded anew past it.
class ScrollContainerBandFramesTest : public PageBandFramesTest {
 protected:
  std::string page_html() const override {
    std::string html =
        "<body style=\"margin:0; font: 14px 'Liberation Sans'\"><div style=\"height:40px\">title</div>"
        "<div style=\"height:200px; overflow:auto; border:2px solid #000\">";
    for (int i = 0; i < 150; ++i) {
      html += "<div style=\"height:16px; margin:4px; background:rgb(" + std::to_string(i % 200) +
              ",150,230); box-shadow:0 0 4px 1px rgba(0,0,0,0.4)\">Item " + std::to_string(i) + "</div>";
    }
    return html + "</div></body>";
  }

  void scroll_container_to(float y) {
    for (const web::WebPaintCommand& command : *page_.stream.commands) {
      if (web::command_as<web::paint_command::BeginScrollContainer>(command)) {
        scroll_.offsets[ScrollTarget{{}, std::to_string(command.node_id)}] = {0.0f, y, 0.0f};
        return;
      }
    }
    ADD_FAILURE() << "the page has no scroll container";
  }
};

TEST_F(ScrollContainerBandFramesTest, AContainerRecordedForItsBandDrawsAsIfRecordedWhole) {
  scroll_container_to(0);
  expect_same_as_whole(page_, 0, false);
  ASSERT_TRUE(cache_.retained.has_value());
  ASSERT_EQ(cache_.retained->container_bands.size(), 1u) << "the list's far part was recorded";

  scroll_container_to(300);
  expect_same_as_whole(page_, 0, true);
  EXPECT_TRUE(reused_);
  scroll_container_to(1800);
  expect_same_as_whole(page_, 0, true);
  EXPECT_FALSE(reused_) << "a view past the band records the list again";
  scroll_container_to(1700);
  expect_same_as_whole(page_, 0, true);
  EXPECT_TRUE(reused_);
}

// Where no content is drawn above text of another box, the tiles draw what the frame put in place for its
// offsets draws, pixel for pixel: the list, its container at two offsets and its scroll bar.
TEST_F(ScrollContainerBandFramesTest, TilesDrawWhatAFramePutInPlaceDraws) {
  for (const float offset : {0.0f, 300.0f}) {
    SCOPED_TRACE(offset);
    scroll_container_to(offset);
    const zog::draw::RgbaImage tiled = frame(page_, 0, true);
    composed_ = true;
    const zog::draw::RgbaImage placed = frame(page_, 0, true);
    composed_ = false;
    expect_same_pixels(tiled, placed);
  }
}

// A page far wider than the view: its columns beside the view's band are left out of the recording too, which
// is drawn again while the view scrolls across inside the band and recorded anew past it.
class WidePageBandFramesTest : public PageBandFramesTest {
 protected:
  std::string page_html() const override {
    std::string html = "<body style=\"margin:0; font: 14px 'Liberation Sans'\"><div style=\"width:12000px\">";
    for (int i = 0; i < 60; ++i) {
      html += "<div style=\"float:left; width:190px; height:120px; margin:5px; border:1px solid #333; background:rgb(" +
              std::to_string(i * 4) + ",150,230); box-shadow:0 0 6px 2px rgba(0,0,0,0.4)\">Column " +
              std::to_string(i) + "</div>";
    }
    return html + "</div></body>";
  }
};

TEST_F(WidePageBandFramesTest, ColumnsBesideTheViewAreLeftOutAndDrawnWhenScrolledTo) {
  expect_same_as_whole(page_, 0, false);
  ASSERT_TRUE(cache_.retained.has_value());
  ASSERT_TRUE(cache_.retained->band.has_value()) << "the far columns were recorded";
  scroll_x_ = 350;
  expect_same_as_whole(page_, 0, true);
  EXPECT_TRUE(reused_);
  scroll_x_ = 900;
  expect_same_as_whole(page_, 0, true);
  EXPECT_FALSE(reused_) << "a view past the band records the page again";
  scroll_x_ = 5000;
  expect_same_as_whole(page_, 0, false);
}

// A transformed box paints above the text of the boxes before it: drawn from tiles, the text it covers stays
// under it, as the box's place in the painting order has it, also where a box painted lower still comes first
// (text drawn over the frame once it was put in place showed through).
class CoveredTextFramesTest : public PageBandFramesTest {
 protected:
  std::string page_html() const override {
    return "<body style=\"margin:0; font: 14px 'Liberation Sans'\"><div style=\"height:4px; background:#ccc\"></div>"
           "<div style=\"height:16px\">Covered text</div>"
           "<div style=\"height:30px; background:#fa0; transform:translateY(-22px)\"></div></body>";
  }
};

TEST_F(CoveredTextFramesTest, ATransformedBoxCoversTheTextBeforeIt) {
  const zog::draw::RgbaImage image = frame(page_, 0, false);
  ASSERT_EQ(image.pixels.size(), std::size_t{kWidth} * kHeight * 4);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
    return std::vector<std::uint8_t>(image.pixels.begin() + i, image.pixels.begin() + i + 4);
  };
  const std::vector<std::uint8_t> box = at(300, 10);
  EXPECT_NE(box, at(300, 40)) << "the box ends above the white page";
  std::size_t shown = 0;
  for (std::uint32_t y = 4; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 80; ++x) shown += at(x, y) != box;
  }
  EXPECT_EQ(shown, 0u) << "text pixels drawn over the box";
}

}  // namespace
}  // namespace morva::scene
