/*
 * Checks how a configuration is put together: defaults first, then the first usable file among the
 * search places, then environment variables on top, and finally the rules that interpret the
 * finished values. The ConfigTest cases write real files in a scratch folder and change the
 * process's environment, so they depend on the fixture to clear and restore it and cannot share a
 * process with threads that use the same variables. The ConfigRulesTest cases work on records in
 * memory and need neither. Many tests build the expected record by editing a default one and
 * compare the two whole, so a side effect on another setting shows up as well.
 */
#include "engine-config/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

#include "morva-base/testing/temp_dir.h"

namespace morva::config {
namespace {

namespace fs = std::filesystem;

// Every variable the loader reads; each test starts with all of them unset and gets them back afterwards.
constexpr const char* kVariables[] = {
    "MORVA_CONFIG_FILE", "DEMO_SCENE",     "DEMO_FONT",    "DEMO_SUBPIXEL_OFFSET", "DEMO_SNAP_X",
    "DEMO_TEXT_SIZE",    "DEMO_LINE_PAD",  "USE_INTERMEDIATE", "DEBUG_RADIAL",     "MORVA_PATH_TOLERANCE",
    "USE_IR",            "MORVA_PACKAGE_PATH", "MORVA_DIAGNOSTICS", "MORVA_UA_HEADING_MARGINS", "MORVA_THEME",
    "MORVA_TEXT_FONT",   "MORVA_TEST_USIZE",
};

// A variable the loader reads but kVariables lacks would leak in from the shell that runs the
// tests, so the list has to grow with the loader. HOME is not in it; the one test that changes
// HOME restores it itself.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      // The value is copied into a string before unsetenv, which may invalidate the pointer getenv
      // returned. A variable set to empty is saved too, since that differs from being unset.
      if (const char* v = std::getenv(name)) saved_[name] = v;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Everything is unset first, because a variable that a test set but that was absent before has
    // no entry in saved_ and would otherwise stay for the next test. This also runs after a failed
    // ASSERT.
    for (const char* name : kVariables) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path folder(const std::string& name) {
    fs::path p = root_ / name;
    // A folder that already exists is no error, so asking for the same name again returns the same
    // folder with its content.
    fs::create_directories(p);
    return p;
  }
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream truncates an existing file and closes at the end of the statement, so
    // the text is complete on disk before the loader opens it.
    std::ofstream(path) << text;
  }
  // A search whose places are all empty folders of their own.
  ConfigSearch empty_search() {
    // The first member is the path of the explicitly named file, absent here. A second call within
    // one test names the same three folders, so files written into them in between are found.
    return ConfigSearch{std::nullopt, folder("cwd"), folder("exe"), folder("home")};
  }

  // Must be declared before root_, which is initialised from it.
  morva::base::testing::TempDir scratch_;
  const fs::path& root_ = scratch_.path();
  std::map<std::string, std::string> saved_;
};

TEST_F(ConfigTest, NoFileAndNoVariablesGivesDefaults) {
  const MorvaConfig config = load_config(empty_search());
  // This comparison alone would still pass if a default changed, because both sides would change
  // together. The checks that follow pin the individual values.
  EXPECT_EQ(config, MorvaConfig{});
  EXPECT_TRUE(config.rendering.use_intermediate);
  EXPECT_TRUE(config.ir.use_ir);
  EXPECT_EQ(config.rendering.smaa_auto_max_scale_factor, 1.25f);
  EXPECT_FALSE(config.rendering.enable_smaa);
  EXPECT_FALSE(config.rendering.smaa_mode.has_value());
  EXPECT_FALSE(config.text.font.has_value());
  EXPECT_FALSE(config.ir.default_url.has_value());
  EXPECT_EQ(config.lumo.llm.provider, "anthropic");

  // The process's own places: an empty working folder and an empty home give the same record.
  const fs::path previous = fs::current_path();
  const char* home = std::getenv("HOME");
  // Copied because the setenv below may invalidate `home`; after that the pointer serves only to
  // tell whether HOME was set.
  const std::string saved_home = home ? home : "";
  fs::current_path(folder("real-cwd"));
  ::setenv("HOME", folder("real-home").c_str(), 1);
  const MorvaConfig real = load_config();
  // Working folder and HOME belong to the whole process and the fixture does not restore them, so
  // both are put back before the result is checked.
  fs::current_path(previous);
  if (home) ::setenv("HOME", saved_home.c_str(), 1); else ::unsetenv("HOME");
  EXPECT_EQ(real, MorvaConfig{});
}

TEST_F(ConfigTest, SearchOrderPassesOverUnusableCandidates) {
  struct Case {
    const char* name;
    std::optional<std::string> variable_file;  // text written at the variable's path; nullopt: no file there
    std::optional<std::string> cwd, exe, home;
    std::optional<std::string> expected_scene;
  };
  // The table header is never closed, so the text fails as TOML syntax.
  const std::string broken = "[demo\nscene = ";
  // Each file names its own place as the scene, so the loaded scene tells which file was used.
  const auto scene = [](const char* where) { return std::string("[demo]\nscene = \"") + where + "\"\n"; };
  // In the wrong-type case the first file has a valid scene "x" next to a string for `use_ir`. The
  // whole file is dropped, scene included, and the search goes on to the profile. When every
  // candidate is broken, the scene stays absent as in the defaults.
  const Case cases[] = {
      {"variable wins", scene("variable"), scene("cwd"), scene("exe"), scene("home"), "variable"},
      {"missing variable file", std::nullopt, scene("cwd"), scene("exe"), std::nullopt, "cwd"},
      {"broken working folder file", std::nullopt, broken, scene("exe"), std::nullopt, "exe"},
      {"wrong type counts as broken", scene("x") + "[ir]\nuse_ir = \"yes\"\n", std::nullopt, std::nullopt,
       scene("home"), "home"},
      {"only the profile", std::nullopt, std::nullopt, std::nullopt, scene("home"), "home"},
      {"every candidate broken", broken, broken, broken, broken, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = folder(c.name);
    // The variable's path is given in every case, even when no file is written there, so these
    // cases cover a missing file and not an unset variable. A base folder for each case keeps the
    // files of different cases apart.
    ConfigSearch search{(base / "variable.toml").string(), base / "cwd", base / "exe", base / "home"};
    for (const auto& place : {search.working_folder, search.executable_folder, search.profile_folder}) {
      fs::create_directories(*place);
    }
    if (c.variable_file) write(base / "variable.toml", *c.variable_file);
    if (c.cwd) write(base / "cwd" / "morva.toml", *c.cwd);
    if (c.exe) write(base / "exe" / "morva.toml", *c.exe);
    // The profile place looks inside a `.morva` subfolder, unlike the working and executable
    // folders, which hold the file directly.
    if (c.home) write(base / "home" / ".morva" / "morva.toml", *c.home);
    EXPECT_EQ(load_config(search).demo.scene, c.expected_scene);
  }
}

TEST_F(ConfigTest, FolderNamedLikeTheFileIsPassedOver) {
  ConfigSearch search = empty_search();
  // The path exists but is a folder, so reading it as a file has to fail and the search has to
  // move on to the profile.
  fs::create_directories(*search.working_folder / "morva.toml");
  write(*search.profile_folder / ".morva" / "morva.toml", "[appearance]\ntheme = \"dark\"\n");
  EXPECT_EQ(load_config(search).appearance.theme, "dark");

  // Asked for directly, the same path reports its failure, whereas the search above passes over it
  // silently.
  auto read = load_config_file(*search.working_folder / "morva.toml");
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().message().starts_with("Failed to read config file: ")) << read.error().message();
  auto missing = load_config_file(root_ / "nope.toml");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "Failed to read config file: No such file or directory");
}

TEST_F(ConfigTest, FileReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(MorvaConfig&)> expect;  // applied to the defaults; nullptr: the file fails to parse
  };
  const Case cases[] = {
      {"only smaa", "[rendering]\nenable_smaa = true\n", [](MorvaConfig& c) { c.rendering.enable_smaa = true; }},
      {"unknown table and key skipped", "[experimental]\nx = 1\n[ir]\nzoom = 2\nuse_ir = false\n",
       [](MorvaConfig& c) { c.ir.use_ir = false; }},
      {"layout content skipped", "[layout]\na = 1\nb = \"x\"\n[layout.c]\nd = [1, \"two\"]\n",
       [](MorvaConfig&) {}},
      {"every section", R"([demo]
scene = "s"
[text]
font = "/f.ttf"
subpixel_offset = 0.5
snap_x = true
text_size = 12
line_padding = -1.5
[rendering]
use_intermediate = false
debug_radial = true
path_tolerance = 0.25
smaa_mode = "auto"
smaa_auto_max_scale_factor = 2
[appearance]
theme = "Dark"
[ir]
package_path = "pkg"
default_url = " https://x/ "
diagnostics = "all"
ua_heading_margins = true
search_endpoint = "https://search.example/?q="
)",
       [](MorvaConfig& c) {
         c.demo.scene = "s";
         // The braces fill members in declaration order, so a change to the order of TextConfig
         // has to be followed here. The 12.0f comes from the integer 12 in the text.
         c.text = {fs::path("/f.ttf"), 0.5f, true, 12.0f, -1.5f};
         // The fourth value, enable_smaa, is not in the text above and so stays false, even though
         // smaa_mode is given.
         c.rendering = {false, true, 0.25f, false, SmaaMode::Auto, 2.0f};
         c.appearance.theme = "Dark";
         // use_ir is missing from the text and keeps its default, true. The spaces around the
         // address are kept, since reading does not trim.
         c.ir = {true, fs::path("pkg"), " https://x/ ", "all", true, "https://search.example/?q="};
       }},
      {"section by position", "rendering = [false, true]\n",
       [](MorvaConfig& c) {
         // The first two array elements land on the first two fields of the rendering record; the
         // remaining fields keep their defaults.
         c.rendering.use_intermediate = false;
         c.rendering.debug_radial = true;
       }},
      {"date-time section gives its defaults", "text = 1979-05-27T07:32:00Z\n", [](MorvaConfig&) {}},
      {"string for a boolean", "[ir]\nuse_ir = \"true\"\n", nullptr},
      {"capitalised smaa word", "[rendering]\nsmaa_mode = \"On\"\n", nullptr},
      {"section given as a number", "demo = 3\n", nullptr},
      {"one bad value spoils good ones", "[demo]\nscene = \"kept?\"\n[text]\nsnap_x = 1\n", nullptr},
      {"syntax error", "[ir\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "rules.toml";
    write(file, c.text);
    auto read = load_config_file(file);
    if (!c.expect) {
      // The failing cases return no configuration at all, even where an earlier section was good.
      // Syntax errors and refused values share this prefix, while a file that cannot be opened
      // gets the "read" one.
      ASSERT_FALSE(read.has_value());
      EXPECT_TRUE(read.error().message().starts_with("Failed to parse config file: ")) << read.error().message();
      continue;
    }
    // An ASSERT and not an EXPECT, because *read below needs a value; a failure here also ends the
    // remaining cases.
    ASSERT_TRUE(read.has_value()) << read.error().message();
    MorvaConfig expected;
    c.expect(expected);
    EXPECT_EQ(*read, expected);
  }
}

TEST_F(ConfigTest, EachOverrideChangesExactlyItsSetting) {
  struct Case {
    const char* variable;
    const char* value;
    std::function<void(MorvaConfig&)> expect;
  };
  // Some values show more than the mapping: an empty DEMO_SCENE gives an empty string instead of
  // being ignored, "yes" switches use_intermediate off, "TrUe" counts as true, and the spaces in "
  // p " stay in the path.
  const Case cases[] = {
      {"DEMO_SCENE", "", [](MorvaConfig& c) { c.demo.scene = ""; }},
      {"DEMO_FONT", "/a.ttf", [](MorvaConfig& c) { c.text.font = fs::path("/a.ttf"); }},
      {"DEMO_SUBPIXEL_OFFSET", "0.25", [](MorvaConfig& c) { c.text.subpixel_offset = 0.25f; }},
      {"DEMO_SNAP_X", "1", [](MorvaConfig& c) { c.text.snap_x = true; }},
      {"DEMO_TEXT_SIZE", "1e1", [](MorvaConfig& c) { c.text.text_size = 10.0f; }},
      {"DEMO_LINE_PAD", "-2", [](MorvaConfig& c) { c.text.line_padding = -2.0f; }},
      {"USE_INTERMEDIATE", "yes", [](MorvaConfig& c) { c.rendering.use_intermediate = false; }},
      {"DEBUG_RADIAL", "TrUe", [](MorvaConfig& c) { c.rendering.debug_radial = true; }},
      {"MORVA_PATH_TOLERANCE", "+0.5", [](MorvaConfig& c) { c.rendering.path_tolerance = 0.5f; }},
      {"USE_IR", "0", [](MorvaConfig& c) { c.ir.use_ir = false; }},
      {"MORVA_PACKAGE_PATH", " p ", [](MorvaConfig& c) { c.ir.package_path = fs::path(" p "); }},
      {"MORVA_DIAGNOSTICS", "layout", [](MorvaConfig& c) { c.ir.diagnostics = "layout"; }},
      {"MORVA_UA_HEADING_MARGINS", "true", [](MorvaConfig& c) { c.ir.ua_heading_margins = true; }},
      {"MORVA_THEME", "light", [](MorvaConfig& c) { c.appearance.theme = "light"; }},
      {"MORVA_TEXT_FONT", "/b.ttf", [](MorvaConfig& c) { c.text.font = fs::path("/b.ttf"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    ::setenv(c.variable, c.value, 1);
    MorvaConfig expected;
    c.expect(expected);
    // Comparing whole records proves the "exactly" in the test's name: a variable that also
    // touched another setting would fail. Each variable is unset afterwards so that it cannot
    // colour the next case.
    EXPECT_EQ(load_config(empty_search()), expected);
    ::unsetenv(c.variable);
  }
}

TEST_F(ConfigTest, OverrideValueRules) {
  ConfigSearch search = empty_search();
  // The file's values are chosen so that the outcomes can be told apart: an ignored variable
  // leaves true and 7, an applied one replaces them.
  write(*search.working_folder / "morva.toml",
        "[rendering]\nuse_intermediate = true\n[text]\ntext_size = 7.0\nfont = \"/file.ttf\"\n");

  // Text that is not a true word means false; it does not fall back to the file, which says true
  // here. The leading space in " true" is enough to miss, because the value is not trimmed.
  for (const char* value : {"yes", "on", "0", "", " true"}) {
    ::setenv("USE_INTERMEDIATE", value, 1);
    EXPECT_FALSE(load_config(search).rendering.use_intermediate) << '"' << value << '"';
  }
  ::setenv("USE_INTERMEDIATE", "TRUE", 1);
  EXPECT_TRUE(load_config(search).rendering.use_intermediate);

  struct FloatCase {
    const char* value;
    float expected;  // 7 is the file's value, kept when the text does not parse
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Text that is not entirely a number keeps the file's 7, including a number with a space on
  // either side. A number outside float's range is still accepted: 1e39 is above the maximum of
  // about 3.4e38 and becomes infinity, and 1e-60 becomes 0.
  const FloatCase floats[] = {
      {"abc", 7}, {" 12", 7}, {"12 ", 7}, {"", 7}, {"0x10", 7}, {"1e", 7}, {".", 7}, {"--1", 7}, {"nan(1)", 7},
      {"1e1", 10}, {"+2.5", 2.5f}, {"-.5", -0.5f}, {"3.", 3}, {"INF", inf}, {"-Infinity", -inf}, {"1e39", inf},
      {"1e-60", 0},
  };
  for (const auto& f : floats) {
    ::setenv("DEMO_TEXT_SIZE", f.value, 1);
    EXPECT_EQ(load_config(search).text.text_size, f.expected) << '"' << f.value << '"';
  }
  ::setenv("DEMO_TEXT_SIZE", "nan", 1);
  // NaN is unequal even to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(*load_config(search).text.text_size));

  // Not valid UTF-8: the setting is left alone.
  ::setenv("DEMO_TEXT_SIZE", "1\xff", 1);
  // The byte 0xff never occurs in UTF-8. The leading 1 is not used on its own; the file's 7
  // remains.
  EXPECT_EQ(load_config(search).text.text_size, 7.0f);
  ::setenv("MORVA_THEME", "\xc3\x28", 1);
  // 0xc3 opens a two-byte sequence and 0x28 cannot continue it. The file gives no theme, so the
  // setting stays absent.
  EXPECT_FALSE(load_config(search).appearance.theme.has_value());

  ::setenv("DEMO_FONT", "/demo.ttf", 1);
  ::setenv("MORVA_TEXT_FONT", "/text.ttf", 1);
  // With both variables set, MORVA_TEXT_FONT wins over DEMO_FONT, and both rank above the font in
  // the file.
  EXPECT_EQ(load_config(search).text.font, fs::path("/text.ttf"));

  ::setenv("MORVA_THEME", "", 1);
  const MorvaConfig empty_theme = load_config(search);
  // An empty theme is stored as a set but empty string, unlike the malformed one above, and still
  // resolves to the system choice.
  EXPECT_EQ(empty_theme.appearance.theme, "");
  EXPECT_EQ(empty_theme.appearance.theme_choice(), ThemeChoice::System);
}

TEST_F(ConfigTest, EnvUsizeOr) {
  struct Case {
    const char* value;  // nullptr: unset
    std::size_t expected;
  };
  // "0" is raised to 1 and does not take the fallback. One leading plus is allowed, spaces are
  // not. The largest 64-bit value, 18446744073709551615, is accepted, and one more overflows and
  // gives 42.
  const Case cases[] = {
      {nullptr, 42}, {"0", 1}, {"+7", 7}, {"7", 7}, {"-7", 42}, {"7 ", 42}, {" 7", 42}, {"seven", 42}, {"", 42},
      {"+", 42}, {"++7", 42}, {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", 42},
  };
  for (const auto& c : cases) {
    if (c.value) ::setenv("MORVA_TEST_USIZE", c.value, 1); else ::unsetenv("MORVA_TEST_USIZE");
    EXPECT_EQ(env_usize_or("MORVA_TEST_USIZE", 42), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(ConfigRulesTest, SmaaRule) {
  struct Case {
    std::optional<SmaaMode> mode;
    bool enable;
    float max;
    double scale;
    bool expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In Auto the limit is inclusive: with 1.25, a scale of 1.25 is on and 1.5 is off. A limit of 0
  // gives the same results as 1.25, and a NaN or negative scale counts as on. Off and On ignore
  // enable_smaa, which decides only when no mode is set, and then whatever the scale.
  const Case cases[] = {
      {SmaaMode::Auto, false, 1.25f, 1.0, true},   {SmaaMode::Auto, false, 1.25f, 1.25, true},
      {SmaaMode::Auto, false, 1.25f, 1.5, false},  {SmaaMode::Auto, false, 0.0f, 1.25, true},
      {SmaaMode::Auto, false, 0.0f, 1.5, false},   {SmaaMode::Auto, false, 1.25f, nan, true},
      {SmaaMode::Auto, false, 1.25f, -2.0, true},  {SmaaMode::Off, true, 1.25f, 1.0, false},
      {SmaaMode::On, false, 1.25f, 3.0, true},     {std::nullopt, true, 1.25f, 3.0, true},
      {std::nullopt, false, 1.25f, 1.0, false},
  };
  for (const auto& c : cases) {
    RenderingConfig r;
    r.smaa_mode = c.mode;
    r.enable_smaa = c.enable;
    r.smaa_auto_max_scale_factor = c.max;
    EXPECT_EQ(r.smaa_enabled(c.scale), c.expected) << "max " << c.max << " scale " << c.scale;
  }
}

TEST(ConfigRulesTest, ThemeAndStartUrl) {
  // Letter case does not matter. Unknown words and an absent theme both resolve to System, so
  // there is no failure to handle.
  const std::pair<std::optional<std::string>, ThemeChoice> themes[] = {
      {"dark", ThemeChoice::Dark},     {"DARK", ThemeChoice::Dark},     {"Light", ThemeChoice::Light},
      {"system", ThemeChoice::System}, {"auto", ThemeChoice::System},   {"blue", ThemeChoice::System},
      {std::nullopt, ThemeChoice::System},
  };
  for (const auto& [theme, expected] : themes) {
    EXPECT_EQ(AppearanceConfig{theme}.theme_choice(), expected) << theme.value_or("(absent)");
  }
  IrConfig ir;
  EXPECT_EQ(ir.start_url(), std::nullopt);
  // Nothing but spaces counts as no address, the same as an absent one.
  ir.default_url = "   ";
  EXPECT_EQ(ir.start_url(), std::nullopt);
  // The tab in front and the space behind are trimmed from the result.
  ir.default_url = "\thttps://app.test/ ";
  EXPECT_EQ(ir.start_url(), "https://app.test/");
}

}  // namespace
}  // namespace morva::config
