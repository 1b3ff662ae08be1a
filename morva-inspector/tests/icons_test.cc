// The panel's icons: each is an SVG whose strokes take the tint the painter gives it.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "zog-draw/image/svg_raster.h"

namespace morva::inspector {
namespace {

// The tinted file must keep both sides of its shape: enough pixels in the new colour to prove
// strokes were drawn, and enough clear ones to prove the background was not filled.
TEST(DevtoolsIcons, EachIconDrawsInItsTint) {
  for (const char* name : {"square-mouse-pointer.svg", "square-terminal.svg", "x.svg"}) {
    std::ifstream in(std::string(MORVA_SOURCE_DIR) + "/zuno-shell/assets/images/" + name);
    std::stringstream markup;
    markup << in.rdbuf();
    // A file that cannot be opened adds nothing to the stream, so a missing icon stops the test
    // here under its name.
    ASSERT_FALSE(markup.str().empty()) << name;
    const auto tinted = zog::draw::recolor_svg(markup.str(), zog::draw::SvgRecolor{.stroke = 0xFF0000FFu});
    ASSERT_TRUE(tinted.has_value()) << name;
    const auto raster = zog::draw::rasterize_svg_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(tinted->data()), tinted->size()), std::pair{20u, 20u});
    ASSERT_TRUE(raster.has_value()) << name;
    const auto& px = *raster->pixels;
    std::size_t tinted_pixels = 0;
    std::size_t clear_pixels = 0;
    // Pixels are four bytes with alpha last; the bound keeps i + 3 inside the buffer, even when it
    // is empty.
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
      if (px[i + 3] == 0) ++clear_pixels;
      if (px[i + 3] > 200 && px[i] > 200 && px[i + 1] < 40 && px[i + 2] < 40) ++tinted_pixels;
    }
    EXPECT_GT(tinted_pixels, 10u) << name;
    EXPECT_GT(clear_pixels, 100u) << name;
  }
}

}  // namespace
}  // namespace morva::inspector
