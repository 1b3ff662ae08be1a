/*
 * Tests how text is split into lines and how a caret moves over them. Layout breaks the text at
 * line feeds and, if asked, wraps it to a width; the caret functions then turn points into byte
 * offsets and back, and find word, grapheme and line boundaries. Lines are compared as byte
 * ranges. Most expected widths come from shaping the same piece of text at the same size, so few
 * pixel values are written out.
 */
#include "zog-text/layout/text_layout.h"

#include <gtest/gtest.h>

#include "zog-text/testing/test_fonts.h"

namespace zog::text {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

FontFace liberation() { return *FontFace::from_bytes(testing::read_font_file(testing::kLiberationSansRegular), 0); }

// The byte range of each line, top to bottom; the line feed between two paragraphs lies in neither
// range.
std::vector<Range> spans(const TextLayout& layout) {
  std::vector<Range> out;
  for (const LayoutLine& line : layout.lines()) out.emplace_back(line.start, line.end);
  return out;
}

// Shapes at 16, the size of the layouts below, so the widths can be compared directly.
float width_of(const FontFace& face, std::string_view text) { return shape_run(text, 0, text.size(), face, 16).width; }

TEST(TextLayout, ParagraphsAtLineFeeds) {
  const FontFace face = liberation();
  const ScaledMetrics m = face.scaled_metrics(16);
  const float height = m.ascent + m.descent + m.line_gap;

  const TextLayout empty = TextLayout::create("", face, 16, {});
  // An empty text still has one line, without runs but with the full line height.
  ASSERT_EQ(empty.lines().size(), 1u);
  EXPECT_TRUE(empty.lines()[0].runs.empty());
  EXPECT_EQ(empty.lines()[0].width, 0);
  EXPECT_FLOAT_EQ(empty.lines()[0].height, height);
  EXPECT_EQ(empty.undo_history().limit, 1000u);
  EXPECT_TRUE(empty.undo_history().merge);

  const TextLayout ab = TextLayout::create("ab\n", face, 16, {});
  // The feed at byte 2 ends the first line, and because it comes last it opens an empty line at 3.
  EXPECT_EQ(spans(ab), (std::vector<Range>{{0, 2}, {3, 3}}));
  EXPECT_FLOAT_EQ(ab.lines()[1].y, height);
  EXPECT_FLOAT_EQ(ab.lines()[0].baseline, m.ascent);

  const TextLayout crlf = TextLayout::create("a\r\nb", face, 16, {});
  // Only the line feed breaks the line; the carriage return stays as the last byte of the first
  // one, {0, 2}.
  EXPECT_EQ(spans(crlf), (std::vector<Range>{{0, 2}, {3, 4}}));
  // Two characters come before the second line, the a and the carriage return; the feed isn't
  // counted. The line starts, being byte offsets, do step over it: 3, not 2.
  EXPECT_EQ(crlf.prefix_sums().chars_before, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(crlf.prefix_sums().line_starts, (std::vector<std::size_t>{0, 3}));
}

TEST(TextLayout, LineHeightOverrideBelowTheGlyphsLeavesNoLeading) {
  const FontFace face = liberation();
  // Ascent and descent at size 16 add up to 2288 * 16 / 2048 = 17.875, more than the 10 asked for.
  // The leading stops at 0 instead of going negative, while the next line still starts at 10. With
  // a height of 30 the leading is 12.125.
  const TextLayout layout = TextLayout::create("a\nb", face, 16, {.line_height = 10.0f});
  EXPECT_EQ(layout.lines()[0].leading, 0);
  EXPECT_EQ(layout.lines()[1].y, 10);
  const TextLayout tall = TextLayout::create("a", face, 16, {.line_height = 30.0f});
  const ScaledMetrics m = face.scaled_metrics(16);
  EXPECT_FLOAT_EQ(tall.lines()[0].leading, 30 - m.ascent - m.descent);
}

TEST(TextLayout, WrapsAtBreakOpportunitiesThenGraphemes) {
  const FontFace face = liberation();
  // Halfway between the two widths, so "hello " surely fits and the whole text surely doesn't.
  const float max = (width_of(face, "hello ") + width_of(face, "hello world")) / 2;
  const TextLayout words = TextLayout::create("hello world", face, 16, {.max_width = max, .wrap = true});
  EXPECT_EQ(spans(words), (std::vector<Range>{{0, 6}, {6, 11}}));
  // The space at the break stays on the upper line and counts in its width.
  EXPECT_FLOAT_EQ(words.lines()[0].width, width_of(face, "hello "));
  // A wrap boundary belongs to the upper line.
  EXPECT_EQ(words.line_index_for_offset(6), 0u);
  EXPECT_EQ(words.line_index_for_offset(11), 1u);
  EXPECT_FLOAT_EQ(words.max_line_width(), width_of(face, "hello "));

  const TextLayout no_wrap = TextLayout::create("hello world", face, 16, {.max_width = max, .wrap = false});
  EXPECT_EQ(spans(no_wrap), (std::vector<Range>{{0, 11}}));

  // Bytes: a at 0, e at 1, its accent at 2 and 3, b at 4. Nothing fits a width of 0, yet each line
  // takes one grapheme, so wrapping still moves forward, and the accent stays with its e.
  const std::string accented = "ae\u0301b";
  const TextLayout zero = TextLayout::create(accented, face, 16, {.max_width = 0.0f, .wrap = true});
  EXPECT_EQ(spans(zero), (std::vector<Range>{{0, 1}, {1, 4}, {4, 5}}));

  // One word without a break opportunity is cut between graphemes. The extra 0.5 keeps rounding
  // from pushing the c to the next line.
  const TextLayout word = TextLayout::create("abcdef", face, 16, {.max_width = width_of(face, "abc") + 0.5f, .wrap = true});
  EXPECT_EQ(spans(word), (std::vector<Range>{{0, 3}, {3, 6}}));
}

TEST(Caret, WordBoundaries) {
  const std::string text = "hello world";
  EXPECT_EQ(prev_word_boundary(text, 8), 6u);
  EXPECT_EQ(next_word_boundary(text, 2), 5u);
  // From the end of a word the move skips the space and goes on to the end of the next word;
  // backward from 6 it likewise crosses the space to the start of "hello". At either end of the
  // text the offset stays put.
  EXPECT_EQ(next_word_boundary(text, 5), 11u);
  EXPECT_EQ(prev_word_boundary(text, 6), 0u);
  EXPECT_EQ(prev_word_boundary(text, 0), 0u);
  EXPECT_EQ(next_word_boundary(text, 11), 11u);
}

TEST(Caret, GraphemeBoundaries) {
  const std::string text = "ae\u0301b";  // a, e + combining acute, b
  EXPECT_EQ(next_grapheme_boundary(text, 1), 4u);
  // Offsets 2 and 3 lie inside the cluster e plus accent, bytes 1 to 4. From there the search goes
  // to the cluster's own edges.
  EXPECT_EQ(next_grapheme_boundary(text, 2), 4u);
  EXPECT_EQ(prev_grapheme_boundary(text, 4), 1u);
  EXPECT_EQ(prev_grapheme_boundary(text, 3), 1u);
  EXPECT_EQ(prev_grapheme_boundary(text, 0), 0u);
  EXPECT_EQ(next_grapheme_boundary(text, 5), 5u);
}

TEST(Caret, WordRangeJustAfterAWordIsTheWord) {
  const FontFace face = liberation();
  const TextLayout layout = TextLayout::create("hello world", face, 16, {});
  // This x is the edge between "hello" and the space, and a point exactly there picks the word on
  // its left.
  const float x = layout.x_at_offset(layout.lines()[0], 5);
  EXPECT_EQ(layout.word_range_at_point(x, 5), (std::optional<Range>{{0, 5}}));
  EXPECT_EQ(layout.line_range_at_point(x, 5), (std::optional<Range>{{0, 11}}));
}

TEST(Caret, ClusterEdgesAndHitTesting) {
  const FontFace face = liberation();
  const std::string text = "xe\u0301y";
  const TextLayout layout = TextLayout::create(text, face, 16, {});
  const LayoutLine& line = layout.lines()[0];
  const float left = layout.x_at_offset(line, 1);
  EXPECT_FLOAT_EQ(left, width_of(face, "x"));
  // Between the e and its accent: the cluster's left edge.
  EXPECT_FLOAT_EQ(layout.x_at_offset(line, 2), left);
  const float right = layout.x_at_offset(line, 4);
  EXPECT_GT(right, left);
  // The cluster is hit as a whole: left of its middle gives its start, 1, and from the middle on
  // its end, 4, but not the offset 2 between e and accent.
  const float mid = (left + right) / 2;
  EXPECT_EQ(layout.cursor_at_point(mid - 0.01f, 0)->first, 1u);
  EXPECT_EQ(layout.cursor_at_point(mid, 0)->first, 4u);
  // Points outside the text go to the nearest end instead of giving no answer.
  EXPECT_EQ(layout.cursor_at_point(-5, -100), (std::optional<Range>{{0, 0}}));
  EXPECT_EQ(layout.cursor_at_point(1000, 1000), (std::optional<Range>{{text.size(), 0}}));

  const TextLayout empty = TextLayout::create("", face, 16, {});
  EXPECT_EQ(empty.cursor_at_point(500, 500), (std::optional<Range>{{0, 0}}));
}

TEST(Caret, VerticalMovesKeepTheColumn) {
  const FontFace face = liberation();
  const TextLayout layout = TextLayout::create("abcdef\nab\nabcdef", face, 16, {});
  // There is no line above the first, so the offset stays.
  EXPECT_EQ(layout.offset_on_previous_line(2, std::nullopt).first, 2u);
  // The lines are 0 to 6, 7 to 9 and 10 to 16. The move from 5 returns its x along with the
  // offset. The short line can only offer its end, 9, but passing that x on reaches 15, column 5
  // again; starting afresh from 9 would give column 2.
  const auto [down, x] = layout.offset_on_next_line(5, std::nullopt);
  EXPECT_EQ(down, 9u);  // the end of the short line
  EXPECT_FLOAT_EQ(x, layout.x_at_offset(layout.lines()[0], 5));
  EXPECT_EQ(layout.offset_on_next_line(down, x).first, 15u);
  // Already on the last line, so the offset doesn't change.
  EXPECT_EQ(layout.offset_on_next_line(15, x).first, 15u);
  EXPECT_EQ(layout.line_start_offset(9), 7u);
  EXPECT_EQ(layout.line_end_offset(7), 9u);
}

}  // namespace
}  // namespace zog::text
