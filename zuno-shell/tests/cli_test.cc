// The program as a user runs it: exit statuses, standard output and standard error of the built executable.
#include <gtest/gtest.h>

#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using testing::clean_launch_env;
using testing::run_child;
using testing::TempDir;

const fs::path kShell = ZUNO_SHELL_EXE;

// A copy of the built program in `folder`, to see what it finds beside itself there.
fs::path copy_shell_to(const fs::path& folder) {
  const fs::path exe = folder / "zuno-shell";
  fs::create_directories(folder);
  fs::copy_file(kShell, exe);
  fs::permissions(exe, fs::perms::owner_exec, fs::perm_options::add);
  return exe;
}

TEST(CliTest, RuntimeInfoWinsOverEverythingAndTouchesNothing) {
  const std::string expected = R"({"product":"zuno-shell","layout":"standalone","runtime_abi":null,"version":"0.1.0"})"
                               "\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--runtime-info"},
      {"--runtime-info", "purge-app", "/no/such/app", "--dry-run"},
      {"--runtime-info", "mcp-stdio", "/no/such/app"},
      {"--runtime-info", "mcp-socket", "/no/such/app"},
      {"--runtime-info", "--dev-url", "ftp://bad", "--manifest", "/no/m.json", "--app-root", "/no/root"},
      {"--runtime-info", "/no/such/app"},
  };
  for (const auto& args : cases) {
    TempDir dir;
    auto env = clean_launch_env();
    // Without a display a window could not open, and a changed HOME or working folder would show a written file.
    env["DISPLAY"] = std::nullopt;
    env["HOME"] = dir.path().string();
    auto result = run_child(kShell, args, env, dir.path());
    const std::string label = args.size() > 1 ? args[1] : args[0];
    EXPECT_EQ(result.exit_code, 0) << label;
    EXPECT_EQ(result.out, expected) << label;
    EXPECT_EQ(result.err, "") << label;
    EXPECT_TRUE(fs::is_empty(dir.path())) << label;
  }
}

TEST(CliTest, UsageErrorsExitTwoAndHelpExitsZero) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    bool help_on_stdout;
  };
  const Case cases[] = {
      {{"--manifest", "x"}, 2, false},
      {{"--app-root", "x"}, 2, false},
      {{"--dev-url", "http://127.0.0.1:5173/"}, 2, false},
      {{"--dev-url", "http://127.0.0.1:5173/", "--manifest", "m", "--app-root", "r", "app"}, 2, false},
      {{"purge-app"}, 2, false},
      {{"mcp-stdio"}, 2, false},
      {{"mcp-socket"}, 2, false},
      {{"--no-such-option"}, 2, false},
      {{"--help"}, 0, true},
      {{"-h"}, 0, true},
      {{"purge-app", "--help"}, 0, true},
  };
  for (const auto& c : cases) {
    auto result = run_child(kShell, c.args, clean_launch_env());
    const std::string label = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(result.exit_code, c.exit_code) << label;
    if (c.help_on_stdout) {
      EXPECT_NE(result.out.find("Usage:"), std::string::npos) << label;
    } else {
      EXPECT_EQ(result.out, "") << label;
      EXPECT_NE(result.err, "") << label;
    }
  }
}

TEST(CliTest, HelpNamesEveryOptionAndSubcommand) {
  auto top = run_child(kShell, {"--help"});
  for (const char* text : {"Morva ZUNO app runtime", "--runtime-info", "--version", "PATH", "--dev-url DEV_URL",
                           "--manifest MANIFEST", "--app-root APP_ROOT", "purge-app", "mcp-stdio", "mcp-socket"}) {
    EXPECT_NE(top.out.find(text), std::string::npos) << text;
  }
  // The help names nothing this build does not have.
  EXPECT_EQ(top.out.find("zuno dev"), std::string::npos);
  EXPECT_EQ(top.out.find("Vite"), std::string::npos);
  const auto version = run_child(kShell, {"--version"}, clean_launch_env());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "zuno-shell 0.1.0\n");
  auto purge = run_child(kShell, {"purge-app", "--help"});
  EXPECT_NE(purge.out.find("--dry-run"), std::string::npos);
  EXPECT_NE(purge.out.find("The installed app's folder, holding its `zuno-package.json`"), std::string::npos);
}

// A few failures end to end: "Error: ", the message and its causes on standard error, status 1.
TEST(CliTest, ErrorsArePrintedWithTheirCausesAndExitOne) {
  TempDir dir;
  const fs::path empty = dir.mkdir("empty");
  const fs::path manifest = dir.write("m.json", R"({"appUniversalName":"notes","nativeUrlScheme":"dev.x.notes"})");
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string err;
  };
  const Case cases[] = {
      {{empty.string()},
       {},
       "Error: failed to discover ZUNO disk app from " + empty.string() + "\n\nCaused by:\n    missing index.html for "
       "app root " + empty.string() + " at " + (empty / "index.html").string() + "\n"},
      {{"--dev-url", "ftp://example.com/", "--manifest", manifest.string(), "--app-root", dir.path().string()},
       {},
       "Error: ZUNO dev launch URL must be http(s), got: ftp://example.com/\n"},
      // Blank launch variables count as unset: the blank development URL is passed over for the app path.
      {{},
       {{"MORVA_ZUNO_DEV_URL", "   "}, {"MORVA_ZUNO_APP_PATH", "  " + (dir.path() / "missing").string() + "\t"}},
       "Error: failed to discover ZUNO disk app from " + (dir.path() / "missing").string() +
           "\n\nCaused by:\n    failed to read " + (dir.path() / "missing").string() + ": No such file or directory\n"},
      {{"purge-app", dir.path().string()},
       {},
       "Error: cannot read " + (dir.path() / "zuno-package.json").string() +
           " (purge-app reads the built app's manifest zuno-package.json: its appId and nativeUrlScheme name the "
           "app's stored state; zuno.config.json, which a launch also reads, has no appId)\n\nCaused by:\n    No "
           "such file or directory\n"},
      {{"mcp-stdio", dir.path().string()},
       {},
       "Error: mcp-stdio: cannot resolve " + (dir.path() / "index.html").string() + ": No such file or directory\n"},
      {{"mcp-socket", dir.path().string()},
       {},
       "Error: mcp-socket: cannot resolve " + (dir.path() / "index.html").string() + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    auto env = clean_launch_env();
    for (const auto& [name, value] : c.env) env[name] = value;
    auto result = run_child(kShell, c.args, env);
    EXPECT_EQ(result.exit_code, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

// The six web roots beside the executable: with the program copied into E, an index page only under
// E/../lib/S/zuno/web is the one found (the app there has no identity, so the error names its root).
TEST(CliTest, FindsTheWebRootBesideTheExecutableInOrder) {
  TempDir dir;
  const fs::path exe = copy_shell_to(dir.path() / "bin");
  // Candidates 1 to 3 exist as folders without an index page; candidate 5 is a complete app that comes later.
  dir.mkdir("bin/zuno/web");
  dir.mkdir("Resources/zuno/web");
  dir.mkdir("lib/zuno/web");
  dir.write("lib/zuno-shell/zuno/web/index.html", "<!doctype html><p>four</p>");
  testing::write_app(dir, "share/zuno/web");

  auto result = run_child(exe, {}, clean_launch_env());
  const fs::path fourth = dir.path() / "lib" / "zuno-shell" / "zuno" / "web";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error: ZUNO app-shell launch requires appUniversalName. Add it to zuno.config.json next to your app "
            "project, for example: { \"appUniversalName\": \"qvb\", \"nativeUrlScheme\": \"com.vantrel.qvb\" }. "
            "App root: " + fourth.string() + "\n");
}

// The default app is looked for in the folder "default-app" beside the executable, wherever the program is: a
// copy with nothing beside it finds no app, and one with a default app folder beside it uses that folder (this one
// has no identity, so the error names its root).
TEST(CliTest, FindsTheDefaultAppBesideTheExecutable) {
  TempDir dir;
  const fs::path exe = copy_shell_to(dir.path() / "bin");

  auto result = run_child(exe, {}, clean_launch_env());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Error: No ZUNO app was found. Supply an app path or a development URL with its manifest.\n");

  dir.write("bin/default-app/index.html", "<!doctype html><p>default</p>");
  result = run_child(exe, {}, clean_launch_env());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Error: ZUNO app-shell launch requires appUniversalName. Add it to zuno.config.json next to your app "
            "project, for example: { \"appUniversalName\": \"qvb\", \"nativeUrlScheme\": \"com.vantrel.qvb\" }. "
            "App root: " + (dir.path() / "bin" / "default-app").string() + "\n");
}

}  // namespace
}  // namespace zuno::shell
