/*
 * Checks the canvas background, the content rect of an iframe and the rect of a background tile.
 * The first two run on hand-built pages whose styles and geometry are set directly, with no layout
 * step; within a test the later checks keep what the earlier ones set, so their order matters. The
 * tile cases need no document: a table of plain inputs runs through one loop and exact rects are
 * compared.
 */
#include "morva-web/paint/paint_output.h"

#include <gtest/gtest.h>

#include <cstring>

#include "morva-web/tests/hand_built_document.h"

namespace morva::web {
namespace {

using css::LengthPercentage;

// Copies bytes instead of shifting, so red lies first in memory on any byte order. The integer
// itself differs between hosts, so expected colours are built here and not written as hex.
std::uint32_t packed(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t out = 0;
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

TEST(PaintOutputTest, TheCanvasTakesTheRootsOrElseTheBodysBackground) {
  testing::HandBuiltDocument page;
  const NodeId html = page.element(std::nullopt, "html");
  const NodeId div = page.element(html, "div");
  const NodeId body = page.element(html, "body");
  const NodeId nested_body = page.element(div, "body");
  EXPECT_EQ(canvas_background_node(page.document), std::nullopt);
  EXPECT_EQ(canvas_background_color(page.document), packed(255, 255, 255, 255));

  page.style(nested_body).background_color = css::Color::rgba(1, 2, 3);  // not a child of the root
  EXPECT_EQ(canvas_background_node(page.document), std::nullopt);

  // Over white, red and green come to 255 - 200 = 55 and blue to 200 + 55 = 255. Over a base of 0
  // the channels stay unscaled and the alpha stays 200.
  page.style(body).background_color = css::Color::rgba(0, 0, 255, 200);
  EXPECT_EQ(canvas_background_node(page.document), body);
  // A translucent one lies over what shows without one: white in a page, nothing in a frame.
  EXPECT_EQ(canvas_background_color(page.document), packed(55, 55, 255, 255));
  EXPECT_EQ(canvas_background_color(page.document, 0), packed(0, 0, 255, 200));

  page.style(html).background_color = css::Color::rgba(9, 8, 7);
  EXPECT_EQ(canvas_background_node(page.document), html);
  EXPECT_EQ(canvas_background_color(page.document), packed(9, 8, 7, 255));

  // No node has this id, and the lookup must fall back to the white base instead of failing.
  page.document.root = 77;
  EXPECT_EQ(canvas_background_color(page.document), packed(255, 255, 255, 255));
}

TEST(PaintOutputTest, OnlyAnIframeWithAContentBoxHasAContentRect) {
  testing::HandBuiltDocument page;
  const NodeId html = page.element(std::nullopt, "html");
  const NodeId frame = page.element(html, "iframe");
  const NodeId div = page.element(html, "div");
  EXPECT_EQ(iframe_content_rect(page.document, frame), std::nullopt);  // no fragment
  // A fragment alone is not enough: a content box of zero height yields no rect.
  page.geometry(frame).layout_fragment = Fragment{.content_rect = {10, 20, 300, 0}};
  EXPECT_EQ(iframe_content_rect(page.document, frame), std::nullopt);
  page.geometry(frame).layout_fragment = Fragment{.content_rect = {10, 20, 300, 150}};
  page.geometry(frame).sticky_translate_y = 5;
  page.geometry(html).sticky_translate_y = 100;  // an ancestor's translation does not move it
  EXPECT_EQ(iframe_content_rect(page.document, frame), (Rect{10, 25, 300, 150}));
  // This box has a real area, so its tag is what rules it out; the id 99 below names no node at
  // all.
  page.geometry(div).layout_fragment = Fragment{.content_rect = {0, 0, 10, 10}};
  EXPECT_EQ(iframe_content_rect(page.document, div), std::nullopt);
  EXPECT_EQ(iframe_content_rect(page.document, 99), std::nullopt);
}

TEST(PaintOutputTest, BackgroundTilesAreSizedPlacedAndSteppedBack) {
  using Size = css::BackgroundSize;
  using Repeat = css::BackgroundRepeat;
  const Rect area{0, 0, 100, 50};
  const css::BackgroundPosition origin{};
  // A percentage shares out the space the tile leaves: a 40x10 tile in the 100x50 area starts at
  // (100 - 40) / 2 = 30 and (50 - 10) / 2 = 20.
  const css::BackgroundPosition centre{LengthPercentage::percent(50), LengthPercentage::percent(50)};
  // A 10x10 image scales by 10 to cover the 100x50 area and by 5 to fit inside it; a 40x10 image
  // given a width of 20 gets the height 5. Without an image a missing side is the area's own.
  const struct {
    Rect area;
    Size size;
    css::BackgroundPosition position;
    Repeat repeat;
    std::optional<ImageSize> image;
    Rect want;
  } cases[] = {
      {area, Size{Size::Kind::Cover}, origin, Repeat::NoRepeat, ImageSize{10, 10}, {0, 0, 100, 100}},
      {area, Size{Size::Kind::Contain}, origin, Repeat::NoRepeat, ImageSize{10, 10}, {0, 0, 50, 50}},
      {area, Size{Size::Kind::Cover}, origin, Repeat::NoRepeat, std::nullopt, {0, 0, 100, 50}},
      {area, Size{}, origin, Repeat::NoRepeat, ImageSize{0, 10}, {0, 0, 100, 50}},  // an empty image counts not
      {area, Size{}, origin, Repeat::NoRepeat, ImageSize{10, 20}, {0, 0, 10, 20}},
      {area, Size::explicit_size(LengthPercentage::px(20), std::nullopt), origin, Repeat::NoRepeat, ImageSize{40, 10},
       {0, 0, 20, 5}},
      {area, Size::explicit_size(std::nullopt, LengthPercentage::percent(50)), origin, Repeat::NoRepeat, std::nullopt,
       {0, 0, 100, 25}},
      {area, Size::explicit_size(LengthPercentage::px(40), LengthPercentage::px(10)), centre, Repeat::NoRepeat,
       std::nullopt, {30, 20, 40, 10}},
      // Centred and repeated: back by one tile width to -10, and by two tile heights to the top edge.
      {area, Size::explicit_size(LengthPercentage::px(40), LengthPercentage::px(10)), centre, Repeat::Repeat,
       std::nullopt, {-10, 0, 40, 10}},
      {area, Size::explicit_size(LengthPercentage::px(40), LengthPercentage::px(10)), centre, Repeat::RepeatX,
       std::nullopt, {-10, 20, 40, 10}},
      {area, Size::explicit_size(LengthPercentage::px(40), LengthPercentage::px(10)), centre, Repeat::RepeatY,
       std::nullopt, {30, 0, 40, 10}},
      // A position far past the edge steps back in one go; one before the edge stays.
      {Rect{5, 5, 10, 10}, Size::explicit_size(LengthPercentage::px(3), LengthPercentage::px(3)),
       css::BackgroundPosition{LengthPercentage::px(3'000'001), LengthPercentage::px(-7)}, Repeat::Repeat,
       std::nullopt, {3, -2, 3, 3}},
      {area, Size::explicit_size(LengthPercentage::px(0), LengthPercentage::px(10)),
       css::BackgroundPosition{LengthPercentage::px(7), LengthPercentage::px(0)}, Repeat::Repeat, std::nullopt,
       {7, 0, 0, 10}},
  };
  // In the 3 px case x starts at 5 + 3000001 = 3000006 and drops by whole tiles to 3, the first
  // stop at or before the left edge 5. A tile of zero width has no step to take, so it stays at 7.
  for (const auto& c : cases) {
    const Rect got = background_tile_rect(c.area, c.size, c.position, c.repeat, c.image);
    EXPECT_EQ(got, c.want) << got.debug_form() << " want " << c.want.debug_form();
  }
}

}  // namespace
}  // namespace morva::web
