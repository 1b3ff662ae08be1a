// Killing a child with its tree: a grandchild in the child's group goes too, a child already gone is still
// reaped, and a process that is not ours is an error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process_tree/process_tree.h"

namespace platform {
namespace {

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(ProcessTreeTest, KillingTheChildTakesItsWholeGroupAndReapsIt) {
  // The shell starts a grandchild in the background and prints its pid before waiting for it.
  char path[] = "/tmp/process-tree-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string script = "sleep 100 & echo $! > " + std::string(path) + "; wait";
  auto child = spawn_process_group({"sh", "-c", script});
  ASSERT_TRUE(child) << child.error().one_line();
  EXPECT_EQ(::getpgid(*child), *child) << "the child leads a group of its own";
  pid_t grandchild = 0;
  for (int i = 0; i < 200 && grandchild == 0; ++i) {
    std::ifstream(path) >> grandchild;
    if (grandchild == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::unlink(path);
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(::getpgid(grandchild), *child);

  auto status = kill_process_tree(*child);
  ASSERT_TRUE(status) << status.error().one_line();
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGKILL);
  EXPECT_FALSE(alive(*child)) << "reaped, not left a zombie";
  // The grandchild is re-parented and reaped by init; it must not linger as a running sleep.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST(ProcessTreeTest, AChildThatEndedIsStillReapedAndAStrangerIsAnError) {
  auto child = spawn_process_group({"true"});
  ASSERT_TRUE(child);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto status = kill_process_tree(*child);
  ASSERT_TRUE(status) << status.error().one_line();
  EXPECT_TRUE(WIFEXITED(*status));

  EXPECT_FALSE(kill_process_tree(*child)) << "already reaped";
  EXPECT_FALSE(kill_process_tree(0));
  EXPECT_FALSE(spawn_process_group({}));
  EXPECT_FALSE(spawn_process_group({"/nonexistent/program"}));
}

}  // namespace
}  // namespace platform
