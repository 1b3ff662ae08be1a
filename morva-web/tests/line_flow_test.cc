#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/block/collapsible_margins.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/inline/atomic_inline.h"
#include "morva-web/layout/inline/bidi_reorder.h"
#include "morva-web/layout/inline/inline_items.h"
#include "morva-web/layout/inline/line_flow.h"
#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;
using testing::FixedAdvanceTextMeasurer;
using testing::LaidOutPage;

css::ComputedStyle inline_style() { return block_style(css::Display::Inline); }

css::ComputedStyle inline_block(float width, float height) {
  css::ComputedStyle style = block_style(css::Display::InlineBlock);
  style.width = LengthPercentageAuto::px(width);
  style.height = LengthPercentageAuto::px(height);
  return style;
}

// A paragraph: the root block with the given style holding the children the test adds.
struct Paragraph {
  FakeLayoutHost host;
  explicit Paragraph(css::ComputedStyle style = block_style()) { host.add(std::nullopt, std::move(style), "p"); }

  // Lays the paragraph out `width` wide; returns its content height.
  float lay_out(LayoutMaps& maps, float width = 400.0f) const {
    const FixedAdvanceTextMeasurer measurer;
    return compute_node_size(host, 0, 0.0f, 0.0f, width, 800.0f, 600.0f, measurer, maps, std::nullopt);
  }
};

// Flows the root's one inline run directly, with the given floats.
float flow(const FakeLayoutHost& host, LayoutMaps& maps, float width, const std::vector<PlacedFloat>& floats = {}) {
  const FixedAdvanceTextMeasurer measurer;
  const std::vector<FlowItem> items = collect_flow_items(host, 0);
  float cursor = 0.0f;
  for (const FlowItem& item : items) {
    if (item.kind == FlowItem::Kind::InlineRun) {
      flow_inline_run(host, item.entries, 0.0f, 0.0f, width, measurer, maps, cursor, floats);
    }
  }
  return cursor;
}

std::string repeat_words(std::string_view word, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += word;
  }
  return text;
}

TEST(LineFlowTest, LinesNarrowBesideAFloat) {
  Paragraph p;
  const NodeId text = p.host.add_text(0, repeat_words("aaaa", 40));
  LayoutMaps maps;
  flow(p.host, maps, 400.0f, {PlacedFloat{0, 0, 100, 50, FloatSide::Left}});
  const std::vector<PositionedTextFragment>& fragments = maps.text_fragments.at(text);
  ASSERT_FALSE(fragments.empty());
  // Lines are 16 px tall: those starting at 0, 16, 32 and 48 overlap the float; later ones do not. Each line's
  // words are one run.
  const int words_on_line[] = {7, 7, 7, 7, 10, 2};
  ASSERT_EQ(fragments.size(), std::size(words_on_line));
  for (std::size_t line = 0; line < fragments.size(); ++line) {
    const PositionedTextFragment& f = fragments[line];
    EXPECT_EQ(f.y, 16.0f * static_cast<float>(line));
    EXPECT_EQ(f.x, f.y < 50.0f ? 100.0f : 0.0f) << f.y;
    EXPECT_EQ(f.text, repeat_words("aaaa", words_on_line[line])) << f.y;
  }
  // With no room left between the floats a line is 1 px wide and its runs start at 0.
  LayoutMaps squeezed;
  flow(p.host, squeezed, 400.0f,
       {PlacedFloat{0, 0, 250, 1000, FloatSide::Left}, PlacedFloat{200, 0, 200, 1000, FloatSide::Right}});
  const std::vector<PositionedTextFragment>& narrow = squeezed.text_fragments.at(text);
  ASSERT_EQ(narrow.size(), 40u);
  EXPECT_EQ(narrow[1].x, 0.0f);
  EXPECT_EQ(narrow[1].y, 16.0f);
}

// The fixed measurer, with a fallback font for the characters from U+3000 up that reaches higher (ascent 18) and
// lower (descent 6) than the style's font.
class FallbackFontMeasurer final : public TextMeasurer {
 public:
  static constexpr LineMetrics kFallback{18.0f, 6.0f, 0.0f};

  float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override {
    return fixed_.measure_text_for_layout(text, style);
  }
  float space_width(const css::ComputedStyle& style) const override { return fixed_.space_width(style); }
  LineMetrics line_metrics(const css::ComputedStyle& style) const override { return fixed_.line_metrics(style); }
  LineMetrics text_line_metrics(std::string_view text, const css::ComputedStyle& style) const override {
    const bool fallback = std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0xE3; });
    return fallback ? kFallback : line_metrics(style);
  }
  TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                float max_width) const override {
    return fixed_.fit_text_prefix(text, style, max_width);
  }
  float x_height(const css::ComputedStyle& style) const override { return fixed_.x_height(style); }

 private:
  FixedAdvanceTextMeasurer fixed_;
};

// Under line-height normal a line is as tall as the fonts its text is drawn with: a line holding text in a
// fallback font grows to that font's ascent and descent, the lines without it keep the style's font's, and the
// text of the style's font stands on the same baseline. A line height other than normal ignores the fallback.
TEST(LineFlowTest, FallbackFontsOnALineMakeItTaller) {
  const FallbackFontMeasurer measurer;
  const auto lay_out = [&](css::LineHeight line_height, LayoutMaps& maps) {
    css::ComputedStyle style = block_style();
    style.line_height = line_height;
    FakeLayoutHost host;
    host.add(std::nullopt, style, "p");
    // 60 px: "aaa bbb" (56 px) on the first line, "\u6F22\u5B57" and "ccc" on the second.
    const NodeId text = host.add_text(0, "aaa bbb \u6F22\u5B57 ccc");
    host.node(text).style.line_height = line_height;  // the text inherits the paragraph's line height
    const float height = compute_node_size(host, 0, 0.0f, 0.0f, 60.0f, 800.0f, 600.0f, measurer, maps, std::nullopt);
    return std::pair{height, text};
  };
  LayoutMaps maps;
  const auto [height, text] = lay_out(css::LineHeight{}, maps);
  EXPECT_EQ(height, 16.0f + 24.0f);
  const std::vector<PositionedTextFragment>& runs = maps.text_fragments.at(text);
  ASSERT_EQ(runs.size(), 3u);
  const float top = maps.box_rects.at(text).y;
  EXPECT_EQ(top + runs[0].y, 0.0f);
  // The second line's baseline is 18 below its top: the fallback text starts at the top, the Latin 6 lower.
  EXPECT_EQ(top + runs[1].y, 16.0f);
  EXPECT_EQ(top + runs[2].y, 16.0f + 6.0f);

  LayoutMaps fixed_maps;
  EXPECT_EQ(lay_out(css::LineHeight::length(20.0f), fixed_maps).first, 40.0f);

  // Flex and grid items break their text into lines alike.
  const std::vector<TextLine> lines =
      build_text_lines(1, "aaa bbb \u6F22\u5B57 ccc", block_style(), 60.0f, measurer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].height, 16.0f);
  EXPECT_EQ(lines[1].height, 24.0f);
}

TEST(LineFlowTest, StrutLineClampAndCursor) {
  css::ComputedStyle style = block_style();
  style.line_height = css::LineHeight::length(30.0f);
  Paragraph tall(style);
  const NodeId a = tall.host.add_text(0, "a");
  LayoutMaps maps;
  EXPECT_EQ(flow(tall.host, maps, 400.0f), 30.0f);
  // Ascent 12 + (30 − 16) / 2 rounded down is 19: the text sits 19 − 12 below the line's top.
  EXPECT_EQ(maps.box_rects.at(a).y, 7.0f);

  css::ComputedStyle clamped = block_style();
  clamped.line_clamp = 2;
  Paragraph five(clamped);
  const NodeId text = five.host.add_text(0, repeat_words("aaaa", 5));
  LayoutMaps clamped_maps;
  EXPECT_EQ(flow(five.host, clamped_maps, 40.0f), 32.0f);
  EXPECT_EQ(clamped_maps.text_fragments.at(text).size(), 2u);
}

TEST(LineFlowTest, AlignmentFollowsDirection) {
  struct Case {
    css::TextAlign align;
    css::Direction direction;
    float x;
  };
  using css::Direction;
  using css::TextAlign;
  for (const Case& c : {Case{TextAlign::End, Direction::Rtl, 0}, Case{TextAlign::Justify, Direction::Rtl, 84},
                        Case{TextAlign::Start, Direction::Rtl, 84}, Case{TextAlign::Right, Direction::Ltr, 84},
                        Case{TextAlign::Center, Direction::Ltr, 42}, Case{TextAlign::Justify, Direction::Ltr, 0}}) {
    css::ComputedStyle style = block_style();
    style.text.align = c.align;
    style.direction = c.direction;
    Paragraph p(style);
    const NodeId text = p.host.add_text(0, "ab");
    LayoutMaps maps;
    flow(p.host, maps, 100.0f);
    EXPECT_EQ(maps.box_rects.at(text).x, c.x) << static_cast<int>(c.align) << " " << static_cast<int>(c.direction);
  }
}

TEST(LineFlowTest, InlineEdgesJoinTheGapOfTheNextRun) {
  Paragraph p;
  p.host.add_text(0, "a ");
  css::ComputedStyle padded = inline_style();
  padded.padding.left = css::LengthPercentage::px(10.0f);
  const NodeId span = p.host.add(0, padded, "span");
  const NodeId b = p.host.add_text(span, "b");
  LayoutMaps maps;
  flow(p.host, maps, 400.0f);
  ASSERT_EQ(maps.text_fragments.at(b).size(), 1u);
  EXPECT_EQ(maps.text_fragments.at(b)[0].space_before, 18.0f);
  EXPECT_EQ(maps.box_rects.at(b).x, 26.0f);
  EXPECT_EQ(maps.box_rects.at(span).x, 26.0f);  // the box starts at b, not at its padding
  // The position pass places b at the span's content origin (its box plus its padding) plus b's offset.
  const LayoutBox& span_box = maps.boxes.boxes.at(span);
  EXPECT_EQ(span_box.x + span_box.padding.left + maps.boxes.boxes.at(b).x, 26.0f);
}

TEST(LineFlowTest, ForcedBreaksEndLinesAndHaveBoxesOfTheirOwn) {
  // A break at the start and a second break in a row each make an empty line; a last break opens none.
  css::ComputedStyle tall = block_style();
  tall.line_height = css::LineHeight::length(24.0f);
  Paragraph p(tall);
  const NodeId first = p.host.add(0, inline_style(), "br");
  p.host.add_text(0, "ab");
  const NodeId after_text = p.host.add(0, inline_style(), "br");
  const NodeId alone = p.host.add(0, inline_style(), "br");
  const NodeId b = p.host.add_text(0, "b ");
  p.host.add(0, inline_style(), "br");
  LayoutMaps maps;
  EXPECT_EQ(flow(p.host, maps, 400.0f), 96.0f);
  EXPECT_EQ(maps.box_rects.at(b).y, 76.0f);  // the fourth line, on the 24 px strut's baseline
  // Zero wide at the end of its line's content, as tall as its font (without the leading) on the baseline.
  EXPECT_EQ(maps.box_rects.at(first), (Rect{0, 4, 0, 16}));
  EXPECT_EQ(maps.box_rects.at(after_text), (Rect{16, 28, 0, 16}));
  EXPECT_EQ(maps.box_rects.at(alone), (Rect{0, 52, 0, 16}));
  EXPECT_FALSE(maps.text_fragments.contains(first));
}

TEST(LineFlowTest, RelativelyPositionedInlineBoxesMoveWithTheirContent) {
  Paragraph p;
  p.host.add_text(0, "ab ");
  css::ComputedStyle shifted = inline_style();
  shifted.position = css::PositionKind::Relative;
  shifted.top = LengthPercentageAuto::px(5.0f);
  shifted.left = LengthPercentageAuto::px(-3.0f);
  const NodeId span = p.host.add(0, shifted, "span");
  const NodeId inner = p.host.add_text(span, "cd");
  css::ComputedStyle block = inline_block(10, 10);
  block.position = css::PositionKind::Relative;
  block.bottom = LengthPercentageAuto::px(2.0f);
  const NodeId box = p.host.add(0, block, "span");
  const NodeId after = p.host.add_text(0, "ef");
  LayoutMaps maps;
  p.lay_out(maps);
  EXPECT_EQ(maps.box_rects.at(span), (Rect{21, 5, 16, 16}));
  EXPECT_EQ(maps.relative_offsets.at(span), (RelativeOffsets{5, 3, -5, -3}));
  // The text inside keeps its place relative to the box, so it moves too.
  EXPECT_EQ(maps.boxes.boxes.at(inner).x, 0.0f);
  EXPECT_EQ(maps.boxes.boxes.at(inner).y, 0.0f);
  EXPECT_EQ(maps.box_rects.at(box), (Rect{40, 0, 10, 10}));
  // Nothing else on the line moves.
  EXPECT_EQ(maps.box_rects.at(after).x, 50.0f);
  EXPECT_EQ(maps.box_rects.at(after).y, 0.0f);
}

TEST(LineFlowTest, VerticalAlignMovesInlineElementsOffTheBaseline) {
  // The measurer's font: ascent 12, descent 4, x-height 8; the paragraph's font size is 16. A line height L
  // puts floor((L - 16) / 2 + 12) above the baseline.
  struct Case {
    const char* name;
    css::VerticalAlign align;
    std::optional<float> own_line_height;
    float own_ascent;
    float raised;  // how far the element's baseline sits above the paragraph's
  };
  using Kind = css::VerticalAlign::Kind;
  const Case cases[] = {
      {"super", {Kind::Super, 0}, std::nullopt, 12.0f, 16.0f / 3.0f + 1.0f},
      {"sub", {Kind::Sub, 0}, std::nullopt, 12.0f, -(16.0f / 5.0f + 1.0f)},
      {"length", css::VerticalAlign::length_px(3.0f), std::nullopt, 12.0f, 3.0f},
      // A percentage of the element's own line height: 25% of 24 px, and -50% of the font's own 16 px.
      {"percentage", css::VerticalAlign::percent(25.0f), 24.0f, 16.0f, 6.0f},
      {"negative percentage", css::VerticalAlign::percent(-50.0f), std::nullopt, 12.0f, -8.0f},
      // 21 px: 14 above the baseline and 7 below, so its middle is 3.5 above; half the x-height is 4.
      {"middle", {Kind::Middle, 0}, 21.0f, 14.0f, 0.5f},
      {"text-top", {Kind::TextTop, 0}, 24.0f, 16.0f, 12.0f - 16.0f},
      {"text-bottom", {Kind::TextBottom, 0}, 24.0f, 16.0f, 8.0f - 4.0f},
      {"top shifts nothing", {Kind::Top, 0}, std::nullopt, 12.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Paragraph p;
    const NodeId before = p.host.add_text(0, "x");
    css::ComputedStyle aligned = inline_style();
    aligned.vertical_align = c.align;
    if (c.own_line_height) aligned.line_height = css::LineHeight::length(*c.own_line_height);
    const NodeId element = p.host.add(0, aligned, "span");
    css::ComputedStyle inherited;
    inherited.line_height = aligned.line_height;
    const NodeId inner = p.host.add(element, inherited, "#text");
    p.host.node(inner).text = "2";
    const NodeId box = p.host.add(element, inline_block(8, 8), "span");  // rides along with its parent
    LayoutMaps maps;
    p.lay_out(maps);
    const float baseline = maps.box_rects.at(before).y + 12.0f;
    EXPECT_NEAR(maps.box_rects.at(inner).y, baseline - c.raised - c.own_ascent, 1e-4) << c.name;
    // The element's box is its font's height on the same baseline: the leading of its own line height is
    // outside it.
    EXPECT_NEAR(maps.box_rects.at(element).y, maps.box_rects.at(inner).y + c.own_ascent - 12.0f, 1e-4) << c.name;
    EXPECT_NEAR(maps.box_rects.at(box).y, baseline - c.raised - 8.0f, 1e-4) << c.name;
    EXPECT_GE(maps.box_rects.at(element).y, -1e-4f) << c.name;  // the line grows to hold what moved up
  }
}

TEST(LineFlowTest, AnAtomicBoxKeepsTheEdgesOpenedBeforeItAtTheStartOfALine) {
  Paragraph p;
  css::ComputedStyle padded = inline_style();
  padded.padding.left = css::LengthPercentage::px(10.0f);
  const NodeId link = p.host.add(0, padded, "a");
  const NodeId icon = p.host.add(link, inline_block(8, 8), "span");
  const NodeId label = p.host.add_text(link, "ab");
  LayoutMaps maps;
  p.lay_out(maps);
  EXPECT_EQ(maps.box_rects.at(icon).x, 10.0f);
  EXPECT_EQ(maps.box_rects.at(label).x, 18.0f);
}

TEST(LineFlowTest, PreformattedTextKeepsItsBlankLines) {
  css::ComputedStyle pre = block_style();
  pre.text.white_space = css::WhiteSpace::Pre;
  Paragraph p(pre);
  const NodeId text = p.host.add_text(0, "a\n\nb\n");
  p.host.node(text).style.text.white_space = css::WhiteSpace::Pre;
  LayoutMaps maps;
  EXPECT_EQ(flow(p.host, maps, 400.0f), 48.0f);
  ASSERT_EQ(maps.text_fragments.at(text).size(), 2u);
  EXPECT_EQ(maps.text_fragments.at(text)[1].y, 32.0f);
}

TEST(LineFlowTest, TallAtomicBoxSetsTheBaseline) {
  Paragraph p;
  const NodeId text = p.host.add_text(0, "a ");
  const NodeId box = p.host.add(0, inline_block(10, 40), "span");
  LayoutMaps maps;
  EXPECT_EQ(flow(p.host, maps, 400.0f), 44.0f);  // baseline 40, strut descent 4
  EXPECT_EQ(maps.box_rects.at(text).y, 28.0f);
  EXPECT_EQ(maps.box_rects.at(box), (Rect{16, 0, 10, 40}));
}

TEST(LineFlowTest, ARepeatedLayoutIntoTheSameMapsRecordsTextOnce) {
  Paragraph p;
  const NodeId text = p.host.add_text(0, "ab cd ef");
  LayoutMaps maps;
  flow(p.host, maps, 40.0f);
  const std::vector<PositionedTextFragment> once = maps.text_fragments.at(text);
  flow(p.host, maps, 40.0f);
  EXPECT_EQ(maps.text_fragments.at(text), once);
  EXPECT_EQ(once, (std::vector<PositionedTextFragment>{{0, 0, 40, 0, "ab cd"}, {0, 16, 16, 0, "ef"}}));
}

TEST(LineFlowTest, InlineBoxContentIsLaidOutInsideTheParagraph) {
  Paragraph p;
  css::ComputedStyle box_style = block_style(css::Display::InlineBlock);
  box_style.padding.left = css::LengthPercentage::px(5.0f);
  const NodeId box = p.host.add(0, box_style, "span");
  const NodeId inner = p.host.add_text(box, "xy");
  LayoutMaps maps;
  p.lay_out(maps);
  EXPECT_EQ(maps.box_rects.at(box).width, 21.0f);
  EXPECT_EQ(maps.box_rects.at(inner), (Rect{5, 0, 16, 16}));
}

// Bidi reordering seen through line flow: Hebrew word runs swap in an ltr paragraph.
TEST(BidiReorderTest, RightToLeftRunsSwapAndKeepTheirGap) {
  Paragraph p;
  const NodeId hebrew = p.host.add_text(0, "אב גד");
  LayoutMaps maps;
  flow(p.host, maps, 400.0f);
  // The words are in their visual order, the space between them kept. Each right-to-left word stays a run of
  // its own: joined, their visual order would be put in order again when the text is shaped.
  EXPECT_EQ(maps.text_fragments.at(hebrew),
            (std::vector<PositionedTextFragment>{{0, 0, 16, 0, "גד"}, {24, 0, 16, 8, "אב"}}));
  // Hebrew then Latin keep their order.
  Paragraph q;
  const NodeId mixed = q.host.add_text(0, "אב cd");
  flow(q.host, maps, 400.0f);
  EXPECT_EQ(maps.text_fragments.at(mixed),
            (std::vector<PositionedTextFragment>{{0, 0, 16, 0, "אב"}, {24, 0, 16, 8, "cd"}}));
  // Left-to-right words around a reordered pair join as far as the first word the bidi algorithm can move, and
  // again after it; an Arabic number or a bidi control counts as such a word, a CJK or accented one does not.
  struct Case {
    std::string text;
    std::vector<std::string> runs;
  };
  for (const Case& c : {Case{"ab cd אב גד ef gh", {"ab cd", "גד", "אב", "ef gh"}},
                        Case{"ab ٣٤ cd", {"ab", "٣٤", "cd"}},
                        Case{"ab \u2067cd", {"ab", "\u2067cd"}},
                        Case{"ab 日本 été", {"ab 日本 été"}}}) {
    Paragraph r;
    const NodeId id = r.host.add_text(0, c.text);
    LayoutMaps laid;
    flow(r.host, laid, 400.0f);
    std::vector<std::string> runs;
    for (const PositionedTextFragment& f : laid.text_fragments.at(id)) runs.emplace_back(f.text.view());
    EXPECT_EQ(runs, c.runs) << c.text;
  }
}

PositionedRun run_at(std::string text, float x, float width, bool atomic = false) {
  PositionedRun placed;
  placed.text = std::move(text);
  placed.atomic = atomic;
  placed.width = width;
  placed.x = x;
  return placed;
}

std::vector<std::string> texts(const PositionedLine& line) {
  std::vector<std::string> out;
  for (const PositionedRun& r : line.runs) out.push_back(r.atomic ? "[box]" : r.text.str());
  return out;
}

TEST(BidiReorderTest, RunLevelsDecideTheVisualOrder) {
  // A run of spaces alone takes the paragraph level: between two left-to-right runs of an rtl paragraph it
  // makes them change places.
  PositionedLine spaced;
  spaced.runs.push_back(run_at("ab", 0, 16));
  spaced.runs.push_back(run_at("  ", 16, 16));
  spaced.runs.push_back(run_at("cd", 32, 16));
  resolve_bidi_runs(spaced, 1);
  EXPECT_EQ(texts(spaced), (std::vector<std::string>{"cd", "  ", "ab"}));
  EXPECT_EQ(spaced.width, 48.0f);

  // Two left-to-right words in an rtl paragraph stay in order.
  PositionedLine latin;
  latin.runs.push_back(run_at("ab", 0, 16));
  latin.runs.push_back(run_at("cd", 24, 16));
  resolve_bidi_runs(latin, 1);
  EXPECT_EQ(texts(latin), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(latin.runs[1].x, 24.0f);

  // An image between Hebrew words stands for a neutral and turns with them.
  PositionedLine image;
  image.runs.push_back(run_at("אב", 0, 16));
  image.runs.push_back(run_at("", 24, 10, true));
  image.runs.push_back(run_at("גד", 42, 16));
  resolve_bidi_runs(image, 1);
  EXPECT_EQ(texts(image), (std::vector<std::string>{"גד", "[box]", "אב"}));
  EXPECT_EQ(image.runs[1].x, 24.0f);
  EXPECT_EQ(image.runs[2].x, 42.0f);
}

TEST(InlineItemsTest, EdgesCountMarginsVisibleBordersAndPaddings) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "p");
  css::ComputedStyle style = inline_style();
  style.padding.left = css::LengthPercentage::px(10.0f);
  style.border.right = css::Border{3.0f, css::BorderStyle::None, {}};
  const NodeId padded = host.add(0, style, "span");
  host.add_text(padded, "x");
  style.border.right.style = css::BorderStyle::Solid;
  const NodeId bordered = host.add(0, style, "span");
  const FixedAdvanceTextMeasurer measurer;

  std::vector<InlineItem> items;
  collect_inline_items(host, InlineKind::InlineBox, padded, {}, 400.0f, measurer, items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<InlineEdge>(items[0]), (InlineEdge{10.0f, true}));
  EXPECT_EQ(std::get<PreparedText>(items[1]).context_ids, std::vector<NodeId>{padded});

  // Empty, the element is one piece as wide as its padding and visible border.
  items.clear();
  collect_inline_items(host, InlineKind::InlineBox, bordered, {}, 400.0f, measurer, items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::get<InlineEmptyBox>(items[0]).width, 13.0f);
}

TEST(InlineItemsTest, ChildKinds) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "p");
  const NodeId span = host.add(0, inline_style(), "span");
  host.add(span, inline_style(), "#comment");
  host.add(span, inline_style(), "br");
  host.add(span, inline_style(), "img");
  host.add(span, inline_block(5, 5), "span");
  host.add_text(span, "");
  host.add_text(span, "   ");
  const FixedAdvanceTextMeasurer measurer;
  std::vector<InlineItem> items;
  collect_inline_items(host, InlineKind::InlineBox, span, {}, 400.0f, measurer, items);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<InlineLineBreak>(items[0]));
  EXPECT_TRUE(std::holds_alternative<AtomicInlineItem>(items[1]));
  EXPECT_TRUE(std::holds_alternative<AtomicInlineItem>(items[2]));
  EXPECT_EQ(std::get<PreparedText>(items[3]).collapsed_text(), "");
}

AtomicInlineItem measure(const FakeLayoutHost& host, NodeId id, float width = 300.0f) {
  const FixedAdvanceTextMeasurer measurer;
  std::optional<AtomicInlineItem> item = measure_atomic_inline(host, id, {}, width, measurer);
  EXPECT_TRUE(item.has_value());
  return item ? std::move(*item) : AtomicInlineItem{};
}

TEST(AtomicInlineTest, ContentBoxesSizeAndShrinkToFit) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "p");
  css::ComputedStyle sized = block_style(css::Display::InlineBlock);
  sized.width = LengthPercentageAuto::px(100.0f);
  sized.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(10.0f));
  sized.box_sizing = css::BoxSizing::BorderBox;
  const NodeId box = host.add(0, sized, "span");
  const NodeId child = host.add(box, block_style(), "div");
  const AtomicInlineItem item = measure(host, box);
  EXPECT_EQ(item.width, 100.0f);
  ASSERT_TRUE(item.results);
  EXPECT_EQ(item.results->box_rects.at(child).width, 80.0f);

  css::ComputedStyle shrink = block_style(css::Display::InlineBlock);
  shrink.padding.left = css::LengthPercentage::px(10.0f);
  const NodeId wrapping = host.add(0, shrink, "span");
  css::ComputedStyle wide = block_style();
  wide.width = LengthPercentageAuto::px(500.0f);
  host.add_text(wrapping, repeat_words("aaaa", 50));
  EXPECT_EQ(measure(host, wrapping).width, 300.0f);  // text that wraps is limited to the room
  // A piece that cannot be cut is never squeezed: the box grows past the room to hold it.
  const NodeId holding = host.add(0, shrink, "span");
  host.add(holding, wide, "div");
  EXPECT_EQ(measure(host, holding).width, 510.0f);
  shrink.text.white_space = css::WhiteSpace::Nowrap;
  const NodeId unwrapped = host.add(0, shrink, "span");
  host.add(unwrapped, wide, "div");
  EXPECT_EQ(measure(host, unwrapped).width, 510.0f);

  css::ComputedStyle margined = inline_block(10, 40);
  margined.margin.top = LengthPercentageAuto::px(8.0f);
  const AtomicInlineItem baseline = measure(host, host.add(0, margined, "span"));
  EXPECT_EQ(baseline.ascent, 48.0f);
  EXPECT_EQ(baseline.descent, 0.0f);
  EXPECT_EQ(baseline.vertical_offset, 8.0f);
}

TEST(AtomicInlineTest, IntrinsicBoxesFollowVerticalAlign) {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "p");
  struct Case {
    css::VerticalAlign align;
    float ascent;
    float descent;
  };
  for (const Case& c : {Case{{css::VerticalAlign::Kind::Sub, 0}, 80, 20},
                        Case{css::VerticalAlign::length_px(-5.0f), 95, 5},
                        Case{css::VerticalAlign::percent(-25.0f), 96, 4},
                        Case{css::VerticalAlign{}, 100, 0},
                        Case{{css::VerticalAlign::Kind::Middle, 0}, 54, 46},
                        // The parent's text: ascent 12 and descent 4.
                        Case{{css::VerticalAlign::Kind::TextTop, 0}, 12, 88},
                        Case{{css::VerticalAlign::Kind::TextBottom, 0}, 96, 4}}) {
    css::ComputedStyle image = inline_block(50, 100);
    image.display = css::Display::Inline;
    image.vertical_align = c.align;
    const AtomicInlineItem item = measure(host, host.add(0, image, "img"));
    EXPECT_EQ(item.height, 100.0f);
    EXPECT_EQ(item.ascent, c.ascent);
    EXPECT_EQ(item.descent, c.descent);
  }

  const NodeId empty_select = host.add(0, inline_style(), "select");
  EXPECT_EQ(measure(host, empty_select).width, 120.0f);
  const NodeId select = host.add(0, inline_style(), "select");
  host.node(select).option_labels = {std::string(25, 'o')};
  EXPECT_EQ(measure(host, select).width, 240.0f);
}

// Scripts can nest inline elements far deeper than the call stack allows recursion: the host's depth cap
// bounds item collection, margins and intrinsic widths.
TEST(LineFlowTest, AHundredThousandNestedSpansLayOutWithoutACrash) {
  constexpr NodeId kDepth = 100'000;
  ViewDocument document;
  document.root = document.allocate_node_id();
  document.emplace_node(document.root, NodeKind::element(), ElementTag::from_name("div")).computed_style =
      block_style();
  const NodeId top = document.next_node_id;
  document.next_node_id += kDepth + 1;
  document.insert_detached(DetachedViewNode{.node_id = top + kDepth, .kind = NodeKind::text_node("deep")});
  for (NodeId level = kDepth; level-- > 0;) {
    document.insert_detached(DetachedViewNode{.node_id = top + level,
                                              .kind = NodeKind::element(),
                                              .tag = ElementTag::from_name("span"),
                                              .children = {top + level + 1}});
  }
  document.attach_child(document.root, top);
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  const FixedAdvanceTextMeasurer measurer;
  const SizePassOutput out = compute_sizes(host, 800.0f, 600.0f, measurer);
  EXPECT_TRUE(out.box_rects.contains(document.root));
  EXPECT_EQ(max_content_width(host, document.root, 800.0f, measurer), 0.0f);  // the text lies below the cap
  // Below the cap no text makes a line: the box is empty to the flow, and its margins collapse through it.
  EXPECT_EQ(out.box_rects.at(document.root).height, 0.0f);
  EXPECT_EQ(collapsible_margins(host, document.root, 800.0f).collapses_through, true);
}

// ---- Whole pages (every character 8 px wide, every line 16 px tall) ----

TEST(LineFlowPageTest, ImagesAlignedWithTheLinesTopOrBottomStayOutOfItsBaseline) {
  // Text at a 20 px line height and a 40 px image at the top: the line is 40 px, not the image on the baseline
  // with the text's descent below; the bottom image sits on the line's bottom edge.
  const LaidOutPage page(
      R"(<body style="margin:0"><p id=p style="margin:0;line-height:20px">a<img id=top style="vertical-align:top;)"
      R"(width:10px;height:40px">b<img id=bottom style="vertical-align:bottom;width:10px;height:24px"></p>)"
      R"(<div id=alone style="line-height:20px"><img style="vertical-align:bottom;width:10px;height:50px"></div></body>)");
  EXPECT_EQ(page.box("p").height, 40.0f);
  EXPECT_EQ(page.box("top").y, 0.0f);
  EXPECT_EQ(page.box("bottom").y, 16.0f);
  EXPECT_EQ(page.box("alone").height, 50.0f);
}

// Every kind of atomic inline aligned with the line's top or bottom edge puts its margin box there, beside a
// 50 px box on the baseline, as the reference browser does; a bottom-aligned box with a bottom margin makes the
// line no taller than the top-aligned box beside it.
TEST(LineFlowPageTest, AtomicInlinesAlignWithTheLinesTopOrBottomEdge) {
  struct Case {
    const char* markup;  // the aligned box, id=x
    bool top;
    float margin;  // its margin on the aligned side
  };
  const std::string tall = R"(<span style="display:inline-block;width:10px;height:50px"></span>)";
  const Case cases[] = {
      {R"(<span id=x style="display:inline-block;vertical-align:top;width:10px;height:10px"></span>)", true, 0},
      {R"(<span id=x style="display:inline-block;vertical-align:bottom;width:10px;height:10px"></span>)", false, 0},
      {R"(<span id=x style="display:inline-block;vertical-align:top;width:30px">a<br>b<br>c<br>d</span>)", true, 0},
      {R"(<span id=x style="display:inline-flex;vertical-align:bottom;margin-bottom:5px;width:10px;)"
       R"(height:10px"></span>)",
       false, 5},
      {R"(<span id=x style="display:inline-grid;vertical-align:top;margin-top:3px;width:10px;height:10px">)"
       R"(</span>)",
       true, 3},
      {R"(<span id=x style="display:inline-table;vertical-align:bottom"><span style="display:table-cell">a)"
       R"(</span></span>)",
       false, 0},
      {R"(<button id=x style="vertical-align:top">b</button>)", true, 0},
      {R"(<img id=x style="vertical-align:bottom;width:10px;height:10px">)", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const LaidOutPage page(std::string(R"(<body style="margin:0"><p id=p style="margin:0">a)") + c.markup + tall +
                           "</p></body>");
    const Rect line = page.box("p");
    const Rect box = page.box("x");
    EXPECT_GE(line.height, 50.0f);
    if (c.top) {
      EXPECT_EQ(box.y - c.margin, line.y);
    } else {
      EXPECT_EQ(box.y + box.height + c.margin, line.y + line.height);
    }
  }
  const LaidOutPage page(
      R"(<body style="margin:0"><p id=p style="margin:0">a<span id=x style="display:inline-flex;)"
      R"(vertical-align:bottom;margin-bottom:5px;width:10px;height:10px"></span><span style="display:inline-block;)"
      R"(vertical-align:top;width:10px;height:50px"></span></p></body>)");
  EXPECT_EQ(page.box("p").height, 50.0f);
  EXPECT_EQ(page.box("x").y, 35.0f);
}

TEST(LineFlowPageTest, TextIndentMovesTheFirstLineOfItsBlockOnly) {
  const LaidOutPage page(
      R"(<body style="margin:0"><p id=p style="margin:0;width:200px;text-indent:40px"><span id=a>aaaa</span> )"
      R"(bbbb cccc dddd <span id=e>eeee</span></p>)"
      R"(<p style="margin:0;width:300px;text-indent:10%"><span id=tenth>tenth</span></p>)"
      R"(<p style="margin:0;width:300px;padding-left:20px;text-indent:-20px"><span id=hanging>hang</span></p>)"
      R"(<div style="width:300px;text-indent:30px"><p style="margin:0"><span id=inner>in</span></p>)"
      R"(<span id=after>after</span></div></body>)");
  EXPECT_EQ(page.box("a").x, 40.0f);
  // 40 + 4 words of 32 + 3 spaces is 192: the fifth word goes to the second line, which starts at 0.
  EXPECT_EQ(page.box("e"), (Rect{0, 16, 32, 16}));
  EXPECT_EQ(page.box("p").height, 32.0f);
  EXPECT_EQ(page.box("tenth").x, 30.0f);
  EXPECT_EQ(page.box("hanging").x, 0.0f);
  // The indent is inherited: the paragraph inside starts its own first line with it; the div's line after that
  // paragraph is not its first.
  EXPECT_EQ(page.box("inner").x, 30.0f);
  EXPECT_EQ(page.box("after").x, 0.0f);
}

// A positioned box on a line stands where the line's visual order puts it: in right-to-left text it ends at its
// place, in left-to-right text it starts there, and the space before it stays on the side it came from (the
// browser's boxes on the same lines). Each line is 400 px wide; "אבג דהו" takes 56 px at its right end.
TEST(LineFlowPageTest, APositionedBoxStandsAmongTheLinesRunsInVisualOrder) {
  struct Case {
    const char* dir;
    const char* style;  // beside the width
    const char* before;
    const char* after;
    float x;
  };
  const Case cases[] = {
      {"rtl", "", "אבג ", "דהו", 360.0f},                   // at the right end of the word after it
      {"rtl", "", "", "אבג דהו", 392.0f},                   // at the line's start: its right end
      {"rtl", "", "אבג דהו", "", 336.0f},                   // after the last word: at the text's left end
      {"rtl", "", "abc ", "def", 376.0f},                   // among left-to-right words it starts at the next one
      {"ltr", "", "abc אבג ", "דהו def", 48.0f},            // among Hebrew words of a left-to-right line
      {"rtl", "", "", "", 392.0f},                          // a line with nothing else on it
      {"rtl", "text-indent:20px", "אבג ", "דהו", 340.0f},  // the indent stays at the right
      {"rtl", "text-align:left", "אבג ", "דהו", 16.0f},
  };
  for (const Case& c : cases) {
    const LaidOutPage page(std::string("<body style='margin:0'><div dir=") + c.dir + " style='width:400px;" +
                           c.style + "'>" + c.before + "<span id=box style='position:absolute'>x</span>" + c.after +
                           "</div></body>");
    EXPECT_EQ(page.box("box").x, c.x) << c.dir << " " << c.style << " [" << c.before << "|" << c.after << "]";
  }
  // An inset places the box whatever the text around it.
  const LaidOutPage inset(
      "<body style='margin:0'><div dir=rtl style='width:400px'>אבג <span id=box style='position:absolute;left:10px'>"
      "x</span>דהו</div></body>");
  EXPECT_EQ(inset.box("box").x, 10.0f);
  // Block-level boxes in relatively positioned spans that hold nothing else: each span stands where the pen was,
  // after the line is centred, and its box's insets count from there (the browser's boxes, at its glyph width).
  const LaidOutPage centred(
      "<body style='margin:0'><div style='width:400px;text-align:center'>aa <span style='position:relative'>"
      "<div id=b1 style='position:absolute;left:0;top:0;width:5px;height:5px'></div></span>bb "
      "<span style='position:relative'><div id=b2 style='position:absolute;left:0;top:0;width:5px;height:5px'>"
      "</div></span>cc</div></body>");
  EXPECT_EQ(centred.box("b1").x, 192.0f);
  EXPECT_EQ(centred.box("b2").x, 216.0f);
}

TEST(LineFlowPageTest, PreLineKeepsLineFeedsAsBreaksAndCollapsesSpaces) {
  const LaidOutPage page(
      "<body style=\"margin:0\"><p id=p style=\"margin:0;width:400px;white-space:pre-line\">"
      "<span id=a>one</span>\n   <span id=b>two</span>    <span id=c>three</span>\n\n<span id=d>four</span></p>"
      "<div id=shrink style=\"display:inline-block;white-space:pre-line\">wide line\nend</div></body>");
  EXPECT_EQ(page.box("a"), (Rect{0, 0, 24, 16}));
  // The spaces after a line feed go; a run of spaces is one.
  EXPECT_EQ(page.box("b"), (Rect{0, 16, 24, 16}));
  EXPECT_EQ(page.box("c"), (Rect{32, 16, 40, 16}));
  // Two line feeds leave a blank line between.
  EXPECT_EQ(page.box("d"), (Rect{0, 48, 32, 16}));
  EXPECT_EQ(page.box("p").height, 64.0f);
  // A box that shrinks to its content is as wide as its widest line.
  EXPECT_EQ(page.box("shrink").width, 72.0f);
  EXPECT_EQ(page.box("shrink").height, 32.0f);
}

TEST(LineFlowPageTest, AFloatMetMidLineStaysOnThatLineWhenItFits) {
  const LaidOutPage page(
      R"(<body style="margin:0"><style>p{margin:0;width:400px;overflow:hidden}.f{width:60px;height:40px}</style>)"
      R"(<p><span id=a>aaaa</span> <span id=right class=f style="float:right"></span><span id=b>bbbb</span></p>)"
      R"(<p><span id=c>cccc</span> <span id=left class=f style="float:left"></span><span id=d>dddd</span></p>)"
      R"(<p style="width:200px"><span id=full>aaaaaaaaaaaaaaaaaaaaaaa</span> )"
      R"(<span id=below class=f style="float:left"></span><span id=g>gg</span></p></body>)");
  EXPECT_EQ(page.box("right"), (Rect{340, 0, 60, 40}));
  EXPECT_EQ(page.box("b"), (Rect{40, 0, 32, 16}));
  // A left float shortens the line from the left: the words already on it move right.
  EXPECT_EQ(page.box("left"), (Rect{0, 40, 60, 40}));
  EXPECT_EQ(page.box("c"), (Rect{60, 40, 32, 16}));
  EXPECT_EQ(page.box("d"), (Rect{100, 40, 32, 16}));
  // No room left on the line: the float goes below it, and the text goes on beside the float.
  EXPECT_EQ(page.box("full"), (Rect{0, 80, 184, 16}));
  EXPECT_EQ(page.box("below"), (Rect{0, 96, 60, 40}));
  EXPECT_EQ(page.box("g"), (Rect{60, 96, 16, 16}));
}

TEST(LineFlowPageTest, NoLineEndsBetweenTextsThatGiveNoBreakOpportunity) {
  struct Case {
    const char* body;
    const char* id;
    Rect expected;
  };
  // Each paragraph is 80 px wide: ten characters. A word and the punctuation after its inline element, or two
  // inline elements' letters with nothing between, move to the next line together; a line full of such pieces
  // keeps them and overflows; ideographs give an opportunity between elements, so nothing moves with them.
  const Case cases[] = {
      {"<span>aaaa</span> <b id=t>bbbbb</b>, cc", "t", {0, 16, 40, 16}},
      {"<span>aaaa</span> <b id=t>bbbbb</b>. cc", "t", {0, 16, 40, 16}},
      {"<span>aaaa</span> <b>bb</b><i id=t>ccc</i>d ee", "t", {16, 16, 24, 16}},
      {"<b id=t>bbbbbbbbbb</b>, cc", "t", {0, 0, 80, 16}},
      {"<span>aaaa</span> <b id=t>一一一一一</b>一", "t", {40, 0, 40, 16}},
      {"<span>aaaa</span> <b id=t>bbbbb</b> , cc", "t", {40, 0, 40, 16}},
      // An inline block counts as an object in the text: a comma after it, or a bracket before it, holds on.
      {"<span>aaaa</span> <span id=t style=display:inline-block>bbbbb</span>, cc", "t", {0, 16, 40, 16}},
      {"<span>aaaaaaa</span> (<span id=t style=display:inline-block>bb</span>", "t", {8, 16, 16, 16}},
      {"<span>aaaaaaa</span> a<span id=t style=display:inline-block>bb</span>", "t", {0, 16, 16, 16}},
  };
  for (const Case& c : cases) {
    const LaidOutPage page(R"(<body style="margin:0"><p style="margin:0;width:80px">)" + std::string(c.body) +
                           "</p></body>");
    EXPECT_EQ(page.box(c.id), c.expected) << c.body;
  }
}

TEST(LineFlowPageTest, ACollapsedSpaceBelongsToTheElementsOfTheTextItCameFrom) {
  const LaidOutPage page(
      R"(<body style="margin:0"><p style="margin:0;width:400px">)"
      R"(<b id=b>bb </b> cc<i id=i> dd</i> ee <u id=u> ff</u></p>)"
      R"(<p style="margin:0;width:40px"><b id=end>aaaa </b>bbbb</p></body>)");
  // The first of the collapsed spaces stays: b's trailing one, i's leading one; u's collapses into the text's.
  EXPECT_EQ(page.box("b"), (Rect{0, 0, 24, 16}));
  EXPECT_EQ(page.box("i"), (Rect{40, 0, 24, 16}));
  EXPECT_EQ(page.box("u"), (Rect{96, 0, 16, 16}));
  // At the end of a line the space hangs outside the element.
  EXPECT_EQ(page.box("end"), (Rect{0, 16, 32, 16}));
}

TEST(LineFlowPageTest, AnElementOpenedAfterTheSpaceALineEndsAtStartsTheNextLineWithItsEdge) {
  // Each character is 8 px wide. The line ends at the space before the padded element: its start edge (left
  // margin, border and padding) goes with its content to the next line, before a text as before a box.
  const struct {
    const char* html;
    Rect expected;
  } cases[] = {
      {R"(aaaa <span style="padding-left:7px"><i id=e>bbbb</i></span>)", {7, 16, 32, 16}},
      {R"(aaaa <b><span style="border-left:3px solid;margin-left:2px"><i id=e>bbbb</i></span></b>)",
       {5, 16, 32, 16}},
      {R"(aaaa <span style="padding-left:7px"><span id=e style="display:inline-block;width:30px;height:8px">)"
       R"(</span></span>)", {7, 20, 30, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const LaidOutPage page(std::string(R"(<body style="margin:0"><p style="margin:0;width:48px">)") + c.html +
                           "</p></body>");
    EXPECT_EQ(page.box("e"), c.expected);
  }
}

TEST(LineFlowPageTest, NowrapTextCollapsesSpacesAtInlineEdgesAndMayStartALine) {
  const LaidOutPage page(
      R"(<body style="margin:0"><div style="width:100px;white-space:nowrap">aa <b id=b>bb</b> cc  <i id=i> dd</i>)"
      R"( ee</div><p style="margin:0;width:80px">aaaa bbbb <span id=n style="white-space:nowrap">cc dd</span></p>)"
      R"(<p style="margin:0;width:80px;white-space:nowrap">aaaa bbbb <span id=kept>cc dd</span></p></body>)");
  // One space between pieces, whichever side of an element's edge it was written on.
  EXPECT_EQ(page.box("b"), (Rect{24, 0, 16, 16}));
  EXPECT_EQ(page.box("i"), (Rect{72, 0, 16, 16}));
  // The space before a nowrap element belongs to wrapping text: the line may end there.
  EXPECT_EQ(page.box("n"), (Rect{0, 32, 40, 16}));
  // Inside nowrap text it may not.
  EXPECT_EQ(page.box("kept"), (Rect{80, 48, 40, 16}));
}


// An inline element holding an atomic box is still its font's height on the line's baseline, however tall the
// box is or wherever it is aligned (as the reference browser's boxes), and across it covers the box's margins.
TEST(LineFlowPageTest, AnInlineElementAroundAnAtomicBoxKeepsItsFontsHeight) {
  struct Case {
    const char* before;  // in span#s, after "a", around a 10 by 40 px box with 5 px side margins
    const char* align;
    const char* after;
    Rect span;
  };
  const Case cases[] = {
      // Aligned with the line's top, the box leaves the baseline to the text: 12 px down.
      {"b", "top", "c", {8, 0, 36, 16}},
      // With its bottom, the text sits on the line's bottom edge.
      {"", "bottom", "", {8, 24, 20, 16}},
      // On the baseline it raises the baseline to its bottom edge.
      {"", "baseline", "", {8, 28, 20, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const LaidOutPage page(std::string(R"(<body style="margin:0"><p style="margin:0">a<b id=b><span id=s>)") +
                           c.before + R"(<span style="display:inline-block;width:10px;height:40px;margin:0 5px;)" +
                           "vertical-align:" + c.align + R"("></span>)" + c.after + "</span></b></p></body>");
    EXPECT_EQ(page.box("s"), c.span);
    EXPECT_EQ(page.box("b"), c.span);
  }
  // With boxes at both edges the taller one decides which way the line grows, whichever comes first.
  const auto box = [](int height, const char* align) {
    return R"(<span style="display:inline-block;width:10px;height:)" + std::to_string(height) +
           "px;vertical-align:" + align + R"("></span>)";
  };
  const LaidOutPage page(R"(<body style="margin:0"><p style="margin:0"><span id=top>a</span>)" + box(30, "bottom") +
                         box(50, "top") + R"(</p><p style="margin:0"><span id=bottom>a</span>)" + box(30, "top") +
                         box(50, "bottom") + "</p></body>");
  EXPECT_EQ(page.box("top"), (Rect{0, 0, 8, 16}));
  EXPECT_EQ(page.box("bottom"), (Rect{0, 84, 8, 16}));
}

TEST(LineFlowTest, AnInlineElementIsItsFontsHeightOnTheBaselineWhateverTheLineHeight) {
  // Lines of 30 px leave 7 px of leading above each run of the 16 px font: the element's box is the font's
  // height on the baseline, not the line's; the same on the second line, for nested elements too.
  struct Case {
    const char* style;
    Rect span;
    float line_height;
  };
  for (const Case& c : {Case{"line-height:30px", {0, 7, 16, 16}, 30},
                        Case{"line-height:30px;text-indent:20px", {20, 7, 16, 16}, 30},
                        Case{"line-height:30px;text-indent:-8px;padding-left:8px", {0, 7, 16, 16}, 30},
                        Case{"", {0, 0, 16, 16}, 16}}) {
    const LaidOutPage page(std::string(R"(<body style="margin:0"><div style=")") + c.style +
                           R"("><span id=s>ab</span> cd<br><b id=b>ef <i id=i>gh</i></b></div></body>)");
    EXPECT_EQ(page.box("s"), c.span) << c.style;
    EXPECT_EQ(page.box("b").y, c.line_height + c.span.y) << c.style;
    EXPECT_EQ(page.box("b").height, 16.0f) << c.style;
    EXPECT_EQ(page.box("i").y, page.box("b").y) << c.style;
    EXPECT_EQ(page.box("i").height, 16.0f) << c.style;
  }
}

}  // namespace
}  // namespace morva::web
