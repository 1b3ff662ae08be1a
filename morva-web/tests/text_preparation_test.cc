/*
 * Tests the steps that turn a text node's string and style into text ready for layout: case
 * transform, whitespace collapsing, line metrics, and the prepared run that bundles them with its
 * flags. The prepared run borrows the caller's string where no step changes it, so several tests
 * compare data pointers as well as contents. The last test pins down the fixed-advance measurer
 * that the expected widths rest on.
 */
#include "morva-web/layout/text_preparation.h"

#include <gtest/gtest.h>

#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using testing::FixedAdvanceTextMeasurer;

TEST(TextPreparationTest, TextTransformUsesFullCaseMappings) {
  struct Case {
    std::string_view text;
    css::TextTransform transform;
    std::string_view expected;
  };
  // A mapping may lengthen the text, as "ß" becomes "SS". Capitalize raises a letter only at the
  // start of the text or after a space, the no-break space included: "ray" after a hyphen and
  // "yes" after a parenthesis stay as they are.
  const std::vector<Case> cases{
      {"straße", css::TextTransform::Uppercase, "STRASSE"},
      {"ÉLAN Vital", css::TextTransform::Lowercase, "élan vital"},
      {"hello world", css::TextTransform::Capitalize, "Hello World"},
      {"élan vital", css::TextTransform::Capitalize, "Élan Vital"},
      {"x-ray (yes)\u00A0ok", css::TextTransform::Capitalize, "X-ray (yes)\u00A0Ok"},
      {"ßig", css::TextTransform::Capitalize, "SSig"},
      {"a b", css::TextTransform::None, "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_text_transform(c.text, c.transform), c.expected) << c.text;
}

TEST(TextPreparationTest, CollapseKeepsOneTrailingSpace) {
  // Leading whitespace goes entirely, and an inner run, line feed included, becomes one space. The
  // one trailing space stays, while text of whitespace alone counts as leading and ends up empty.
  EXPECT_EQ(collapse_whitespace("  a \n b  "), "a b ");
  EXPECT_EQ(collapse_whitespace("\t\n"), "");
  EXPECT_EQ(collapse_whitespace("a\u00A0b"), "a\u00A0b");  // no-break space is not collapsible
}

// The difference between line height and the font's 12 + 4 is split evenly above and below: 20
// leaves 4, so 12 + 2 and 4 + 2. The first two metrics add up to the line height, which holds for
// 0 as well: 12 - 8 and 4 - 8.
TEST(TextPreparationTest, LineHeightSplitsAroundTheFontMetrics) {
  const FixedAdvanceTextMeasurer measurer;
  css::ComputedStyle style;
  EXPECT_EQ(used_line_metrics(style, measurer), (LineMetrics{12, 4, 0}));
  style.line_height = css::LineHeight::length(20.0f);
  EXPECT_EQ(used_line_metrics(style, measurer), (LineMetrics{14, 6, 0}));
  style.line_height = css::LineHeight::number(1.5f);  // 24 of a 16 px font
  EXPECT_EQ(used_line_metrics(style, measurer), (LineMetrics{16, 8, 0}));
  // A negative line height counts 0: the font's own metrics straddle an empty line.
  style.line_height = css::LineHeight::length(-5.0f);
  EXPECT_EQ(used_line_metrics(style, measurer), (LineMetrics{4, -4, 0}));
}

TEST(TextPreparationTest, PreparedTextCarriesFlagsAndMetrics) {
  const FixedAdvanceTextMeasurer measurer;
  css::ComputedStyle style;
  style.text.transform = css::TextTransform::Uppercase;
  style.text_wrap_mode = css::TextWrapMode::Nowrap;
  const PreparedText prepared = prepare_text_run({3, 4}, 9, " ab  c ", style, measurer);
  EXPECT_EQ(prepared.context_ids, (std::vector<NodeId>{3, 4}));
  EXPECT_EQ(prepared.transformed_text(), " AB  C ");
  EXPECT_EQ(prepared.collapsed_text(), "AB C ");
  // The run points at the caller's style and does not copy it, so the style has to outlive the
  // run.
  EXPECT_EQ(prepared.style, &style);
  EXPECT_EQ(prepared.space_width, 8.0f);
  // The flags describe the text before collapsing: the leading space is gone from "AB C ", yet its
  // presence is still reported.
  EXPECT_TRUE(prepared.starts_with_whitespace);
  EXPECT_TRUE(prepared.ends_with_whitespace);
  EXPECT_FALSE(prepared.all_whitespace);
  EXPECT_FALSE(prepared.preserve_spaces);
  EXPECT_TRUE(prepared.no_wrap);
  EXPECT_EQ(prepared.node_id, 9u);

  style.text.white_space = css::WhiteSpace::BreakSpaces;
  const PreparedText blank = prepare_text_run({}, 1, " \t", style, measurer);
  EXPECT_TRUE(blank.all_whitespace);
  EXPECT_TRUE(blank.preserve_spaces);
  // Empty text does not count as all whitespace.
  EXPECT_FALSE(prepare_text_run({}, 1, "", style, measurer).all_whitespace);
}

TEST(TextPreparationTest, TextThatNeedsNoChangeIsBorrowed) {
  // `collapses` tells exactly the texts collapsing would change.
  for (const std::string_view text :
       {"a b c", "a b ", "", "abc", " a", "a  b", "a\nb", "a\tb", "a \n", "a\n", " ", "a\x01 b", "a \x01 b", "a\r"}) {
    // Checked against the collapse itself, so a row added to the list needs no expected flag.
    EXPECT_EQ(collapses(text), collapse_whitespace(text) != text) << text;
  }
  const FixedAdvanceTextMeasurer measurer;
  css::ComputedStyle style;
  const std::string plain = "words with single spaces ";
  const PreparedText borrowed = prepare_text_run({}, 1, plain, style, measurer);
  // Same address, so nothing was copied: the source string must live as long as the prepared text.
  EXPECT_EQ(borrowed.collapsed_text().data(), plain.data());
  const std::string spaced = "two  spaces";
  const PreparedText collapsed = prepare_text_run({}, 1, spaced, style, measurer);
  EXPECT_EQ(collapsed.transformed_text().data(), spaced.data());
  EXPECT_EQ(collapsed.collapsed_text(), "two spaces");
  style.text.transform = css::TextTransform::Uppercase;
  const PreparedText upper = prepare_text_run({}, 1, plain, style, measurer);
  EXPECT_EQ(upper.collapsed_text(), "WORDS WITH SINGLE SPACES ");
  // The transform had to make a new string, but collapsing changes nothing in it, so both views
  // share that one buffer.
  EXPECT_EQ(upper.collapsed_text().data(), upper.transformed_text().data());
}

TEST(FixedAdvanceTextMeasurerTest, MeasuresScalarsAndBreaksAfterSpaces) {
  const FixedAdvanceTextMeasurer measurer;
  css::ComputedStyle style;
  EXPECT_EQ(measurer.measure_text_for_layout("héllo", style), 40.0f);
  EXPECT_EQ(measurer.measure_text_for_layout("ab   cd", style), 40.0f);  // words and one space between
  style.text.white_space = css::WhiteSpace::Pre;
  EXPECT_EQ(measurer.measure_text_for_layout("ab   cd", style), 56.0f);
  // "ab cd " is six characters and 48 px, its trailing space counted; the next break would need
  // 64.
  EXPECT_EQ(measurer.fit_text_prefix("ab cd ef", style, 50.0f), (TextPrefixFit{6, 48.0f}));
  EXPECT_EQ(measurer.fit_text_prefix("ab cd", style, 100.0f), (TextPrefixFit{5, 40.0f}));
  // Two letters would fit in 20 px, but without a space to break after, the fit is empty.
  EXPECT_EQ(measurer.fit_text_prefix("abcdef", style, 20.0f), (TextPrefixFit{}));
  EXPECT_EQ(measurer.fit_text_prefix("ab", style, 0.0f), (TextPrefixFit{}));
  EXPECT_EQ(measurer.x_height(style), 8.0f);
}

}  // namespace
}  // namespace morva::web
