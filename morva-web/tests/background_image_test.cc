// background-image layers: url() references and the three gradients, their clauses and stops, and gradients
// interpolated in OkLab rewritten as sRGB stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/apply/background_image.h"
#include "morva-web/style/apply/gradient_interpolation.h"

namespace morva::web {
namespace {

using css::BackgroundImage;
using css::Color;
using css::GradientStop;

constexpr Color kRed = Color::rgba(255, 0, 0);
constexpr Color kBlue = Color::rgba(0, 0, 255);
// The CSS keyword green is half-bright (0, 128, 0), so stops written as green compare equal to
// this constant.
constexpr Color kGreen = Color::rgba(0, 128, 0);

// The list starts with an old layer so that the results also show it being replaced: none can give
// an empty list only if old.png was cleared first.
std::vector<BackgroundImage> layers_of(std::string_view text) {
  css::ComputedStyle style;
  style.background_image.push_back(BackgroundImage::of_url("old.png"));
  apply_background_image(style, PropertyValue::Keyword{std::string(text)});
  return style.background_image;
}

// The ASSERT macros cannot be used in a function that returns a value, so a wrong count is
// recorded with EXPECT. The default layer returned for an empty list avoids calling front() on an
// empty vector, and the test goes on.
BackgroundImage only_layer(std::string_view text) {
  const std::vector<BackgroundImage> layers = layers_of(text);
  EXPECT_EQ(layers.size(), 1u) << text;
  return layers.empty() ? BackgroundImage{} : layers.front();
}

TEST(BackgroundImageTest, UrlLayersAndDroppedLayers) {
  // Layers are judged one at a time: an unsupported image-set disappears while the url layers on
  // both sides of it stay in order. A gradient with a single stop is dropped, whereas url() is
  // kept as a layer with an empty address.
  const struct {
    std::string_view text;
    std::vector<BackgroundImage> layers;
  } cases[] = {
      {"none", {}},
      {"none, url(a.png)", {BackgroundImage::of_url("a.png")}},
      {"url('a.png')", {BackgroundImage::of_url("a.png")}},
      {"url( \"a.png\" )", {BackgroundImage::of_url("a.png")}},
      {"url()", {BackgroundImage::of_url("")}},
      {"url(a.png", {}},
      {"url(a.png), image-set(b.png 1x), url(c.png)", {BackgroundImage::of_url("a.png"), BackgroundImage::of_url("c.png")}},
      {"linear-gradient(red)", {}},
      {"repeating-linear-gradient(red, blue)", {}},
      {"Linear-gradient(red, blue)", {}},
  };
  // When no layer survives, the result is an empty list, so the old layer is not brought back.
  for (const auto& c : cases) EXPECT_EQ(layers_of(c.text), c.layers) << c.text;

  // Values of any other kind leave the list alone.
  css::ComputedStyle style;
  style.background_image.push_back(BackgroundImage::of_url("kept.png"));
  apply_background_image(style, PropertyValue::Auto{});
  EXPECT_EQ(style.background_image.size(), 1u);
}

TEST(BackgroundImageTest, LinearAnglesAndDirections) {
  // Angles are in degrees, with 180 when no direction is given. Other units are converted:
  // 0.25turn is 0.25 × 360 = 90, and 1rad is 180 / π, about 57.29578. A corner is a fixed
  // diagonal, so right top is 45 whatever the box's shape, and negative angles are kept as
  // written.
  const struct {
    std::string_view text;
    float angle;
  } cases[] = {
      {"linear-gradient(red, blue)", 180.0f},
      {"linear-gradient(to right top, red, blue)", 45.0f},
      {"linear-gradient(to left, red, blue)", 270.0f},
      {"linear-gradient(0.25turn, red, blue)", 90.0f},
      {"linear-gradient(1rad, red, blue)", 57.29578f},
      {"linear-gradient(-45deg, red, blue)", -45.0f},
      {"linear-gradient(45, red, blue)", 180.0f},
      {"linear-gradient(in oklab to bottom left, red, blue)", 225.0f},
  };
  for (const auto& c : cases) {
    const BackgroundImage layer = only_layer(c.text);
    // This has to stop the test on a mismatch: in a layer of another kind the linear stops may be
    // empty, and front() and back() below would then be undefined.
    ASSERT_EQ(layer.kind, BackgroundImage::Kind::LinearGradient) << c.text;
    EXPECT_FLOAT_EQ(layer.linear.angle, c.angle) << c.text;
    EXPECT_EQ(layer.linear.stops.front().color, kRed) << c.text;
    EXPECT_EQ(layer.linear.stops.back().color, kBlue) << c.text;
  }
  // The unit-less 45 is neither a clause nor a colour: it vanishes as a stop.
  EXPECT_EQ(only_layer("linear-gradient(45, red, blue)").linear.stops,
            (std::vector<GradientStop>{{kRed, std::nullopt}, {kBlue, std::nullopt}}));
}

TEST(BackgroundImageTest, ColourStops) {
  // Percentages are stored as fractions, so 10% becomes 0.1. The third member of a stop marks the
  // position as a pixel length, which is why 20px is stored as 20 with true. A stop without a
  // position has an empty optional.
  const struct {
    std::string_view text;
    std::vector<GradientStop> stops;
  } cases[] = {
      {"linear-gradient(red 10%, blue)", {{kRed, 0.1f}, {kBlue, std::nullopt}}},
      // A length stays a length: the gradient line it lies on is known only when the box is painted.
      {"linear-gradient(red 20px, rgb(0 0 255) 90%)", {{kRed, 20.0f, true}, {kBlue, 0.9f}}},
      {"linear-gradient(red -5px, blue 250.5px)", {{kRed, -5.0f, true}, {kBlue, 250.5f, true}}},
      {"linear-gradient(rgb(0 0 255), red)", {{kBlue, std::nullopt}, {kRed, std::nullopt}}},
      // A hint, two positions, a unitless or foreign position and an unknown colour all vanish.
      {"linear-gradient(red, 30%, green 10% 20%, blue 0, red 10deg, nocolour 5%, blue, green)",
       {{kRed, std::nullopt}, {kBlue, std::nullopt}, {kGreen, std::nullopt}}},
  };
  for (const auto& c : cases) EXPECT_EQ(only_layer(c.text).linear.stops, c.stops) << c.text;
  // The unitless position removes the red stop, which leaves one stop, too few for a gradient, so
  // the whole layer goes.
  EXPECT_TRUE(layers_of("linear-gradient(red 0, blue)").empty());
}

TEST(BackgroundImageTest, RadialAndConicClauses) {
  using Center = std::pair<float, float>;
  // Positions are fractions of the box, with 0.5 and 0.5 as the centre. A pixel offset cannot be
  // turned into a fraction here and falls back to 0.5, and three unknown words give the centre. In
  // the last row no clause comes first, so red already counts as a stop and there are three.
  const struct {
    std::string_view text;
    Center position;
    std::size_t stops;
  } radial[] = {
      {"radial-gradient(ellipse at 30% 70%, red, blue)", {0.3f, 0.7f}, 2},
      {"radial-gradient(at top, red, blue)", {0.0f, 0.5f}, 2},
      {"radial-gradient(circle, red, blue)", {0.5f, 0.5f}, 2},
      {"radial-gradient(closest-side at right 10px, red, blue)", {1.0f, 0.5f}, 2},
      {"radial-gradient(at a b c, red, blue)", {0.5f, 0.5f}, 2},
      {"radial-gradient(red, green, blue)", {0.5f, 0.5f}, 3},
  };
  for (const auto& c : radial) {
    const BackgroundImage layer = only_layer(c.text);
    ASSERT_EQ(layer.kind, BackgroundImage::Kind::RadialGradient) << c.text;
    EXPECT_EQ(layer.radial.shape, css::RadialShape::Circle) << c.text;
    EXPECT_EQ(layer.radial.position, c.position) << c.text;
    EXPECT_EQ(layer.radial.stops.size(), c.stops) << c.text;
  }

  // The angle and the position are read independently: a bogus angle gives 0 degrees while the
  // position after it still applies.
  const struct {
    std::string_view text;
    float angle;
    Center position;
  } conic[] = {
      {"conic-gradient(from 90deg at 25% 75%, red, blue)", 90.0f, {0.25f, 0.75f}},
      {"conic-gradient(from 0.5turn, red, blue)", 180.0f, {0.5f, 0.5f}},
      {"conic-gradient(from bogus at left, red, blue)", 0.0f, {0.0f, 0.5f}},
      // A leading "at" is no clause for a conic gradient: it is tried as a stop and vanishes.
      {"conic-gradient(at 25% 75%, red, blue)", 0.0f, {0.5f, 0.5f}},
  };
  for (const auto& c : conic) {
    const BackgroundImage layer = only_layer(c.text);
    ASSERT_EQ(layer.kind, BackgroundImage::Kind::ConicGradient) << c.text;
    EXPECT_FLOAT_EQ(layer.conic.angle, c.angle) << c.text;
    EXPECT_EQ(layer.conic.position, c.position) << c.text;
    EXPECT_EQ(layer.conic.stops.size(), 2u) << c.text;
  }
}

TEST(BackgroundImageTest, UnsupportedInterpolationSpaceDropsTheLayerWithAWarning) {
  // The capture has to exist before the layers are parsed, since the warnings are written during
  // those calls. Its text is read once, after both calls, so one string holds both messages.
  base::testing::LogCapture capture(kGradientInterpolationLogger);
  // Only the gradient is lost, and the url layer after it in the same declaration survives.
  EXPECT_EQ(layers_of("linear-gradient(in hsl, red, blue), url(a.png)"),
            std::vector<BackgroundImage>{BackgroundImage::of_url("a.png")});
  // With nothing after in, the space name is empty, and the warning shows that as an empty pair of
  // quotes.
  EXPECT_TRUE(layers_of("radial-gradient(in, red, blue)").empty());
  const std::string log = capture.text();
  EXPECT_NE(log.find("gradient dropped: unsupported interpolation color space space=\"hsl\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("gradient dropped: unsupported interpolation color space space=\"\""), std::string::npos) << log;
  // "in srgb" is the default space, stated.
  EXPECT_EQ(only_layer("linear-gradient(in srgb, red, blue)").linear.stops.size(), 2u);
}

TEST(BackgroundImageTest, OklabGradientsBecomeDenseSrgbStops) {
  const std::vector<GradientStop> stops = only_layer("linear-gradient(in oklab, red, blue)").linear.stops;
  ASSERT_GT(stops.size(), 2u);
  // The input stops have no positions. Expansion fills in 0 and 1 for the ends and keeps their
  // colours exact.
  EXPECT_EQ(stops.front(), (GradientStop{kRed, 0.0f}));
  EXPECT_EQ(stops.back(), (GradientStop{kBlue, 1.0f}));
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // Each stop needs a position before the next line dereferences it, and the positions have to
    // rise strictly, so no two expanded stops of this gradient coincide.
    ASSERT_TRUE(stops[i].position.has_value());
    EXPECT_GT(*stops[i].position, *stops[i - 1].position);
  }
  // The OkLab blend of red and blue passes through a purple lighter than the sRGB blend's (128, 0, 128).
  const OklabSegment segment{oklab_premultiplied(kRed), oklab_premultiplied(kBlue), 0.0f, 1.0f};
  const Color middle = oklab_segment_color(segment, 0.5f);
  EXPECT_GT(middle.r, 128);
  EXPECT_GT(middle.b, 128);

  // A hard edge gets nothing between its stops; positions are completed and kept rising.
  EXPECT_EQ(only_layer("linear-gradient(in oklab, red 50%, blue 50%)").linear.stops,
            (std::vector<GradientStop>{{kRed, 0.5f}, {kBlue, 0.5f}}));
  // The missing first and last positions become 0 and 1. The 0.4 lies below the 0.8 before it and
  // is raised to 0.8, and the open stop between those two then also lands on 0.8. Equal colours
  // keep extra stops from being inserted, so only the positions are tested.
  EXPECT_EQ(expand_oklab_stops({{kRed, std::nullopt}, {kRed, 0.8f}, {kRed, std::nullopt}, {kRed, 0.4f}, {kRed, std::nullopt}}),
            (std::vector<GradientStop>{{kRed, 0.0f}, {kRed, 0.8f}, {kRed, 0.8f}, {kRed, 0.8f}, {kRed, 1.0f}}));
  // Stops without positions are spread evenly between their placed neighbours: three of them
  // between 0 and 1 land on 0.25, 0.5 and 0.75.
  EXPECT_EQ(expand_oklab_stops({{kRed, 0.0f}, {kRed, std::nullopt}, {kRed, std::nullopt}, {kRed, std::nullopt},
                                {kRed, std::nullopt}}),
            (std::vector<GradientStop>{{kRed, 0.0f}, {kRed, 0.25f}, {kRed, 0.5f}, {kRed, 0.75f}, {kRed, 1.0f}}));
}

TEST(BackgroundImageTest, OklabRoundTripsAndBlendsWithinHalfAStep) {
  for (const Color c : {kRed, kBlue, kGreen, Color::rgba(255, 255, 255), Color::black(), Color::rgba(12, 200, 90, 128)}) {
    // Both ends are the same colour, so the result at any point has to be that colour again, to
    // the byte. The translucent sample also checks that the multiplication by alpha is undone.
    const OklabSegment same{oklab_premultiplied(c), oklab_premultiplied(c), 0.0f, 1.0f};
    EXPECT_EQ(oklab_segment_color(same, 0.3f), c);
  }
  // White is opaque, so multiplying by alpha changes nothing, and its lightness is 1 with no
  // colour component. The tolerance absorbs rounding in the conversion.
  const PremultipliedOklab white = oklab_premultiplied(Color::rgba(255, 255, 255));
  EXPECT_NEAR(white[0], 1.0f, 1e-4f);
  EXPECT_NEAR(white[1], 0.0f, 1e-4f);
  // With an alpha of 0 the colour cannot be recovered by dividing by alpha, so this case has to
  // come out as plain transparent.
  EXPECT_EQ(oklab_segment_color({oklab_premultiplied(Color::transparent()), oklab_premultiplied(Color::transparent())}, 0.5f),
            Color::transparent());

  // Between consecutive expanded stops the straight blend stays within half a step of the OkLab blend.
  const std::vector<GradientStop> stops = only_layer("linear-gradient(in oklab, yellow, blue)").linear.stops;
  // The undivided gradient is rebuilt from the outer stops. It runs from 0 to 1 like the expanded
  // positions, so these can be passed to it directly.
  const OklabSegment whole{oklab_premultiplied(stops.front().color), oklab_premultiplied(stops.back().color), 0.0f,
                           1.0f};
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // The middle of the interval is where a straight line and a gentle curve with the same ends
    // lie about furthest apart, so one sample per interval is enough.
    const float t = (*stops[i - 1].position + *stops[i].position) / 2.0f;
    const Color exact = oklab_segment_color(whole, t);
    const Color a = stops[i - 1].color;
    const Color b = stops[i].color;
    // One step of slack on top of the half: the stops themselves are rounded to bytes.
    EXPECT_NEAR((a.r + b.r) / 2.0f, exact.r, 1.5f) << t;
    EXPECT_NEAR((a.g + b.g) / 2.0f, exact.g, 1.5f) << t;
    EXPECT_NEAR((a.b + b.b) / 2.0f, exact.b, 1.5f) << t;
  }
}

}  // namespace
}  // namespace morva::web
