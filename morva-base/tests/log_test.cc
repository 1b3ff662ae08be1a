/*
 * Checks the levelled log both inside this process, by capturing stderr or a logger's lines, and
 * in child processes that run the probe program. The child is needed for the directive cases
 * because init_logging() takes MORVA_LOG once per process, so a new setting needs a new process.
 * Loggers are shared by name across the whole binary, so a level set in one test stays set;
 * ShownProgress and LogCapture undo their changes when their scope ends.
 */
#include "morva-base/log.h"
#include "morva-base/progress.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/log_capture.h"

namespace morva::base {
namespace {

TEST(LogTest, DiagWritesOneTaggedLine) {
  ::testing::internal::CaptureStderr();
  diag("page-load", "loading file:///a.html");
  diag("wake", "EVENT_LOOP_PROXY not initialized");
  // The function adds a newline of its own even though the text ends with one, which is why the
  // expected output closes with an empty line.
  write_stderr_line("Starting event loop...\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[page-load] loading file:///a.html\n[wake] EVENT_LOOP_PROXY not initialized\nStarting event loop...\n\n");
}

TEST(LogTest, LevelsComeFromTheEnvironmentOnce) {
  ::setenv("MORVA_LOG", "warn", 1);
  // This must be the call that configures the log: had an earlier one in the same process done so,
  // "warn" would not be read and the checks below would fail.
  init_logging();
  EXPECT_EQ(logger("morva_scene").level(), spdlog::level::warn);
  ::setenv("MORVA_LOG", "trace", 1);
  init_logging();  // configured once: the later value is not read
  EXPECT_EQ(logger("morva_web").level(), spdlog::level::warn);
  EXPECT_EQ(&logger("morva_scene"), &logger("morva_scene"));  // one logger per name
  ::unsetenv("MORVA_LOG");
}

// A progress line is written only while its area's logger shows info lines; another area's stays quiet.
TEST(LogTest, ProgressLinesFollowTheLevelOfTheirArea) {
  spdlog::logger& area = logger("probe-progress");
  area.set_level(spdlog::level::warn);
  // Set above info so that the "another area" line stays out even while probe-progress is being
  // shown.
  logger("probe-quiet").set_level(spdlog::level::err);
  ::testing::internal::CaptureStderr();
  progress("probe-progress", "hidden");
  progress_line("probe-progress", "hidden too");
  EXPECT_FALSE(progress_shown("probe-progress"));
  {
    // Raises the named area for this block only. The level set to warn above must be back
    // afterwards, which the last two checks confirm.
    const testing::ShownProgress shown({"probe-progress"});
    EXPECT_TRUE(progress_shown("probe-progress"));
    progress("probe-progress", "+0.120s  parsed");
    // progress() puts the area in brackets before its text, while progress_line() writes the text
    // as it stands and uses the area just to decide whether to show it.
    progress_line("probe-progress", "\u2713 a whole line");
    progress("probe-quiet", "another area");
  }
  progress("probe-progress", "hidden again");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[probe-progress] +0.120s  parsed\n\u2713 a whole line\n");
  EXPECT_EQ(area.level(), spdlog::level::warn);
}

TEST(LogTest, CaptureTakesEveryLevelAndGivesTheLoggerBack) {
  spdlog::logger& log = logger("morva_capture_test");
  const auto level = log.level();
  {
    const testing::LogCapture capture("morva_capture_test");
    log.debug("seen {}", 1);
    EXPECT_EQ(capture.text(), "debug [morva_capture_test] seen 1\n");
  }
  EXPECT_EQ(log.level(), level);
  // A single sink means the capture's own is no longer attached; left behind, it would go on
  // receiving lines after the capture is gone.
  EXPECT_EQ(log.sinks().size(), 1u);
}

// Which levels of "probe" each logger wrote, e.g. {"morva_scene": "debug warning error"}.
std::map<std::string, std::string> levels_written(const std::string& err) {
  // A logger that wrote nothing gets no entry at all, so a silenced area is expected to be absent
  // from the map, not present with an empty string.
  std::map<std::string, std::string> written;
  std::istringstream lines(err);
  std::string level, name, message;
  // Takes three words at a time, as in "warning [morva_web] probe". A stray line with another
  // number of words would shift the ones after it, and the two checks below would then report it.
  while (lines >> level >> name >> message) {
    EXPECT_EQ(message, "probe");
    EXPECT_TRUE(name.starts_with('[') && name.ends_with(']')) << name;
    // Drops the two brackets, so "[morva_web]" is filed under "morva_web". Levels are joined in
    // the order they were written.
    std::string& levels = written[name.substr(1, name.size() - 2)];
    levels += (levels.empty() ? "" : " ") + level;
  }
  return written;
}

TEST(LogTest, DirectivesFilterEachAreaAndTheAreasBelowIt) {
  // morva_scene_probe begins with the same letters as morva_scene but is not below it, since only
  // "::" starts a lower area. It catches matching by bare text prefix.
  const std::vector<std::string> names = {"morva_scene", "morva_scene::database", "morva_scene_probe", "morva_web",
                                          "morva_web::pipeline::support::properties"};
  const std::string all = "trace debug warning error";
  // Pairs a MORVA_LOG value with what levels_written() must return. With morva_scene=off and
  // morva_scene::database=debug, morva_scene has no entry, while the database area still writes
  // from debug up because its longer directive wins.
  struct Case {
    std::optional<std::string> directives;
    std::map<std::string, std::string> written;
  } cases[] = {
      // Errors only by default.
      {std::nullopt,
       {{"morva_scene", "error"},
        {"morva_scene::database", "error"},
        {"morva_scene_probe", "error"},
        {"morva_web", "error"},
        {"morva_web::pipeline::support::properties", "error"}}},
      // One area's debug lines, its modules' included, and no other area's (a longer name is another area).
      {"morva_scene=debug",
       {{"morva_scene", "debug warning error"},
        {"morva_scene::database", "debug warning error"},
        {"morva_scene_probe", "error"},
        {"morva_web", "error"},
        {"morva_web::pipeline::support::properties", "error"}}},
      {"warn,morva_web=trace",
       {{"morva_scene", "warning error"},
        {"morva_scene::database", "warning error"},
        {"morva_scene_probe", "warning error"},
        {"morva_web", all},
        {"morva_web::pipeline::support::properties", all}}},
      // The directive naming the longest part of the name holds, in either order.
      {"morva_web::pipeline::support::properties=trace, morva_web=warn,morva_scene=off,morva_scene::database=debug",
       {{"morva_scene::database", "debug warning error"},
        {"morva_scene_probe", "error"},
        {"morva_web", "warning error"},
        {"morva_web::pipeline::support::properties", all}}},
      // Unknown levels and empty items are skipped; level names ignore case.
      {"morva_scene=loud,,DEBUG,morva_web=Error",
       {{"morva_scene", "debug warning error"},
        {"morva_scene::database", "debug warning error"},
        {"morva_scene_probe", "debug warning error"},
        {"morva_web", "error"},
        {"morva_web::pipeline::support::properties", "error"}}},
  };
  for (const Case& c : cases) {
    const auto result =
        testing::run_child(MORVA_LOG_PROBE, names, {{"MORVA_LOG", c.directives}, {"MORVA_LOG_STYLE", "never"}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(levels_written(result.err), c.written) << c.directives.value_or("(unset)") << "\n" << result.err;
  }
}

TEST(LogTest, LinesCarryTheLevelAndTheLoggerName) {
  const auto result = testing::run_child(MORVA_LOG_PROBE, {"morva_scene::database"},
                                         {{"MORVA_LOG", "morva_scene=warn"}, {"MORVA_LOG_STYLE", "never"}});
  // The directive for morva_scene reaches the area below it, and warn drops the probe's trace and
  // debug lines. The level is spelled "warning" in the output although the directive says "warn".
  EXPECT_EQ(result.err, "warning [morva_scene::database] probe\nerror [morva_scene::database] probe\n");
}

}  // namespace
}  // namespace morva::base
