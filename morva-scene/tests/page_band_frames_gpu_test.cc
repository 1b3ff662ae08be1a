// Frames of a long page recorded for the band around the view, as the window records them, drawn through a
// window's renderer offscreen on SwiftShader, against the same frames recorded whole: pixel for pixel equal
// across scrolls, a change far outside the view scrolled into it afterwards, and a change inside it, on a page
// with shadows that reach far outside their box, a transformed box, fixed and sticky boxes, a scroll container,
// a collapsed table and list markers.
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

  // One frame of `page` scrolled to `scroll_y`. Recorded whole, the view's clip spans the page, so the recording
  // holds every command; otherwise it is the view's, and `cache` carries the recording between frames as the
  // window's does (reused only on a frame that changed nothing but the scroll offset).
  zog::draw::RgbaImage frame(const web::PaintOutput& page, float scroll_y, bool whole, bool scroll_only = false) {
    WebFrameCache fresh;
    WebFrameCache& cache = whole ? fresh : cache_;
    cache.reuse_allowed = scroll_only;
    zog::draw::Painter painter(1.0f, kWidth, kHeight);
    painter.clear_color = zog::draw::PaintColor{1, 1, 1, 1};
    painter.text_provider = provider_;
    painter.push_clip_rect(whole ? zog::draw::PaintRect{0, -100000, kWidth, 200000}
                                 : zog::draw::PaintRect{0, 0, kWidth, kHeight});
    painter.push_transform({1, 0, 0, 1, 0, -scroll_y});
    WebPageFrame web;
    web.page = &page;
    web.text = provider_.get();
    web.view_width = kWidth;
    web.view_height = kHeight;
    web.scroll_y = scroll_y;
    web.committed_nodes_empty = scroll_only;
    web.scroll = scroll_;
    WebScrollRegistry registry;
    std::vector<ScrollContainerRecord> containers;
    (void)paint_web_page(painter, cache, registry, web, containers);
    painter.pop_transform();
    painter.pop_clip();
    if (!whole) reused_ = cache.paint_replay_reused;

    Target& target = targets_[whole ? 1 : 0];
    const zog::draw::DrawList list = prepare_for_gpu(painter.commands, 1.0f, logical_frame(painter));
    const auto runs = gpu_text_runs(list, target.shaper, *provider_, 1.0f);
    auto drawn = target.renderer->render_frame(target.texture.get(), zog::draw::DisplayList{list, kWidth, kHeight},
                                               painter.clear_color, runs);
    EXPECT_TRUE(drawn.has_value()) << drawn.error().message();
    auto image = zog::draw::read_texture_rgba(renderer_->context(), target.texture.get());
    EXPECT_TRUE(image.has_value()) << image.error().message();
    return image ? std::move(*image) : zog::draw::RgbaImage{};
  }

  // The frame recorded for the view's band equals the frame recorded whole.
  void expect_same_as_whole(const web::PaintOutput& page, float scroll_y, bool scroll_only) {
    SCOPED_TRACE("scrolled to " + std::to_string(scroll_y));
    const zog::draw::RgbaImage cut = frame(page, scroll_y, false, scroll_only);
    const zog::draw::RgbaImage whole = frame(page, scroll_y, true);
    ASSERT_EQ(cut.pixels.size(), std::size_t{kWidth} * kHeight * 4);
    ASSERT_EQ(whole.pixels.size(), cut.pixels.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < cut.pixels.size(); i += 4) {
      if (std::equal(cut.pixels.begin() + i, cut.pixels.begin() + i + 4, whole.pixels.begin() + i)) continue;
      if (differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
  }

  web::PaintOutput page_;
  ScrollContext scroll_;  // the scroll containers' offsets
  WebFrameCache cache_;
  bool reused_ = false;
  Target targets_[2];
};

TEST_F(PageBandFramesTest, FramesRecordedForTheViewsBandEqualFramesRecordedWhole) {
  expect_same_as_whole(page_, 0, false);
  ASSERT_TRUE(cache_.retained.has_value());
  ASSERT_TRUE(cache_.retained->band.has_value()) << "the page's far part was recorded";

  // A scroll inside the band draws the recording again; one past it records the page anew.
  expect_same_as_whole(page_, 200, true);
  EXPECT_TRUE(reused_);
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

}  // namespace
}  // namespace morva::scene
