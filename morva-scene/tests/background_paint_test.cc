// Gradient stops, SVG sizes, tile placement and background layers, checked on the painter's commands.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <variant>

#include "morva-base/testing/temp_dir.h"
#include "morva-scene/paint/background_paint.h"
#include "morva-scene/paint/gradients.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/image_source.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {
namespace {

using zog::draw::BrushStop;
using zog::draw::LinearGradientBrush;
using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Painter;
using zog::draw::Vec2;

// Copies the commands of one type out of the painter's mixed list, in painting order. Commands of
// other types are passed over.
template <class T>
std::vector<T> commands_of(const Painter& painter) {
  std::vector<T> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* c = std::get_if<T>(&cmd)) out.push_back(*c);
  }
  return out;
}

// Resolves stops without giving the length of a line. They are all black, since nothing but their
// positions is looked at.
std::vector<float> positions_of(const std::vector<std::optional<float>>& given) {
  std::vector<css::GradientStop> stops;
  for (const auto& p : given) stops.push_back({css::Color::black(), p});
  std::vector<float> out;
  for (const auto& stop : resolve_gradient_stops(stops)) out.push_back(stop.position);
  return out;
}

TEST(GradientStops, MissingPositionsAreFilledIn) {
  struct Case {
    std::vector<std::optional<float>> given;
    std::vector<float> expected;
  };
  const std::optional<float> none;
  // Open positions are spread evenly between their neighbours: from 0.2 to 0.6 there are four
  // steps of 0.1. An open first stop becomes 0 and an open last one 1, and a single stop goes to
  // 0. The -0.1 lies before the stop ahead of it, so it is spread like an open one and becomes
  // 0.5; it is not raised to 0.
  for (const Case& c : std::vector<Case>{
           {{none, none, none}, {0, 0.5f, 1}},
           {{0.2f, none, none, none, 0.6f}, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}},
           {{none}, {0}},
           {{0.0f, -0.1f, 1.0f}, {0, 0.5f, 1}},
           {{}, {}},
       }) {
    const auto got = positions_of(c.given);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6) << i;
  }
}

// The size is asserted first, so that the loop cannot read past the shorter list.
void expect_near_all(const std::vector<float>& got, const std::vector<float>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
}

TEST(GradientStops, PxPositionsAreSharesOfTheLine) {
  const css::Color black = css::Color::black();
  // The true in the first stop marks its 100 as pixels; the last stop's 0.9 is already a share of
  // the line.
  const std::vector<css::GradientStop> stops{{black, 100.0f, true}, {black, std::nullopt}, {black, 0.9f}};
  const auto positions = [&](float length) {
    std::vector<float> out;
    for (const auto& stop : resolve_gradient_stops(stops, length)) out.push_back(stop.position);
    return out;
  };
  // 100 of 400 px is 0.25, and the open stop goes half way to 0.9, which is 0.575.
  expect_near_all(positions(400.0f), {0.25f, 0.575f, 0.9f});
  // The same 100 px are half of a shorter line, so the stop in the middle moves as well, to 0.7.
  expect_near_all(positions(200.0f), {0.5f, 0.7f, 0.9f});
  // Without a line the length places nothing: the stop is spread like one without a position.
  expect_near_all(positions(0.0f), {0.0f, 0.45f, 0.9f});
}

TEST(GradientBrush, PxStopsFollowEachTilesLine) {
  css::LinearGradient across;
  // At 90 degrees the line runs from left to right, so its length is the width of the rectangle.
  across.angle = 90;
  const css::Color red = css::Color::rgba(255, 0, 0);
  const css::Color blue = css::Color::rgba(0, 0, 255);
  across.stops = {{red, 100.0f, true}, {blue, 300.0f, true}};
  // The spec is made without a rectangle, so pixel stops become shares of a line only when a brush
  // is made for one. The same spec can therefore serve tiles of different sizes.
  const auto spec = gradient_spec_for(css::BackgroundImage::of(across));
  ASSERT_TRUE(spec);
  const auto offsets = [&](PaintRect rect) {
    const std::optional<zog::draw::Brush> brush = gradient_brush_for_rect(*spec, rect);
    std::vector<float> out;
    for (const auto& stop : std::get<LinearGradientBrush>(brush.value()).stops) out.push_back(stop.offset);
    return out;
  };
  // 100 and 300 of 400 px.
  expect_near_all(offsets({0, 0, 400, 60}), {0.25f, 0.75f});
  // 100 and 300 of 800 px. The rectangle's x of 50 and its height have no part in this.
  expect_near_all(offsets({50, 0, 800, 10}), {0.125f, 0.375f});
  // A radial line is its radius, half the larger side.
  css::RadialGradient around;
  around.stops = {{red, 20.0f, true}, {blue, 1.0f}};
  const auto radial = gradient_spec_for(css::BackgroundImage::of(around));
  const std::optional<zog::draw::Brush> brush = gradient_brush_for_rect(*radial, {0, 0, 80, 40});
  // The larger side is 80, so the radius is 40, and 20 px are half of it.
  EXPECT_FLOAT_EQ(std::get<zog::draw::RadialGradientBrush>(brush.value()).stops.front().offset, 0.5f);
}

TEST(SvgAttributes, PlainTextSearchAndNumbers) {
  constexpr std::string_view svg = R"(<svg stroke-width="2" width="24" height='0' viewBox="0,0 24 24">)";
  // The search is for plain text and knows nothing of attribute names, so the end of stroke-width
  // matches too.
  EXPECT_EQ(find_attribute_text(svg, "width"), "2");  // stroke-width comes first
  EXPECT_EQ(read_positive_number(svg, "width"), 2.0f);
  // Zero counts as no size, just like an attribute that is not there.
  EXPECT_EQ(read_positive_number(svg, "height"), std::nullopt);
  EXPECT_EQ(read_positive_number(R"(<svg width="24px" height="50%">)", "width"), 24.0f);
  // A unit after the number is dropped, so 50% reads as 50 and is not a share of anything.
  EXPECT_EQ(read_positive_number(R"(<svg width="24px" height="50%">)", "height"), 50.0f);
  // The value has no closing quote, so there is no text to return.
  EXPECT_EQ(find_attribute_text(R"(<svg width="24)", "width"), std::nullopt);

  // Commas, spaces and tabs all separate numbers, and each call goes on from where the last one
  // stopped.
  SvgNumberCursor cursor("0,0 24\t24");
  for (const float expected : {0.0f, 0.0f, 24.0f, 24.0f}) EXPECT_EQ(cursor.next_svg_number(), expected);
  EXPECT_EQ(cursor.next_svg_number(), std::nullopt);
  // Text that is not a number is stepped over and does not end the reading.
  SvgNumberCursor skipping("a, 3 ,,x 4");
  EXPECT_EQ(skipping.next_svg_number(), 3.0f);
  EXPECT_EQ(skipping.next_svg_number(), 4.0f);
}

TEST(SvgAttributes, IntrinsicSizePreferences) {
  struct Case {
    std::string_view svg;
    std::optional<SvgSize> expected;
  };
  // One side takes the other from the viewBox's ratio: width 120 with 60 by 30 gives 120 × 30 / 60
  // = 60, and height 60 gives 60 × 60 / 30 = 120. With both sides given the viewBox is not used,
  // and alone it is the size itself. A viewBox of three numbers gives no ratio, so a width next to
  // it is not enough.
  for (const Case& c : std::vector<Case>{
           {R"(<svg width="120" viewBox="0 0 60 30">)", SvgSize{120, 60}},
           {R"(<svg height="60" viewBox="0 0 60 30">)", SvgSize{120, 60}},
           {R"(<svg width="10" height="20" viewBox="0 0 60 30">)", SvgSize{10, 20}},
           {R"(<svg viewBox="0 0 60 30">)", SvgSize{60, 30}},
           {R"(<svg width="10" viewBox="0 0 60">)", std::nullopt},
           {R"(<svg>)", std::nullopt},
       }) {
    EXPECT_EQ(svg_intrinsic_size(c.svg), c.expected) << c.svg;
  }
}

TEST(GradientBrush, LinearRadialConicGeometry) {
  // Stops at 0 and 1 without a colour, since only the geometry is checked. The same spec is
  // changed below for the other two kinds.
  GradientSpec spec{GradientKind::Linear, {{0, {}}, {1, {}}}, 45.0f, 0.5f, 0.5f};
  const auto linear = gradient_brush_for_rect(spec, {0, 0, 100, 50});
  ASSERT_TRUE(linear && std::holds_alternative<LinearGradientBrush>(*linear));
  const auto& l = std::get<LinearGradientBrush>(*linear);
  // The centre is (50, 25). At 45 degrees the line is (100 + 50) × 0.7071 = 106.07 long, so each
  // half reaches 37.5 in x and in y: the start is (12.5, 62.5) and the end (87.5, -12.5). Both lie
  // outside the rectangle, so that its corners get the end colours.
  EXPECT_NEAR(l.start.x, 12.5, 1e-3);
  EXPECT_NEAR(l.start.y, 62.5, 1e-3);
  EXPECT_NEAR(l.end.x, 87.5, 1e-3);
  EXPECT_NEAR(l.end.y, -12.5, 1e-3);

  spec.kind = GradientKind::Radial;
  spec.center_x = 0.25f;
  const auto radial = std::get<zog::draw::RadialGradientBrush>(*gradient_brush_for_rect(spec, {10, 0, 100, 50}));
  // The centre is a share of the rectangle: 10 + 0.25 × 100 = 35 and 0.5 × 50 = 25. The radius
  // stays half of the larger side, even with the centre moved.
  EXPECT_EQ(radial.center, (Vec2{35, 25}));
  EXPECT_EQ(radial.radius, 50);

  spec.kind = GradientKind::Conic;
  spec.angle = 90;
  const auto conic = std::get<zog::draw::ConicGradientBrush>(*gradient_brush_for_rect(spec, {10, 0, 100, 50}));
  // The angle is carried over from degrees to radians without a quarter turn added.
  EXPECT_NEAR(conic.start_angle, std::numbers::pi_v<float> / 2, 1e-5);
}

TEST(TileOrigins, RepeatDirections) {
  const PaintRect area{0, 0, 200, 100};
  // Steps of 50 go both ways from the tile at 130. The one at -20 still reaches to 30 and is kept,
  // while one at -70 would end before the area and one at 230 would begin after it.
  const auto across = tile_origins({130, 10, 50, 40}, area, css::BackgroundRepeat::RepeatX);
  const std::vector<Vec2> expected{{-20, 10}, {30, 10}, {80, 10}, {130, 10}, {180, 10}};
  EXPECT_EQ(across, expected);

  const auto single = tile_origins({230, 10, 50, 40}, area, css::BackgroundRepeat::NoRepeat);
  EXPECT_EQ(single, (std::vector<Vec2>{{230, 10}}));  // right of the area, still one tile

  const auto both = tile_origins({10, 10, 50, 40}, area, css::BackgroundRepeat::Repeat);
  EXPECT_EQ(both.size(), 5u * 4u);  // columns −40..160, rows −30..90
  // The tiles start at the top left one, which still reaches 10 px into the area on both axes.
  EXPECT_EQ(both.front(), (Vec2{-40, -30}));

  // Rows step by the tile's height of 40, and x stays where the tile was placed.
  const auto down = tile_origins({10, 10, 50, 40}, area, css::BackgroundRepeat::RepeatY);
  EXPECT_EQ(down, (std::vector<Vec2>{{10, -30}, {10, 10}, {10, 50}, {10, 90}}));
}

TEST(GradientColour, InterpolatesAndWraps) {
  // The stops leave a quarter open at each end, so that offsets before the first and after the
  // last can be checked: they take the nearest stop's colour.
  const std::vector<BrushStop> stops{{0.25f, {0, 0, 0, 1}}, {0.75f, {1, 1, 1, 1}}};
  EXPECT_EQ(gradient_color_at(stops, 0.1f), (PaintColor{0, 0, 0, 1}));
  EXPECT_EQ(gradient_color_at(stops, 0.9f), (PaintColor{1, 1, 1, 1}));
  // (0.5 - 0.25) / (0.75 - 0.25) is half way from black to white.
  EXPECT_NEAR(gradient_color_at(stops, 0.5f).r, 0.5f, 1e-6);
  EXPECT_NEAR(gradient_color_at(stops, 1.5f).r, 0.5f, 1e-6);  // modulo 1
  const std::vector<BrushStop> hard{{0.5f, {1, 0, 0, 1}}, {0.5f, {0, 0, 1, 1}}, {1, {0, 0, 1, 1}}};
  // Two stops share the offset 0.5, and exactly there the first one's colour, red, counts.
  EXPECT_EQ(gradient_color_at(hard, 0.5f), (PaintColor{1, 0, 0, 1}));
}

// A layer running from black on the left to white on the right, whose single tile covers the
// painting area exactly. The tests change its size, areas or corners to get the other ways of
// painting.
web::BackgroundImageLayerItem gradient_layer(css::BackgroundRepeat repeat) {
  css::LinearGradient gradient;
  gradient.angle = 90;
  gradient.stops = {{css::Color::black(), 0.0f}, {css::Color::rgba(255, 255, 255), 1.0f}};
  web::BackgroundImageLayerItem layer;
  layer.image = std::make_shared<const css::BackgroundImage>(css::BackgroundImage::of(gradient));
  layer.painting_rect = {0, 0, 100, 50};
  layer.positioning_rect = {0, 0, 100, 50};
  layer.repeat = repeat;
  return layer;
}

// The painters under test measure no text.
class NoText final : public zog::draw::TextProvider {
 public:
  // This and the methods below answer with nothing or zero, which serves here because the layers
  // under test are gradients and images.
  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<zog::draw::LineMetrics> line_metrics(float) const override { return std::nullopt; }
  std::optional<zog::draw::LineMetrics> family_line_metrics(float, const std::optional<std::string>&, std::uint16_t,
                                                            bool) const override {
    return std::nullopt;
  }
  float measure_run(const zog::draw::TextRunRequest&) const override { return 0; }
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }
};
const NoText kNoText;

TEST(BackgroundLayer, GradientSingleTileTiledAndExtended) {
  // The gradient layers name no source, so this resolver has nothing to look up.
  const ImageResolver none;
  {
    Painter painter(1, 200, 200);
    paint_background_layer(painter, gradient_layer(css::BackgroundRepeat::NoRepeat), 3, kNoText,
                           none);
    ASSERT_EQ(painter.commands.size(), 3u);  // clip to the tile, the fill, the pop
    const auto fill = commands_of<zog::draw::FillRect>(painter);
    ASSERT_EQ(fill.size(), 1u);
    // The z given to the call is passed on to the command.
    EXPECT_EQ(fill[0].z, 3);
    EXPECT_EQ(fill[0].rect, (PaintRect{0, 0, 100, 50}));
  }
  {
    auto layer = gradient_layer(css::BackgroundRepeat::Repeat);
    // Tiles of 25 by 25 px fill the area of 100 by 50 with four columns and two rows, each tile
    // with its own fill but all under a single clip.
    layer.size = css::BackgroundSize::explicit_size(css::LengthPercentage::px(25), css::LengthPercentage::px(25));
    Painter painter(1, 200, 200);
    paint_background_layer(painter, layer, 0, kNoText, none);
    EXPECT_EQ(commands_of<zog::draw::FillRect>(painter).size(), 4u * 2u);
    EXPECT_EQ(commands_of<zog::draw::PushClip>(painter).size(), 1u);
  }
  {
    // The painting area (border box) is larger than the positioning area (padding box): the one tile's
    // stops repeat beyond both ends of a brush stretched over the whole area.
    auto layer = gradient_layer(css::BackgroundRepeat::Repeat);
    layer.painting_rect = {-10, 0, 120, 50};
    // Rounded corners turn the fill into a FillRoundedRect, which is why that command is collected
    // here.
    layer.radii = {4, 4, 4, 4};
    Painter painter(1, 200, 200);
    paint_background_layer(painter, layer, 0, kNoText, none);
    const auto fills = commands_of<zog::draw::FillRoundedRect>(painter);
    ASSERT_EQ(fills.size(), 1u);
    const auto& brush = std::get<LinearGradientBrush>(fills[0].brush);
    // The brush spans the painting area, from -10 to 110, and not the tile from 0 to 100.
    EXPECT_NEAR(brush.start.x, -10, 1e-3);
    EXPECT_NEAR(brush.end.x, 110, 1e-3);
    // From a = −0.1 to b = 1.1: the end colour of the tile before, the tile's own two stops, the start colour
    // of the tile after, and the colours at both ends.
    ASSERT_EQ(brush.stops.size(), 6u);
    // White is taken from the brush of one tile, so that both sides of the comparison went through
    // the same colour conversion.
    const PaintColor white = std::get<LinearGradientBrush>(*gradient_brush_for_rect(
                                                               *gradient_spec_for(*layer.image), {0, 0, 100, 50}))
                                 .stops.back()
                                 .color;
    // The tile before ends at x = 0, which is 10 px into a brush of 120.
    EXPECT_NEAR(brush.stops[1].offset, 10.0f / 120.0f, 1e-4);
    EXPECT_EQ(brush.stops[1].color, white);
    // The tile's own end lies at x = 100, which is 110 px into the brush.
    EXPECT_NEAR(brush.stops[3].offset, 110.0f / 120.0f, 1e-4);
    EXPECT_EQ(brush.stops[3].color, white);
    // At each seam one tile's white end and the next one's black start fall on the same place. The
    // offsets must still rise strictly, so the two are set slightly apart, in the order of the
    // tiles.
    for (std::size_t i = 1; i < brush.stops.size(); ++i) EXPECT_GT(brush.stops[i].offset, brush.stops[i - 1].offset);
  }
}

TEST(BackgroundLayer, ImageTilesOnlyForResolvedFiles) {
  base::testing::TempDir dir;
  const auto svg = dir.path() / "tile.svg";
  // The stream is a temporary, so the file is written and closed by the end of the statement,
  // before anything reads it. Its width of 40 and the ratio of 20 to 10 make an image of 40 by 20.
  std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" viewBox="0 0 20 10"></svg>)";
  web::BackgroundImageLayerItem layer;
  layer.image = std::make_shared<const css::BackgroundImage>(css::BackgroundImage::of_url("tile.svg"));
  layer.painting_rect = {0, 0, 100, 30};
  layer.positioning_rect = {0, 0, 100, 30};
  layer.repeat = css::BackgroundRepeat::RepeatX;
  layer.clip_rect = base::Rect{0, 0, 100, 30};

  // The source text itself is not a file painting may open, even when such a file exists.
  Painter unresolved(1, 200, 200);
  // The resolver gives the file's real path in both paintings, so the call that vouches for the
  // path is what makes the difference between them.
  const ImageResolver raw = [&](std::string_view) { return std::optional<std::string>(svg.string()); };
  paint_background_layer(unresolved, layer, 0, kNoText, raw);
  EXPECT_TRUE(unresolved.images.empty());
  // Not even a clip is left behind for an image that is not painted.
  EXPECT_TRUE(unresolved.commands.empty());

  // The path is recorded outside the painter and the resolver, neither of which is handed over
  // here.
  vouch_for_image_path(svg);
  Painter painter(1, 200, 200);
  paint_background_layer(painter, layer, 6, kNoText, raw);
  // The third tile runs from 80 to 120 and is kept because it begins inside the area; one at 120
  // would lie outside. RepeatX gives a single row, although the area is 30 high and the tiles are
  // 20.
  ASSERT_EQ(painter.images.size(), 3u);  // 40 × 20 tiles at 0, 40, 80
  EXPECT_EQ(painter.images[1].rect, (PaintRect{40, 0, 40, 20}));
  EXPECT_EQ(painter.images[1].z, 6);
  EXPECT_EQ(image_intrinsic_size(svg.string()), (Vec2{40, 20}));
  // A changed file is read again.
  std::ofstream(svg, std::ios::trunc) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" viewBox="0 0 20 10"/>)";
  // 100 × 10 / 20 = 50. The size read before the rewrite, 40 by 20, must not be returned again.
  EXPECT_EQ(image_intrinsic_size(svg.string()), (Vec2{100, 50}));
}

}  // namespace
}  // namespace morva::scene
