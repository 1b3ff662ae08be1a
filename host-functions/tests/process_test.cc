// host.process: what a spawn may hold, the order and completeness of the lines a poll hands over, the exit held
// back while pipes are open, kills that take the whole group without reaping, the cap on running children, and
// page hide ending them all.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host-functions/tests/child_testing.h"
#include "host-functions/modules/process/process.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using testing::error_of;
using testing::group_gone;
using Clock = std::chrono::steady_clock;

// Members are built in the order they are declared and before the constructor's body runs, so app_
// exists when the body writes to it, and env_ can read the path of home_. On the way out host_
// goes first, then HOME is restored, and the folders go last.
class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() {
    app_.write("notes.txt", "n");
    // The list of further folders is empty here, so a folder such as "/" is refused for a lack of
    // access, as the first test expects.
    std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(app_.path(), {});
    EXPECT_TRUE(policy);
    host_ = std::make_shared<ProcessHost>(std::move(*policy), std::make_shared<scene::ChildProcessRegistry>());
  }
  HostResult spawn(const Json& args) { return spawn_process(host_, args.dump()); }
  // A failed spawn is recorded as a test failure and gives 0. Ids count up from 1, so 0 names no
  // child and a later poll fails too.
  std::uint64_t spawn_sh(const std::string& script) {
    const HostResult result = spawn({{"argv", {"sh", "-c", script}}});
    EXPECT_TRUE(result) << error_of(result);
    return result ? (*result)["id"].get<std::uint64_t>() : 0;
  }
  HostResult poll(std::uint64_t id) { return poll_process(*host_, Json{{"id", id}}.dump()); }
  // Reader threads change the entries, hence the lock. at() throws for a forgotten id, so the pid
  // must be fetched before the poll that answers done.
  pid_t pid_of(std::uint64_t id) {
    std::lock_guard lock(host_->page->mutex);
    return host_->entries.at(id).pid;
  }
  // Every event until the answer that is done, in order.
  std::vector<Json> events_until_done(std::uint64_t id) {
    std::vector<Json> events;
    // With 10 ms between tries this waits about ten seconds at the least. When the tries run out,
    // the events so far come back without a failure of their own, so callers check the count or
    // the last event.
    for (int tries = 0; tries < 1000; ++tries) {
      const HostResult answer = poll(id);
      if (!answer) {
        ADD_FAILURE() << error_of(answer);
        break;
      }
      // The events are taken before done is looked at: the last answer carries events as well, and
      // its id is forgotten afterwards.
      for (const Json& event : (*answer)["events"]) events.push_back(event);
      if ((*answer)["done"] == true) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return events;
  }

  TempDir home_;
  TempDir app_;
  ScopedEnv env_{{"HOME", home_.path().string()}};
  std::shared_ptr<ProcessHost> host_;
};

TEST_F(ProcessTest, SpawnRequestsAreCheckedBeforeAnythingStarts) {
  // Each case breaks one rule. "/" is a real directory, so its message must come from the policy
  // and not from the directory check. The string with a NUL is given its length, because a plain
  // literal would end at the NUL.
  const struct {
    Json args;
    std::string message;
  } cases[] = {
      {{{"argv", Json::array()}}, "process.spawn requires argv with a non-empty command"},
      {{{"argv", {"  "}}}, "process.spawn requires argv with a non-empty command"},
      {{{"argv", {"sh", std::string("a\0", 2)}}}, "process.spawn argv and env cannot contain NUL bytes"},
      {{{"argv", {"sh"}}, {"env", {{" ", "x"}}}}, "process.spawn env keys cannot be empty"},
      {{{"argv", {"sh"}}, {"cwd", "notes.txt"}}, "process.spawn expected a directory: notes.txt"},
      {{{"argv", {"sh"}}, {"cwd", "/"}}, "process.spawn failed: access to this path was not granted"},
      {Json::object(), "missing field `argv`"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(spawn(c.args)), c.message) << c.args.dump();
  // No refused request may leave an entry behind.
  std::lock_guard lock(host_->page->mutex);
  EXPECT_TRUE(host_->entries.empty());
}

TEST_F(ProcessTest, LinesArriveInOrderThenTheExitThenTheIdIsForgotten) {
  // The shell gets the escapes as text and printf turns them into bytes. "a" shows that \r\n is
  // removed whole, "b" that a last line without a line end still counts.
  EXPECT_EQ(spawn_sh("printf 'a\\r\\nb'"), 1u);
  EXPECT_EQ(spawn_sh("echo out; echo err >&2; exit 3"), 2u);
  const std::vector<Json> first = events_until_done(1);
  EXPECT_EQ(Json(first).dump(),
            R"([{"kind":"stdout","line":"a"},{"kind":"stdout","line":"b"},{"kind":"exit","code":0,"success":true}])");
  EXPECT_EQ(error_of(poll(1)), "unknown process id: 1");
  EXPECT_EQ(error_of(kill_process(*host_, R"({"id":1})")), "unknown process id: 1");

  const std::vector<Json> second = events_until_done(2);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second.back().dump(), R"({"kind":"exit","code":3,"success":false})");
  // The two streams travel separately, so "out" and "err" may arrive either way round. Sorting
  // takes that freedom out, while the exit has already been checked to come last.
  std::vector<std::string> lines;
  for (const Json& event : second) {
    if (event.contains("line")) lines.push_back(event["kind"].get<std::string>() + ":" + event["line"].get<std::string>());
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"stderr:err", "stdout:out"}));
}

TEST_F(ProcessTest, AFullQueueHoldsTheReaderBackAndLosesNoLine) {
  const std::uint64_t id = spawn_sh("seq 1 20000");
  // Waits up to about five seconds for the queue to fill. Polling sooner could return fewer events
  // than the bound. The lock is dropped before each sleep so that the reader can go on adding
  // lines.
  for (int tries = 0; tries < 500; ++tries) {
    {
      std::lock_guard lock(host_->page->mutex);
      if (host_->entries.at(id).events.size() >= kPendingEventBackpressure) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const HostResult first = poll(id);
  ASSERT_TRUE(first) << error_of(first);
  EXPECT_EQ((*first)["events"].size(), kPendingEventBackpressure);
  std::vector<Json> rest = events_until_done(id);
  ASSERT_EQ(rest.size(), 20000 - kPendingEventBackpressure + 1);
  EXPECT_EQ(rest[rest.size() - 2]["line"], "20000");
}

TEST_F(ProcessTest, AnExitIsHeldBackWhileAnotherProcessHoldsThePipes) {
  const auto started = Clock::now();
  // The background sleep inherits the shell's output pipes and keeps them open for two seconds
  // after the shell has gone.
  const std::uint64_t id = spawn_sh("sleep 2 & exit 0");
  const std::vector<Json> events = events_until_done(id);
  const auto elapsed = Clock::now() - started;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(), R"({"kind":"exit","code":0,"success":true})");
  // The clock started before the spawn, so the whole grace period lies inside elapsed. Staying
  // under 1900 ms shows that the exit did not wait for the two-second sleep to close the pipes.
  EXPECT_GE(elapsed, kExitGrace);
  EXPECT_LT(elapsed, std::chrono::milliseconds(1900));
}

TEST_F(ProcessTest, AKillSignalsTheGroupAndTheExitStillComesThroughPolls) {
  const std::uint64_t id = spawn_sh("echo started; sleep 100 & sleep 100");
  // Read now, because the entry is gone once the polls are done. The shell leads its group, so its
  // pid also serves to check that both sleeps have ended.
  const pid_t leader = pid_of(id);
  const HostResult killed = kill_process(*host_, Json{{"id", id}}.dump());
  ASSERT_TRUE(killed) << error_of(killed);
  EXPECT_EQ(*killed, nullptr);
  const std::vector<Json> events = events_until_done(id);
  // The kill may come before or after "started" is printed, so only the last event is fixed. Its
  // code is null because a signal ended the shell.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().dump(), R"({"kind":"exit","code":null,"success":false})");
  EXPECT_TRUE(group_gone(leader));
}

TEST_F(ProcessTest, AtMost64ChildrenRunAndAReaderThatCannotStartTakesItsChildAlong) {
  for (int i = 0; i < 64; ++i) spawn_sh("sleep 100");
  EXPECT_EQ(error_of(spawn({{"argv", {"sleep", "100"}}})),
            "process.spawn failed: at most 64 child processes may run at once");
  // Page hide removes the children, so the pid is noted first.
  const pid_t first = pid_of(1);
  // Page hide takes every child out of the shared list and kills each group.
  ASSERT_TRUE(scene::end_child_processes(*host_->page));
  EXPECT_TRUE(group_gone(first));

  // A registry of its own keeps this host apart from the one that was just filled to its limit.
  auto fresh = std::make_shared<ProcessHost>(host_->policy, std::make_shared<scene::ChildProcessRegistry>());
  int starts = 0;
  // The first reader really starts and the second is refused, so the spawn fails with a child and
  // one reader already running. Neither the entry nor the child may remain.
  fresh->start_thread = [&starts](std::function<void()> body) -> std::expected<void, std::string> {
    if (++starts == 2) return std::unexpected(std::string("no threads left"));
    std::thread(std::move(body)).detach();
    return {};
  };
  EXPECT_EQ(error_of(spawn_process(fresh, R"({"argv":["sleep","100"]})")),
            "process.spawn failed: could not start the output reader: no threads left");
  std::lock_guard lock(fresh->page->mutex);
  EXPECT_TRUE(fresh->entries.empty());
  EXPECT_TRUE(fresh->page->children.empty());
}

TEST_F(ProcessTest, AFailedExitQueryKeepsTheLinesForTheNextPoll) {
  const std::uint64_t id = spawn_sh("echo kept");
  const pid_t child = pid_of(id);
  // Reaped behind the registry's back: the exit can no longer be asked for.
  int status = 0;
  // This blocks until the child exits and takes its status, so a later wait for the same pid has
  // nothing left to collect.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child's exit does not mean that its line has been read yet, so wait for the reader to
  // queue it.
  for (int tries = 0; tries < 200; ++tries) {
    {
      std::lock_guard lock(host_->page->mutex);
      if (!host_->entries.at(id).events.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // rfind with position 0 tests for a prefix, which leaves the system's own reason text open.
  EXPECT_EQ(error_of(poll(id)).rfind("process.poll failed: ", 0), 0u);
  std::lock_guard lock(host_->page->mutex);
  ASSERT_EQ(host_->entries.at(id).events.size(), 1u);
  EXPECT_EQ(host_->entries.at(id).events.front().line, "kept");
}

}  // namespace
}  // namespace morva::host
