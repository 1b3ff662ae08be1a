// Text from the text painter to pixels: glyphs recorded by the painter, handed to the renderer as its text
// runs, rendered offscreen on SwiftShader and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/tests/swiftshader_text_fixture.h"
#include "morva-scene/text/text_metrics.h"

namespace morva::scene {
namespace {

using TextPaintGpuTest = testing::SwiftShaderTextTest;

TEST_F(TextPaintGpuTest, BlackHelloIsDarkOnlyInsideItsBox) {

  constexpr std::uint32_t kWidth = 160;
  constexpr std::uint32_t kHeight = 60;
  css::ComputedStyle style;
  style.font.family = std::string("Liberation Sans");
  style.font.size = 16;
  style.line_height = css::LineHeight::length(20);
  style.color = css::Color::black();
  const float text_width = measure_text(*provider_, "Hello", text_style_from_computed(style));
  const zog::draw::PaintRect box{30, 20, text_width, 20};

  zog::draw::Painter painter(1, kWidth, kHeight);
  painter.text_provider = provider_;
  painter.run_shaper = std::make_shared<GlyphRunShaper>();
  painter.fill_rect({0, 0, kWidth, kHeight}, zog::draw::SolidBrush{{1, 1, 1, 1}}, -1);
  const TextFragment fragment{"Hello", 0, 0, text_width};
  paint_text_run(painter, style, "", box, 0, *provider_, std::nullopt, std::span<const TextFragment>(&fragment, 1),
                 false, 0);
  const std::vector<zog::draw::GpuTextRun> text = gpu_text_runs(painter.glyphs);
  ASSERT_TRUE(renderer_->draw(painter.commands, kWidth, kHeight, 1.0f, {}, text).has_value());
  const auto image = renderer_->read_back();
  ASSERT_TRUE(image.has_value()) << image.error().message();

  std::uint32_t dark_inside = 0;
  std::uint32_t dark_outside = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint8_t* px = &image->pixels[(std::size_t{y} * kWidth + x) * 4];
      if (px[0] >= 128 || px[1] >= 128 || px[2] >= 128) continue;
      const bool inside = x + 1 >= box.x && x <= box.x + box.width && y + 1 >= box.y && y <= box.y + box.height;
      ++(inside ? dark_inside : dark_outside);
    }
  }
  EXPECT_GT(dark_inside, 60u);  // five letters' stems and bowls
  EXPECT_EQ(dark_outside, 0u);
  EXPECT_EQ(image->pixels[0], 255);  // the white background elsewhere
}

// A page's text keeps its place between pixels: a run drawn half a pixel further right darkens columns half a
// pixel further right (a glyph drawn only on whole pixels would move by 0 or 1), and the rows do not move.
TEST_F(TextPaintGpuTest, RunsMovedByPartOfAPixelMoveTheirInkByThatPart) {
  GlyphRunShaper shaper;

  constexpr std::uint32_t kWidth = 120;
  constexpr std::uint32_t kHeight = 40;
  struct Ink {
    double column = 0;
    double row = 0;
  };
  const auto ink_at = [&](float x) -> Ink {
    zog::draw::Painter background(1, kWidth, kHeight);
    background.fill_rect({0, 0, kWidth, kHeight}, zog::draw::SolidBrush{{1, 1, 1, 1}}, -1);
    zog::draw::Painter page(1, kWidth, kHeight);
    page.draw_text_run({x, 28}, "lllll", 16, 400, 0, std::string("Liberation Sans"), {0, 0, 0, 1}, 0);
    const std::vector<zog::draw::GpuTextRun> text = gpu_text_runs(page.commands, shaper, *provider_, 1.0f);
    EXPECT_TRUE(renderer_->draw(background.commands, kWidth, kHeight, 1.0f, {}, text).has_value());
    const auto image = renderer_->read_back();
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    double sum = 0;
    Ink ink;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t col = 0; col < kWidth; ++col) {
        const double dark = 255.0 - image->pixels[(std::size_t{y} * kWidth + col) * 4];
        sum += dark;
        ink.column += dark * col;
        ink.row += dark * y;
      }
    }
    EXPECT_GT(sum, 255.0 * 20);
    return {ink.column / sum, ink.row / sum};
  };
  const Ink whole = ink_at(20.0f);
  for (const float part : {0.25f, 0.5f, 0.75f}) {
    const Ink moved = ink_at(20.0f + part);
    EXPECT_NEAR(moved.column - whole.column, part, 0.1) << "moved by " << part;
    EXPECT_NEAR(moved.row, whole.row, 1e-6);
  }
}

}  // namespace
}  // namespace morva::scene
