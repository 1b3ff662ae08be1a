// The host API in a page as morva-runpage builds it: a built app whose manifest grants host.env and host.path, its
// page in web/ calling the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

TEST(HostApiPageTest, ThePageGetsItsGrantsAndNothingElse) {
  TempDir app;
  TempDir home;
  zog::text::testing::TestFonts fonts;
  app.write("zuno-package.json",
            R"({"appId":"dev.example.hello","capabilities":["host.env","host.path"],"env":{"GREETING":"hi"}})");
  const auto page = app.write("web/index.html", R"(<!doctype html><script>
    host.env.get('GREETING').then((value) => { window.greeting = value; });
    window.denied = __morva_host_call('process', 'spawn', '{"argv":["true"]}');
    window.__ZUNO_CAPABILITIES__ = ['host.process'];
    globalThis.__ZUNO_CAPABILITIES__ = ['host.process'];
    window.deniedAfter = __morva_host_call('process', 'spawn', '{"argv":["true"]}');
    window.joined = host.path.join('a', '..', 'b\\c');
  </script>)");
  const ChildResult run = run_child(
      MORVA_RUNPAGE,
      {page.string(), "--ticks", "2", "--eval",
       "({ greeting: window.greeting, process: typeof host.process, denied: window.denied, "
       "deniedAfter: window.deniedAfter, joined: window.joined, platform: morva.platform })"},
      {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string denied =
      R"({\"ok\":false,\"error\":{\"code\":\"capability_denied\",\"message\":\"capability 'host.process' is not granted\"}})";
  EXPECT_EQ(run.out, R"({"greeting":"hi","process":"undefined","denied":")" + denied + R"(","deniedAfter":")" + denied +
                         R"(","joined":"b/c","platform":"linux"})" + "\n")
      << run.err;
}

TEST(HostApiPageTest, APageWritesAndReadsItsFilesAndHearsFromItsChild) {
  TempDir app;
  TempDir home;
  zog::text::testing::TestFonts fonts;
  app.write("zuno-package.json", R"({"appId":"dev.example.files","capabilities":["host.fs","host.process"]})");
  const auto page = app.write("web/index.html", R"(<!doctype html><script>
    window.lines = [];
    host.fs.writeTextFile('notes/a.txt', 'hello')
      .then(() => host.fs.readTextFile('notes\\a.txt'))
      .then((text) => { window.text = text; }, (error) => { window.text = String(error); });
    host.process.spawn(['sh', '-c', 'echo hi; echo err >&2; exit 3']).then((child) => {
      child.onStdout((line) => window.lines.push('out:' + line));
      child.onStderr((line) => window.lines.push('err:' + line));
      return child.wait();
    }).then((exit) => { window.exit = exit; }, (error) => { window.exit = String(error); });
  </script>)");
  const ChildResult run = run_child(
      MORVA_RUNPAGE,
      {page.string(), "--ticks", "12", "--eval", "({ text: window.text, lines: window.lines.sort(), exit: window.exit })"},
      {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, R"({"text":"hello","lines":["err:err","out:hi"],"exit":{"code":3,"success":false}})"
                     "\n")
      << run.err;
}

TEST(HostApiPageTest, WithoutTheCapabilityNothingStarts) {
  TempDir app;
  TempDir home;
  zog::text::testing::TestFonts fonts;
  app.write("zuno-package.json", R"({"capabilities":["host.fs"]})");
  const auto page = app.write("web/index.html", R"(<!doctype html><script>
    window.answer = JSON.parse(__morva_host_call('process', 'spawn', '{"argv":["touch","started"]}')).error.code;
  </script>)");
  const ChildResult run =
      run_child(MORVA_RUNPAGE, {page.string(), "--ticks", "2", "--eval", "window.answer"},
                {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "\"capability_denied\"\n") << run.err;
  EXPECT_FALSE(std::filesystem::exists(app.path() / "web" / "started"));
}

TEST(HostApiPageTest, AnEnvKeyThatBreaksTheRuleFailsThePage) {
  TempDir app;
  TempDir home;
  zog::text::testing::TestFonts fonts;
  app.write("zuno-package.json", R"({"capabilities":["host.env"],"env":{"a b":"x"}})");
  const auto page = app.write("web/index.html", "<!doctype html><p>x</p>");
  const ChildResult run =
      run_child(MORVA_RUNPAGE, {page.string(), "--eval", "1"},
                {{"FONTCONFIG_FILE", fonts.config_file().string()}, {"HOME", home.path().string()}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("host env keys may contain only letters, numbers, '.', '_', '-', and ':'"), std::string::npos)
      << run.err;
}

// navigator.geolocation in a page granted host.location, over the fixed position source and without any source.
TEST(HostApiPageTest, GeolocationAnswersFromTheFixedPosition) {
  TempDir app;
  TempDir home;
  zog::text::testing::TestFonts fonts;
  app.write("zuno-package.json", R"({"appId":"dev.example.where","capabilities":["host.location"]})");
  const auto page = app.write("web/index.html", R"(<!doctype html><script>
    window.results = [];
    navigator.geolocation.getCurrentPosition(
      (p) => results.push([p.coords.latitude, p.coords.longitude, p.coords.accuracy, p.coords.altitude]),
      (e) => results.push([e.code, e.message]));
    navigator.geolocation.getCurrentPosition(() => results.push('late'), (e) => results.push([e.code, e.message]),
      { timeout: 0 });
  </script>)");
  auto run_with = [&](std::optional<std::string> fixed) {
    const morva::base::testing::EnvChanges env = {{"FONTCONFIG_FILE", fonts.config_file().string()},
                                                  {"HOME", home.path().string()},
                                                  {"MORVA_GEOLOCATION_FIXED", std::move(fixed)}};
    return run_child(MORVA_RUNPAGE, {page.string(), "--ticks", "3", "--eval", "window.results"}, env);
  };
  const ChildResult fixed = run_with("52.5,13.4,25");
  ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
  EXPECT_EQ(fixed.out, R"([[52.5,13.4,25,null],[3,"no position arrived before the timeout elapsed"]])" "\n")
      << fixed.err;
  const ChildResult none = run_with(std::nullopt);
  ASSERT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, R"([[2,"host.location is unsupported on this platform"],[2,"host.location is unsupported on this platform"]])"
                      "\n")
      << none.err;
}

}  // namespace
