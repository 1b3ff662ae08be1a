// Painting text into the frame's painter: the shared painter helpers, the text run helpers and the text
// painter, checked on the commands the painter records. Real fonts (the test fonts) where widths and ink
// matter; the fixed-answer provider where only the arithmetic does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/paint/text_run_helpers.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using zog::draw::DrawText;
using zog::draw::FillRect;
using zog::draw::PaintRect;
using zog::draw::Painter;

constexpr float kMaxFloat = std::numeric_limits<float>::max();

std::vector<DrawText> texts(const Painter& painter) {
  std::vector<DrawText> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* text = std::get_if<DrawText>(&cmd)) out.push_back(*text);
  }
  return out;
}

std::vector<FillRect> rects(const Painter& painter) {
  std::vector<FillRect> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* rect = std::get_if<FillRect>(&cmd)) out.push_back(*rect);
  }
  return out;
}

css::ComputedStyle text_style(float size = 16.0f) {
  css::ComputedStyle style;
  style.font.family = std::string("Liberation Sans");
  style.font.size = size;
  style.line_height = css::LineHeight::length(20.0f);
  return style;
}

class TextPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = zog::draw::SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(created) << created.error().message();
    provider_ = *created;
  }

  [[nodiscard]] TextRunStyle run_style(const css::ComputedStyle& style) const {
    return text_style_from_computed(style);
  }
  [[nodiscard]] float width(std::string_view text, const css::ComputedStyle& style = text_style()) const {
    return measure_text(*provider_, text, run_style(style));
  }

  zog::text::testing::TestFonts fonts_;
  std::shared_ptr<zog::draw::SystemTextProvider> provider_;
};

// ---- Painter helpers.

TEST(PainterHelpersTest, BorderRadiiShrinkTogetherWhenSidesOverflow) {
  using LP = css::LengthPercentage;
  struct Case {
    css::Corners<LP> corners;
    float width;
    float height;
    std::array<float, 4> radii;
  };
  const std::vector<Case> cases{
      // 40 + 40 fits the top (100) but not the right side (50): every radius becomes 40 × 50 / 80.
      {css::Corners<LP>::all(LP::px(40)), 100, 50, {25, 25, 25, 25}},
      // Percentages take the smaller side as their basis.
      {css::Corners<LP>::all(LP::percent(50)), 100, 50, {25, 25, 25, 25}},
      {{LP::px(10), LP::px(0), LP::px(-5), LP::calc(10, 2)}, 100, 50, {10, 0, 0, 7}},
      // A radius in a unit that is not resolved here is 0; an empty box has none.
      {css::Corners<LP>::all(LP::from_length(css::Length::of(css::LengthUnit::Em, 2))), 100, 50, {0, 0, 0, 0}},
      {css::Corners<LP>::all(LP::px(10)), 0, 50, {0, 0, 0, 0}},
      // Infinity is the largest float, then shrunk with the others.
      {{LP::px(std::numeric_limits<float>::infinity()), LP::px(0), LP::px(0), LP::px(0)}, 100, 50, {50, 0, 0, 0}},
      {css::Corners<LP>::all(LP::px(kMaxFloat)), 100, 50, {25, 25, 25, 25}},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> radii = resolve_border_radii(c.corners, c.width, c.height);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(radii[i], c.radii[i], 1e-4) << c.width << " corner " << i;
  }
  EXPECT_EQ(resolve_corner_radius(css::LengthPercentage::percent(10), 300, std::nanf("")), 30.0f);
  EXPECT_EQ(resolve_length_percentage(css::LengthPercentage::calc(50, 10), 200), 110.0f);
}

TEST(PainterHelpersTest, ColoursArePackedRedFirstAndPremultiplied) {
  const zog::draw::PaintColor red = rgba8_to_paint_color(css::Color::rgba(255, 0, 0, 128));
  EXPECT_NEAR(red.r, 128.0f / 255.0f, 1e-3);
  EXPECT_EQ(red.g, 0.0f);
  EXPECT_EQ(red.b, 0.0f);
  EXPECT_NEAR(red.a, 128.0f / 255.0f, 1e-3);
  const zog::draw::PaintColor white = rgba8_to_paint_color(css::Color::rgba(255, 255, 255));
  EXPECT_EQ(white, (zog::draw::PaintColor{1, 1, 1, 1}));
}

// ---- Placing lines.

TEST(TextRunHelpersTest, BaselinesAndAlignment) {
  const FontLineMetrics metrics{12, 4, 2, 8};
  css::ComputedStyle style;
  style.line_height = css::LineHeight::length(20);
  EXPECT_EQ(line_baseline_offset(100, 5, style, metrics), 100 + 5 + 14);
  style.line_height = css::LineHeight::length(10);
  EXPECT_EQ(line_baseline_offset(0, 0, style, metrics), 7.5f);  // 10 × 12 / 16
  style.line_height = css::LineHeight{};
  EXPECT_EQ(line_baseline_offset(0, 0, style, metrics), 13.0f);  // half the leading above the ascent
  // An odd leading leaves its odd pixel below the text, so the baseline stays on a whole pixel as the layout's
  // does (a half pixel would round the glyphs a row lower).
  EXPECT_EQ(line_baseline_offset(32, 0, style, FontLineMetrics{14, 3, 1, 8}), 46.0f);
  style.line_height = css::LineHeight::length(21);
  EXPECT_EQ(line_baseline_offset(0, 0, style, metrics), 14.0f);  // 2.5 of leading above, floored

  struct Case {
    css::TextAlign align;
    bool rtl;
    float indent;
    float offset;
  };
  for (const Case& c : std::vector<Case>{{css::TextAlign::Center, false, 10, 25},
                                         {css::TextAlign::Start, false, 0, 0},
                                         {css::TextAlign::Start, true, 0, 40},
                                         {css::TextAlign::End, false, 5, 45},
                                         {css::TextAlign::End, true, 0, 0},
                                         {css::TextAlign::Right, false, 0, 40},
                                         {css::TextAlign::Justify, false, 3, 3}}) {
    EXPECT_EQ(align_offset(c.align, c.rtl, 100, 60, c.indent), c.offset) << static_cast<int>(c.align);
  }
  EXPECT_EQ(align_offset(css::TextAlign::Right, false, 50, 60, 0), 0.0f);  // no negative share
}

TEST(TextRunHelpersTest, DecorationStylesDrawTheirBands) {
  const zog::draw::PaintColor black{0, 0, 0, 1};
  const auto bands = [&](css::TextDecorationStyle style, float thickness, float width) {
    Painter painter(1, 200, 100);
    draw_decoration_line(painter, 10, 50, width, thickness, black, style, 7);
    std::vector<PaintRect> out;
    for (const FillRect& rect : rects(painter)) {
      EXPECT_EQ(rect.z, 7);
      out.push_back(rect.rect);
    }
    return out;
  };
  EXPECT_THAT(bands(css::TextDecorationStyle::Solid, 2, 30), ::testing::ElementsAre(PaintRect{10, 50, 30, 2}));
  EXPECT_THAT(bands(css::TextDecorationStyle::Double, 2, 30),
              ::testing::ElementsAre(PaintRect{10, 50, 30, 2}, PaintRect{10, 53, 30, 2}));
  // Dots of the thickness every thickness + 3 px; the last one is cut at the end.
  EXPECT_THAT(bands(css::TextDecorationStyle::Dotted, 2, 11),
              ::testing::ElementsAre(PaintRect{10, 50, 2, 2}, PaintRect{15, 50, 2, 2}, PaintRect{20, 50, 1, 2}));
  EXPECT_THAT(bands(css::TextDecorationStyle::Dashed, 1, 15),
              ::testing::ElementsAre(PaintRect{10, 50, 6, 1}, PaintRect{19, 50, 6, 1}));
  // Thickness 1: 3 px segments, 2 px above and below the line in turn.
  EXPECT_THAT(bands(css::TextDecorationStyle::Wavy, 1, 12),
              ::testing::ElementsAre(PaintRect{10, 48, 3, 1}, PaintRect{13, 52, 3, 1}, PaintRect{16, 48, 3, 1},
                                     PaintRect{19, 52, 3, 1}));
  EXPECT_TRUE(bands(css::TextDecorationStyle::Solid, 2, 0).empty());

  css::ComputedStyle style;
  const FontLineMetrics metrics{12, 4, 0, 8};
  const std::vector<std::pair<css::TextDecorationLine, std::optional<float>>> positions{
      {css::TextDecorationLine::Underline, 102.0f},
      {css::TextDecorationLine::Overline, 88.0f},
      {css::TextDecorationLine::LineThrough, 100.0f - 0.35f * 8.0f},
      {css::TextDecorationLine::None, std::nullopt}};
  for (const auto& [line, y] : positions) {
    style.text.decoration = line;
    EXPECT_EQ(decoration_line_y(style, metrics, 100), y);
  }
  style.text.decoration = css::TextDecorationLine::Underline;
  style.text.text_underline_offset = 3.0f;
  EXPECT_EQ(decoration_line_y(style, metrics, 100), 105.0f);
}

TEST(TextRunHelpersTest, OffsetsMapToTheStartOfTheirCharacter) {
  // "ß" (2 bytes) upper-cased to "SS": source offsets 0, 2 map to 0, 2; the end 3 to 3 after "a".
  const TextOffsetMap map{{{0, 0}, {2, 2}, {3, 3}}};
  EXPECT_EQ(map_text_offset(map, 0), 0u);
  EXPECT_EQ(map_text_offset(map, 1), 0u);  // inside the expanded character
  EXPECT_EQ(map_text_offset(map, 2), 2u);
  EXPECT_EQ(map_text_offset(map, 9), 3u);
  EXPECT_EQ(map_text_offset(TextOffsetMap{{{4, 7}}}, 1), 7u);
}

TEST(TextRunHelpersTest, PositionedItemsSkipEmptyFragmentsAndTakeTheOrigin) {
  const std::vector<TextFragment> fragments{{"a", 15, 25, 8}, {"", 0, 0, 0}, {"b", 30, 25, 9}};
  EXPECT_THAT(positioned_text_items(fragments, {10, 20}),
              ::testing::ElementsAre(PositionedTextItem{"a", 5, 5, 8}, PositionedTextItem{"b", 20, 5, 9}));
}

// ---- Widths are measured, never estimated from bytes.

TEST_F(TextPaintTest, EllipsisCutsWholeClustersByMeasuredWidth) {
  const TextRunStyle run = run_style(text_style());
  EXPECT_EQ(fit_with_ellipsis("", 10, run, *provider_), "");
  EXPECT_EQ(fit_with_ellipsis("Hello", 1000, run, *provider_), "Hello");
  EXPECT_EQ(fit_with_ellipsis("Hello", 1, run, *provider_), "\u2026");  // even when it does not fit
  // Two-byte letters: a byte-length estimate would keep half as many.
  const std::string accented = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
  const float room = width("eeeee\u2026");
  const std::string cut = fit_with_ellipsis(accented, room, run, *provider_);
  EXPECT_EQ(cut, "\u00e9\u00e9\u00e9\u00e9\u00e9\u2026");
  EXPECT_LE(width(cut), room);
}

TEST_F(TextPaintTest, LetterSpacingDrawsClusterByClusterUnlessMarksMustStayShaped) {
  css::ComputedStyle style = text_style();
  style.text.letter_spacing = 2;
  TextRunStyle run = run_style(style);
  Painter painter(1, 200, 100);
  draw_spaced_text_run(painter, "abc", {10, 30}, 4, TextFill{{0, 0, 0, 1}, std::nullopt}, run, *provider_);
  const std::vector<DrawText> drawn = texts(painter);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].run.origin.x, 10 + width("a") + 2);
  EXPECT_EQ(drawn[2].run.origin.x, 10 + width("a") + width("b") + 4);
  EXPECT_EQ(drawn[2].run.text, "c");

  Painter combining(1, 200, 100);
  draw_spaced_text_run(combining, "e\u0301a", {0, 0}, 4, TextFill{{0, 0, 0, 1}, std::nullopt}, run, *provider_);
  ASSERT_EQ(texts(combining).size(), 1u);

  // A gradient fills the glyphs instead of the colour.
  Painter brushed(1, 200, 100);
  const zog::draw::Brush gradient = zog::draw::LinearGradientBrush{{0, 0}, {10, 0}, {}};
  run.letter_spacing = 0;
  draw_spaced_text_run(brushed, "ab", {0, 0}, 4, TextFill{{0, 0, 0, 1}, gradient}, run, *provider_);
  ASSERT_EQ(texts(brushed).size(), 1u);
  EXPECT_EQ(texts(brushed)[0].brush, gradient);
}

// Word spacing widens every space of a drawn text as the layout measured it, the words drawn whole.
TEST_F(TextPaintTest, WordSpacingWidensTheSpacesBetweenWholeWords) {
  css::ComputedStyle style = text_style();
  style.text.word_spacing = 10;
  const TextRunStyle run = run_style(style);
  Painter painter(1, 300, 100);
  draw_spaced_text_run(painter, "ab  cd e", {10, 30}, 4, TextFill{{0, 0, 0, 1}, std::nullopt}, run, *provider_);
  const std::vector<DrawText> drawn = texts(painter);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].run.text, "ab");
  EXPECT_EQ(drawn[1].run.text, "cd");
  EXPECT_EQ(drawn[2].run.text, "e");
  const float space = measure_text(*provider_, " ", run);
  EXPECT_EQ(space, width(" ") + 10);
  EXPECT_FLOAT_EQ(drawn[1].run.origin.x, 10 + width("ab") + 2 * space);
  EXPECT_FLOAT_EQ(drawn[2].run.origin.x, 10 + width("ab") + 3 * space + width("cd"));
  // The last word ends where the layout's width of the whole text does.
  EXPECT_NEAR(drawn[2].run.origin.x + width("e") - 10, measure_text(*provider_, "ab  cd e", run), 0.1f);
}

TEST_F(TextPaintTest, InkExtentsLieInsideTheAdvance) {
  const TextRunStyle run = run_style(text_style());
  const auto ink = run_ink_extents(*provider_, "Hello", run);
  ASSERT_TRUE(ink);
  EXPECT_GE(ink->first, 0.0f);
  EXPECT_LT(ink->first, 3.0f);  // the H's stem starts near the pen
  EXPECT_GT(ink->second, width("Hell"));
  EXPECT_LE(ink->second, width("Hello") + 1.0f);
  EXPECT_FALSE(run_ink_extents(*provider_, "   ", run));
  // A leading space has no raster: the right extent is not taken from such a run.
  EXPECT_FALSE(ink_right_extent(*provider_, " Hi", run));
  EXPECT_GT(ink_right_extent(*provider_, "Hi", run).value_or(0), 0.0f);
}

TEST_F(TextPaintTest, WrappingBreaksAfterSpacesElseAfterTheLastClusterThatFits) {
  const TextRunStyle run = run_style(text_style());
  const std::string text = "ab abcdefghij";
  std::vector<WrappedLine> lines;
  wrap_text_to_width(text, 0, text.size(), true, width("ab abcd"), run, *provider_, lines);
  // The long word starts a new line after the space, then is cut after its last cluster that fits.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], (WrappedLine{0, 3, false}));
  EXPECT_EQ(text.substr(lines[1].start, lines[1].end - lines[1].start), "abcdefg");
  EXPECT_TRUE(lines.back().last);
  EXPECT_EQ(lines.back().end, text.size());

  // A first cluster wider than the control still makes a line of its own.
  lines.clear();
  wrap_text_to_width("\u00e9\u00e9", 0, 4, false, 2, run, *provider_, lines);
  EXPECT_THAT(lines, ::testing::ElementsAre(WrappedLine{0, 2, false}, WrappedLine{2, 4, false}));
  lines.clear();
  wrap_text_to_width("x", 1, 1, true, 50, run, *provider_, lines);
  EXPECT_THAT(lines, ::testing::ElementsAre(WrappedLine{1, 1, true}));
}

TEST_F(TextPaintTest, JustifiedLinesSpreadAllButTheLast) {
  css::ComputedStyle style = text_style();
  style.text.align = css::TextAlign::Justify;
  const TextRunStyle run = run_style(style);
  const FontLineMetrics metrics{12, 4, 4, 8};
  const float space = 4.0f;
  const std::vector<TextLine> lines{
      {TextWord{"aa", width("aa"), 0}, TextWord{"bb", width("bb"), space}, TextWord{"cc", width("cc"), space}},
      {TextWord{"single", width("single"), 0}},
      {TextWord{"dd", width("dd"), 0}, TextWord{"ee", width("ee"), space}}};
  Painter painter(1, 400, 100);
  paint_text_lines(painter, style, {10, 0}, 200, 3, *provider_, run, metrics, lines,
                   TextFill{{0, 0, 0, 1}, std::nullopt}, {}, false);
  const std::vector<DrawText> drawn = texts(painter);
  ASSERT_EQ(drawn.size(), 5u);  // three words, then two whole lines
  EXPECT_EQ(drawn[0].run.origin, (zog::draw::Vec2{10, 12 + 2}));
  const float gap = (200 - width("aa bb cc")) / 2;
  EXPECT_NEAR(drawn[2].run.origin.x, 10 + width("aa") + space + width("bb") + space + 2 * gap, 1e-3);
  EXPECT_EQ(drawn[3].run.text, "single");  // one word is never spread
  EXPECT_EQ(drawn[4].run.text, "dd ee");   // the last line keeps its natural spacing
  EXPECT_EQ(drawn[4].run.origin.y, 2 * 20 + 14);
}

// ---- The text painter.

TEST_F(TextPaintTest, ShadowsGoBelowTheTextAndSaturate) {
  css::ComputedStyle style = text_style();
  style.text_shadow = {css::TextShadow{2, 3, 0.4f, css::Color::rgba(255, 0, 0)},
                       css::TextShadow{0, 0, 1.0f, css::Color::rgba(0, 0, 255)}};
  const TextFragment fragment{"Hi", 0, 0, width("Hi")};
  for (const std::int32_t z : {10, std::numeric_limits<std::int32_t>::max()}) {
    Painter painter(1, 200, 100);
    paint_text_run(painter, style, "", {20, 10, 100, 20}, z, *provider_, std::nullopt,
                   std::span<const TextFragment>(&fragment, 1), false, 0);
    const std::vector<DrawText> drawn = texts(painter);
    // One sharp copy, nine blurred copies (every offset of a 3 × 3 grid weighs more than 0.01), the text.
    ASSERT_EQ(drawn.size(), 11u);
    const std::int32_t shadow_z = z == 10 ? 11 : z;
    const std::int32_t text_z = z == 10 ? 12 : z;
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(drawn[i].z, shadow_z);
    EXPECT_EQ(drawn[10].z, text_z);
    EXPECT_EQ(drawn[0].run.origin.x - drawn[10].run.origin.x, 2.0f);
    EXPECT_EQ(drawn[0].run.origin.y - drawn[10].run.origin.y, 3.0f);
    float blue = 0;
    for (std::size_t i = 1; i < 10; ++i) blue += drawn[i].run.color.b;
    EXPECT_NEAR(blue, 1.0f, 1e-4);  // the weighted copies add up to the shadow colour
    EXPECT_EQ(drawn[10].run.color, (zog::draw::PaintColor{0, 0, 0, 1}));
  }
}

TEST_F(TextPaintTest, FragmentsAreEllipsizedAtTheRightEdge) {
  const css::ComputedStyle style = text_style();
  const std::vector<TextFragment> fragments{{"Hello world", 0, 0, width("Hello world")},
                                            {"later", 200, 0, width("later")}};
  Painter painter(1, 400, 100);
  paint_text_run(painter, style, "", {5, 5, 300, 20}, 0, *provider_, std::nullopt,
                 std::span<const TextFragment>(fragments), true, width("Hello"));
  const std::vector<DrawText> drawn = texts(painter);
  ASSERT_EQ(drawn.size(), 1u);  // the fragment starting beyond the edge is skipped
  EXPECT_THAT(drawn[0].run.text, ::testing::EndsWith("\u2026"));
  EXPECT_LE(width(drawn[0].run.text), width("Hello"));
  EXPECT_EQ(drawn[0].run.origin.x, 5.0f);
  EXPECT_NEAR(drawn[0].run.origin.y, 5 + line_baseline_offset(0, 0, style, measure_styled_text(*provider_, style, 1)),
              1e-4);
}

TEST_F(TextPaintTest, UnderlinesJoinAcrossGapsOnALineAndFollowTheInk) {
  css::ComputedStyle style = text_style();
  style.text.decoration = css::TextDecorationLine::Underline;
  style.text.decoration_color = css::Color::transparent();  // falls back to the text colour
  style.color = css::Color::rgba(0, 0, 255);
  const float hi = width("Hi");
  // Two fragments with a gap on one line, a third overlapping back to the left, one on the next line.
  const std::vector<TextFragment> fragments{
      {"Hi", 0, 0, hi}, {"Hi", hi + 10, 0, hi}, {"Hi", 5, 0, hi}, {" ", 60, 20, 4}, {"Hi", 0, 20, hi}};
  Painter painter(1, 400, 100);
  paint_text_run(painter, style, "", {10, 10, 300, 40}, 0, *provider_, std::nullopt,
                 std::span<const TextFragment>(fragments), false, 0);
  const std::vector<FillRect> lines = rects(painter);
  ASSERT_EQ(lines.size(), 3u);
  const auto ink = run_ink_extents(*provider_, "Hi", run_style(style));
  ASSERT_TRUE(ink);
  EXPECT_NEAR(lines[0].rect.x, 10 + ink->first, 1e-4);
  EXPECT_NEAR(lines[0].rect.width, hi + 10 + std::min(ink->second, hi) - ink->first, 1e-3);  // across the gap
  EXPECT_NEAR(lines[1].rect.x, 10 + 5 + ink->first, 1e-4);                      // its own line
  EXPECT_GT(lines[2].rect.y, lines[0].rect.y + 19);                             // the next line box
  for (const FillRect& line : lines) {
    EXPECT_EQ(line.z, 2);
    EXPECT_EQ(line.rect.height, 16.0f / 14.0f);
    EXPECT_EQ(std::get<zog::draw::SolidBrush>(line.brush).color, (zog::draw::PaintColor{0, 0, 1, 1}));
  }
}

TEST_F(TextPaintTest, UnderlineOfMultiByteTextIsMeasured) {
  css::ComputedStyle style = text_style();
  style.text.decoration = css::TextDecorationLine::Underline;
  const auto underline_width = [&](const std::string& text) {
    Painter painter(1, 400, 100);
    paint_text_run(painter, style, text, {0, 0, 300, 20}, 0, *provider_, std::nullopt, std::nullopt, false, 0);
    const std::vector<FillRect> lines = rects(painter);
    EXPECT_EQ(lines.size(), 1u) << text;
    return lines.empty() ? 0.0f : lines[0].rect.width;
  };
  // "é" is two bytes and as wide as "e": the lines match instead of one being twice the other.
  EXPECT_NEAR(underline_width("\u00e9\u00e9\u00e9"), underline_width("eee"), 1.0f);
  EXPECT_LE(underline_width("\u00e9\u00e9\u00e9"), width("\u00e9\u00e9\u00e9") + 1.0f);
}

TEST_F(TextPaintTest, OwnLayoutWrapsWordsToTheBox) {
  css::ComputedStyle style = text_style();
  const auto lines_of = [&](const std::string& text, float box_width) {
    Painter painter(1, 600, 200);
    paint_text_run(painter, style, text, {0, 0, box_width, 100}, 0, *provider_, std::nullopt, std::nullopt, false,
                   0);
    std::vector<std::string> out;
    for (const DrawText& drawn : texts(painter)) out.push_back(drawn.run.text);
    return out;
  };
  // Runs of spaces collapse to one between words; line feeds always break.
  EXPECT_THAT(lines_of("Hello  world", 500), ::testing::ElementsAre("Hello world"));
  EXPECT_THAT(lines_of("Hello world", width("Hello")), ::testing::ElementsAre("Hello", "world"));
  EXPECT_THAT(lines_of("ab\n\ncd", 500), ::testing::ElementsAre("ab", "cd"));
  style.text.white_space = css::WhiteSpace::Pre;
  {
    // Preserved text is never wrapped; an empty line keeps its place.
    Painter painter(1, 600, 200);
    paint_text_run(painter, style, " a  b\n\nc", {0, 0, 5, 100}, 0, *provider_, std::nullopt, std::nullopt, false,
                   0);
    const std::vector<DrawText> drawn = texts(painter);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].run.text, " a  b");
    EXPECT_EQ(drawn[1].run.text, "c");
    const FontLineMetrics m = measure_styled_text(*provider_, style, 1);
    EXPECT_NEAR(drawn[1].run.origin.y - drawn[0].run.origin.y, 2 * (m.ascent + m.descent + m.leading), 1e-3);
  }
  style.text.white_space = css::WhiteSpace::Normal;
  style.text.transform = css::TextTransform::Capitalize;
  EXPECT_THAT(lines_of("hello world", 500), ::testing::ElementsAre("Hello World"));
  style.text.transform = css::TextTransform::None;

  // A word wider than the box stays whole unless it may be broken.
  const std::string long_word = "abcdefghijklmnopqrstuvwxyzabcdefghij";
  EXPECT_THAT(lines_of(long_word, 100), ::testing::ElementsAre(long_word));
  style.text.overflow_wrap = css::OverflowWrap::Anywhere;
  const std::vector<std::string> pieces = lines_of(long_word, 100);
  ASSERT_GT(pieces.size(), 1u);
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(width(piece), 101.0f) << piece;
    joined += piece;
  }
  EXPECT_EQ(joined, long_word);
}

TEST_F(TextPaintTest, NowrapTextStaysOnOneLineAndEllipsizes) {
  css::ComputedStyle style = text_style();
  style.text.white_space = css::WhiteSpace::Nowrap;
  style.text.text_overflow = css::TextOverflow::Ellipsis;
  // Text that must not wrap stays on one line (its spaces collapsed), cut with an ellipsis to the box.
  Painter painter(1, 600, 200);
  paint_text_run(painter, style, "Hello  wonderful world", {0, 0, 80, 20}, 0, *provider_, std::nullopt,
                 std::nullopt, false, 0);
  const std::vector<DrawText> drawn = texts(painter);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_THAT(drawn[0].run.text, ::testing::StartsWith("Hello w"));
  EXPECT_THAT(drawn[0].run.text, ::testing::EndsWith("\u2026"));
  EXPECT_LE(width(drawn[0].run.text), 80.0f);
  // Without the ellipsis it runs on past the box.
  style.text.text_overflow = css::TextOverflow::Clip;
  Painter whole(1, 600, 200);
  paint_text_run(whole, style, "Hello  wonderful world", {0, 0, 80, 20}, 0, *provider_, std::nullopt, std::nullopt,
                 false, 0);
  ASSERT_EQ(texts(whole).size(), 1u);
  EXPECT_EQ(texts(whole)[0].run.text, "Hello wonderful world");
}

// ---- Glyphs for the renderer.

TEST_F(TextPaintTest, PainterRecordsRasterisedGlyphsForTheRenderer) {
  Painter painter(2, 400, 100);
  painter.text_provider = provider_;
  auto shaper = std::make_shared<GlyphRunShaper>();
  painter.run_shaper = shaper;
  const css::ComputedStyle style = text_style();
  const TextFragment fragment{"Hi Hi", 0, 0, width("Hi Hi")};
  paint_text_run(painter, style, "", {10, 10, 200, 20}, 5, *provider_, std::nullopt,
                 std::span<const TextFragment>(&fragment, 1), false, 0);
  EXPECT_TRUE(texts(painter).empty());
  ASSERT_EQ(painter.glyphs.size(), 4u);  // the space has no ink
  EXPECT_EQ(shaper->cached_runs(), 1u);
  for (const zog::draw::GlyphRecord& glyph : painter.glyphs) {
    EXPECT_EQ(glyph.z, 7);
    EXPECT_GE(glyph.x, 10.0f);
    EXPECT_LE(glyph.x + static_cast<float>(glyph.width) / 2, 10 + width("Hi Hi") + 1);
    EXPECT_GT(glyph.height, 20u);  // device pixels at scale 2
  }
  // The two "H"s share one raster, converted once; one run per order value.
  const std::vector<zog::draw::GpuTextRun> runs = gpu_text_runs(painter.glyphs);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].glyphs.size(), 4u);
  EXPECT_EQ(runs[0].z, 7.0f);
  EXPECT_EQ(runs[0].glyphs[0].mask, runs[0].glyphs[2].mask);
  const zog::draw::GlyphMask& mask = *runs[0].glyphs[0].mask;
  EXPECT_EQ(mask.rgba.size(), std::size_t{mask.width} * mask.height * 4);
  bool covered = false;
  for (std::size_t i = 0; i < mask.rgba.size(); i += 4) {
    EXPECT_EQ(mask.rgba[i + 3], 0);  // coverage, tinted by the run's colour
    covered = covered || mask.rgba[i] == 255;
  }
  EXPECT_TRUE(covered);
}

}  // namespace
}  // namespace morva::scene
