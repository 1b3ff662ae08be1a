#include "morva-base/log.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace morva::base {
namespace {

TEST(LogTest, DiagWritesOneTaggedLine) {
  testing::internal::CaptureStderr();
  diag("page-load", "loading file:///a.html");
  diag("wake", "EVENT_LOOP_PROXY not initialized");
  write_stderr_line("Starting event loop...\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[page-load] loading file:///a.html\n[wake] EVENT_LOOP_PROXY not initialized\nStarting event loop...\n\n");
}

TEST(LogTest, LevelsComeFromTheEnvironmentOnce) {
  ::setenv("MORVA_LOG", "warn", 1);
  init_logging();
  EXPECT_EQ(spdlog::get_level(), spdlog::level::warn);
  ::setenv("MORVA_LOG", "trace", 1);
  init_logging();  // configured once: the later value is not read
  EXPECT_EQ(spdlog::get_level(), spdlog::level::warn);
  ::unsetenv("MORVA_LOG");
}

}  // namespace
}  // namespace morva::base
