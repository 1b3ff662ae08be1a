// The grant question as the user sees it: the desktop's message box under an X display, where Escape answers No.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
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
    // Waits for the box by its caption, then presses Escape in it.
    pressed = base::testing::run_child("/usr/bin/xdotool", {"search", "--sync", "--name", "File access request",
                                                            "windowfocus", "--sync", "%1", "key", "Escape"});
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
