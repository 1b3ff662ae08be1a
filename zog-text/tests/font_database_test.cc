/*
 * Checks which font file the database picks for a family, weight and style, for a generic family
 * and for a single character. Every test builds its own TestFonts, whose scratch configuration
 * fixes the set of fonts, so the answers don't depend on what else the machine has installed. The
 * results are compared mostly by file name, through two small helpers. The database belongs to the
 * TestFonts object, so a plain reference to it must not outlive that object.
 */
#include "zog-text/fontdb/font_database.h"

#include <gtest/gtest.h>

#include "zog-text/testing/test_fonts.h"

namespace zog::text {
namespace {

using testing::TestFonts;

std::optional<FaceInfo> find(const FontDatabase& db, QueryFamily family, std::uint16_t weight,
                             FontStyle style = FontStyle::Normal) {
  // A named vector, so that the family list lives through the whole query call. The 100 beside the
  // weight is the same in all of these tests.
  const std::vector<QueryFamily> families = {std::move(family)};
  return db.query({families, weight, 100, style});
}

// A missing face becomes "none", so a failed match can stand in a table beside file names and
// shows up readably in a failure.
std::string file_of(const std::optional<FaceInfo>& face) {
  return face ? std::filesystem::path(face->path).filename().string() : "none";
}

TEST(FontDatabase, MatchesWeightAndStyleAsCssFonts) {
  TestFonts fonts;
  const FontDatabase& db = *fonts.database();
  struct Case {
    const char* family;
    std::uint16_t weight;
    FontStyle style;
    const char* file;
  };
  // With faces at 400 and 700 only, 500 and 300 both settle on Regular and 600 goes up to Bold.
  // Slant outranks weight: 700 Oblique takes the 400 Italic, the one slanted face, and not the
  // upright Bold. A family without a slanted face serves its upright one, and letter case in names
  // doesn't matter.
  for (const Case& c : {
           Case{"liberation sans", 700, FontStyle::Normal, "LiberationSans-Bold.ttf"},
           Case{"liberation sans", 500, FontStyle::Normal, "LiberationSans-Regular.ttf"},
           Case{"liberation sans", 600, FontStyle::Normal, "LiberationSans-Bold.ttf"},
           Case{"liberation sans", 300, FontStyle::Normal, "LiberationSans-Regular.ttf"},
           Case{"Liberation Sans", 400, FontStyle::Italic, "LiberationSans-Italic.ttf"},
           Case{"Liberation Sans", 700, FontStyle::Oblique, "LiberationSans-Italic.ttf"},
           Case{"DejaVu Sans", 400, FontStyle::Italic, "DejaVuSans.ttf"},
           Case{"Arial", 400, FontStyle::Normal, "LiberationSans-Regular.ttf"},
           Case{"ARIAL", 700, FontStyle::Normal, "LiberationSans-Bold.ttf"},
           Case{"Comic Sans MS", 400, FontStyle::Normal, "none"},
       }) {
    EXPECT_EQ(file_of(find(db, std::string(c.family), c.weight, c.style)), c.file) << c.family << " " << c.weight;
  }
}

// sans-serif is Arial, here through its metric stand-in although fontconfig's own sans-serif is DejaVu Sans;
// monospace's Courier New is neither installed nor aliased, so fontconfig's monospace serves.
TEST(FontDatabase, GenericFamiliesAreNamedFamiliesOrTheirStandIns) {
  TestFonts fonts;
  const FontDatabase& db = *fonts.database();
  EXPECT_EQ(db.generic_family(GenericFontFamily::SansSerif), "Liberation Sans");
  EXPECT_EQ(file_of(find(db, GenericFontFamily::SansSerif, 700)), "LiberationSans-Bold.ttf");
  EXPECT_EQ(db.generic_family(GenericFontFamily::Monospace), "DejaVu Sans Mono");
  EXPECT_EQ(file_of(find(db, GenericFontFamily::Monospace, 400)), "DejaVuSansMono.ttf");
}

TEST(FontDatabase, AListMovesOnPastAMissingFamily) {
  TestFonts fonts;
  const std::vector<QueryFamily> families = {std::string("Segoe UI"), std::string("DejaVu Sans")};
  EXPECT_EQ(file_of(fonts.database()->query({families, 400, 100, FontStyle::Normal})), "DejaVuSans.ttf");
}

// A character the page's families lack takes the face fontconfig picks for it; a character shown as an emoji by
// default takes a colour emoji face ahead of a monochrome face that also has it.
TEST(FontDatabase, FaceForACharacterIsFontconfigsChoice) {
  // The two extra files are needed below: one for U+2B58, the other for the colour magnifying
  // glass U+1F50D.
  TestFonts fonts(true, {testing::kNotoSansSymbols2, testing::kNotoColorEmoji});
  const FontDatabase& db = *fonts.database();
  const std::string telephone_recorder = file_of(db.face_for_char(U'\u2315', 400, FontStyle::Normal));
  // Either face is accepted for U+2315, since the choice between them is fontconfig's.
  EXPECT_TRUE(telephone_recorder == "DejaVuSansMono.ttf" || telephone_recorder == "NotoSansSymbols-Regular.ttf")
      << telephone_recorder;
  EXPECT_EQ(file_of(db.face_for_char(U'\U0001F50D', 400, FontStyle::Normal)), "NotoColorEmoji.ttf");
  EXPECT_EQ(file_of(db.face_for_char(U'\u2B58', 400, FontStyle::Normal)), "NotoSansSymbols2-Regular.ttf");
  // U+10FFFD is a private-use character that none of these fonts has, so there is no face and no
  // last-resort substitute.
  EXPECT_EQ(file_of(db.face_for_char(U'\U0010FFFD', 400, FontStyle::Normal)), "none");
  // The temporary TestFonts lives to the end of the full expression, so its database is still
  // there during the call.
  EXPECT_EQ(TestFonts(false).database()->face_for_char(U'a', 400, FontStyle::Normal), std::nullopt);
}

TEST(FontDatabase, EmptyConfigurationHasNoFaces) {
  TestFonts fonts(false);
  EXPECT_TRUE(fonts.database()->faces().empty());
  EXPECT_FALSE(find(*fonts.database(), GenericFontFamily::SansSerif, 400));
}

TEST(FontDatabase, OneMappingPerFile) {
  TestFonts fonts;
  const auto face = find(*fonts.database(), std::string("Liberation Sans"), 400);
  ASSERT_TRUE(face);
  auto a = fonts.database()->face_data(*face);
  auto b = fonts.database()->face_data(*face);
  ASSERT_TRUE(a && b);
  // Equal pointers show that the second request was given the first one's data.
  EXPECT_EQ(a->get(), b->get());
  // A copy that differs only in its path, so the failure can come from nothing but the absent
  // file.
  FaceInfo missing = *face;
  missing.path = "/nonexistent/font.ttf";
  EXPECT_FALSE(fonts.database()->face_data(missing));
}

}  // namespace
}  // namespace zog::text
