#include "zog-draw/text/system_text_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "zog-text/testing/test_fonts.h"

namespace zog::draw {
namespace {

using zog::text::FontFace;
using zog::text::testing::TestFonts;

class TextProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(created) << created.error().message();
    provider_ = *created;
  }

  // Whether the face is the one of the named file in the test fonts (mapped files are shared while in use).
  bool is_file(const FontFace& face, const std::string& file_name) const {
    for (const auto& info : fonts_.database()->faces()) {
      if (std::filesystem::path(info.path).filename() != file_name) continue;
      auto data = fonts_.database()->face_data(info);
      return data && *data == face.data();
    }
    return false;
  }

  TextRunRequest request(std::string text, std::optional<std::string> family = std::nullopt, float weight = 400,
                         bool italic = false) const {
    TextRunRequest r;
    r.text = std::move(text);
    r.family = std::move(family);
    r.size = 16;
    r.weight = weight;
    r.italic = italic;
    return r;
  }

  TestFonts fonts_;
  std::shared_ptr<SystemTextProvider> provider_;
};

TEST(TextProviderConstruction, NoFontsIsAnError) {
  TestFonts empty(false);
  auto provider = SystemTextProvider::create(empty.database());
  ASSERT_FALSE(provider);
  EXPECT_EQ(provider.error().message(), "no suitable system font found for zog-text");
}

TEST(FontFamilyList, ParsesNamesAndGenerics) {
  EXPECT_EQ(parse_font_family_list("'Segoe UI', sans-serif"),
            (std::vector<FontFamilySpec>{{std::string("Segoe UI")}, {GenericFamily::SansSerif}}));
  EXPECT_EQ(parse_font_family_list(" \"A B\" ,, SYSTEM-UI,BlinkMacSystemFont,ui-monospace, '"),
            (std::vector<FontFamilySpec>{{std::string("A B")}, {GenericFamily::SystemUi}, {GenericFamily::SystemUi},
                                         {GenericFamily::Monospace}, {std::string("'")}}));
  EXPECT_EQ(family_cache_key({std::string("Segoe UI")}), "segoe ui");
  EXPECT_EQ(family_cache_key({GenericFamily::SansSerif}), "__generic_sans-serif__");
  EXPECT_EQ(debug_form({std::string("Segoe UI")}), "Name(\"Segoe UI\")");
  EXPECT_EQ(debug_form({GenericFamily::SansSerif}), "Generic(SansSerif)");
}

TEST(FaceVariants, SortedByWeightOneFacePerWeight) {
  const FontFace face = *FontFace::from_bytes(zog::text::testing::read_font_file(zog::text::testing::kDejaVuSans), 0);
  WeightedFaces list;
  add_face_variant(list, 700, face);
  add_face_variant(list, 300, face);
  add_face_variant(list, 700, face);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, 300);
  EXPECT_EQ(list[1].first, 700);
}

TEST_F(TextProviderTest, DefaultFaces) {
  EXPECT_TRUE(is_file(provider_->regular(), "LiberationSans-Regular.ttf"));
  ASSERT_TRUE(provider_->bold() && provider_->italic() && provider_->monospace());
  EXPECT_TRUE(is_file(*provider_->bold(), "LiberationSans-Bold.ttf"));
  EXPECT_TRUE(is_file(*provider_->italic(), "LiberationSans-Italic.ttf"));
  EXPECT_TRUE(is_file(*provider_->monospace(), "DejaVuSansMono.ttf"));
  EXPECT_FALSE(provider_->emoji());
}

TEST_F(TextProviderTest, RunWithoutFamilyPicksDefaultFaces) {
  EXPECT_TRUE(is_file(provider_->resolve_family(request("a", std::nullopt, 600)), "LiberationSans-Bold.ttf"));
  EXPECT_TRUE(is_file(provider_->resolve_family(request("a", std::nullopt, 599.4f)), "LiberationSans-Regular.ttf"));
  EXPECT_TRUE(is_file(provider_->resolve_family(request("a", std::nullopt, 700, true)), "LiberationSans-Italic.ttf"));
}

TEST_F(TextProviderTest, ResolvedFamilyServesOtherWeightsFromItsEntry) {
  for (const auto& [weight, file] : std::vector<std::pair<float, std::string>>{
           {300, "LiberationSans-Regular.ttf"}, {500, "LiberationSans-Regular.ttf"},
           {550, "LiberationSans-Bold.ttf"}, {800, "LiberationSans-Bold.ttf"}}) {
    EXPECT_TRUE(is_file(provider_->resolve_family(request("a", "Liberation Sans", weight)), file)) << weight;
  }
  // A list moves on past a family that is not installed; a generic resolves through fontconfig's choice.
  EXPECT_TRUE(is_file(provider_->resolve_family(request("a", "'Comic Sans MS', monospace")), "DejaVuSansMono.ttf"));
  EXPECT_TRUE(is_file(provider_->resolve_family(request("a", "Nothing Here")), "LiberationSans-Regular.ttf"));
}

TEST_F(TextProviderTest, MeasureRunIsTheHmtxSum) {
  const float expected =
      static_cast<float>(zog::text::testing::hmtx_advance_sum(zog::text::testing::kLiberationSansRegular,
                                                              U"Hello, world")) * 16 / 2048;
  EXPECT_FLOAT_EQ(provider_->measure_run(request("Hello, world", "Liberation Sans")), expected);
  EXPECT_EQ(provider_->measure_run(request("")), 0);
  float advances = 0;
  for (const auto& [cluster, advance] : provider_->glyph_advances("Hello, world", 16)) advances += advance;
  EXPECT_FLOAT_EQ(advances, expected);
}

// Ink comes from the glyphs' hinted boxes at the device size: whole pixels from the baseline, y downward.
TEST_F(TextProviderTest, RunInkBounds) {
  const std::optional<RunInkBounds> x = provider_->run_ink_bounds(request("x", "Liberation Sans"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->bottom, 0);
  EXPECT_GE(x->top, -10);
  EXPECT_LE(x->top, -8);
  EXPECT_EQ(x->top, std::round(x->top));
  const std::optional<RunInkBounds> xg = provider_->run_ink_bounds(request("xg", "Liberation Sans"));
  ASSERT_TRUE(xg);
  EXPECT_EQ(xg->top, x->top);
  EXPECT_GT(xg->bottom, 2);
  // Twice the device size, about twice the ink.
  TextRunRequest big = request("x", "Liberation Sans");
  big.size = 32;
  EXPECT_NEAR(provider_->run_ink_bounds(big)->top, 2 * x->top, 1.0f);
  EXPECT_EQ(provider_->run_ink_bounds(request("   ")), std::nullopt);
  EXPECT_EQ(provider_->run_ink_bounds(request("")), std::nullopt);
  EXPECT_EQ(run_ink_bounds(static_cast<const TextProvider&>(*provider_), request("x", "Liberation Sans")), x);
}

TEST_F(TextProviderTest, FallbackPiecesByScript) {
  // Latin in the primary face, then a Devanagari or a CJK character (three UTF-8 bytes) in a face that has it.
  for (const auto& [text, fallback] : {std::pair<std::string, const char*>{"abc\u0915", "NotoSansDevanagari-Regular.ttf"},
                                       {"abc\u4E2D", "wqy-microhei.ttc"}}) {
    const FontFace primary = provider_->resolve_family(request(text));
    const std::vector<FontRun> pieces = provider_->split_font_runs(request(text), primary);
    ASSERT_EQ(pieces.size(), 2u) << text;
    EXPECT_EQ(pieces[0].start, 0u);
    EXPECT_EQ(pieces[0].end, 3u);
    EXPECT_TRUE(is_file(pieces[0].face, "LiberationSans-Regular.ttf"));
    EXPECT_EQ(pieces[1].start, 3u);
    EXPECT_EQ(pieces[1].end, 6u);
    EXPECT_TRUE(is_file(pieces[1].face, fallback)) << text;
  }
  const FontFace primary = provider_->resolve_family(request("abc"));

  EXPECT_TRUE(provider_->split_font_runs(request(""), primary).empty());
  const std::vector<FontRun> spaces = provider_->split_font_runs(request("   "), primary);
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_TRUE(spaces[0].face.same_face(primary));
}

TEST_F(TextProviderTest, FallbackFacesFollowTheRunsWeight) {
  // Asked for in this order, a face found for one weight must not serve the other.
  for (const auto& [weight, file] : {std::pair<std::uint16_t, const char*>{400, "NotoSansDevanagari-Regular.ttf"},
                                     {700, "NotoSansDevanagari-Bold.ttf"},
                                     {400, "NotoSansDevanagari-Regular.ttf"}}) {
    const std::optional<FontFace> face = provider_->fallback_face_for_char(U'\u0915', weight, false);
    ASSERT_TRUE(face);
    EXPECT_TRUE(is_file(*face, file)) << weight;
  }
  const std::string text = "ab\u0915";
  const std::vector<FontRun> bold =
      provider_->split_font_runs(request(text, std::nullopt, 700), provider_->resolve_family(request(text, {}, 700)));
  ASSERT_EQ(bold.size(), 2u);
  EXPECT_TRUE(is_file(bold[1].face, "NotoSansDevanagari-Bold.ttf"));
}

// Without Noto CJK, Chinese, Japanese and Korean text falls back to the CJK face a Debian desktop installs.
TEST_F(TextProviderTest, CjkFallsBackToTheInstalledCjkFace) {
  for (const char32_t c : {U'\u65E5', U'\u3042', U'\uD55C'}) {
    const std::optional<FontFace> face = provider_->fallback_face_for_char(c, 400, false);
    ASSERT_TRUE(face) << static_cast<std::uint32_t>(c);
    EXPECT_TRUE(is_file(*face, "wqy-microhei.ttc")) << static_cast<std::uint32_t>(c);
    EXPECT_TRUE(face_covers_char(*face, c));
  }
}

// With the scripts' own Noto faces installed too, fontconfig still ranks the preferred sans-serif face, DejaVu
// Sans, which has Arabic and Hebrew, ahead of them: the fallback follows it, as the system's other programs do.
TEST(TextProviderFallback, ArabicAndHebrewTakeTheFaceFontconfigRanksFirst) {
  TestFonts fonts(true, {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                         "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"});
  auto created = SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(created) << created.error().message();
  const std::shared_ptr<SystemTextProvider> provider = *created;
  const auto file_of = [&](const FontFace& face) -> std::string {
    for (const auto& info : fonts.database()->faces()) {
      auto data = fonts.database()->face_data(info);
      if (data && *data == face.data()) return std::filesystem::path(info.path).filename().string();
    }
    return "none";
  };
  // The second letter of each script comes after the first has found its face.
  for (const char32_t c : {U'\u0645', U'\u0631', U'\u05E9', U'\u05DC'}) {
    const std::optional<FontFace> face = provider->fallback_face_for_char(c, 400, false);
    ASSERT_TRUE(face) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(file_of(*face), "DejaVuSans.ttf") << static_cast<std::uint32_t>(c);
  }
  // A letter DejaVu Sans lacks goes on to the script's own face.
  const std::optional<FontFace> rare = provider->fallback_face_for_char(U'\u0608', 400, false);
  ASSERT_TRUE(rare);
  EXPECT_EQ(file_of(*rare), "NotoSansArabic-Regular.ttf");
}

TEST_F(TextProviderTest, SymbolsGoToTheSymbolFontAndMeasureAtLeastOneEm) {
  const std::string arrow = "\u2192";
  const FontFace primary = provider_->resolve_family(request(arrow));
  ASSERT_TRUE(face_covers_char(primary, U'\u2192'));
  const std::vector<FontRun> pieces = provider_->split_font_runs(request(arrow), primary);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(is_file(pieces[0].face, "NotoSansSymbols-Regular.ttf"));
  EXPECT_GE(provider_->measure_run(request(arrow)), 16);
}

// A character that none of the fallback lists' families has is drawn with the face fontconfig picks for it, not
// left to the primary face's empty box; the space after it is the primary face's again, as layout measures it.
TEST_F(TextProviderTest, CharactersNoListedFamilyHasTakeFontconfigsFace) {
  const std::string text = "a\u2315 b";
  const FontFace primary = provider_->resolve_family(request(text));
  ASSERT_FALSE(face_covers_char(primary, U'\u2315'));
  const std::vector<FontRun> pieces = provider_->split_font_runs(request(text), primary);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(pieces[0].face.same_face(primary));
  EXPECT_TRUE(face_covers_char(pieces[1].face, U'\u2315'));
  EXPECT_EQ(pieces[2].start, 4u);
  EXPECT_TRUE(pieces[2].face.same_face(primary));
}

TEST(VariationSettings, OpticalSizeForSystemUi) {
  TextRunRequest r;
  r.size = 26;
  r.logical_size = 13;
  r.family = "system-ui, sans-serif";
  EXPECT_EQ(font_variation_settings(400, r, false)[1].value, 20);
  r.family = "sans-serif";
  EXPECT_EQ(font_variation_settings(400, r, false)[1].value, 17);
  const auto italic = font_variation_settings(700, r, true);
  EXPECT_EQ(italic[0].value, 700);
  EXPECT_EQ(italic[2].value, 1);
  EXPECT_EQ(italic[3].value, -12);
  EXPECT_EQ(single_symbol_char("\u25B6", 0.5f), std::make_pair(true, 1.0f));
  EXPECT_EQ(single_symbol_char("ab", 12), std::make_pair(false, 12.0f));
}

TEST_F(TextProviderTest, Registration) {
  std::mt19937 rng(3);
  std::vector<std::uint8_t> noise(2048);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  auto bad = provider_->register_font_bytes("X", noise, 400, false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid font data for 'X': invalid font data");
  EXPECT_EQ(provider_->font_generation(), 0u);

  const auto bytes = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  EXPECT_EQ(provider_->register_font_bytes("My Mono", bytes, 400, false), true);
  EXPECT_EQ(provider_->font_generation(), 1u);
  EXPECT_EQ(provider_->register_font_bytes("my mono", bytes, 400, false), false);
  EXPECT_EQ(provider_->font_generation(), 1u);

  // The registered face answers line metrics and resolution without a database query.
  const FontFace mono = *FontFace::from_bytes(bytes, 0);
  const auto metrics = provider_->family_line_metrics(16, "'My Mono', serif", 400, false);
  ASSERT_TRUE(metrics);
  EXPECT_FLOAT_EQ(metrics->ascent, mono.scaled_metrics(16).ascent);
  EXPECT_EQ(provider_->family_line_metrics(16, "Unresolved", 400, false), provider_->line_metrics(16));
  EXPECT_EQ(provider_->line_metrics(0), provider_->line_metrics(1));
  EXPECT_FLOAT_EQ(provider_->measure_run(request("iii", "My Mono")), provider_->measure_run(request("MMM", "My Mono")));
}

// A page's web face named like an installed family ("DejaVu Sans", with the advances of a monospaced face) is
// seen by that page's scope alone: the shell's provider and another page's scope measure as before, and the
// faces go with the scope.
TEST_F(TextProviderTest, AFontScopeKeepsItsFacesToItself) {
  const TextRunRequest run = request("iiiiiiii", std::string("'DejaVu Sans'"));
  const float installed = provider_->measure_run(run);
  std::shared_ptr<SystemTextProvider> page_a = SystemTextProvider::create_scope(provider_);
  std::shared_ptr<SystemTextProvider> page_b = SystemTextProvider::create_scope(provider_);
  EXPECT_NE(page_a->serial(), provider_->serial()) << "measurement caches key by the scope";

  const auto mono = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  EXPECT_EQ(page_a->register_font_bytes("DejaVu Sans", mono, 400, false), true);
  EXPECT_EQ(page_a->register_font_bytes("DejaVu Sans", mono, 400, false), false) << "known already";
  EXPECT_GT(page_a->measure_run(run), installed * 1.3f);
  EXPECT_FLOAT_EQ(provider_->measure_run(run), installed);
  EXPECT_FLOAT_EQ(page_b->measure_run(run), installed);
  EXPECT_EQ(provider_->font_generation(), 0u);

  // What the shell registers reaches every scope, behind the scope's own faces.
  EXPECT_EQ(provider_->register_font_bytes("Shell Mono", mono, 400, false), true);
  EXPECT_FLOAT_EQ(page_b->measure_run(request("iiiiiiii", std::string("'Shell Mono'"))),
                  page_a->measure_run(run));
  EXPECT_GT(page_b->font_generation(), 0u) << "a scope's caches see the shell's registrations";

  std::weak_ptr<SystemTextProvider> gone = page_a;
  page_a.reset();
  EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace zog::draw
