// A page's 2D canvases in the frame step (SwiftShader): the texture each canvas gets from its surface, the work a
// frame without changes does not do, the images that go when a canvas cannot be shown, and the web fonts the page
// admits to canvas text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-scene/window/frames/canvas_executor.h"
#include "page_runtime_fixture.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/readback.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/image/image_cache.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One canvas paint command per node, as the paint stream lists them.
std::vector<web::WebPaintCommand> canvas_commands(std::initializer_list<web::NodeId> nodes) {
  std::vector<web::WebPaintCommand> commands;
  for (const web::NodeId node : nodes) {
    web::WebPaintCommand command{web::paint_command::Canvas{web::CanvasPaint{.rect = {0, 0, 10, 10}}}, node, 0};
    commands.push_back(std::move(command));
  }
  return commands;
}

class CanvasFrameStep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = zog::draw::HeadlessRenderer::create();
    if (created) headless_ = std::move(*created);
  }
  // The device goes before the process's static teardown, which the software driver does not survive.
  static void TearDownTestSuite() { headless_.reset(); }
  void SetUp() override {
    if (!headless_) GTEST_SKIP() << "no SwiftShader device";
    renderer_ = std::make_unique<zog::draw::Renderer>(headless_->context().device(), headless_->context().queue(),
                                                      WGPUTextureFormat_RGBA8Unorm);
  }

  // The picture the renderer holds under the canvas's key; empty without one.
  zog::draw::RgbaImage image_of(std::uint64_t key) {
    WGPUTexture texture = renderer_->pass_manager().external_texture(key);
    if (texture == nullptr) return {};
    auto image = zog::draw::read_texture_rgba(headless_->context(), texture);
    EXPECT_TRUE(image) << image.error().one_line();
    return image ? std::move(*image) : zog::draw::RgbaImage{};
  }

  static std::vector<int> pixel(const zog::draw::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
  }

  std::uint64_t canvas_key(LivePageRuntime& page, web::NodeId node) {
    auto realm = page.runtime->dom_shim.canvas_realm.borrow();
    const js::CanvasRealmState* state = js::canvas_state(*realm);
    const auto entry = state->entries.find(std::to_string(node));
    return entry == state->entries.end() ? 0 : canvas_image_key(entry->second.canvas_id);
  }

  static inline std::unique_ptr<zog::draw::HeadlessRenderer> headless_;
  std::unique_ptr<zog::draw::Renderer> renderer_;
};

TEST_F(CanvasFrameStep, ACanvasShowsItsSurfaceAndAFrameWithoutDrawsUploadsNothing) {
  LivePageRuntime page{"<body><canvas id=c width=4 height=2></canvas><canvas id=o width=2 height=2></canvas>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.fillStyle = 'red'; "
                    "x.fillRect(0, 0, 2, 2); x.fillStyle = 'blue'; x.fillRect(2, 0, 2, 2); "
                    "document.getElementById('o').getContext('2d', {alpha: false}); 0"),
            "0");
  const web::NodeId c = page.by_id("c");
  const web::NodeId o = page.by_id("o");
  const CanvasImageKeys shown = execute_canvas2d_streams(*page.runtime, canvas_commands({c, o}), *renderer_);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown.at(c), canvas_key(page, c));
  EXPECT_NE(shown.at(c) & (std::uint64_t{1} << 62), 0u);

  const zog::draw::RgbaImage picture = image_of(shown.at(c));
  ASSERT_EQ(picture.width, 4u);
  EXPECT_EQ(pixel(picture, 0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(picture, 3, 1), (std::vector<int>{0, 0, 255, 255}));
  // An opaque canvas nobody drew on is opaque black.
  EXPECT_EQ(pixel(image_of(shown.at(o)), 1, 1), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(page.runtime->canvas_gpu.uploads, 2u);

  // Nothing drawn since: the image stays registered and nothing is written.
  EXPECT_EQ(execute_canvas2d_streams(*page.runtime, canvas_commands({c, o}), *renderer_).size(), 2u);
  EXPECT_EQ(page.runtime->canvas_gpu.uploads, 2u);
  // A draw is written with the next frame, into the texture the canvas already has.
  const WGPUTexture before = renderer_->pass_manager().external_texture(shown.at(c));
  ASSERT_EQ(page.js("x.clearRect(0, 0, 1, 1); 0"), "0");
  (void)execute_canvas2d_streams(*page.runtime, canvas_commands({c, o}), *renderer_);
  EXPECT_EQ(page.runtime->canvas_gpu.uploads, 3u);
  EXPECT_EQ(renderer_->pass_manager().external_texture(shown.at(c)), before);
  EXPECT_EQ(pixel(image_of(shown.at(c)), 0, 0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(pixel(image_of(shown.at(c)), 1, 1), (std::vector<int>{255, 0, 0, 255}));

  // A new size comes from the element's attribute at the frame, as a new blank texture.
  page.documents.document.borrow_mut()->set_attribute(c, "width", " 6px");
  const CanvasImageKeys resized = execute_canvas2d_streams(*page.runtime, canvas_commands({c}), *renderer_);
  ASSERT_TRUE(resized.contains(c));
  const zog::draw::RgbaImage blank = image_of(resized.at(c));
  EXPECT_EQ(blank.width, 6u);
  EXPECT_EQ(pixel(blank, 0, 0), (std::vector<int>{0, 0, 0, 0}));
  // The canvas that left the stream lost its image in that frame.
  EXPECT_EQ(renderer_->pass_manager().external_texture(shown.at(o)), nullptr);
}

TEST_F(CanvasFrameStep, CanvasesThatCannotBeShownLoseTheirImages) {
  const std::uint32_t too_wide = zog::draw::device_max_texture_dimension(renderer_->device()) + 1;
  LivePageRuntime page{"<body><canvas id=c width=2 height=2></canvas><canvas id=w width=" +
                       std::to_string(too_wide) + " height=1></canvas><canvas id=n></canvas></body>"};
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js("for (const id of ['c', 'w']) document.getElementById(id).getContext('2d').fillRect(0, 0, 1, 1); "
                    "0"),
            "0");
  const web::NodeId c = page.by_id("c");
  const web::NodeId w = page.by_id("w");
  const web::NodeId n = page.by_id("n");
  {
    base::testing::LogCapture log("morva_scene::canvas_executor");
    const CanvasImageKeys shown = execute_canvas2d_streams(*page.runtime, canvas_commands({c, w, n}), *renderer_);
    EXPECT_TRUE(shown.contains(c));
    EXPECT_FALSE(shown.contains(w)) << "wider than the device's largest texture";
    EXPECT_FALSE(shown.contains(n)) << "a canvas without a 2D context";
    EXPECT_NE(log.text().find("Canvas 2D allocation rejected"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("Canvas 2D bitmap dimensions exceed native limits"), std::string::npos);
  }
  ASSERT_NE(renderer_->pass_manager().external_texture(canvas_key(page, c)), nullptr);

  // A hidden page shows no canvas and its old image goes in the same frame.
  page.runtime->page_visible = false;
  EXPECT_TRUE(execute_canvas2d_streams(*page.runtime, canvas_commands({c}), *renderer_).empty());
  EXPECT_EQ(renderer_->pass_manager().external_texture(canvas_key(page, c)), nullptr);
  page.runtime->page_visible = true;
  ASSERT_EQ(execute_canvas2d_streams(*page.runtime, canvas_commands({c}), *renderer_).size(), 1u);

  // A surface reset by the page leaves its old image to the sweep; a new one is shown.
  const std::size_t images = renderer_->canvas_image_count();
  ASSERT_EQ(page.js("document.getElementById('c').getContext('2d').reset(); 0"), "0");
  (void)execute_canvas2d_streams(*page.runtime, canvas_commands({c}), *renderer_);
  EXPECT_EQ(renderer_->canvas_image_count(), images);
  // Page hide drops the page's textures.
  page.runtime->dispatch_pagehide();
  EXPECT_TRUE(page.runtime->canvas_gpu.targets.empty());
}

std::vector<std::uint8_t> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CanvasWebFonts, TheRuntimeAdmitsPageFontsToCanvasTextAndRefusalsAreLogged) {
  LivePageRuntime page{"<body><canvas id=c></canvas></body>"};
  ASSERT_TRUE(page.runtime);
  const std::vector<std::uint8_t> dejavu = file_bytes(kDejaVu);
  ASSERT_FALSE(dejavu.empty());
  page.runtime->admit_canvas_web_font("W", dejavu, 400, FontStyle::Normal);
  EXPECT_EQ(page.js("var x = document.getElementById('c').getContext('2d'); x.font = '100px W'; "
                    "x.measureText('H').width"),
            "75.1953125");

  base::testing::LogCapture log("morva_scene::web_page_runtime::fonts");
  page.runtime->admit_canvas_web_font("Big", std::vector<std::uint8_t>(17 * 1024 * 1024, 0), 400, FontStyle::Normal);
  page.runtime->admit_canvas_web_font("Junk", {1, 2, 3}, 400, FontStyle::Italic);
  EXPECT_NE(log.text().find("Canvas web font admission failed family=Big error=QuotaExceededError"),
            std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("family=Junk error=SyntaxError"), std::string::npos) << log.text();
  EXPECT_EQ(page.js("x.font = '100px W'; x.measureText('H').width"), "75.1953125") << "text goes on";
}

}  // namespace
}  // namespace morva::scene
