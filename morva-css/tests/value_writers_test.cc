// The JSON each style value writer settles on: objects with every field in declaration order, keyword
// names, one-entry objects for alternatives with data, lower-case colour digits, null for absent
// values and for floats JSON cannot hold.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morva-css/computed_style.h"
#include "morva-css/values/json_codec.h"

namespace morva::css {
namespace {

// NaN compares unequal even to itself, so the tests check the null it is written as and never
// compare it as a float.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The written JSON as compact text, so that key order is part of the comparison.
template <class T>
std::string written(const T& value) {
  // Called without an indent, dump writes no whitespace, so the comparison is byte for byte.
  // nlohmann's default object type sorts its keys, and expected orders such as width, style, color
  // are not alphabetical, so these tests hold only while serialize returns a type that keeps
  // insertion order.
  return serialize(value).dump();
}

// Opaque colours drop the alpha pair and others append it: 10 becomes 0a, padded to two digits,
// and an alpha of 0x0F adds 0f. Transparent black therefore has eight digits where opaque black
// has six.
TEST(ValueWriters, Colors) {
  EXPECT_EQ(written(Color::rgba(10, 0, 255)), R"("#0a00ff")");
  EXPECT_EQ(written(Color::rgba(0xAB, 0xCD, 0xEF, 0x0F)), R"("#abcdef0f")");
  EXPECT_EQ(written(Color::transparent()), R"("#00000000")");
}

// The numbers in these tests are mostly whole or binary fractions such as 2.5 because those
// survive the step from float to double unchanged. An inexact one like 0.1f would print as
// 0.10000000149011612.
TEST(ValueWriters, LengthsAndAngles) {
  EXPECT_EQ(written(Length::zero()), R"("zero")");
  EXPECT_EQ(written(Length::of(LengthUnit::Vmin, 2.5f)), R"({"vmin":2.5})");
  EXPECT_EQ(written(LengthPercentage::zero()), R"({"length":"zero"})");
  // The integer 3 turns into a float on the way in, and whole floats print with a trailing .0,
  // which tells them apart from integer fields in the text.
  EXPECT_EQ(written(LengthPercentage::px(3)), R"({"length":{"px":3.0}})");
  EXPECT_EQ(written(LengthPercentage::percent(50)), R"({"percentage":50.0})");
  // Both members of a calc value, even a zero one.
  EXPECT_EQ(written(LengthPercentage::calc(0, 4)), R"({"calc":{"percentage":0.0,"length_px":4.0}})");
  EXPECT_EQ(written(LengthPercentageAuto::automatic()), R"("auto")");
  // An alternative without data is a bare string, whatever its unused members hold.
  EXPECT_EQ(written(LengthPercentageAuto{.kind = LengthPercentageAuto::Kind::FitContent}), R"("fit_content")");
  EXPECT_EQ(written(LengthPercentageAuto::calc(10, -2)), R"({"calc":{"percentage":10.0,"length_px":-2.0}})");
  EXPECT_EQ(written(AngleUnit::turn(0.5f)), R"({"turn":0.5})");
}

TEST(ValueWriters, RecordsKeepDeclarationOrder) {
  // Four different values, so that two swapped sides would show up in the text.
  EXPECT_EQ(written(Sides<float>{1, 2, 3, 4}), R"({"top":1.0,"right":2.0,"bottom":3.0,"left":4.0})");
  // Corners run clockwise from the top left, which puts bottom_right before bottom_left.
  EXPECT_EQ(written(Corners<LengthPercentage>::all(LengthPercentage::zero())),
            R"({"top_left":{"length":"zero"},"top_right":{"length":"zero"},)"
            R"("bottom_right":{"length":"zero"},"bottom_left":{"length":"zero"}})");
  // A default border has a colour even though its zero width and none style draw nothing, and all
  // three fields are still written.
  EXPECT_EQ(written(Border{}), R"({"width":0.0,"style":"none","color":"#000000"})");
  EXPECT_EQ(written(Overflow2D{OverflowKind::Hidden, OverflowKind::Auto}), R"({"x":"hidden","y":"auto"})");
  EXPECT_EQ(written(TransformOrigin{}), R"({"x":{"percentage":50.0},"y":{"percentage":50.0}})");
  EXPECT_EQ(written(ScrollbarColor{Color::black(), Color::transparent()}),
            R"({"thumb":"#000000","track":"#00000000"})");
  EXPECT_EQ(written(TextShadow{1, 2, 3, Color::black()}),
            R"({"offset_x":1.0,"offset_y":2.0,"blur":3.0,"color":"#000000"})");
  // A NaN in one field turns only that field into null. The key stays, so the object has the same
  // shape for any input.
  EXPECT_EQ(written(BoxShadow{1, 2, kNaN, 4, Color::black(), true}),
            R"({"offset_x":1.0,"offset_y":2.0,"blur":null,"spread":4.0,"color":"#000000","inset":true})");
}

TEST(ValueWriters, BackgroundLayers) {
  EXPECT_EQ(written(BackgroundImage{}), R"("none")");
  EXPECT_EQ(written(BackgroundImage::of_url("a.png")), R"({"url":"a.png"})");
  LinearGradient linear;
  linear.angle = 90;
  // The first stop has no position and the second has one: an absent position is written as null
  // and not left out.
  linear.stops = {GradientStop{Color::black(), std::nullopt}, GradientStop{Color::transparent(), 1.0f}};
  EXPECT_EQ(written(BackgroundImage::of(linear)),
            R"({"linear_gradient":{"angle":90.0,"stops":[{"color":"#000000","position":null},)"
            R"({"color":"#00000000","position":1.0}]}})");
  // The position is a pair, written as a two-element array without keys. No stops are added, which
  // gives an empty array.
  RadialGradient radial;
  radial.shape = RadialShape::Circle;
  radial.position = {0.25f, 0.75f};
  EXPECT_EQ(written(BackgroundImage::of(radial)),
            R"({"radial_gradient":{"shape":"circle","position":[0.25,0.75],"stops":[]}})");
  // Only the angle is set here, so the expected text also fixes the default centre at 0.5, 0.5.
  ConicGradient conic;
  conic.angle = 45;
  EXPECT_EQ(written(BackgroundImage::of(conic)), R"({"conic_gradient":{"angle":45.0,"position":[0.5,0.5],"stops":[]}})");
  EXPECT_EQ(written(BackgroundSize{.kind = BackgroundSize::Kind::Cover}), R"("cover")");
  // Width and height are optional one by one; the missing width is null beside a real height.
  EXPECT_EQ(written(BackgroundSize::explicit_size(std::nullopt, LengthPercentage::percent(10))),
            R"({"explicit":{"width":null,"height":{"percentage":10.0}}})");
  EXPECT_EQ(written(BackgroundPosition{}), R"({"x":{"percentage":0.0},"y":{"percentage":0.0}})");
  EXPECT_EQ(written(BackgroundRepeat::NoRepeat), R"("no_repeat")");
}

TEST(ValueWriters, TextValues) {
  EXPECT_EQ(written(LineHeight{}), R"("normal")");
  // A number and a length both hold one float, so the key alone tells a reader which of the two it
  // is.
  EXPECT_EQ(written(LineHeight::number(1.5f)), R"({"number":1.5})");
  EXPECT_EQ(written(LineHeight::length(20)), R"({"length":20.0})");
  EXPECT_EQ(written(VerticalAlign{.kind = VerticalAlign::Kind::TextTop}), R"("text_top")");
  // The length of a vertical alignment is an integer.
  EXPECT_EQ(written(VerticalAlign{VerticalAlign::Kind::Length, -4}), R"({"length":-4})");
  EXPECT_EQ(written(TextEmphasisStyle{}), R"("none")");
  // The mark is a single char32_t code point that has to become UTF-8: U+25CF takes three bytes.
  // By default dump leaves non-ASCII characters unescaped, so the literal character is expected.
  EXPECT_EQ(written(TextEmphasisStyle{TextEmphasisFill::Filled, U'\u25cf'}), R"({"filled":"●"})");
  EXPECT_EQ(written(TextEmphasisStyle{TextEmphasisFill::Open, U'x'}), R"({"open":"x"})");
}

TEST(ValueWriters, GridTracks) {
  EXPECT_EQ(written(GridTrackSize{}), R"("auto")");
  EXPECT_EQ(written(GridTrackSize{.kind = GridTrackSize::Kind::MaxContent}), R"("max_content")");
  EXPECT_EQ(written(GridTrackSize::fr(1)), R"({"fr":1.0})");
  EXPECT_EQ(written(GridTrackSize::px(100)), R"({"px":100.0})");
  // Two-part tracks are arrays with the minimum first, so position alone gives each number its
  // meaning.
  EXPECT_EQ(written(GridTrackSize::minmax_px_fr(10, 2)), R"({"minmax_px_fr":[10.0,2.0]})");
  EXPECT_EQ(written(GridTrackSize::minmax_px_px(10, 20)), R"({"minmax_px_px":[10.0,20.0]})");
  // The array mixes types: a float and then a boolean.
  EXPECT_EQ(written(GridTrackSize::minmax_auto_max(3, true)), R"({"minmax_auto_max":[3.0,true]})");
}

TEST(ValueWriters, ClipPaths) {
  // A circle takes its radius from rx alone; ry does not appear in the output. The centre is a
  // nested pair, so the outer array has two elements here and three for an ellipse.
  ClipPath circle{.kind = ClipPath::Kind::Circle, .rx = 5, .center = {1, 2}};
  EXPECT_EQ(written(circle), R"({"circle":[5.0,[1.0,2.0]]})");
  ClipPath ellipse{.kind = ClipPath::Kind::Ellipse, .rx = 5, .ry = 6, .center = {1, 2}};
  EXPECT_EQ(written(ellipse), R"({"ellipse":[5.0,6.0,[1.0,2.0]]})");
  ClipPath polygon{.kind = ClipPath::Kind::Polygon, .points = {{0, 0}, {1, 0}, {0, 1}}};
  EXPECT_EQ(written(polygon), R"({"polygon":[[0.0,0.0],[1.0,0.0],[0.0,1.0]]})");
  // An inset holds a whole Sides record, so its value is an object with named sides where the
  // other shapes with numbers use arrays.
  ClipPath inset{.kind = ClipPath::Kind::Inset, .inset = Sides<LengthPercentage>::all(LengthPercentage::zero())};
  EXPECT_EQ(written(inset), R"({"inset":{"top":{"length":"zero"},"right":{"length":"zero"},)"
                            R"("bottom":{"length":"zero"},"left":{"length":"zero"}}})");
  EXPECT_EQ(written(ClipPath{.kind = ClipPath::Kind::Url, .url = "#c"}), R"({"url":"#c"})");
  EXPECT_EQ(written(ClipPath{}), R"("none")");
}

TEST(ValueWriters, FiltersAndTransforms) {
  EXPECT_EQ(written(FilterFunction::of(FilterFunction::Kind::Blur, 2)), R"({"blur":2.0})");
  EXPECT_EQ(written(FilterFunction{.kind = FilterFunction::Kind::HueRotate, .angle = AngleUnit::deg(90)}),
            R"({"hue_rotate":{"deg":90.0}})");
  // The shadow is written as a full box shadow, spread and inset included, even though every field
  // has its default value.
  EXPECT_EQ(written(FilterFunction{.kind = FilterFunction::Kind::DropShadow, .shadow = BoxShadow{}}),
            R"({"drop_shadow":{"offset_x":0.0,"offset_y":0.0,"blur":0.0,"spread":0.0,"color":"#000000","inset":false}})");
  EXPECT_EQ(written(TransformFunction::translate(LengthPercentage::px(1), LengthPercentage::percent(2))),
            R"({"translate":[{"length":{"px":1.0}},{"percentage":2.0}]})");
  EXPECT_EQ(written(TransformFunction::scale(2, 3)), R"({"scale":[2.0,3.0]})");
  EXPECT_EQ(written(TransformFunction::rotate(AngleUnit::rad(1))), R"({"rotate":{"rad":1.0}})");
  TransformFunction skew;
  skew.kind = TransformFunction::Kind::SkewY;
  skew.angle = AngleUnit::deg(10);
  EXPECT_EQ(written(skew), R"({"skew_y":{"deg":10.0}})");
  // Only the kind is set, so this fixes the default matrix as the identity. In the CSS order a, b,
  // c, d, e, f that is 1, 0, 0, 1 and a zero translation.
  TransformFunction matrix;
  matrix.kind = TransformFunction::Kind::Matrix;
  EXPECT_EQ(written(matrix), R"({"matrix":[1.0,0.0,0.0,1.0,0.0,0.0]})");
}

TEST(ValueWriters, TimingAndAnimation) {
  EXPECT_EQ(written(TimingFunction{}), R"("ease")");
  EXPECT_EQ(written(TimingFunction{.kind = TimingFunction::Kind::Linear}), R"("linear")");
  EXPECT_EQ(written(TimingFunction::cubic_bezier(0.25f, 0.5f, 0.75f, 1)),
            R"({"cubic_bezier":[0.25,0.5,0.75,1.0]})");
  // The step count prints as 3 and not 3.0, so it is an integer, unlike the bezier numbers above.
  EXPECT_EQ(written(TimingFunction::steps(3, StepPosition::End)), R"({"steps":[3,"end"]})");
  // The initializer skips timing, which falls back to ease and still appears between duration and
  // delay.
  TransitionSpec transition{.property = "opacity", .duration = 0.5f, .delay = 0};
  EXPECT_EQ(written(transition), R"({"property":"opacity","duration":0.5,"timing":"ease","delay":0.0})");
  AnimationSpec animation;
  animation.name = "spin";
  // The count is a float, hence 2.0 in the text.
  animation.iteration_count = 2;
  EXPECT_EQ(written(animation), R"({"name":"spin","duration":0.0,"timing":"ease","delay":0.0,)"
                                R"("iteration_count":2.0,"direction":"normal","fill_mode":"none",)"
                                R"("play_state":"running"})");
}

TEST(ValueWriters, InteractionAndContent) {
  EXPECT_EQ(written(WillChange{}), R"("auto")");
  EXPECT_EQ(written(WillChange{WillChange::Kind::Properties, {"transform", "opacity"}}),
            R"({"properties":["transform","opacity"]})");
  EXPECT_EQ(written(CaretColor{}), R"("auto")");
  EXPECT_EQ(written(CaretColor::of(Color::rgba(1, 2, 3))), R"({"color":"#010203"})");
  EXPECT_EQ(written(ContentValue{}), R"("normal")");
  EXPECT_EQ(written(ContentValue{.kind = ContentValue::Kind::None}), R"("none")");
  // One list covers items with a plain string, items with a record and an item with no data, and
  // checks that they keep the order in which they were added.
  ContentValue items{.kind = ContentValue::Kind::Items};
  items.items.push_back(ContentItem{.kind = ContentItem::Kind::String, .text = "§"});
  items.items.push_back(ContentItem{.kind = ContentItem::Kind::Attr, .text = "title"});
  // A counter writes just its name and style; the separator appears only for the counters kind
  // below.
  items.items.push_back(ContentItem{.kind = ContentItem::Kind::Counter, .name = "c", .style = ListStyleType::UpperRoman});
  items.items.push_back(
      ContentItem{.kind = ContentItem::Kind::Counters, .name = "c", .separator = ".", .style = ListStyleType::Decimal});
  // An item without data is a bare string, so the array mixes objects and strings.
  items.items.push_back(ContentItem{.kind = ContentItem::Kind::NoCloseQuote});
  EXPECT_EQ(written(items), R"({"items":[{"string":"§"},{"attr":"title"},)"
                            R"({"counter":{"name":"c","style":"upper_roman"}},)"
                            R"({"counters":{"name":"c","separator":".","style":"decimal"}},"no_close_quote"]})");
}

TEST(ValueWriters, KeywordsWithUnusualNames) {
  // This keyword keeps its capital letter, unlike the snake_case names elsewhere in these tests.
  EXPECT_EQ(written(AlignItemsSpecified::Explicit), R"("Explicit")");
  EXPECT_EQ(written(BlendMode::ColorBlend), R"("color_blend")");
  EXPECT_EQ(written(PositionTryOrder::Normal), R"("normal")");
  // No underscore goes before the digit: the text is preserve3d, not preserve_3d.
  EXPECT_EQ(written(TransformStyle::Preserve3d), R"("preserve3d")");
}

TEST(ValueWriters, FloatsAreExactOrNull) {
  // Widening a float to double is exact, so the stored number must equal 0.1f widened, which
  // differs from the double 0.1.
  EXPECT_EQ(serialize(0.1f).get<double>(), static_cast<double>(0.1f));
  for (const float f : {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    // The check is on the value and not on its text, because nlohmann also prints a non-finite
    // number as null. Comparing dumped text could not tell a real null from a stored NaN.
    EXPECT_TRUE(serialize(f).is_null());
  }
  EXPECT_TRUE(serialize(std::optional<float>{}).is_null());
  EXPECT_EQ(written(std::int16_t{-3}), "-3");
}

}  // namespace
}  // namespace morva::css
