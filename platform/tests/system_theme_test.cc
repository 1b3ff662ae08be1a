/*
 * Checks how a light or dark preference is read: first the parsing of a setting's text, then the
 * choice between the GTK_THEME variable and a program that prints the setting. Shell scripts in
 * temporary folders, passed in by path, take that program's place. Cases meant to reach a script
 * clear GTK_THEME first, since a value there decides alone.
 */
#include "platform/theme/system_theme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"

namespace {

using morva::base::testing::ScopedEnv;
using morva::base::testing::TempDir;

// A stand-in for gsettings that prints `printed` and ends with `status`, after checking it was asked for the
// colour-scheme key.
std::string fake_gsettings(const TempDir& dir, const std::string& printed, int status = 0) {
  // The check exits 9 before anything is printed, so a wrong query looks like a failed one.
  // `printed` lands inside double quotes in the script: single quotes pass through as they are,
  // but `$`, backquotes and double quotes would be read by the shell.
  const std::filesystem::path path = dir.write(
      "gsettings", "#!/bin/sh\n"
                   "[ \"$1 $2 $3\" = \"get org.gnome.desktop.interface color-scheme\" ] || exit 9\n"
                   "printf '%s\\n' \"" + printed + "\"\nexit " + std::to_string(status) + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

TEST(SystemThemeTest, ColorSchemeSettingValues) {
  EXPECT_EQ(platform::light_from_color_scheme_setting("'prefer-dark'\n"), false);
  EXPECT_EQ(platform::light_from_color_scheme_setting("'prefer-light'"), true);
  EXPECT_EQ(platform::light_from_color_scheme_setting("'default'\n"), true);
  EXPECT_EQ(platform::light_from_color_scheme_setting("prefer-dark"), std::nullopt) << "not gsettings' quoting";
  EXPECT_EQ(platform::light_from_color_scheme_setting(""), std::nullopt);
}

TEST(SystemThemeTest, GtkThemeDecidesBeforeTheDesktopSetting) {
  TempDir dir;
  const std::string dark = fake_gsettings(dir, "'prefer-dark'");
  {
    ScopedEnv env{{"GTK_THEME", "Adwaita"}};
    EXPECT_TRUE(platform::apps_use_light_theme(dark)) << "a light GTK_THEME wins over a dark setting";
  }
  {
    ScopedEnv env{{"GTK_THEME", "Adwaita:dark"}};
    EXPECT_FALSE(platform::apps_use_light_theme(dark));
  }
  ScopedEnv env{{"GTK_THEME", std::nullopt}};
  EXPECT_FALSE(platform::apps_use_light_theme(dark)) << "no GTK_THEME: the desktop setting";
}

TEST(SystemThemeTest, UnreadableDesktopSettingIsLight) {
  ScopedEnv env{{"GTK_THEME", std::nullopt}};
  TempDir dir;
  EXPECT_TRUE(platform::apps_use_light_theme((dir.path() / "no-such-program").string()));
  // The script prints a dark setting but exits 1, so a light answer shows that the exit status
  // outweighs the output.
  EXPECT_TRUE(platform::apps_use_light_theme(fake_gsettings(dir, "'prefer-dark'", 1))) << "a failed query";
  TempDir other;
  EXPECT_TRUE(platform::apps_use_light_theme(fake_gsettings(other, "'something-new'")));
  EXPECT_EQ(platform::read_color_scheme_setting(fake_gsettings(other, "'prefer-dark'")), "'prefer-dark'\n");
}

}  // namespace
