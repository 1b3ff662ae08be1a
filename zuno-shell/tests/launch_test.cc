// Launch resolution from the environment, the development launch checks, identity rules and the registration of
// the app's files with the app asset runtime.
#include <gtest/gtest.h>

#include <cstdio>

#include "morva-base/env.h"
#include "morva-js/engine_runtime/shared_app_asset_handle.h"
#include "morva-js/engine_runtime/shell_launch_flags.h"
#include "morva-scene/loader/app_assets.h"
#include "zuno-shell/main/cli.h"
#include "zuno-shell/main/entry.h"
#include "zuno-shell/main/launch.h"
#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The fixture's clearing loops and the check in RuntimeInfoSetsNoVariableAndStoresNoFlags both
// walk this list, so a launch variable left out of it would leak from one test into the next and
// escape that check.
const char* const kLaunchVars[] = {kDevUrlVar, kDevManifestVar, kDevAppRootVar, kAppPathVar};

// The environment belongs to the whole process, so each test starts and ends with the launch
// variables unset. The stored launch flags are not reset here; the tests that read them first
// store a word or run the shell themselves.
class LaunchTest : public ::testing::Test {
 protected:
  // Some tests also call this by hand, to get back to an empty launch environment between two
  // cases.
  void SetUp() override {
    for (const char* name : kLaunchVars) morva::base::env_unset(name);
  }
  void TearDown() override {
    for (const char* name : kLaunchVars) morva::base::env_unset(name);
  }
  static void set(const char* name, const std::string& value) { morva::base::env_set(name, value); }
};

std::string identity_example() {
  return R"({ "appUniversalName": "qvb", "nativeUrlScheme": "com.vantrel.qvb" })";
}

// Every failure of a development launch, in the order the checks run.
TEST_F(LaunchTest, DevelopmentLaunchChecks) {
  TempDir dir;
  const fs::path root = dir.mkdir("src");
  const fs::path file = dir.write("plain.txt", "x");
  // Writes one manifest and gives its path as text, which is the form both the variable and the
  // expected messages need.
  auto manifest = [&](const std::string& name, const std::string& json) { return dir.write(name, json).string(); };
  const std::string good = manifest("good.json", R"({"appUniversalName":"notes","nativeUrlScheme":"dev.x.notes"})");
  // The snake_case key must not count as appUniversalName, so this manifest is reported as having
  // no name at all.
  const std::string no_name = manifest("no-name.json", R"({"nativeUrlScheme":"dev.x.notes","app_universal_name":"a"})");
  // Inside the raw string, \n is a JSON escape, so the parsed name ends in a line feed. The
  // expected message quotes plain "Notes": the name is trimmed before it is checked and reported,
  // and what then fails is the capital letter.
  const std::string bad_name = manifest("bad-name.json", R"({"appUniversalName":"Notes\n","nativeUrlScheme":"a.b"})");
  // A name of nothing but spaces gets the same message as an absent one, not the message about
  // allowed characters.
  const std::string blank_name = manifest("blank.json", R"({"appUniversalName":"  ","nativeUrlScheme":"a.b"})");
  const std::string no_scheme = manifest("no-scheme.json", R"({"appUniversalName":"notes"})");
  const std::string bad_scheme = manifest("bad-scheme.json", R"({"appUniversalName":"notes","nativeUrlScheme":"Com.x"})");
  const std::string broken = manifest("broken.json", "{");

  struct Case {
    std::string url;
    // An empty optional leaves the variable unset. A value of blanks is a different input, and the
    // " \t" row shows that it gets the same answer as unset.
    std::optional<std::string> manifest;
    std::optional<std::string> root;
    std::string message;
    size_t causes;  // how many causes at least
  };
  // Each row is valid in everything except the check it aims at, so the message names that one
  // fault. Rows that expect a cause are those where a lower step failed, such as parsing the URL,
  // reading the file, parsing the JSON or resolving the folder; a plain rule violation carries
  // none.
  const Case cases[] = {
      {"not a url", good, root.string(), "ZUNO dev launch URL is not a valid URL: not a url", 1},
      {"ftp://127.0.0.1/app", good, root.string(), "ZUNO dev launch URL must be http(s), got: ftp://127.0.0.1/app", 0},
      {"http://127.0.0.1:5173/", std::nullopt, root.string(), "ZUNO dev launch requires a manifest (--manifest)", 0},
      {"http://127.0.0.1:5173/", " \t", root.string(), "ZUNO dev launch requires a manifest (--manifest)", 0},
      {"http://127.0.0.1:5173/", (dir.path() / "none.json").string(), root.string(),
       "could not read ZUNO dev manifest " + (dir.path() / "none.json").string(), 1},
      {"http://127.0.0.1:5173/", broken, root.string(), "ZUNO dev manifest is not valid JSON: " + broken, 1},
      {"http://127.0.0.1:5173/", good, std::nullopt, "ZUNO dev launch requires a source root (--app-root)", 0},
      {"http://127.0.0.1:5173/", good, (dir.path() / "gone").string(),
       "ZUNO dev source root does not resolve: " + (dir.path() / "gone").string(), 1},
      {"http://127.0.0.1:5173/", good, file.string(), "ZUNO dev source root is not a directory: " + file.string(), 0},
      {"http://127.0.0.1:5173/", no_name, root.string(),
       "ZUNO app-shell launch requires appUniversalName. Add it to the development manifest " + no_name +
           ", for example: " + identity_example(), 0},
      {"http://127.0.0.1:5173/", blank_name, root.string(),
       "ZUNO app-shell launch requires appUniversalName. Add it to the development manifest " + blank_name +
           ", for example: " + identity_example(), 0},
      {"http://127.0.0.1:5173/", bad_name, root.string(),
       "ZUNO appUniversalName must be lowercase letters, numbers, or hyphens and start with a letter or number; got "
       "\"Notes\" in " + bad_name, 0},
      {"http://127.0.0.1:5173/", no_scheme, root.string(),
       "ZUNO app-shell launch requires nativeUrlScheme. Add it to the development manifest " + no_scheme +
           ", for example: " + identity_example(), 0},
      {"http://127.0.0.1:5173/", bad_scheme, root.string(),
       "ZUNO nativeUrlScheme must be a reverse-DNS private-use URL scheme such as com.vantrel.qvb; got \"Com.x\" in " +
           bad_scheme, 0},
  };
  for (const auto& c : cases) {
    // Drops what the previous row set; otherwise a row without a manifest or root would inherit
    // the one before it and pass the check it should fail.
    SetUp();
    set(kDevUrlVar, c.url);
    if (c.manifest) set(kDevManifestVar, *c.manifest);
    if (c.root) set(kDevAppRootVar, *c.root);
    // The places are left empty, so the result depends on the environment alone.
    auto launch = resolve_launch(LaunchPlaces{});
    // Stops the test here on an unexpected success, because the lines below read error(), which
    // exists only for a failed launch.
    ASSERT_FALSE(launch.has_value()) << c.message;
    EXPECT_EQ(launch.error().message(), c.message);
    EXPECT_GE(launch.error().causes().size(), c.causes) << c.message;
    // The comparison above holds for any count when a row expects zero, so those rows also need
    // this exact check for no causes.
    if (c.causes == 0) {
      EXPECT_TRUE(launch.error().causes().empty()) << c.message;
    }
  }
}

TEST_F(LaunchTest, DevelopmentLaunchKeepsTheUrlAndDropsThePlaceholderProductName) {
  TempDir dir;
  const fs::path root = dir.mkdir("project/src");
  // Holds a product name that is to be dropped, a "name" that must not take its place, and a
  // universal name with blanks around it that are to be trimmed.
  const fs::path manifest = dir.write(
      "zuno-package.json",
      R"({"productName":"zuno-app","name":"Ignored","appUniversalName":" notes ","nativeUrlScheme":"dev.x.notes"})");
  // A PATH exported by a parent does not matter once a development URL is set.
  set(kAppPathVar, "/no/such/app");
  set(kDevUrlVar, "  http://127.0.0.1:5173/index.html?x=1 ");
  set(kDevManifestVar, manifest.string());
  set(kDevAppRootVar, (dir.path() / "project" / "." / "src").string());

  auto launch = resolve_launch(LaunchPlaces{});
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  // The variable held "project/./src". Paths compare element by element without looking at the
  // disk, so equality with root shows that the "." was resolved away.
  EXPECT_EQ(launch->app_root, root);
  // The test wrote no index.html: a development launch derives this path from the source root and
  // does not need the file to exist.
  EXPECT_EQ(launch->index_path, root / "index.html");
  // Only the blanks around the URL go; its path and query stay as given.
  EXPECT_EQ(launch->launch_url, "http://127.0.0.1:5173/index.html?x=1");
  EXPECT_EQ(launch->universal_name, "notes");
  EXPECT_EQ(launch->native_url_scheme, "dev.x.notes");
  // Dropping the product name leaves it empty; the manifest's "name" is not used as a fallback.
  EXPECT_EQ(launch->product_name, std::nullopt);
  EXPECT_EQ(launch->script_count, 0u);
  EXPECT_EQ(launch->launch_flags, morva::js::kDefaultShellLaunchFlags);
}

// An app path that is a view package folder (its manifest, no index page) launches that package; a folder with an
// index page stays a built app even when it also holds a view manifest.
TEST_F(LaunchTest, AViewPackageFolderIsLaunchedAsAViewPackage) {
  TempDir dir;
  const fs::path package = dir.mkdir("pkg");
  // An empty JSON object is enough here: the folder is recognised by this file being there, and
  // the launch resolves without an entry point in it.
  dir.write("pkg/MORVA.MANIFEST.json", "{}");
  set(kAppPathVar, (dir.path() / "pkg" / ".").string());
  auto launch = resolve_launch(LaunchPlaces{});
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_TRUE(launch->view_package);
  EXPECT_EQ(launch->app_root, package);
  // A view package has no page to open, so its launch URL stays empty.
  EXPECT_EQ(launch->launch_url, "");

  // This folder has an index page as well as the view manifest added next, and the index page
  // decides.
  const fs::path app = testing::write_app(dir, "both");
  dir.write("both/MORVA.MANIFEST.json", "{}");
  set(kAppPathVar, app.string());
  launch = resolve_launch(LaunchPlaces{});
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_FALSE(launch->view_package);
  EXPECT_EQ(launch->app_root, app);
}

TEST_F(LaunchTest, ResolutionOrderAndNoAppFound) {
  TempDir dir;
  const fs::path from_var = testing::write_app(dir, "var-app");
  const fs::path default_app = testing::write_app(dir, "default");
  // The folder must exist: "bin/.." is resolved by the file system.
  const fs::path exe = dir.mkdir("bin") / "zuno-shell";
  // Both places stay in use while apps are added around them, so each later result shows which
  // source wins over those already present.
  LaunchPlaces places{exe, default_app};

  // Nothing beside the executable: the default app.
  auto launch = resolve_launch(places);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->app_root, default_app);

  // A web root beside the executable comes before the default app.
  const fs::path web_root = testing::write_app(dir, "share/zuno-shell/zuno/web");
  launch = resolve_launch(places);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->app_root, web_root);

  // The app path comes before both; a blank development URL counts as unset.
  set(kDevUrlVar, " ");
  set(kAppPathVar, from_var.string());
  launch = resolve_launch(places);
  ASSERT_TRUE(launch.has_value()) << launch.error().render();
  EXPECT_EQ(launch->app_root, from_var);

  // A failing discovery is the answer: resolution does not fall through to the places after it.
  set(kAppPathVar, (dir.path() / "missing").string());
  launch = resolve_launch(places);
  ASSERT_FALSE(launch.has_value());
  EXPECT_EQ(launch.error().message(), "failed to discover ZUNO disk app from " + (dir.path() / "missing").string());

  // With the variable gone and two places that do not exist, every source comes up empty, which is
  // a different outcome from a source that was named and failed.
  morva::base::env_unset(kAppPathVar);
  launch = resolve_launch(LaunchPlaces{dir.path() / "elsewhere" / "zuno-shell", dir.path() / "no-default"});
  ASSERT_FALSE(launch.has_value());
  EXPECT_EQ(launch.error().render(),
            "No ZUNO app was found. Supply an app path or a development URL with its manifest.");
}

TEST(WebRootTest, SixCandidatesInOrder) {
  // Nothing here has to exist: the candidates are built from the text of the path and keep their
  // "..", so the comparison must spell it the same way.
  const fs::path e = "/opt/zuno/bin";
  const std::vector<fs::path> expected = {
      e / "zuno/web",           e / "../Resources/zuno/web",       e / "../lib/zuno/web",
      e / "../lib/zuno-shell/zuno/web", e / "../share/zuno/web", e / "../share/zuno-shell/zuno/web",
  };
  EXPECT_EQ(web_root_candidates(e / "zuno-shell"), expected);
  // The executable's name without its extension names the per-program folders.
  auto other = web_root_candidates("/opt/zuno/bin/notes.bin");
  // Guards the indexing below, which would read past the end of a shorter list.
  ASSERT_EQ(other.size(), 6u);
  EXPECT_EQ(other[3], e / "../lib/notes/zuno/web");
  EXPECT_EQ(other[5], e / "../share/notes/zuno/web");
  EXPECT_TRUE(web_root_candidates("zuno-shell").size() == 6u);  // the working folder is its parent
  // The root folder has no file name and so no program name to build candidates from.
  EXPECT_TRUE(web_root_candidates("/").empty());
}

TEST(WebRootTest, WindowIconIsBesideTheFirstCandidateThatHasOne) {
  TempDir dir;
  // The bin folder has to be real, since the search looks through "bin/..", which the file system
  // resolves.
  const fs::path exe = dir.mkdir("bin") / "zuno-shell";
  EXPECT_EQ(find_window_icon(exe), std::nullopt);
  // The icon sits next to where a web folder would be, here beside the fifth candidate,
  // share/zuno/web. No web folder is made, so the icon is found without one.
  dir.write("share/zuno/icon.png", "png");
  EXPECT_EQ(find_window_icon(exe), exe.parent_path() / "../share/zuno/icon.png");
  // This one lies beside the fourth candidate, lib/zuno-shell/zuno/web, so it wins although the
  // earlier icon is still there. The path returned keeps its "..".
  dir.write("lib/zuno-shell/zuno/icon.png", "png");
  EXPECT_EQ(find_window_icon(exe), exe.parent_path() / "../lib/zuno-shell/zuno/icon.png");
}

TEST_F(LaunchTest, ExportWritesOnlyWhatTheCommandLineGives) {
  Cli dev;
  dev.dev_url = "http://127.0.0.1:5173/";
  dev.manifest = "m.json";
  dev.app_root = "src";
  export_launch_options(dev);
  EXPECT_EQ(morva::base::env_raw(kDevUrlVar), "http://127.0.0.1:5173/");
  EXPECT_EQ(morva::base::env_raw(kDevManifestVar), "m.json");
  EXPECT_EQ(morva::base::env_raw(kDevAppRootVar), "src");
  EXPECT_FALSE(morva::base::env_present(kAppPathVar));

  // Without this the development URL exported above would still be set, and the check that a path
  // alone exports no URL would fail.
  SetUp();
  Cli path;
  path.path = "apps/notes";
  export_launch_options(path);
  EXPECT_EQ(morva::base::env_raw(kAppPathVar), "apps/notes");
  EXPECT_FALSE(morva::base::env_present(kDevUrlVar));

  // Nothing given: what the parent exported stays.
  set(kDevUrlVar, "http://inherited/");
  export_launch_options(Cli{});
  EXPECT_EQ(morva::base::env_raw(kDevUrlVar), "http://inherited/");
  EXPECT_EQ(morva::base::env_raw(kAppPathVar), "apps/notes");
}

TEST_F(LaunchTest, RuntimeInfoSetsNoVariableAndStoresNoFlags) {
  // A word unlike the default flags, so that any store made by the run below would show up as a
  // change.
  store_shell_launch_flags(0x2a);
  Cli cli;
  cli.runtime_info = true;
  cli.dev_url = "http://127.0.0.1:5173/";
  cli.manifest = "m.json";
  cli.app_root = "src";
  // Purging this path fails, as the second run shows. The first run succeeding therefore means
  // that the runtime info mode returned before the command was carried out.
  cli.command = PurgeApp{"/no/app", true};
  std::fflush(stdout);
  ASSERT_TRUE(run_shell(cli).has_value());
  for (const char* name : kLaunchVars) EXPECT_FALSE(morva::base::env_present(name)) << name;
  EXPECT_EQ(morva::js::stored_shell_launch_flags(), morva::js::ShellLaunchFlags::from_word(0x2a));

  // Any other mode stores the ordinary flags first, even one that then fails.
  cli.runtime_info = false;
  auto purge = run_shell(cli);
  ASSERT_FALSE(purge.has_value());
  // The failed purge has still replaced 0x2a with the default flags, so the store comes before the
  // command.
  EXPECT_EQ(morva::js::stored_shell_launch_flags(), morva::js::kDefaultShellLaunchFlags);
}

// Everything of the window launch that comes before the window: with no display the launch ends when the
// window system cannot start, after the development flag, the launch flags and the app path are in place.
TEST_F(LaunchTest, DevelopmentWindowLaunchMarksTheFlagsAndExportsTheSourceRoot) {
  TempDir dir;
  const fs::path root = dir.mkdir("src");
  const fs::path manifest = dir.write("m.json", R"({"appUniversalName":"notes","nativeUrlScheme":"dev.x.notes"})");
  // The fixture does not look after these two variables, so the test keeps their values and puts
  // them back itself.
  const auto display = morva::base::env_raw("DISPLAY");
  const auto wayland = morva::base::env_raw("WAYLAND_DISPLAY");
  morva::base::env_unset("DISPLAY");
  morva::base::env_unset("WAYLAND_DISPLAY");

  Cli cli;
  cli.dev_url = "http://127.0.0.1:5173/";
  cli.manifest = manifest.string();
  cli.app_root = (dir.path() / "src" / ".").string();
  ::testing::internal::CaptureStderr();
  auto result = run_shell(cli);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // later tests without a display.
  if (display) morva::base::env_set("DISPLAY", *display);
  if (wayland) morva::base::env_set("WAYLAND_DISPLAY", *wayland);

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "failed to initialise the window system");
  EXPECT_TRUE(err.starts_with("[zuno-dev] Press F12 or Cmd/Ctrl+Alt+I for the JavaScript console\n")) << err;
  const morva::js::ShellLaunchFlags dev_flags{.development_session = true};  // (1, 0, 0, 0, 1, 0, 1)
  EXPECT_EQ(morva::js::stored_shell_launch_flags(), dev_flags);
  // The app path receives the resolved source root, without the trailing "." that was given, while
  // the development variable below keeps the text of the command line.
  EXPECT_EQ(morva::base::env_raw(kAppPathVar), root.string());
  EXPECT_EQ(morva::base::env_raw(kDevAppRootVar), cli.app_root);
}

TEST(LaunchFlagsTest, StoredWordHoldsTheFirstSwitchInTheLowestByte) {
  // Each switch takes one byte. Read from the lowest, the bytes are 1, 0, 0, 0, 1, 0, 1, so the
  // development switch is the fifth byte; the default word differs from this one in that byte
  // alone.
  store_shell_launch_flags(0x01'00'01'00'00'00'01ull);
  const morva::js::ShellLaunchFlags expected{.development_session = true};  // (1, 0, 0, 0, 1, 0, 1)
  EXPECT_EQ(morva::js::stored_shell_launch_flags(), expected);
  EXPECT_EQ(morva::js::kDefaultShellLaunchFlags.to_word(), 0x01'00'00'00'00'00'01ull);
}

TEST(IdentityRulesTest, UniversalNames) {
  // A digit may come first and hyphens may follow, but a leading hyphen, a capital, an underscore,
  // a space, a dot or an empty name is refused.
  const std::pair<const char*, bool> cases[] = {
      {"qvb", true},   {"0app", true},   {"my-app-2", true}, {"a", true},     {"", false},
      {"-app", false}, {"App", false},   {"my_app", false},  {"my app", false}, {"app.x", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_universal_name(text), valid) << text;
}

TEST(IdentityRulesTest, ReverseDnsSchemes) {
  // A scheme needs at least two labels, so "a.b" passes and "comvantrel" does not. No label may be
  // empty or begin or end with a hyphen, and the first may not start with a digit, unlike a
  // universal name, because a URL scheme has to begin with a letter.
  const std::pair<const char*, bool> cases[] = {
      {"com.vantrel.qvb", true}, {"dev.x1.a-b", true}, {"a.b", true},
      {"Com.vantrel", false},    {"com.Vantrel", false}, {"comvantrel", false},
      {"com..qvb", false},       {"com.qvb.", false},   {".com.qvb", false},
      {"com.-qvb", false},       {"com.qvb-", false},   {"1com.qvb", false},
      {"com.qv_b", false},       {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_reverse_dns_scheme(text), valid) << text;
}

TEST(AssetRegistrationTest, ZunoWebRootsRegisterTheirGrandparentOthersTheirParent) {
  struct Case {
    fs::path root;
    fs::path file_root;
    std::string prefix;
  };
  // The grandparent is used only when the last two folders are "zuno" and "web" together:
  // "/opt/app/web" and "/opt/zuno/site" each match half and register their parent. In every row
  // the file root joined with the prefix gives the app root back.
  const Case cases[] = {
      {"/opt/app/zuno/web", "/opt/app", "zuno/web"},
      {"/opt/app/web", "/opt/app", "web"},
      {"/opt/zuno/site", "/opt/zuno", "site"},
      {"/zuno/web", "/", "zuno/web"},
  };
  for (const auto& c : cases) {
    struct Marker : morva::js::AppAssetHandle {};
    // Puts a handle in place as if an earlier app had made one, so that the null found after
    // registration shows it was cleared and not merely never set.
    morva::js::set_shared_app_asset_handle(std::make_shared<Marker>());
    ASSERT_TRUE(register_app_asset_root(c.root).has_value()) << c.root;
    // Pages built from now on must not reuse a handle made for the previous app.
    EXPECT_EQ(morva::js::shared_app_asset_handle(), nullptr) << c.root;
    auto registry = morva::scene::app_asset_registry();
    // The reader is dereferenced on the next line, so a null one must end the test here.
    ASSERT_NE(registry->reader, nullptr);
    EXPECT_EQ(registry->reader->prefix, c.prefix) << c.root;
    EXPECT_EQ(registry->file_root, c.file_root) << c.root;
  }
  // With no last folder there is nothing to use as a prefix, so registration fails instead of
  // exposing the whole disk.
  auto root_only = register_app_asset_root("/");
  ASSERT_FALSE(root_only.has_value());
  EXPECT_EQ(root_only.error().message(), "ZUNO app root has no file name: /");
}

}  // namespace
}  // namespace zuno::shell
