// The painter calls the web page replay records through: raw images, canvas surfaces, backdrop blurs and
// appended command blocks.
#include <gtest/gtest.h>

#include "zog-draw/painter/painter.h"

namespace zog::draw {
namespace {

// At scale 1 the first image starts at 60, beyond the clip's edge at 50, so nothing is kept. The
// second covers x 15 to 45 once moved by 5 and is kept whole: two pixels of four bytes each.
TEST(PainterReplay, RgbaImagesKeepTheirPixelsAndAreCulledByTheClip) {
  Painter p(1, 100, 100);
  p.push_clip_rect({0, 0, 50, 50});
  p.draw_rgba_image({1, 2, 3, 4}, 1, 1, {60, 60}, {10, 10}, 5);
  EXPECT_TRUE(p.webview_frames.empty());
  p.push_transform({1, 0, 0, 1, 5, 0});
  p.draw_rgba_image({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, {10, 20}, {30, 15}, -3);
  ASSERT_EQ(p.webview_frames.size(), 1u);
  const WebviewFrameRecord& frame = p.webview_frames[0];
  EXPECT_EQ(frame.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The rectangle stays in local units with the transform beside it, while the clip is in device
  // pixels; a reader must apply the transform before comparing the two.
  EXPECT_EQ(frame.rect, (PaintRect{10, 20, 30, 15}));
  EXPECT_EQ(frame.transform, (Transform2D{1, 0, 0, 1, 5, 0}));
  EXPECT_EQ(frame.device_clip, (PaintRect{0, 0, 50, 50}));
  EXPECT_EQ(frame.pixel_width, 2u);
  EXPECT_EQ(frame.z, 0u);  // a negative order value cannot be kept in the list's unsigned key
}

TEST(PainterReplay, CanvasSurfacesCarryTheClipsAndTheSignedOrder) {
  Painter p(2, 100, 100);
  p.push_clip_rounded_rect({{0, 0, 40, 40}, {4, 4, 4, 4}});
  p.draw_canvas_surface({1, 2, 3, 4}, 77, true, -7);
  const auto& surface = std::get<CompositeTexture>(p.commands.back());
  EXPECT_TRUE(surface.premultiplied);
  EXPECT_EQ(surface.z, -7);
  EXPECT_EQ(surface.texture_id, 77u);
  // Clips are stored in device pixels: at scale 2 the 40-unit side becomes 80 and each radius of 4
  // becomes 8.
  EXPECT_EQ(surface.dclip, (PaintRect{0, 0, 80, 80}));
  ASSERT_TRUE(surface.rclip);
  EXPECT_EQ(surface.rclip->radii, (std::array<float, 4>{8, 8, 8, 8}));
}

// With no layer open the blur goes to a separate list and adds no command. Once push_opacity opens
// a group, it becomes a command instead, and the list stays at one entry.
TEST(PainterReplay, BackdropBlursAreOrderedOnlyInsideLayers) {
  Painter p(1, 100, 100);
  const std::vector<LayerFilter> blur{BlurFilter{6}};
  p.add_backdrop_blur(Transform2D{}, blur, {0, 0, 10, 10}, std::nullopt, 3);
  ASSERT_EQ(p.backdrop_blurs.size(), 1u);
  EXPECT_EQ(*p.backdrop_blurs[0].filters, blur);
  EXPECT_TRUE(p.commands.empty());
  p.push_opacity(0.5f);
  p.add_backdrop_blur(Transform2D{}, blur, {0, 0, 10, 10}, PaintRect{0, 0, 5, 5}, 4);
  const auto& ordered = std::get<BackdropFilter>(p.commands.back());
  EXPECT_EQ(ordered.filters, blur);
  EXPECT_EQ(ordered.dclip, (PaintRect{0, 0, 5, 5}));
  EXPECT_EQ(ordered.z, 4);
  EXPECT_EQ(p.backdrop_blurs.size(), 1u);
}

TEST(PainterReplay, AppendedCommandsFollowTheLastOne) {
  Painter p(1, 100, 100);
  p.fill_rect({0, 0, 1, 1}, SolidBrush{}, 1);
  // fill_rect takes index 0, so the appended pair must land at 1 and 2 in the order given.
  p.append_commands({PushOpacity{0.5f}, PopOpacity{}});
  ASSERT_EQ(p.commands.size(), 3u);
  EXPECT_EQ(std::get<PushOpacity>(p.commands[1]).opacity, 0.5f);
  EXPECT_TRUE(std::holds_alternative<PopOpacity>(p.commands[2]));
  // Appending bypasses the stacks: nothing is left open.
  EXPECT_EQ(p.opacity_depth, 0u);
}

}  // namespace
}  // namespace zog::draw
