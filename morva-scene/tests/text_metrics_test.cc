#include "morva-scene/text/text_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>

#include "morva-css/ua_defaults.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/shaping/font_face.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using zog::text::testing::TestFonts;

float c64(float v) { return v <= 0.0f ? 0.0f : std::ceil(v * 64.0f) / 64.0f; }

// Liberation Sans at 16 px: its hmtx advances of `text` in px.
float liberation_px(std::u32string_view text) {
  return static_cast<float>(zog::text::testing::hmtx_advance_sum(zog::text::testing::kLiberationSansRegular, text)) *
         16.0f / 2048.0f;
}

css::ComputedStyle text_style(const char* family = "Liberation Sans", float size = 16.0f) {
  css::ComputedStyle style;
  style.font.family = std::string(family);
  style.font.size = size;
  return style;
}

// A provider with fixed answers that counts its measurements.
class FakeProvider final : public zog::draw::TextProvider {
 public:
  explicit FakeProvider(float advance, bool has_metrics = true) : advance_(advance), has_metrics_(has_metrics) {}

  mutable int runs_measured = 0;
  mutable std::uint16_t last_weight = 0;

  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<zog::draw::LineMetrics> line_metrics(float size) const override {
    if (!has_metrics_) return std::nullopt;
    return zog::draw::LineMetrics{size * 0.75f, size * 0.25f, 0.0f};
  }
  std::optional<zog::draw::LineMetrics> family_line_metrics(float size, const std::optional<std::string>&,
                                                            std::uint16_t weight, bool) const override {
    last_weight = weight;
    return line_metrics(size);
  }
  float measure_run(const zog::draw::TextRunRequest& request) const override {
    ++runs_measured;
    return advance_ * static_cast<float>(request.text.size()) * request.size / 16.0f;
  }
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }

 private:
  float advance_;
  bool has_metrics_;
};

class TextMetricsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = zog::draw::SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(created) << created.error().message();
    provider_ = *created;
  }

  TestFonts fonts_;
  std::shared_ptr<zog::draw::SystemTextProvider> provider_;
};

TEST(TextRunStyleTest, FromComputedStyle) {
  css::ComputedStyle style = text_style("  Liberation Sans, serif \t");
  style.font.size = 0.5f;
  style.font.weight.value = 950.0f;
  style.font.style = css::FontStyle::Oblique;
  style.text.letter_spacing = 1.5f;
  style.text.word_spacing = -2.0f;
  const TextRunStyle run = text_style_from_computed(style);
  EXPECT_EQ(run, (TextRunStyle{"Liberation Sans, serif", 1.0f, 950.0f, 1.5f, -2.0f, 1.0f, 2}));
  style.font.family = std::string("   ");
  EXPECT_EQ(text_style_from_computed(style).family, std::nullopt);
}

TEST(TextRunStyleTest, LineHeightPx) {
  css::ComputedStyle style = text_style("x", 20.0f);
  EXPECT_FLOAT_EQ(line_height_px(style), 24.0f);
  style.line_height = css::LineHeight::number(1.5f);
  EXPECT_FLOAT_EQ(line_height_px(style), 30.0f);
  style.line_height = css::LineHeight::length(13.0f);
  EXPECT_FLOAT_EQ(line_height_px(style), 13.0f);
}

TEST_F(TextMetricsTest, AdapterAt16Px) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  const css::ComputedStyle style = text_style();
  // The space is 569 units: 4.4453125 px, rounded up to 1/64.
  EXPECT_EQ(measurer.space_width(style), 4.453125f);
  // Under line-height normal each metric is a whole pixel: 14.48, 3.39 and 0.52 px give 14, 3 and 1.
  EXPECT_EQ(measurer.line_metrics(style), (web::LineMetrics{14.0f, 3.0f, 1.0f}));
  const float expected = c64(liberation_px(U"hello")) + c64(liberation_px(U"world")) + 4.453125f;
  EXPECT_EQ(measurer.measure_text_for_layout("hello world", style), expected);
  // Widths are CSS pixels whatever the device scale.
  const ProviderTextMeasurer doubled(*provider_, 2.0f);
  EXPECT_EQ(doubled.measure_text_for_layout("hello world", style), expected);
  EXPECT_EQ(doubled.space_width(style), 4.453125f);
  // A scale that is not a positive finite number counts as 1.
  for (const float scale : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_EQ(ProviderTextMeasurer(*provider_, scale).measure_text_for_layout("hello world", style), expected);
  }
}

TEST_F(TextMetricsTest, LayoutWidthFollowsWhiteSpace) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  css::ComputedStyle style = text_style();
  const float hello = measurer.measure_text_for_layout("hello", style);
  const float space = measurer.space_width(style);
  // One word with spaces around it is measured whole, spaces included.
  EXPECT_EQ(measurer.measure_text_for_layout("  hello  ", style), c64(liberation_px(U"  hello  ")));
  // Collapsing modes: the words plus one space width each gap, however wide the gap.
  EXPECT_EQ(measurer.measure_text_for_layout("hello   \thello", style), 2 * hello + space);
  // Words and gaps of characters beyond ASCII (an em space is white space) split as ASCII ones do.
  const float accented = measurer.measure_text_for_layout("h\u00e9llo", style);
  EXPECT_EQ(measurer.measure_text_for_layout("h\u00e9llo\u2003\nhello h\u00e9llo", style),
            2 * accented + hello + 2 * space);
  style.text.white_space = css::WhiteSpace::Pre;
  EXPECT_EQ(measurer.measure_text_for_layout("hello   hello", style), c64(liberation_px(U"hello   hello")));
}

// The space width follows the font size and both spacings when they change from one question to the next,
// and comes back the same when an earlier style is asked again.
TEST_F(TextMetricsTest, SpaceWidthFollowsEachStyleAskedInTurn) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  const css::ComputedStyle plain = text_style();
  css::ComputedStyle larger = plain;
  larger.font.size = 32.0f;
  css::ComputedStyle word_spaced = plain;
  word_spaced.text.word_spacing = 3.0f;
  css::ComputedStyle letter_spaced = plain;
  letter_spaced.text.letter_spacing = 2.0f;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(measurer.space_width(plain), 4.453125f);
    EXPECT_EQ(measurer.space_width(larger), c64(2.0f * 4.4453125f));
    EXPECT_EQ(measurer.space_width(word_spaced), 4.453125f + 3.0f);
    // "x x" less twice "x": the letter spacing after both the "x" and the space.
    EXPECT_EQ(measurer.space_width(letter_spaced), 4.453125f + 2.0f * 2.0f);
  }
}

TEST_F(TextMetricsTest, FitTextPrefixKeepsGraphemeClusters) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  const css::ComputedStyle style = text_style();
  const std::string text = "e\u0301xe";  // é as e + combining acute, then "xe"
  const float e = measurer.measure_text_for_layout("e", style);
  // The combining mark has no advance, so a width that fits "e" fits the whole cluster "é".
  EXPECT_EQ(measurer.fit_text_prefix(text, style, e), (web::TextPrefixFit{3, e}));
  EXPECT_EQ(measurer.fit_text_prefix(text, style, e / 2), (web::TextPrefixFit{0, 0.0f}));
  const float whole = measurer.measure_text_for_layout(text, style);
  EXPECT_EQ(measurer.fit_text_prefix(text, style, whole), (web::TextPrefixFit{text.size(), whole}));
  EXPECT_EQ(measurer.fit_text_prefix("", style, 100.0f), (web::TextPrefixFit{0, 0.0f}));
  EXPECT_EQ(measurer.fit_text_prefix(text, style, 0.0f), (web::TextPrefixFit{0, 0.0f}));
}

TEST_F(TextMetricsTest, LineHeightsAndXHeight) {
  css::ComputedStyle style = text_style();
  // A numeric line height below the font's own height is raised to ascent + descent + line gap.
  style.line_height = css::LineHeight::number(0.5f);
  FontLineMetrics metrics = measure_styled_text(*provider_, style, 1.0f);
  EXPECT_EQ(metrics.leading, c64(67.0f * 16.0f / 2048.0f));
  // A set line height places whole-pixel ascent and descent (14.48 and 3.39 px rounded) in it.
  style.line_height = css::LineHeight::length(30.0f);
  metrics = measure_styled_text(*provider_, style, 1.0f);
  EXPECT_EQ(metrics.ascent, 14.0f);
  EXPECT_EQ(metrics.descent, 3.0f);
  EXPECT_EQ(metrics.leading, 30.0f - 14.0f - 3.0f);
  // The x-height is the ink of "x", whole device pixels at scale 1, halves at scale 2.
  EXPECT_GT(metrics.x_height, 7.0f);
  EXPECT_LT(metrics.x_height, 10.0f);
  EXPECT_EQ(metrics.x_height, std::round(metrics.x_height));
  const float doubled = measure_styled_text(*provider_, style, 2.0f).x_height;
  EXPECT_EQ(doubled * 2.0f, std::round(doubled * 2.0f));
  EXPECT_EQ(ProviderTextMeasurer(*provider_, 1.0f).x_height(style), metrics.x_height);
}

// Metrics of a family nothing has drawn yet are that family's own, not the default face's.
TEST_F(TextMetricsTest, FirstMetricsOfAFamilyAreItsOwn) {
  auto dejavu = zog::text::FontFace::from_bytes(zog::text::testing::read_font_file(zog::text::testing::kDejaVuSans), 0);
  ASSERT_TRUE(dejavu);
  const zog::text::ScaledMetrics expected = dejavu->scaled_metrics(16.0f);
  css::ComputedStyle style = text_style("DejaVu Sans");
  style.line_height = css::LineHeight::length(30.0f);
  const FontLineMetrics metrics = measure_styled_text(*provider_, style, 1.0f);
  EXPECT_EQ(metrics.ascent, std::round(expected.ascent));
  EXPECT_EQ(metrics.descent, std::round(expected.descent));
}

// A normal line is exactly its rounded line height even when the metrics round down: DejaVu Sans at 14 px has
// an ascent of 12.99 and a descent of 3.30, a 16 px line, not 16.3.
TEST_F(TextMetricsTest, NormalLineIsTheRoundedHeightWhenMetricsRoundDown) {
  auto dejavu = zog::text::FontFace::from_bytes(zog::text::testing::read_font_file(zog::text::testing::kDejaVuSans), 0);
  ASSERT_TRUE(dejavu);
  const zog::text::ScaledMetrics font = dejavu->scaled_metrics(14.0f);
  ASSERT_LT(std::round(font.ascent) + std::round(font.descent), font.ascent + font.descent);
  css::ComputedStyle style = text_style("DejaVu Sans");
  style.font.size = 14.0f;
  const FontLineMetrics metrics = measure_styled_text(*provider_, style, 1.0f);
  EXPECT_EQ(metrics.ascent, std::round(font.ascent));
  EXPECT_EQ(metrics.descent, std::round(font.descent));
  EXPECT_EQ(metrics.ascent + metrics.descent + metrics.leading,
            std::round(font.ascent) + std::round(font.descent) + std::round(font.line_gap));
}

// The font's metrics are kept once per font: a normal line asked after a set line height of the same font
// still gets the font's own rounded line, and the set one is never shorter than the font's rounded ascent and
// descent.
TEST_F(TextMetricsTest, NormalAndSetLineHeightsOfOneFontShareItsMetrics) {
  auto dejavu = zog::text::FontFace::from_bytes(zog::text::testing::read_font_file(zog::text::testing::kDejaVuSans), 0);
  ASSERT_TRUE(dejavu);
  const zog::text::ScaledMetrics font = dejavu->scaled_metrics(14.0f);
  css::ComputedStyle set = text_style("DejaVu Sans", 14.0f);
  set.line_height = css::LineHeight::number(0.5f);
  const FontLineMetrics tight = measure_styled_text(*provider_, set, 1.0f);
  EXPECT_EQ(tight.ascent + tight.descent, std::round(font.ascent) + std::round(font.descent));
  EXPECT_GE(tight.ascent + tight.descent + tight.leading, tight.ascent + tight.descent);
  css::ComputedStyle normal = set;
  normal.line_height = css::LineHeight{};
  const FontLineMetrics metrics = measure_styled_text(*provider_, normal, 1.0f);
  EXPECT_EQ(metrics.ascent, std::round(font.ascent));
  EXPECT_EQ(metrics.ascent + metrics.descent + metrics.leading,
            std::round(font.ascent) + std::round(font.descent) + std::round(font.line_gap));
}

// Line metrics asked for styles in turn, forwards and then backwards: each answer is its own style's, whether the
// style differs in family (spaces around a family name change nothing), in font size, or only in the kind of
// its line height (a number 2 against a length of 2 px).
TEST_F(TextMetricsTest, LineMetricsFollowEachStyleAskedInTurn) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  css::ComputedStyle numbered = text_style();
  numbered.line_height = css::LineHeight::number(2.0f);
  css::ComputedStyle lengthed = text_style();
  lengthed.line_height = css::LineHeight::length(2.0f);
  const std::vector<css::ComputedStyle> styles = {
      text_style(), text_style("DejaVu Sans"), text_style("  DejaVu Sans "), text_style("DejaVu Sans", 32.0f),
      numbered,     lengthed};
  std::vector<web::LineMetrics> forwards;
  for (const css::ComputedStyle& style : styles) forwards.push_back(measurer.line_metrics(style));
  for (std::size_t i = styles.size(); i-- > 0;) EXPECT_EQ(measurer.line_metrics(styles[i]), forwards[i]) << i;
  EXPECT_NE(forwards[0], forwards[1]);
  EXPECT_EQ(forwards[1], forwards[2]);
  EXPECT_GT(forwards[3].ascent, forwards[1].ascent);
  EXPECT_EQ(forwards[4].ascent + forwards[4].descent + forwards[4].line_gap, 32.0f);
  // A 2 px line height is raised to the font's own height, leaving no more than its line gap.
  EXPECT_LT(forwards[5].line_gap, forwards[4].line_gap);
  EXPECT_EQ(forwards[5].ascent, forwards[4].ascent);
}

TEST(MeasureTextTest, SpacingAndRounding) {
  FakeProvider provider(10.003f / 3.0f);
  TextRunStyle style;
  EXPECT_EQ(measure_text(provider, "", style), 0.0f);
  EXPECT_EQ(provider.runs_measured, 0);
  // 10.003 px is kept as 10.015625.
  EXPECT_EQ(measure_text(provider, "abc", style), 10.015625f);
  style.letter_spacing = 2.0f;  // three clusters: two gaps
  EXPECT_EQ(measure_text(provider, "abc", style), c64(10.003f + 4.0f));
  style.letter_spacing = 0.0f;
  style.word_spacing = 5.0f;  // one space, one no-break space
  EXPECT_EQ(measure_text(provider, "a\u00A0c", style), c64(4.0f * 10.003f / 3.0f + 5.0f));
  EXPECT_EQ(measure_text(provider, "a c", style), c64(10.003f + 5.0f));
  // Device pixels are divided back to CSS pixels.
  style.word_spacing = 0.0f;
  style.scale = 2.0f;
  EXPECT_EQ(measure_text(provider, "abc", style), 10.015625f);
}

// A long ASCII word (a base64 text, a minified file) is measured from its characters' advances and their pairs',
// asked once per font, not shaped: the width of 20 MB stays exact where a float running total would have
// stalled, and the spacings count per character and per space.
TEST(MeasureTextTest, ALongAsciiTextIsTheSumOfItsCharactersAdvances) {
  FakeProvider provider(7.25f);
  TextRunStyle style;
  style.size = 16.0f;
  const std::string word(std::size_t{20} << 20, 'x');
  EXPECT_EQ(measure_text(provider, word, style), 7.25f * static_cast<float>(word.size()));
  EXPECT_LE(provider.runs_measured, 95 + 95 * 95) << "a question per printable character and pair, none per piece";
  style.letter_spacing = 1.0f;
  style.word_spacing = 3.0f;
  const std::string spaced = std::string(20'000, 'a') + " " + std::string(20'000, 'b');
  EXPECT_EQ(measure_text(provider, spaced, style), c64(7.25f * 40'001.0f + 40'000.0f + 3.0f));
  // At twice the scale the device advances halve back to the same CSS width.
  style = TextRunStyle{};
  style.scale = 2.0f;
  EXPECT_EQ(measure_text(provider, word, style), 7.25f * static_cast<float>(word.size()));
}

TEST_F(TextMetricsTest, ALongAsciiWordMeasuresAsItsShapedPiecesDo) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  const css::ComputedStyle style = text_style();
  std::string piece;
  for (int i = 0; i < 100; ++i) piece += "Base64+/Text0123456789";
  std::string word;
  for (int i = 0; i < 20; ++i) word += piece;  // 44,000 bytes
  const float shaped = 20.0f * measurer.measure_text_for_layout(piece, style);
  // Kerned pairs ("Te") count as shaping counts them; only the pieces' seams may differ.
  EXPECT_NEAR(measurer.measure_text_for_layout(word, style), shaped, 20.0f);
}

// A provider made at the address of a destroyed one, or fonts registered since, never reuse cached widths.
TEST(MeasureTextTest, CachesDoNotOutliveTheirProviderOrFonts) {
  alignas(FakeProvider) unsigned char storage[sizeof(FakeProvider)];
  TextRunStyle style;
  auto* first = new (storage) FakeProvider(10.0f);
  EXPECT_EQ(measure_text(*first, "abc", style), 30.0f);
  first->~FakeProvider();
  auto* second = new (storage) FakeProvider(20.0f);
  EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
  EXPECT_EQ(measure_text(*second, "abc", style), 60.0f);
  second->~FakeProvider();
}

TEST_F(TextMetricsTest, RegisteredFontReplacesCachedWidthsAndMetrics) {
  const ProviderTextMeasurer measurer(*provider_, 1.0f);
  const css::ComputedStyle style = text_style("Webby");
  const float before = measurer.measure_text_for_layout("iiii", style);
  const web::LineMetrics metrics_before = measurer.line_metrics(style);
  EXPECT_EQ(before, c64(liberation_px(U"iiii")));  // an unknown family draws with the default face
  auto added = provider_->register_font_bytes(
      "Webby", zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono), 400, false);
  ASSERT_TRUE(added && *added);
  const float mono = measurer.measure_text_for_layout("iiii", text_style("DejaVu Sans Mono"));
  EXPECT_EQ(measurer.measure_text_for_layout("iiii", style), mono);
  EXPECT_NE(mono, before);
  EXPECT_NE(measurer.line_metrics(style), metrics_before);
}

// Many texts of many lengths (around the longest a thread keeps for itself), under two providers and two
// spacings, asked twice over: every answer is the width of its own text, whatever was asked before it.
TEST(MeasureTextTest, RepeatedQuestionsGetEachTextsOwnWidth) {
  const FakeProvider narrow(2.0f);
  const FakeProvider wide(3.0f);
  TextRunStyle spaced;
  spaced.letter_spacing = 1.0f;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t length = 1; length <= 34; ++length) {
      for (int variant = 0; variant < 150; ++variant) {
        const std::string text = std::string(length - 1, 'w') + static_cast<char>('0' + variant % 75);
        const float count = static_cast<float>(length);
        const FakeProvider& provider = variant % 2 == 0 ? narrow : wide;
        const float advance = variant % 2 == 0 ? 2.0f : 3.0f;
        ASSERT_EQ(measure_text(provider, text, TextRunStyle{}), advance * count) << text;
        ASSERT_EQ(measure_text(provider, text, spaced), advance * count + (count - 1.0f)) << text;
      }
    }
  }
}

TEST(MeasureTextTest, CacheEmptiesWhenFullExceptForKnownKeys) {
  FakeProvider provider(8.0f);
  TextRunStyle style;
  std::size_t n = 0;
  while (measure_text_cache_size() < 8192) (void)measure_text(provider, "text " + std::to_string(n++), style);
  const int measured = provider.runs_measured;
  (void)measure_text(provider, "text " + std::to_string(n - 1), style);
  EXPECT_EQ(provider.runs_measured, measured);
  EXPECT_EQ(measure_text_cache_size(), 8192u);
  (void)measure_text(provider, "one more", style);
  EXPECT_EQ(measure_text_cache_size(), 1u);
}

TEST(StyledTextTest, MetricsCacheEmptiesWhenFullAndClampsTheWeightAsked) {
  FakeProvider provider(8.0f);
  css::ComputedStyle style = text_style("Any", 10.0f);
  float size = 10.0f;
  while (font_metrics_cache_size() < 1024) {
    style.font.size = (size += 0.25f);
    (void)measure_styled_text(provider, style, 1.0f);
  }
  (void)measure_styled_text(provider, style, 1.0f);
  EXPECT_EQ(font_metrics_cache_size(), 1024u);
  style.font.size = 9.0f;
  style.font.weight.value = 50.0f;
  (void)measure_styled_text(provider, style, 1.0f);
  EXPECT_EQ(font_metrics_cache_size(), 1u);
  EXPECT_EQ(provider.last_weight, 100);
  style.font.weight.value = 950.0f;
  (void)measure_styled_text(provider, style, 1.0f);
  EXPECT_EQ(provider.last_weight, 900);
}

TEST(StyledTextTest, NoMetricsAndNoInkGiveZeros) {
  FakeProvider provider(8.0f, false);
  const FontLineMetrics metrics = measure_styled_text(provider, text_style("Any"), 1.0f);
  EXPECT_EQ(metrics, (FontLineMetrics{}));
}

// The size pass handed the real measurer lays text out at its font's advances, not the fixed 8 px ones.
TEST_F(TextMetricsTest, SizePassUsesTheFontsAdvances) {
  web::testing::FakeLayoutHost host;
  host.add(std::nullopt, web::testing::block_style(), "html");
  css::ComputedStyle block = web::testing::block_style();
  block.font.family = std::string("Liberation Sans");
  const web::NodeId div = host.add(0, block);
  const web::NodeId text = host.add_text(div, "Hello");
  host.node(text).style = text_style();
  const web::SizePassOutput out = web::compute_sizes(host, 800.0f, 600.0f, ProviderTextMeasurer(*provider_, 1.0f));
  ASSERT_TRUE(out.text_fragments.contains(text));
  ASSERT_EQ(out.text_fragments.at(text).size(), 1u);
  EXPECT_EQ(out.text_fragments.at(text)[0].width, c64(liberation_px(U"Hello")));
  EXPECT_NE(out.text_fragments.at(text)[0].width, 5 * web::testing::FixedAdvanceTextMeasurer::kAdvance);
}

// From markup to positioned text: a parsed page, styled in Liberation Sans 16 px, laid out by both passes.
TEST_F(TextMetricsTest, PipelineLaysTextOutAtTheFontsAdvances) {
  const std::string html = "<!doctype html><body><p>Hello</p></body>";
  web::ViewDocument document = web::build_view_document(html, web::FetchedTexts{}).document;
  std::optional<web::NodeId> text;
  for (auto& [id, node] : document.nodes) {
    if (node.kind.is_element()) css::apply_ua_element_defaults(node.computed_style.make_mut(), node.tag.as_str(), 16.0f, false);
    node.computed_style.make_mut().font.family = std::string("Liberation Sans");
    node.computed_style.make_mut().font.size = 16.0f;
    if (!node.kind.is_element() && node.parent && document.nodes.at(*node.parent).tag.as_str() == "p") text = id;
  }
  ASSERT_TRUE(text);
  const web::ViewDocumentLayoutHost host = web::build_whole_document_host(document.nodes, document.root);
  const web::SizePassOutput sizes = web::compute_sizes(host, 800.0f, 600.0f, ProviderTextMeasurer(*provider_, 1.0f));
  web::compute_positions(document, sizes);
  const std::vector<web::PositionedTextFragment>& fragments = web::geometry(document, *text).text_fragments;
  ASSERT_EQ(fragments.size(), 1u);
  EXPECT_EQ(fragments[0].text, "Hello");
  EXPECT_EQ(fragments[0].width, c64(liberation_px(U"Hello")));
  EXPECT_NE(fragments[0].width, 5 * web::testing::FixedAdvanceTextMeasurer::kAdvance);
}

}  // namespace
}  // namespace morva::scene
