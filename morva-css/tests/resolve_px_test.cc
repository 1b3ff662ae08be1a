#include "morva-css/values/resolve_px.h"

#include <gtest/gtest.h>

#include "morva-base/testing/log_capture.h"

namespace morva::css {
namespace {

TEST(ResolvePxTest, FontRelativeUnitsUseTheirBases) {
  EXPECT_EQ(resolve_px(Length::px(12.5f), 40.0f), 12.5f);
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Em, 2.0f), 10.0f), 20.0f);
  // rem is the constant root size, whatever the element's font size.
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Rem, 2.0f), 10.0f), 32.0f);
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Zero, 99.0f), 10.0f), 0.0f);
}

TEST(ResolvePxTest, ViewportUnitsCountZeroAndWarn) {
  for (LengthUnit unit : {LengthUnit::Vw, LengthUnit::Vh, LengthUnit::Vmin, LengthUnit::Vmax}) {
    base::testing::LogCapture capture("morva_css::values");
    EXPECT_EQ(resolve_px(Length::of(unit, 50.0f), 16.0f), 0.0f);
    const std::string text = capture.text();
    EXPECT_NE(text.find("viewport unit reached resolve_px unresolved — cascade should have converted this to px"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("value=50"), std::string::npos) << text;
  }
  base::testing::LogCapture quiet("morva_css::values");
  (void)resolve_px(Length::px(3.0f), 16.0f);
  EXPECT_EQ(quiet.text(), "");
}

}  // namespace
}  // namespace morva::css
