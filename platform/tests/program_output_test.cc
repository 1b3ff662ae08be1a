// Programs run for their output through stand-in scripts: what they print and how they end, a program that cannot
// be started, output past the bound, and a program that outlives its time.
#include "platform/program_output/program_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "morva-base/testing/temp_dir.h"

namespace platform {
namespace {

using morva::base::testing::TempDir;
using namespace std::chrono_literals;

std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir.write(name, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0700);
  return path.string();
}

TEST(ProgramOutput, OutputAndExitStatusComeBackAndAMissingProgramFails) {
  const TempDir dir;
  // Each argument arrives whole: no shell splits or expands them.
  const std::string echo = script(dir, "echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo");
  const auto printed = run_program_for_output({.argv = {echo, "a b", "$HOME", "*"}});
  ASSERT_TRUE(printed) << printed.error().message();
  EXPECT_EQ(printed->output, "[a b][$HOME][*]\n");
  EXPECT_EQ(printed->exit_code, 0);
  EXPECT_TRUE(printed->succeeded());
  EXPECT_FALSE(printed->truncated);

  const auto failed = run_program_for_output({.argv = {script(dir, "fails", "echo partial; exit 3")}});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->output, "partial\n");
  EXPECT_EQ(failed->exit_code, 3);
  EXPECT_FALSE(failed->succeeded());

  const auto killed = run_program_for_output({.argv = {script(dir, "killed", "kill -9 $$")}});
  ASSERT_TRUE(killed);
  EXPECT_EQ(killed->exit_code, std::nullopt) << "a signal ended it";
  EXPECT_FALSE(killed->succeeded());

  const std::string missing = (dir.path() / "no-such-program").string();
  const auto not_started = run_program_for_output({.argv = {missing}});
  ASSERT_FALSE(not_started);
  EXPECT_EQ(not_started.error().message(), missing + " could not be started: No such file or directory");
  EXPECT_FALSE(run_program_for_output({}));
}

TEST(ProgramOutput, OutputPastTheBoundIsDrainedAndAProgramPastItsTimeIsKilled) {
  const TempDir dir;
  // Far more than a pipe holds: a reader that stopped at the bound would leave the program blocked for ever.
  const auto flood = run_program_for_output(
      {.argv = {script(dir, "flood", "head -c 1000000 /dev/zero | tr '\\0' x; exit 0")}, .output_limit = 100});
  ASSERT_TRUE(flood);
  EXPECT_EQ(flood->output, std::string(100, 'x'));
  EXPECT_TRUE(flood->truncated);
  EXPECT_EQ(flood->exit_code, 0);

  // Silent and still running, and closed its output but still running: both are killed at the limit.
  for (const std::string body : {"exec sleep 30", "exec >&-; exec sleep 30"}) {
    const auto slow = run_program_for_output(
        {.argv = {script(dir, "slow", "echo started; " + body)}, .timeout = 200ms});
    ASSERT_TRUE(slow) << body;
    EXPECT_TRUE(slow->timed_out) << body;
    EXPECT_FALSE(slow->succeeded()) << body;
    EXPECT_EQ(slow->output, "started\n") << body;
  }
}

}  // namespace
}  // namespace platform
