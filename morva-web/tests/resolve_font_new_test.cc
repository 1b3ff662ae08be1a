// The font shorthand as one declaration, and the flow-relative and other properties read from their text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "morva-css/computed_style.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/apply/font_shorthand.h"
#include "morva-web/tests/resolve_test_support.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using testing::declared;
using testing::length_percentage_text;

// Checks how property text ends up in a ComputedStyle, first for the font shorthand and its size
// tokens, then for single properties. The shorthand table calls apply_font_shorthand directly and
// compares a one-line summary of the style, so a part that was not written shows up as its
// default. The property tests go through apply_declaration, either directly or by way of a helper
// that first checks that the name is registered. Wrapping raw text as a Keyword value leaves the
// reading of that text to the code under test.
PropertyValue keyword(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// "style weight size line-height family" of a style, with "-" for a line height of normal.
std::string font_summary(const ComputedStyle& s) {
  // The default stream format drops trailing zeros, so 12.0f prints as 12; the expected strings
  // below rely on this.
  std::ostringstream out;
  out << css::keyword_name(s.font.style) << " " << s.font.weight.value << " " << s.font.size << " ";
  if (s.line_height.kind == css::LineHeight::Kind::Normal) {
    out << "-";
  } else {
    // The value is printed as stored, not resolved: 12px/1.5 gives number:1.5, so multiplying by
    // the font size too early would show here.
    out << css::keyword_name(s.line_height.kind) << ":" << s.line_height.value;
  }
  // A cleared family prints as absent, which keeps it apart from the serif of an unwritten one.
  out << " " << s.font.family.value_or("absent");
  return out.str();
}

// Style and weight words are taken from the left, the next token is the size, and the rest is the
// family. In "small-caps 12px serif" the first word is neither style nor weight, so it takes the
// size slot, does not read and leaves 16, and "12px serif" becomes the family.
TEST(FontShorthand, WritesOnlyThePartsItNames) {
  struct Case {
    std::string_view text;
    std::string result;
  };
  // Relative sizes start from the fresh style's 16 px: 2em gives 32 and 50% gives 8. 3pt is 3 * 96
  // / 72 = 4 px, and the unreadable x after its slash leaves the line height normal.
  const Case cases[] = {
      {"italic bold 12px/1.5 'Helvetica Neue', sans-serif", "italic 700 12 number:1.5 Helvetica Neue"},
      {"12px serif", "normal 400 12 - serif"},
      {"bold 14px/20px Arial", "normal 700 14 length:20 Arial"},
      {"900 10px x", "normal 700 10 - x"},
      {"italic 12px", "italic 400 12 - serif"},
      {"italic", "normal 400 16 - serif"},  // a lone token is the size, which does not read
      {"2em serif", "normal 400 32 - serif"},
      {"50% serif", "normal 400 8 - serif"},
      {"10vw serif", "normal 400 100 - serif"},
      {"small-caps 12px serif", "normal 400 16 - 12px serif"},
      {"menu", "normal 400 16 - serif"},
      {"status-bar", "normal 400 16 - serif"},
      {"12px 'A, B', serif", "normal 400 12 - A"},
      {"oblique lighter 3pt/x \"Unclosed", "oblique 100 4 - Unclosed"},
      {"  ", "normal 400 16 - serif"},
  };
  for (const Case& c : cases) {
    // A fresh style per row keeps one row's parts from leaking into the next and supplies the
    // defaults that unnamed parts show.
    ComputedStyle style;
    // The last two arguments are viewport width and height, so 10vw is 10 * 1000 / 100 = 100 px.
    apply_font_shorthand(style, c.text, 1000, 800);
    EXPECT_EQ(font_summary(style), c.result) << c.text;
  }
}

TEST(FontShorthand, ReachesTheStyleThroughDeclarationApplicationOnlyAsText) {
  ComputedStyle style;
  apply_declaration(style, "font", keyword("italic bold 12px/1.5 'Helvetica Neue', sans-serif"), nullptr, 16,
                    Viewport{800, 600});
  EXPECT_EQ(font_summary(style), "italic 700 12 number:1.5 Helvetica Neue");
  ComputedStyle untouched;
  apply_declaration(untouched, "font", PropertyValue::Inherit{}, nullptr, 16, Viewport{800, 600});
  // Comparing whole styles also catches a write to a field that font_summary does not print.
  EXPECT_EQ(untouched, ComputedStyle{});
}

// Outer spaces are ignored, but both a number and a unit are needed: "12" lacks the unit and "px"
// the number. A rem counts as 16 px, so 3rem is 48.
TEST(FontShorthand, SizeTokens) {
  EXPECT_EQ(font_size_token("3rem", 0, 0), 48.0f);
  EXPECT_EQ(font_size_token(" 12pt ", 0, 0), 16.0f);
  // Unequal sides show which one is read: 10vh of 300 is 30, while the width would give 10.
  EXPECT_EQ(font_size_token("10vh", 100, 300), 30.0f);
  EXPECT_EQ(font_size_token("12", 0, 0), std::nullopt);
  EXPECT_EQ(font_size_token("larger", 0, 0), std::nullopt);
  EXPECT_EQ(font_size_token("px", 0, 0), std::nullopt);
}

constexpr Viewport kViewport{800.0f, 600.0f};

// Applies one declaration with no parent, a 10 px font and an 800 by 600 viewport, and returns the
// changed copy. The lookup comes first because an unregistered name could leave the style at its
// defaults, and a row that expects a default would then pass for the wrong reason.
ComputedStyle applied(std::string_view name, const PropertyValue& value, ComputedStyle style = {}) {
  EXPECT_NE(property_appliers().find(name), nullptr) << name;
  apply_declaration(style, name, value, nullptr, 10, kViewport);
  return style;
}

TEST(TextProperties, FlowRelativeBoxProperties) {
  ComputedStyle sized;
  // Starting from 5 px proves that auto clears the field; from a fresh style the empty result
  // would say nothing.
  sized.block_size = css::LengthPercentageAuto::px(5);
  EXPECT_EQ(applied("block-size", keyword("auto"), sized).block_size, std::nullopt);
  EXPECT_EQ(length_percentage_text(applied("block-size", keyword("50%")).block_size), "50%");
  EXPECT_EQ(length_percentage_text(applied("block-size", keyword("2em")).block_size), "20px");
  EXPECT_EQ(length_percentage_text(applied("block-size", keyword("max-content")).block_size), "max-content");
  EXPECT_EQ(length_percentage_text(applied("max-inline-size", keyword("1in")).max_inline_size), "96px");
  EXPECT_EQ(length_percentage_text(applied("max-inline-size", keyword("1qq")).max_inline_size), "unset");
  EXPECT_EQ(length_percentage_text(applied("border-end-end-radius", keyword("12pt")).border_end_end_radius), "16px");
  EXPECT_EQ(applied("border-block-start-width", keyword("thick")).border_block_start_width, 0.0f);
  EXPECT_EQ(applied("border-block-start-width", declared("0.5em")).border_block_start_width, 5.0f);
  EXPECT_EQ(applied("border-inline-end-style", keyword("groove")).border_inline_end_style, css::BorderStyle::Groove);
  EXPECT_EQ(applied("border-inline-end-style", keyword("bogus")).border_inline_end_style, css::BorderStyle::None);
  // 1em is 10 px here, so the sum is 12. The 50% in the calc() two rows down has no base in a
  // plain px field, and the result is 0.
  EXPECT_EQ(applied("scroll-margin-block-start", declared("calc(1em + 2px)")).scroll_margin_block_start, 12.0f);
  EXPECT_EQ(applied("scroll-margin-inline-end", keyword("7")).scroll_margin_inline_end, 7.0f);
  EXPECT_EQ(applied("scroll-margin-block-end", declared("calc(50% + 2px)")).scroll_margin_block_end, 0.0f);
  EXPECT_EQ(applied("contain-intrinsic-width", declared("10vw")).contain_intrinsic_width, 80.0f);
  EXPECT_EQ(applied("contain-intrinsic-width", keyword("auto")).contain_intrinsic_width, std::nullopt);
}

TEST(TextProperties, KeywordsNamesAndNumbers) {
  EXPECT_EQ(applied("text-wrap-style", keyword("foo")).text_wrap_style, css::TextWrapStyle::Auto);
  EXPECT_EQ(applied("text-wrap-style", keyword("balance")).text_wrap_style, css::TextWrapStyle::Balance);
  ComputedStyle speed;
  speed.text.text_rendering = css::TextRendering::OptimizeSpeed;
  // The preset value shows that an unknown keyword is ignored here and does not reset the field.
  EXPECT_EQ(applied("text-rendering", keyword("foo"), speed).text.text_rendering, css::TextRendering::OptimizeSpeed);
  EXPECT_EQ(applied("text-rendering", keyword("geometricPrecision")).text.text_rendering,
            css::TextRendering::GeometricPrecision);
  EXPECT_EQ(applied("font-variant-numeric", keyword("ordinal tabular-nums")).font_variant_numeric,
            css::FontVariantNumeric::Ordinal);
  EXPECT_EQ(applied("font-variant-numeric", keyword("bogus")).font_variant_numeric, css::FontVariantNumeric::Normal);
  // The order of the two words does not matter, but both-edges counts only together with stable:
  // alone it gives Auto.
  EXPECT_EQ(applied("scrollbar-gutter", keyword("both-edges stable")).scrollbar_gutter, css::ScrollbarGutter::Both);
  EXPECT_EQ(applied("scrollbar-gutter", keyword("stable")).scrollbar_gutter, css::ScrollbarGutter::Stable);
  EXPECT_EQ(applied("scrollbar-gutter", keyword("both-edges")).scrollbar_gutter, css::ScrollbarGutter::Auto);
  EXPECT_EQ(applied("anchor-name", keyword("none")).anchor_name, std::nullopt);
  EXPECT_EQ(applied("anchor-name", keyword("--a, --b")).anchor_name, "--a, --b");
  EXPECT_EQ(applied("initial-letter", keyword("normal")).initial_letter, std::nullopt);
  EXPECT_EQ(applied("clip", keyword("rect(0 0 1px 1px)")).clip, "rect(0 0 1px 1px)");
  EXPECT_EQ(applied("math-depth", keyword("3")).math_depth, 3);
  EXPECT_EQ(applied("math-depth", keyword("auto-add")).math_depth, 0);
  // The number saturates at the smallest int. It is written as a subtraction because 2147483648
  // does not fit an int, so negating that literal would give a wider type.
  EXPECT_EQ(applied("reading-order", PropertyValue::Number{-1e20f}).reading_order, -2147483647 - 1);
  EXPECT_EQ(applied("zoom", keyword("1.5")).zoom, 1.5f);
  EXPECT_EQ(applied("zoom", keyword("150%")).zoom, 1.0f);
  EXPECT_EQ(applied("text-size-adjust", keyword("none")).text.text_size_adjust, 100.0f);
  EXPECT_EQ(applied("-webkit-text-size-adjust", keyword("80%")).text.text_size_adjust, 80.0f);
  EXPECT_EQ(applied("text-autospace", keyword("auto")).text_autospace, css::TextAutospace::NoAutospace);
  EXPECT_EQ(applied("overscroll-behavior-block", keyword("contain")).overscroll_behavior_block,
            css::OverflowKind::Visible);
  EXPECT_EQ(applied("border-image-repeat", keyword("round")).border_image_repeat, css::BorderImageRepeat::Round);
  // The name is registered, yet the style stays equal to a default one; scroll-margin-top below
  // behaves the same way.
  EXPECT_EQ(applied("position-try-order", keyword("most-width")), ComputedStyle{});

  EXPECT_EQ(applied("scroll-margin-top", keyword("1px")), ComputedStyle{});
}

TEST(TextProperties, ReachedThroughDeclarationApplication) {
  // Parent and font size are the declaration's own: 2em is 32 px here.
  ComputedStyle style;
  // The four declarations share one style, so the checks at the end also show that a later one
  // leaves the earlier fields alone.
  apply_declaration(style, "border-block-start-width", declared("3px"), nullptr, 16, kViewport);
  apply_declaration(style, "border-start-start-radius", keyword("5px"), nullptr, 16, kViewport);
  apply_declaration(style, "border-image-source", keyword("url(a.png)"), nullptr, 16, kViewport);
  apply_declaration(style, "block-size", keyword("2em"), nullptr, 16, kViewport);
  EXPECT_EQ(style.border_block_start_width, 3.0f);
  EXPECT_EQ(style.border_start_start_radius, css::LengthPercentage::px(5));
  EXPECT_EQ(style.border_image_source, "url(a.png)");
  EXPECT_EQ(style.block_size, css::LengthPercentageAuto::px(32));
}

}  // namespace
}  // namespace morva::web
