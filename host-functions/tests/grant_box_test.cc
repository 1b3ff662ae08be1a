// The grant question as the user sees it: the desktop's message box under an X display, where Escape answers No.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <chrono>
#include <thread>

#include "host-functions/modules/fs/fs.h"
#include "host-functions/modules/fs_grants/file_grants.h"
#include "morva-base/testing/child_process.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::testing::TempDir;

TEST(GrantBoxTest, EscapeOnTheFileAccessRequestGrantsNothing) {
  base::testing::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << display.error();
  TempDir home;
  TempDir app;
  TempDir outside;
  base::testing::ScopedEnv env({{"HOME", home.path().string()}});
  const fs::path grants = home.path() / ".morva" / "fs-grants" / "app.json";

  std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(app.path(), {});
  ASSERT_TRUE(policy);
  policy->prompter = std::make_shared<FileGrantDialog>("Ledger", grants, std::vector<fs::path>{}, message_box_question());
  FileModuleState state{std::move(*policy), nullptr};

  base::testing::ChildResult pressed;
  std::thread user([&] {
    // Waits for the box by its caption (its name is UTF-8 only, which xdotool's search does not read), then
    // presses Escape in it.
    for (int tries = 0; tries < 500; ++tries) {
      const std::string tree = base::testing::run_child("/usr/bin/xwininfo", {"-root", "-tree"}).out;
      const std::size_t caption = tree.find("\"File access request\"");
      if (caption != std::string::npos) {
        const std::size_t line = tree.rfind('\n', caption) + 1;
        const std::string id = tree.substr(tree.find("0x", line), tree.find(' ', tree.find("0x", line)) - tree.find("0x", line));
        pressed = base::testing::run_child("/usr/bin/xdotool", {"windowfocus", "--sync", id, "key", "Escape"});
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const HostResult read =
      run_fs_method(state, FsMethod::ReadTextFile, {{"path", outside.write("plan.txt", "plan").string()}});
  user.join();
  EXPECT_EQ(pressed.exit_code, 0) << pressed.err;
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "fs.readTextFile failed: access to this path was not granted");
  EXPECT_FALSE(fs::exists(grants));
}

}  // namespace
}  // namespace morva::host
