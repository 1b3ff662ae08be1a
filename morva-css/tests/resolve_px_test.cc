/*
 * Checks how lengths become px numbers. Simple units are resolved against a font size, and line
 * widths are snapped to the device pixel grid. Math lengths are first interned as a list of nodes,
 * which returns an id, and that id is then evaluated against a basis or turned into text. Id 0
 * means there is no math length, so it is also the answer for a malformed list.
 */
#include "morva-css/values/resolve_px.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-css/values/math_length_text.h"

namespace morva::css {
namespace {

TEST(ResolvePxTest, FontRelativeUnitsUseTheirBases) {
  EXPECT_EQ(resolve_px(Length::px(12.5f), 40.0f), 12.5f);
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Em, 2.0f), 10.0f), 20.0f);
  // rem is the constant root size, whatever the element's font size.
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Rem, 2.0f), 10.0f), 32.0f);
  // The Zero unit ignores its stored number, so 99 still resolves to 0.
  EXPECT_EQ(resolve_px(Length::of(LengthUnit::Zero, 99.0f), 10.0f), 0.0f);
}

TEST(ResolvePxTest, ViewportUnitsCountZeroAndWarn) {
  for (LengthUnit unit : {LengthUnit::Vw, LengthUnit::Vh, LengthUnit::Vmin, LengthUnit::Vmax}) {
    // A fresh capture for each unit ensures that the text found belongs to this call and not to an
    // earlier one.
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
  // A px length must log nothing, which shows that the warning is tied to the viewport units.
  EXPECT_EQ(quiet.text(), "");
}

TEST(ResolvePxTest, LineWidthsSnapToWholeDevicePixels) {
  struct Case {
    float px;
    float scale;
    float snapped;
  };
  // The width is multiplied by the scale, rounded down to whole device pixels but to no fewer than
  // 1, and divided back. At scale 2, 1.3 becomes 2.6, then 2, then 1.0, while 0.3 becomes 0.6, is
  // raised to 1 and gives 0.5. Zero, negative and NaN widths give 0.
  for (const Case& c : {Case{0.0f, 1, 0.0f}, Case{-2.0f, 1, 0.0f}, Case{NAN, 1, 0.0f}, Case{0.01f, 1, 1.0f},
                        Case{0.5f, 1, 1.0f}, Case{1.0f, 1, 1.0f}, Case{1.5f, 1, 1.0f}, Case{2.99f, 1, 2.0f},
                        Case{3.0f, 1, 3.0f}, Case{0.3f, 2, 0.5f}, Case{1.3f, 2, 1.0f}, Case{1.75f, 2, 1.5f}}) {
    EXPECT_EQ(snap_line_width(c.px, c.scale), c.snapped) << c.px << " at " << c.scale;
  }
}

// min(), max() and clamp() kept in the shared table, evaluated against a basis.
TEST(ResolvePxTest, MathLengthsAreSharedAndEvaluatedAgainstTheBasis) {
  using Op = MathLengthNode::Op;
  const MathLengthNode half{.percentage = 50.0f};
  const MathLengthNode px200{.px = 200.0f};
  // The tree is stored flat, with each operator ahead of its operands and stating how many follow.
  // This one reads min(50%, 200px).
  const std::array min_half_200{MathLengthNode{.op = Op::Min, .operands = 2}, half, px200};
  const std::uint16_t min_id = intern_math_length(min_half_200);
  ASSERT_NE(min_id, 0);
  // Interning an equal list again returns the same id instead of a new entry.
  EXPECT_EQ(intern_math_length(min_half_200), min_id);
  // With a basis of 600, half is 300 and the 200px limit wins. With 300, half is 150 and is the
  // smaller.
  EXPECT_EQ(evaluate_math_length(min_id, 600.0f), 200.0f);
  EXPECT_EQ(evaluate_math_length(min_id, 300.0f), 150.0f);

  // clamp(100px, 10% + 5px, 250px) as max(100px, min(10% + 5px, 250px)).
  const std::array clamp{MathLengthNode{.op = Op::Max, .operands = 2}, MathLengthNode{.px = 100.0f},
                         MathLengthNode{.op = Op::Min, .operands = 2}, MathLengthNode{.percentage = 10, .px = 5},
                         MathLengthNode{.px = 250.0f}};
  const std::uint16_t clamp_id = intern_math_length(clamp);
  EXPECT_NE(clamp_id, min_id);
  // At 500 the middle term is 55, so the lower bound of 100 applies. At 1500 it is 155 and lies
  // within the bounds, and at 5000 it is 505, so the upper bound of 250 applies.
  EXPECT_EQ(evaluate_math_length(clamp_id, 500.0f), 100.0f);
  EXPECT_EQ(evaluate_math_length(clamp_id, 1500.0f), 155.0f);
  EXPECT_EQ(evaluate_math_length(clamp_id, 5000.0f), 250.0f);
  EXPECT_EQ(resolve_calc(1500.0f, 0.0f, 0.0f, clamp_id), 155.0f);
  // With id 0 the percentage and px arguments are used instead: 10% of 1500 plus 5 is 155, the
  // same result as the math length above.
  EXPECT_EQ(resolve_calc(1500.0f, 10.0f, 5.0f, 0), 155.0f);
  const auto linear = [](float percentage, float px) {
    return std::to_string(static_cast<int>(percentage)) + "%+" + std::to_string(static_cast<int>(px));
  };
  // The callback writes each plain operand, while math_length_text adds the operator names,
  // parentheses and commas around them.
  EXPECT_EQ(math_length_text(clamp_id, linear), "max(0%+100, min(10%+5, 0%+250))");
  EXPECT_EQ(math_length_text(0, linear), "");
  // A NaN basis leaves the px operands to decide.
  EXPECT_EQ(evaluate_math_length(min_id, NAN), 200.0f);

  // Malformed prefix forms name nothing, and nothing evaluates to 0.
  EXPECT_EQ(intern_math_length({}), 0);
  // The three lists fail for different reasons: an operator with one operand too few, two values
  // with no operator joining them, and an operator with no operands at all.
  EXPECT_EQ(intern_math_length(std::array{MathLengthNode{.op = Op::Min, .operands = 2}, half}), 0);
  EXPECT_EQ(intern_math_length(std::array{half, px200}), 0);
  EXPECT_EQ(intern_math_length(std::array{MathLengthNode{.op = Op::Max}}), 0);
  EXPECT_EQ(evaluate_math_length(0, 100.0f), 0.0f);
  // An id that was not handed out gives an empty node list.
  EXPECT_TRUE(math_length_nodes(65000).empty());
}

}  // namespace
}  // namespace morva::css
