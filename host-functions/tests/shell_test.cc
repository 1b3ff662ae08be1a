// host.shell: what a request may hold, what a run captures and answers, time-outs that take the whole group, and
// jobs polled once each.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host-functions/tests/child_testing.h"
#include "host-functions/modules/shell/shell.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using testing::error_of;
using testing::group_gone;

// The host is held by value and lives for one test, so job ids start at 1 in each. HOME points to
// home_, which must be declared before env_ because env_ reads its path.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    app_.write("notes.txt", "n");
    // Home is granted next to the app folder, so "~" works as a working folder, while outside_
    // stays refused.
    std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(app_.path(), {home_.path()});
    EXPECT_TRUE(policy);
    host_.policy = std::move(*policy);
  }
  HostResult call(ShellMethod method, const Json& args) { return run_shell_method(host_, method, args.dump()); }
  HostResult exec(const Json& args) { return call(ShellMethod::Exec, args); }
  // Takes extra by value and sets the command and its arguments last, so they replace such fields
  // in extra. Other fields, such as timeoutMs, pass through.
  static Json sh(const std::string& script, Json extra = Json::object()) {
    extra["command"] = "sh";
    extra["args"] = {"-c", script};
    return extra;
  }

  TempDir home_;
  TempDir app_;
  TempDir outside_;
  ScopedEnv env_{{"HOME", home_.path().string()}};
  ShellHost host_;
};

TEST_F(ShellTest, RequestsAreCheckedInOrderAndTheFolderMustLieUnderTheRoots) {
  // The folder has to exist, so that the refusal of ~/.morva is about access and not about a
  // missing folder, even though home around it is granted.
  home_.mkdir(".morva");
  // The env case with both a blank key and a NUL in its value expects the NUL message, which pins
  // that check as the earlier one. The padded " notes.txt " comes back trimmed in its message.
  const struct {
    Json args;
    std::string message;
  } cases[] = {
      {Json::object(), "missing field `command`"},
      {{{"command", "   "}}, "shell.exec requires a non-empty command"},
      {{{"command", "x"}, {"env", {{" ", "x"}}}}, "shell.exec env keys cannot be empty"},
      {{{"command", "x"}, {"env", {{" ", std::string("a\0b", 3)}}}},
       "shell.exec command, args, and env cannot contain NUL bytes"},
      {{{"command", "x"}, {"args", {std::string("\0", 1)}}}, "shell.exec command, args, and env cannot contain NUL bytes"},
      {{{"command", "x"}, {"cwd", "../x"}}, "host.fs paths cannot contain parent traversal"},
      {{{"command", "x"}, {"cwd", outside_.path().string()}}, "shell.exec failed: access to this path was not granted"},
      {{{"command", "x"}, {"cwd", " notes.txt "}}, "shell.exec expected a directory: notes.txt"},
      {{{"command", "x"}, {"cwd", "~/.morva"}}, "shell.exec failed: access to this path was not granted"},
      {{{"command", "x"}, {"timeoutMs", -1}}, "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(exec(c.args)), c.message) << c.args.dump();
  // Positional form: command, args, cwd.
  const HostResult positional = exec(Json::array({"sh", {"-c", "pwd"}, "~"}));
  ASSERT_TRUE(positional) << error_of(positional);
  // pwd prints the folder with links resolved, so the expected path is made canonical too.
  EXPECT_EQ((*positional)["stdout"], fs::canonical(home_.path()).string() + "\n");
}

TEST_F(ShellTest, OutputIsCutToTheLimitAndDecodedWithReplacement) {
  // The text is six bytes, as é takes two. A limit of 4 keeps h, é and l. A limit of 2 cuts é in
  // half, and the lone first byte becomes U+FFFD. A limit of 6 fits exactly and is not truncated.
  // A limit of 0 still keeps one byte.
  const struct {
    int limit;
    std::string out;
    bool truncated;
  } cases[] = {{4, "hél", true}, {2, "h\xEF\xBF\xBD", true}, {6, "héllo", false}, {0, "h", true}};
  for (const auto& c : cases) {
    const HostResult result = exec(sh("printf 'h\\303\\251llo'; printf err >&2; exit 3", {{"maxOutputBytes", c.limit}}));
    ASSERT_TRUE(result) << error_of(result);
    EXPECT_EQ((*result)["stdout"], c.out) << c.limit;
    EXPECT_EQ((*result)["stdoutTruncated"], c.truncated) << c.limit;
    EXPECT_EQ((*result)["code"], 3);
    EXPECT_EQ((*result)["success"], false);
  }
  // No cwd is given, so pwd shows the default, the app folder. It goes to stderr to check that the
  // two streams are kept apart.
  const HostResult env = exec(sh("printf \"$GREETING\"; pwd >&2", {{"env", {{"GREETING", "hi"}}}}));
  ASSERT_TRUE(env) << error_of(env);
  // Json keeps fields in insertion order, so comparing the text checks their order as well as
  // their values.
  EXPECT_EQ(env->dump(), Json({{"code", 0},
                               {"success", true},
                               {"stdout", "hi"},
                               {"stderr", fs::canonical(app_.path()).string() + "\n"},
                               {"stdoutTruncated", false},
                               {"stderrTruncated", false}})
                             .dump());
}

TEST_F(ShellTest, MuchOutputIsDrainedWhileOnlyTheLimitIsKept) {
  // Fifty million bytes are far more than a pipe holds. If reading stopped at the limit with the
  // pipe left open, tr would block and the command would not finish.
  const HostResult result = exec(sh("head -c 50000000 /dev/zero | tr '\\0' a", {{"maxOutputBytes", 10}}));
  ASSERT_TRUE(result) << error_of(result);
  EXPECT_EQ((*result)["stdout"], "aaaaaaaaaa");
  EXPECT_EQ((*result)["stdoutTruncated"], true);
}

TEST_F(ShellTest, ATimeOutKillsTheWholeGroupAndASignalDeathHasNoCode) {
  const fs::path pid_file = app_.path() / "pid";
  const auto started = std::chrono::steady_clock::now();
  // The shell writes its own pid, which is also its group's id, to a file in the app folder, since
  // a timed-out run answers with an error and no output.
  const HostResult result = exec(sh("echo $$ > pid; sleep 30 & sleep 30", {{"timeoutMs", 100}}));
  EXPECT_EQ(error_of(result), "shell.exec timed out after 100 ms");
  // Far less than the 30 seconds of the sleeps, so the run cannot have waited for them.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // An unreadable file counts as 0, and the assertion below stops the test before 0 is used as a
  // group id.
  const pid_t leader = std::stoi(base::read_file_bytes(pid_file.string()).value_or("0"));
  ASSERT_GT(leader, 0);
  EXPECT_TRUE(group_gone(leader));

  // A time-out of 0 runs with the least one.
  EXPECT_EQ(error_of(exec(sh("sleep 5", {{"timeoutMs", 0}}))), "shell.exec timed out after 1 ms");
}

TEST_F(ShellTest, AJobIsReportedOnceAndIdsCountUp) {
  // The short sleep keeps job 1 running long enough for the first poll to find it unfinished.
  const HostResult first = call(ShellMethod::ExecStart, sh("sleep 0.2; echo done"));
  const HostResult second = call(ShellMethod::ExecStart, sh("exit 1"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->dump(), R"({"id":1})");
  EXPECT_EQ(second->dump(), R"({"id":2})");
  EXPECT_EQ(call(ShellMethod::ExecPoll, {{"id", 1}}).value_or(Json("<error>")).dump(), R"({"done":false})");
  // Stays null if no poll within about five seconds says done, and the comparison after the loop
  // then fails.
  Json answer;
  for (int tries = 0; tries < 500; ++tries) {
    HostResult poll = call(ShellMethod::ExecPoll, Json::array({1}));
    ASSERT_TRUE(poll) << error_of(poll);
    if ((*poll)["done"] == true) {
      answer = *poll;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(answer["value"]["stdout"], "done\n");
  // The answer that said done also used up the job, so its id is unknown from then on.
  EXPECT_EQ(error_of(call(ShellMethod::ExecPoll, {{"id", 1}})), "unknown shell.exec job id: 1");
  EXPECT_EQ(error_of(call(ShellMethod::ExecPoll, Json::object())), "missing field `id`");
  // A job whose thread cannot start fails at once and leaves no job behind to poll for ever.
  host_.start_thread = [](std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads left"));
  };
  EXPECT_EQ(error_of(call(ShellMethod::ExecStart, sh("true"))), "shell.exec failed: could not start the job: no threads left");
  // 3 is the id that would come after the two jobs above.
  EXPECT_EQ(error_of(call(ShellMethod::ExecPoll, {{"id", 3}})), "unknown shell.exec job id: 3");
  EXPECT_EQ(error_of(call(ShellMethod::ExecPoll, Json::array({7}))), "unknown shell.exec job id: 7");
}

// A bare name is looked up along PATH, with "~" expanded to HOME. "plain" is there but has no
// execute permission, so the name comes back unchanged, and names with a slash or backslash are
// not looked up at all.
TEST_F(ShellTest, CommandsAreFoundOnPathAsExecutableFilesOnly) {
  const fs::path bin = home_.mkdir("bin");
  app_.write("plain", "");
  home_.write("bin/plain", "");
  const fs::path tool = home_.write("bin/tool", "#!/bin/sh\necho tool\n");
  // Gives the owner the execute bit, which is what sets tool apart from plain.
  fs::permissions(tool, fs::perms::owner_all);
  ScopedEnv path({{"PATH", "/nonexistent::~/bin:/usr/bin:/bin"}});
  EXPECT_EQ(resolve_command_path("tool"), (home_.path() / "bin/tool").string());
  EXPECT_EQ(resolve_command_path("plain"), "plain");
  EXPECT_EQ(resolve_command_path("sub/tool"), "sub/tool");
  EXPECT_EQ(resolve_command_path("sub\\tool"), "sub\\tool");
  const HostResult ran = exec({{"command", "tool"}});
  ASSERT_TRUE(ran) << error_of(ran);
  EXPECT_EQ((*ran)["stdout"], "tool\n");
  EXPECT_EQ(error_of(exec({{"command", "no-such-program-here"}})),
            "shell.exec failed for " + fs::canonical(app_.path()).string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace morva::host
