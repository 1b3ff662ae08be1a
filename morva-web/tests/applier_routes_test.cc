// Declarations reaching the appliers with a grammar of their own through apply_declaration: transforms,
// background layer longhands, shadows, animation and transition lists, and filters and masks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/apply/declaration.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using LP = css::LengthPercentage;

constexpr Viewport kViewport{1000.0f, 500.0f};

PropertyValue kw(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// Sends text through the general entry point with fixed surroundings, so a failure points to the
// routing of the name or to the value's own grammar.
void apply(ComputedStyle& style, std::string_view name, std::string_view text) {
  apply_declaration(style, name, kw(text), nullptr, 16.0f, kViewport);
}

TEST(ApplierRoutes, TransformsKeepTheOldListOnInfinityAndSkewToAMatrix) {
  ComputedStyle style;
  apply(style, "transform", "rotate(10deg)");
  // 1e39 is beyond the float range of about 3.4e38 and turns infinite, so the declaration is
  // dropped and the earlier rotation stays.
  apply(style, "transform", "scale(1e39)");
  ASSERT_EQ(style.transform.size(), 1u);
  EXPECT_EQ(style.transform[0], css::TransformFunction::rotate(css::AngleUnit::deg(10)));

  apply(style, "transform", "skew(30deg, 10deg)");
  ASSERT_EQ(style.transform.size(), 1u);
  // Skew is stored as a matrix: index 1 holds the tangent of the second angle, about 0.176 for 10
  // degrees, and index 2 that of the first, about 0.577 for 30 degrees. The scale terms stay 1.
  const auto& m = style.transform[0].matrix;
  EXPECT_EQ(style.transform[0].kind, css::TransformFunction::Kind::Matrix);
  EXPECT_NEAR(m[1], std::tan(10.0 * std::numbers::pi / 180.0), 1e-6);
  EXPECT_NEAR(m[2], std::tan(30.0 * std::numbers::pi / 180.0), 1e-6);
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[3], 1.0f);

  // The individual properties have fields of their own and don't touch the transform list. One
  // scale number sets both axes, while a single translate length leaves the second at zero.
  apply(style, "rotate", "45deg");
  apply(style, "scale", "2");
  apply(style, "translate", "10px");
  apply(style, "transform-origin", "left");
  EXPECT_EQ(style.rotate, css::AngleUnit::deg(45));
  EXPECT_EQ(style.scale, (css::TwoFloats{2, 2}));
  EXPECT_EQ(style.translate, (css::TwoLengthPercentages{LP::px(10), LP::zero()}));
  EXPECT_EQ(style.transform_origin, (css::TransformOrigin{LP::percent(0), LP::percent(0)}));
}

TEST(ApplierRoutes, BackgroundLayersAndShadows) {
  ComputedStyle style;
  // Offsets from the far edges are turned into offsets from the near ones: right 10px is 100%
  // minus 10 px, and bottom 20% is 100 − 20, or 80%.
  apply(style, "background-position", "right 10px bottom 20%");
  EXPECT_EQ(style.background_position,
            (std::vector<css::BackgroundPosition>{{LP::calc(100, -10), LP::percent(80)}}));
  apply(style, "background-size", "contain");
  EXPECT_EQ(style.background_size.size(), 1u);
  apply(style, "background-repeat", "no-repeat");
  EXPECT_EQ(style.background_repeat, std::vector<css::BackgroundRepeat>{css::BackgroundRepeat::NoRepeat});

  apply(style, "box-shadow", "1pt 1in");
  ASSERT_EQ(style.box_shadow.size(), 1u);
  // A point is 1/72 inch and an inch is 96 px, so 1pt is 96 / 72, about 1.333 px.
  EXPECT_EQ(style.box_shadow[0].offset_x, 1.3333334f);
  EXPECT_EQ(style.box_shadow[0].offset_y, 96.0f);
  apply(style, "text-shadow", "1px 2px red");
  EXPECT_EQ(style.text_shadow.size(), 1u);
}

TEST(ApplierRoutes, ListsFiltersAndMasksWarnNothing) {
  // The capture has to exist before the first declaration is applied, or an early warning would be
  // missed.
  base::testing::LogCapture capture(kApplyLogger);
  ComputedStyle style;
  apply(style, "animation-name", "spin");
  apply(style, "animation-duration", "1s, 2s");
  apply(style, "transition-property", "opacity");
  // This name adds no entry, but it must still be recognised and not logged as unknown.
  apply(style, "animation-composition", "add");
  ASSERT_EQ(style.animation.size(), 2u);
  EXPECT_EQ(style.animation[0].name, "spin");
  EXPECT_EQ(style.animation[1].duration, 2.0f);
  ASSERT_EQ(style.transition.size(), 1u);

  apply(style, "filter", "blur(2px)");
  // The prefixed name fills the same field as a backdrop filter, and the percentage is stored as a
  // fraction, 0.5.
  apply(style, "-webkit-backdrop-filter", "grayscale(50%)");
  apply(style, "mask-image", "url(m.svg)");
  apply(style, "mask-size", "cover");
  EXPECT_EQ(style.filter, std::vector<css::FilterFunction>{css::FilterFunction::of(css::FilterFunction::Kind::Blur, 2)});
  EXPECT_EQ(style.backdrop_filter,
            std::vector<css::FilterFunction>{css::FilterFunction::of(css::FilterFunction::Kind::Grayscale, 0.5f)});
  // The mask image is kept as its written text, with the url() around it.
  EXPECT_EQ(style.mask_image, std::vector<std::string>{"url(m.svg)"});
  EXPECT_EQ(capture.text().find("unknown CSS property"), std::string::npos) << capture.text();
}

}  // namespace
}  // namespace morva::web
