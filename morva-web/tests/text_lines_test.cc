#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using testing::FixedAdvanceTextMeasurer;
using Pieces = std::vector<std::string_view>;

TEST(LineBreakingTest, PiecesEndAtBreakOpportunities) {
  struct Case {
    std::string_view text;
    css::WordBreak word_break;
    Pieces expected;
  };
  // Joined in order, the pieces of a row give its text back: a space, hyphen or line feed stays at
  // the end of the piece it closes. Empty text yields one empty piece, not an empty list.
  const std::vector<Case> cases{
      {"", css::WordBreak::Normal, {""}},
      {"ab", css::WordBreak::Normal, {"ab"}},
      {"ab cd", css::WordBreak::Normal, {"ab ", "cd"}},
      {"ab cd", css::WordBreak::KeepAll, {"ab cd"}},
      {"ab cd", css::WordBreak::BreakAll, {"ab ", "cd"}},  // no tailoring
      {"a-b", css::WordBreak::Normal, {"a-", "b"}},
      {"a\nb", css::WordBreak::Normal, {"a\n", "b"}},
      {"👩‍💻 x", css::WordBreak::Normal, {"👩‍💻 ", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_line_breaks(c.text, c.word_break), c.expected) << c.text;
}

// The root-locale ICU rules against the pair table of UAX #14 without tailoring.
TEST(LineBreakingTest, RootRulesAgreeWithUntailoredUax14) {
  struct Case {
    std::string_view text;
    Pieces expected;
  };
  const std::vector<Case> cases{
      {"a\u200Db", {"a\u200Db"}},                          // LB8a: no break after a zero width joiner
      {"a \u200Db", {"a ", "\u200Db"}},                    // a break after a space, before the joiner
      {"日本語", {"日", "本", "語"}},                      // LB31: between ideographs
      {"日本。語", {"日", "本。", "語"}},                  // LB13: not before a closing mark
      {"「日本」", {"「日", "本」"}},                      // LB14, LB13: not after an opener, not before a closer
      {"\"a b\"", {"\"a ", "b\""}},                        // LB19: not around quotation marks
      {"«a» b", {"«a» ", "b"}},                            // LB19
      {"a—b", {"a", "—", "b"}},                            // LB31: B2 breaks on both sides of letters
      {"1,000.50 $", {"1,000.50 ", "$"}},                  // LB25: numbers hold together
      {"(a)", {"(a)"}},                                    // LB14, LB13
      {"a\u00A0b", {"a\u00A0b"}},                          // LB12: no break around no-break space
      {"co-op-ed", {"co-", "op-", "ed"}},                  // LB21: break after each hyphen
  };
  for (const Case& c : cases) EXPECT_EQ(find_line_breaks(c.text, css::WordBreak::Normal), c.expected) << c.text;
}

// Unlike the pieces of find_line_breaks, segments come without their spaces, and the double space
// before "g" adds no empty segment. The flag tells a break inside a word from one between words:
// "cd-" may end a line, but "ef" still belongs to the same word.
TEST(LineBreakingTest, WordSegmentsMarkTheLastPieceOfEachWord) {
  WordSegmentIterator segments("ab cd-ef  g", css::WordBreak::Normal);
  std::vector<std::pair<std::string, bool>> seen;
  while (auto segment = segments.next_word_segment()) seen.emplace_back(std::string(segment->text), segment->ends_word);
  const std::vector<std::pair<std::string, bool>> expected{{"ab", true}, {"cd-", false}, {"ef", true}, {"g", true}};
  EXPECT_EQ(seen, expected);
  // The null segment that ended the loop and has_next must agree that the text is used up.
  EXPECT_FALSE(segments.has_next());
}

// The wrap state is filled in place and carries over from call to call, so each scenario starts
// with a fresh one.
TEST(LineBreakingTest, MeasureTextRunPutsOneCharacterPerLineAtWidthZero) {
  const FixedAdvanceTextMeasurer measurer;
  const css::ComputedStyle style = css::ComputedStyle::default_value();
  TextRunWrap wrap;
  // With no room at all, each character closes its own line, the last one too, which is why
  // nothing is left in the open line. The split goes by character, not byte: the two-byte "ñ"
  // stays whole.
  measure_text_run("añb", style, measurer, 0.0f, wrap);
  ASSERT_EQ(wrap.lines.size(), 3u);
  EXPECT_EQ(wrap.lines[1][0].text, "ñ");
  EXPECT_TRUE(wrap.current.empty());

  // Text that fits leaves the line open, its width used.
  TextRunWrap open;
  // The second call continues the line the first left open: 16 px of "ab" plus 16 px of "cd" give
  // x = 32, with one run for each call.
  measure_text_run("ab", style, measurer, 100.0f, open);
  measure_text_run("cd", style, measurer, 100.0f, open);
  EXPECT_TRUE(open.lines.empty());
  EXPECT_EQ(open.current.size(), 2u);
  EXPECT_FLOAT_EQ(open.x, 32.0f);
  EXPECT_TRUE(open.has_content);

  // The rest of a text that overflows the room goes on to new lines.
  TextRunWrap wrapped;
  // "abc " takes 32 of the 40 px and "def" needs 24 more, so the line closes after the space. Here
  // the space stays in the text of the closed line, whereas build_text_lines turns it into a gap.
  measure_text_run("abc def", style, measurer, 40.0f, wrapped);
  ASSERT_EQ(wrapped.lines.size(), 1u);
  EXPECT_EQ(wrapped.lines[0][0].text, "abc ");
  EXPECT_EQ(wrapped.current[0].text, "def");
}

struct LineShape {
  std::vector<std::string> texts;
  std::vector<float> gaps;
};

// Copies the run texts into owned strings, so the result stays valid after the lines, often a
// temporary argument, are gone.
std::vector<LineShape> shapes(const std::vector<TextLine>& lines) {
  std::vector<LineShape> out;
  for (const TextLine& line : lines) {
    LineShape shape;
    for (const LineRun& run : line.runs) {
      shape.texts.push_back(run.text.str());
      shape.gaps.push_back(run.gap);
    }
    out.push_back(shape);
  }
  return out;
}

// "aa bb" is 40 px wide. It still fits in 39.5 but not in 39.4, so a line may run over its room by
// half a pixel.
TEST(TextLinesTest, WrapsAtTheFitToleranceAndCarriesTheSpaceGap) {
  const FixedAdvanceTextMeasurer measurer;
  const css::ComputedStyle style = css::ComputedStyle::default_value();
  const std::vector<LineShape> one = shapes(build_text_lines(1, "aa bb", style, 39.5f, measurer));
  ASSERT_EQ(one.size(), 1u);
  // The space is not part of either run's text. It is the 8 px gap before "bb", and the first run
  // of a line has none.
  EXPECT_EQ(one[0].gaps, (std::vector<float>{0.0f, 8.0f}));
  // Once wrapped, the space disappears: "bb" starts its line with gap 0, and the first line is 16
  // px wide, the two letters alone.
  const std::vector<TextLine> two = build_text_lines(1, "aa bb", style, 39.4f, measurer);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].runs[0].gap, 0.0f);
  EXPECT_EQ(two[1].runs[0].text, "bb");
  EXPECT_FLOAT_EQ(two[0].height, 16.0f);
  EXPECT_FLOAT_EQ(two[0].width, 16.0f);
}

TEST(TextLinesTest, WhiteSpaceAndWrappingModes) {
  const FixedAdvanceTextMeasurer measurer;
  struct Case {
    std::string_view name;
    std::string_view text;
    float width;
    css::WhiteSpace white_space;
    css::OverflowWrap overflow_wrap;
    std::vector<std::vector<std::string>> lines;
  };
  using css::OverflowWrap;
  using css::WhiteSpace;
  // Text of nothing but spaces makes no line, even where pre-wrap would keep them. With normal
  // overflow-wrap the 48 px "abcdef" sticks out of a 20 px line rather than being split. A blank
  // preformatted line is a line with one empty run, and nowrap text stays a single run with its
  // spaces inside.
  const std::vector<Case> cases{
      {"empty", "", 100, WhiteSpace::Normal, OverflowWrap::Normal, {}},
      {"spaces only", "   \n ", 100, WhiteSpace::Normal, OverflowWrap::Normal, {}},
      {"spaces only, pre-wrap", "   ", 100, WhiteSpace::PreWrap, OverflowWrap::Normal, {}},
      {"anywhere at 0", "abc", 0, WhiteSpace::Normal, OverflowWrap::Anywhere, {{"a"}, {"b"}, {"c"}}},
      {"normal keeps a long word", "abcdef g", 20, WhiteSpace::Normal, OverflowWrap::Normal, {{"abcdef"}, {"g"}}},
      {"pre keeps blank lines, opens none after the last feed", "a\n\nb\n", 100, WhiteSpace::Pre,
       OverflowWrap::Normal, {{"a"}, {""}, {"b"}}},
      {"nowrap", "aaa bbb ccc", 10, WhiteSpace::Nowrap, OverflowWrap::Normal, {{"aaa bbb ccc"}}},
      {"pre-line collapses", "a\nb", 100, WhiteSpace::PreLine, OverflowWrap::Normal, {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    css::ComputedStyle style = css::ComputedStyle::default_value();
    style.text.white_space = c.white_space;
    style.text.overflow_wrap = c.overflow_wrap;
    std::vector<std::vector<std::string>> lines;
    for (const LineShape& shape : shapes(build_text_lines(1, c.text, style, c.width, measurer))) {
      lines.push_back(shape.texts);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(TextLinesTest, FragmentsAlignBySlackAndStackLines) {
  const FixedAdvanceTextMeasurer measurer;
  struct Case {
    css::TextAlign align;
    float x;
  };
  // "abcde" is 40 px wide in 100, which leaves 60 px of slack: right and end take all of it,
  // centre takes half. Justify leaves this single line at the start.
  for (const Case& c : {Case{css::TextAlign::Center, 30}, Case{css::TextAlign::Right, 60},
                        Case{css::TextAlign::End, 60}, Case{css::TextAlign::Justify, 0},
                        Case{css::TextAlign::Start, 0}}) {
    css::ComputedStyle style = css::ComputedStyle::default_value();
    style.text.align = c.align;
    const std::vector<PositionedTextFragment> fragments = position_text_lines(1, "abcde", style, 100, measurer);
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_FLOAT_EQ(fragments[0].x, c.x) << static_cast<int>(c.align);
  }
  // "ab cd" needs 40 px and has 20, so "cd" moves to a second line, one line height of 16 px
  // further down.
  const std::vector<PositionedTextFragment> two =
      position_text_lines(1, "ab cd", css::ComputedStyle::default_value(), 20, measurer);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].y, 16.0f);
  EXPECT_EQ(two[1].x, 0.0f);
  // A blank preformatted line has no fragment but keeps its height.
  css::ComputedStyle pre = css::ComputedStyle::default_value();
  pre.text.white_space = css::WhiteSpace::Pre;
  // Two fragments for three lines: "cd" sits at 32, two line heights down, because the blank line
  // between still takes up its 16 px.
  const std::vector<PositionedTextFragment> blank = position_text_lines(1, "ab\n\ncd", pre, 100, measurer);
  ASSERT_EQ(blank.size(), 2u);
  EXPECT_EQ(blank[1].y, 32.0f);
}

}  // namespace
}  // namespace morva::web
