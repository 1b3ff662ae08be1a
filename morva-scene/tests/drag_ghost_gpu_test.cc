// The drag ghost rendered offscreen on SwiftShader and read back, as an outgoing drag's image is made.
#include <gtest/gtest.h>

#include <cstdint>

#include "morva-scene/paint/controls/drag_ghost.h"
#include "morva-scene/tests/paint_commands_fixture.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::scene {
namespace {

web::WebPaintCommand fill(web::Rect rect, web::NodeId node, css::Color color) {
  return testing::cmd<web::paint_command::BackgroundColor>(web::BackgroundColorItem{.rect = rect, .color = color},
                                                            node);
}

TEST(DragGhostCapture, ARedBoxReadsBackAsExactlyItsSizeInRedPixels) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  // The red box sits at (30, 50) in the page beside a blue one that is not part of the ghost.
  const web::PaintStream page = testing::stream_of(
      {testing::begin_node(1, 1), fill({0, 0, 400, 400}, 1, css::Color::rgba(0, 0, 255)),
       testing::begin_node(7, 2), fill({30, 50, 100, 40}, 7, css::Color::rgba(255, 0, 0)),
       testing::closing<web::paint_command::EndNode>(7), testing::closing<web::paint_command::EndNode>(1)});
  const DragGhostRecord record{.present = true, .node = 7, .rx = 30, .ry = 50, .rw = 100, .rh = 40};
  const base::Result<zog::draw::RgbaImage> image = capture_drag_ghost(*page.commands, record, nullptr, {}, {});
  ASSERT_TRUE(image.has_value()) << image.error().one_line();
  ASSERT_EQ(image->width, 100u);
  ASSERT_EQ(image->height, 40u);
  ASSERT_EQ(image->pixels.size(), 100u * 40u * 4u);
  std::size_t red = 0;
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    const std::uint8_t* p = &image->pixels[i];
    if (p[0] >= 250 && p[1] <= 5 && p[2] <= 5 && p[3] >= 250) ++red;
  }
  EXPECT_EQ(red, 100u * 40u);

  // Nothing to capture: an empty rectangle, a node the page did not paint, a row too long to read back.
  EXPECT_FALSE(capture_drag_ghost(*page.commands, {.present = true, .node = 7, .rw = 0, .rh = 40}, nullptr, {}, {}));
  EXPECT_FALSE(capture_drag_ghost(*page.commands, {.present = true, .node = 9, .rw = 10, .rh = 10}, nullptr, {}, {}));
  const base::Result<zog::draw::RgbaImage> wide =
      capture_drag_ghost(*page.commands, {.present = true, .node = 7, .rw = 300'000'000, .rh = 1}, nullptr, {}, {});
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(wide.error().one_line(), "headless readback row size overflow");
}

}  // namespace
}  // namespace morva::scene
