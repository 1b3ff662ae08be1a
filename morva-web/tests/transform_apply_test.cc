// The transform properties: the function list with its skipped and non-finite functions, transform-origin, and
// the individual translate, rotate and scale properties.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "morva-web/style/apply/transform.h"

namespace morva::web {
namespace {

using css::AngleUnit;
using css::LengthPercentage;
using css::TransformFunction;

// The height matters to the table below: translateY(10vh) is 10% of 600, so it expects 60px.
constexpr Viewport kViewport{800.0f, 600.0f};

PropertyValue kw(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// The style is taken by value and handed back, so a test can pass in a seeded style and still
// compare the result with its own unchanged copy.
css::ComputedStyle applied(std::string_view name, std::string_view text, float font_size = 16.0f,
                           css::ComputedStyle style = {}) {
  apply_transform_property(style, name, kw(text), font_size, kViewport);
  return style;
}

TEST(TransformPropertyTest, FunctionLists) {
  using K = TransformFunction::Kind;
  const LengthPercentage zero = LengthPercentage::zero();
  // Functions are judged one by one: an unreadable one drops out and its neighbours stay in order.
  // So "scale(2, 3) scaleY(4) scaleX(x)" yields two entries, the second being scale(1, 4) because
  // the axis that is not named keeps factor 1. Lengths are resolved to pixels on the way in, as
  // with 2em at font size 16 giving 32px.
  const struct {
    std::string_view text;
    std::vector<TransformFunction> list;
  } cases[] = {
      {"rotate(45deg) translateX(10px)",
       {TransformFunction::rotate(AngleUnit::deg(45)), TransformFunction::translate(LengthPercentage::px(10), zero)}},
      {"rotateZ(10deg) scale(2)", {TransformFunction::scale(2, 2)}},
      {"matrix(1, 0, 0, 1, 5)", {}},
      {"matrix(1, 2, 3, 4, 5, 6)", {transform_matrix(1, 2, 3, 4, 5, 6)}},
      {"matrix(1 2 3 4 5 6)", {}},
      {"SCALE(2)", {TransformFunction::scale(2, 2)}},
      {"scale(2, 3) scaleY(4) scaleX(x)", {TransformFunction::scale(2, 3), TransformFunction::scale(1, 4)}},
      {"scale(2 x)", {TransformFunction::scale(2, 2)}},
      {"skew(30deg)", {transform_with_angle(K::SkewX, AngleUnit::deg(30))}},
      {"skewY(1rad)", {transform_with_angle(K::SkewY, AngleUnit::rad(1))}},
      {"rotate(0.5turn)", {TransformFunction::rotate(AngleUnit::turn(0.5f))}},
      {"rotate(100grad)", {}},
      {"rotate(45)", {TransformFunction::rotate(AngleUnit::deg(45))}},
      {"translate(10px, 50%)", {TransformFunction::translate(LengthPercentage::px(10), LengthPercentage::percent(50))}},
      {"translate(2em)", {TransformFunction::translate(LengthPercentage::px(32), zero)}},
      {"translateY(10vh)", {TransformFunction::translate(zero, LengthPercentage::px(60))}},
      {"translate()", {}},
      {"translate3d(1px, 2px, 3px) perspective(10px)", {}},
      {"translate(10px", {}},
      {"  scale(2)  junk", {TransformFunction::scale(2, 2)}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    css::ComputedStyle style;
    // The seeded scale(9, 9) tells a written empty list from an untouched one: the rows that
    // expect {} pass only if the old list was replaced.
    style.transform = {TransformFunction::scale(9, 9)};
    EXPECT_EQ(applied("transform", c.text, 16.0f, style).transform, c.list) << c.text;
  }
}

// An overflowing number is handled differently from an unreadable function: the declaration leaves
// the old list in place instead of storing what remains. 1e39 is beyond the float maximum of about
// 3.4e38. 1e37turn still fits, but becomes 3.6e39 once multiplied by 360 degrees.
TEST(TransformPropertyTest, NonFiniteNumbersKeepThePreviousList) {
  css::ComputedStyle before;
  before.transform = {TransformFunction::rotate(AngleUnit::deg(5))};
  for (const std::string_view text :
       {"scale(1e39)", "rotate(5deg) scale(2, 1e39)", "translate(1e39px)", "rotate(1e37turn)", "matrix(1, 0, 0, 1, 0, inf)"}) {
    EXPECT_EQ(applied("transform", text, 16.0f, before).transform, before.transform) << text;
  }
}

TEST(TransformPropertyTest, SkewWithTwoAnglesIsAMatrix) {
  const std::vector<TransformFunction> list = applied("transform", "skew(30deg, 10deg)").transform;
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0].kind, TransformFunction::Kind::Matrix);
  const auto& m = list[0].matrix;
  EXPECT_EQ(m[0], 1.0f);
  // The angles cross over in the matrix: the second one, 10deg, lands in m[1] as about 0.176, and
  // the first, 30deg, in m[2] as about 0.577. The tolerance absorbs the gap between these double
  // values and the stored floats.
  EXPECT_NEAR(m[1], std::tan(10.0 * std::numbers::pi / 180.0), 1e-6);
  EXPECT_NEAR(m[2], std::tan(30.0 * std::numbers::pi / 180.0), 1e-6);
  EXPECT_EQ(m[3], 1.0f);
  EXPECT_EQ(m[4], 0.0f);
  EXPECT_EQ(m[5], 0.0f);
  // Units convert to degrees first; an unreadable second angle leaves a plain skew_x.
  EXPECT_NEAR(applied("transform", "skew(0.125turn, 0)").transform[0].matrix[2], 1.0, 1e-6);
  EXPECT_EQ(applied("transform", "skew(30deg, x)").transform,
            std::vector<TransformFunction>{transform_with_angle(TransformFunction::Kind::SkewX, AngleUnit::deg(30))});
}

TEST(TransformPropertyTest, OriginAndIndividualTransforms) {
  using LP = LengthPercentage;
  EXPECT_EQ(applied("transform-origin", "right").transform_origin, (css::TransformOrigin{LP::percent(100), LP::percent(100)}));
  EXPECT_EQ(applied("transform-origin", "10px").transform_origin, (css::TransformOrigin{LP::px(10), LP::px(10)}));
  EXPECT_EQ(applied("transform-origin", "top left").transform_origin, (css::TransformOrigin{LP::percent(0), LP::percent(0)}));
  // The em here follows the font size passed in, so 1em at 10 is 10px.
  EXPECT_EQ(applied("transform-origin", "center 1em", 10.0f).transform_origin, (css::TransformOrigin{LP::percent(50), LP::px(10)}));
  EXPECT_EQ(applied("transform-origin", "1px 2px 3px").transform_origin, css::TransformOrigin{});

  // A missing second value means no vertical movement, and in the next line a third value is read
  // past without spoiling the first two.
  EXPECT_EQ(applied("translate", "10px").translate, (css::TwoLengthPercentages{LP::px(10), LP::zero()}));
  EXPECT_EQ(applied("translate", "10px 20% 5px").translate, (css::TwoLengthPercentages{LP::px(10), LP::percent(20)}));
  css::ComputedStyle translated;
  // The seed separates two outcomes: "none" clears the property to nullopt, while blank text is no
  // value at all and leaves 1px 1px standing.
  translated.translate = css::TwoLengthPercentages{LP::px(1), LP::px(1)};
  EXPECT_EQ(applied("translate", "none", 16.0f, translated).translate, std::nullopt);
  EXPECT_EQ(applied("translate", " ", 16.0f, translated).translate, translated.translate);

  EXPECT_EQ(applied("rotate", "45deg").rotate, AngleUnit::deg(45));
  css::ComputedStyle rotated;
  rotated.rotate = AngleUnit::deg(3);
  // Unreadable text keeps the earlier angle; only the word "none" removes it.
  EXPECT_EQ(applied("rotate", "sideways", 16.0f, rotated).rotate, AngleUnit::deg(3));
  EXPECT_EQ(applied("rotate", "none", 16.0f, rotated).rotate, std::nullopt);

  // One number serves both axes, a third is ignored, and a percentage is not accepted, so the
  // property stays unset.
  EXPECT_EQ(applied("scale", "2").scale, (css::TwoFloats{2, 2}));
  EXPECT_EQ(applied("scale", "2 3 4").scale, (css::TwoFloats{2, 3}));
  EXPECT_EQ(applied("scale", "150%").scale, std::nullopt);
  css::ComputedStyle scaled;
  scaled.scale = css::TwoFloats{5, 5};
  EXPECT_EQ(applied("scale", "none", 16.0f, scaled).scale, std::nullopt);

  // Only keyword text is read.
  css::ComputedStyle style = scaled;
  apply_transform_property(style, "scale", PropertyValue::Number{2}, 16.0f, kViewport);
  EXPECT_EQ(style.scale, scaled.scale);
}

}  // namespace
}  // namespace morva::web
