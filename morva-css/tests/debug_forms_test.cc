/*
 * Pins the exact text that debug_form produces for style values. The first test walks the form of
 * the default ComputedStyle against the table of field names, and the second builds single values
 * and compares their full text. Whole floats keep a trailing .0, strings are quoted and escaped,
 * and an alternative is written as its name followed by its payload.
 */
#include "morva-css/debug_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morva::css {
namespace {

using base::debug_form;

// The opening and closing checks pin both ends of the record, the loop pins the order between
// them, and the searches after it sample a few nested values.
TEST(DebugFormsTest, TheDefaultComputedStyleListsEveryFieldInTableOrder) {
  const std::string form = debug_form(ComputedStyle::default_value());
  ASSERT_TRUE(form.starts_with("ComputedStyle { display: Inline, box_orient: Vertical, line_clamp: None, ")) << form;
  EXPECT_TRUE(form.ends_with(", zoom: 1.0, row_gap_percentage: 0.0, column_gap_percentage: 0.0, blockified_from_inline: false }")) << form;
  // Each field name appears once, in table order, as a top-level "name: " after ", " (the first after "{ ").
  std::size_t at = 0;
  // Counts the names matched so far and also tells the loop whether it is at the first field,
  // which follows a brace instead of a comma.
  std::size_t found = 0;
  for (std::string_view key : kComputedStyleFieldNames) {
    // The separator in front keeps a name from matching the tail of a longer one: ", clear: "
    // cannot match inside a name that merely ends in clear.
    const std::string needle = (found == 0 ? "{ " : ", ") + std::string(key) + ": ";
    // Searching onward from the previous match is what enforces the order, since a field written
    // too early lies behind the start point and is not found.
    const std::size_t next = form.find(needle, at);
    // This has to stop the test: going on would add the needle size to npos, wrap around, and
    // restart the search near the beginning of the text.
    ASSERT_NE(next, std::string::npos) << key;
    at = next + needle.size();
    ++found;
  }
  // A field added to or removed from the name table changes this total, so the number must be
  // updated with it.
  EXPECT_EQ(found, 309u);
  EXPECT_NE(form.find(", float: None, clear: None, "), std::string::npos);
  EXPECT_NE(form.find("font: FontProperties { family: Some(\"serif\"), size: 16.0, weight: FontWeight(400.0), "),
            std::string::npos);
  EXPECT_NE(form.find("margin: Sides { top: Length(Zero), right: Length(Zero), "), std::string::npos);
  EXPECT_NE(form.find("object_position: ObjectPosition { x: Percentage(50.0), y: Percentage(50.0) }"),
            std::string::npos);
  EXPECT_NE(form.find("border_spacing: [0.0, 0.0]"), std::string::npos);
}

// Alternatives with unnamed payloads print in parentheses, as in Translate, and those with named
// members print in braces, as in Calc.
TEST(DebugFormsTest, ValueForms) {
  EXPECT_EQ(debug_form(Color{255, 0, 0, 255}), "Color { r: 255, g: 0, b: 0, a: 255 }");
  TransformFunction translate;
  translate.kind = TransformFunction::Kind::Translate;
  translate.translate_x = LengthPercentage::px(10);
  translate.translate_y = LengthPercentage::percent(50);
  EXPECT_EQ(debug_form(translate), "Translate(Length(Px(10.0)), Percentage(50.0))");
  // The percentage comes first and the px part second, in both the arguments and the text.
  EXPECT_EQ(debug_form(LengthPercentageAuto::calc(50, -4)), "Calc { percentage: 50.0, length_px: -4.0 }");
  EXPECT_EQ(debug_form(LengthPercentageAuto::automatic()), "Auto");
  EXPECT_EQ(debug_form(Length::of(LengthUnit::Vmin, 2.5f)), "Vmin(2.5)");

  ClipPath polygon;
  polygon.kind = ClipPath::Kind::Polygon;
  polygon.points = {{0, 1}, {2.5f, 3}};
  EXPECT_EQ(debug_form(polygon), "Polygon([[0.0, 1.0], [2.5, 3.0]])");
  ClipPath circle;
  circle.kind = ClipPath::Kind::Circle;
  // The text for a circle shows one radius, taken from rx, and then the center as a pair.
  circle.rx = 5;
  circle.center = {1, 2};
  EXPECT_EQ(debug_form(circle), "Circle(5.0, [1.0, 2.0])");

  TimingFunction steps;
  steps.kind = TimingFunction::Kind::Steps;
  steps.step_count = 3;
  steps.step_position = StepPosition::Start;
  EXPECT_EQ(debug_form(steps), "Steps(3, Start)");
  // The mark is a single character, so it prints in single quotes and a quote mark inside it needs
  // a backslash.
  EXPECT_EQ(debug_form(TextEmphasisStyle{TextEmphasisFill::Open, U'\''}), R"(Open('\''))");
  EXPECT_EQ(debug_form(TextEmphasisStyle{}), "None");

  ContentValue content;
  content.kind = ContentValue::Kind::Items;
  content.items.push_back(ContentItem{.kind = ContentItem::Kind::String, .text = "\"x\""});
  // A counter prints its members by name, whereas a string item prints its text alone.
  content.items.push_back(ContentItem{.kind = ContentItem::Kind::Counter, .name = "c", .style = ListStyleType::UpperRoman});
  EXPECT_EQ(debug_form(content), R"(Items([String("\"x\""), Counter { name: "c", style: UpperRoman }]))");

  RadialGradient radial;
  // The name RadialGradient appears twice in the result: first for the image alternative, then for
  // the record it holds. A stop without a position prints None.
  radial.stops.push_back(GradientStop{Color::black(), std::nullopt});
  EXPECT_EQ(debug_form(BackgroundImage::of(radial)),
            "RadialGradient(RadialGradient { shape: Ellipse, position: [0.5, 0.5], stops: [GradientStop { color: "
            "Color { r: 0, g: 0, b: 0, a: 255 }, position: None }] })");
  GridTrackSize track;
  track.kind = GridTrackSize::Kind::MinmaxAutoMax;
  track.max = 2;
  // The flag prints as the second argument, so a maximum of 2 in fr units reads (2.0, true).
  track.max_is_fr = true;
  EXPECT_EQ(debug_form(track), "MinmaxAutoMax(2.0, true)");
}

}  // namespace
}  // namespace morva::css
