/*
 * Checks how a font database for SVG text is put together from the system's faces and from font
 * files registered at run time. Each test may add bytes to the shared registered list, then calls
 * register_svg_fonts and inspects the faces, generic family names and loaded byte count it
 * returns. Registration must come before that call, since the result is built from the list as it
 * stands then.
 */
#include "zog-draw/text/svg_font_database.h"

#include <gtest/gtest.h>

#include "zog-text/testing/test_fonts.h"

namespace zog::draw {
namespace {

using zog::text::GenericFontFamily;
using zog::text::testing::TestFonts;

// The registered list is process-wide: each test leaves it empty.
class SvgFontDatabaseTest : public ::testing::Test {
 protected:
  // The lock is a temporary that lasts until the end of the statement, so the list is cleared
  // under it and released at once.
  void TearDown() override { lock_registered_font_data().lock()->clear(); }

  static void add(std::vector<std::uint8_t> bytes) {
    lock_registered_font_data().lock()->push_back(
        std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
  }
};

TEST_F(SvgFontDatabaseTest, CopiesTheSystemDatabase) {
  const TestFonts fonts;
  const SvgFontDatabase db = register_svg_fonts(fonts.database());
  ASSERT_EQ(db.faces.size(), fonts.database()->faces().size());
  EXPECT_EQ(db.faces.front().info.path, fonts.database()->faces().front().path);
  for (int g = 0; g < 5; ++g) {
    // The array is indexed by the enum's numeric value, so the order of GenericFontFamily matters
    // here.
    EXPECT_EQ(db.generic_families[g], fonts.database()->generic_family(static_cast<GenericFontFamily>(g)));
  }
  EXPECT_FALSE(db.generic_families[static_cast<int>(GenericFontFamily::SansSerif)].empty());
  EXPECT_EQ(db.loaded_bytes, 0u);
  EXPECT_TRUE(db.family_faces.empty());
}

TEST_F(SvgFontDatabaseTest, RegisteredDataWithinTheLimit) {
  const TestFonts fonts;
  constexpr std::size_t kMiB = 1024 * 1024;
  // Not fonts: they add no face, but their bytes count.
  for (const std::size_t size : {40 * kMiB, 20 * kMiB, 10 * kMiB, 4 * kMiB}) add(std::vector<std::uint8_t>(size));
  const SvgFontDatabase db = register_svg_fonts(fonts.database());
  // 40 + 20 = 60 MiB fits, 10 more would make 70, and 4 brings the total to exactly 64, so the
  // limit itself is allowed.
  EXPECT_EQ(db.loaded_bytes, 64 * kMiB) << "the 10 MiB file is skipped, the 4 MiB one still fits";
  EXPECT_EQ(db.faces.size(), fonts.database()->faces().size());
}

TEST_F(SvgFontDatabaseTest, RegisteredFontServesEveryGenericWithoutSystemFonts) {
  // Built with false, the fixture supplies no system faces, so the registered file is the only one
  // in the result.
  const TestFonts none(false);
  const auto bytes = zog::text::testing::read_font_file(zog::text::testing::kLiberationSansBold);
  add(bytes);
  const SvgFontDatabase db = register_svg_fonts(none.database());
  ASSERT_EQ(db.faces.size(), 1u);
  EXPECT_EQ(db.loaded_bytes, bytes.size());
  const zog::text::FaceInfo& face = db.faces.front().info;
  ASSERT_FALSE(face.families.empty());
  EXPECT_EQ(face.families.front(), "Liberation Sans");
  EXPECT_EQ(face.weight, 700);
  ASSERT_TRUE(db.faces.front().data);
  for (const auto generic : {GenericFontFamily::Serif, GenericFontFamily::SansSerif, GenericFontFamily::Monospace}) {
    EXPECT_EQ(db.generic_families[static_cast<int>(generic)], "Liberation Sans");
  }
  // Cursive is not redirected to the registered family, unlike the three generics above.
  EXPECT_NE(db.generic_families[static_cast<int>(GenericFontFamily::Cursive)], "Liberation Sans");
}

}  // namespace
}  // namespace zog::draw
