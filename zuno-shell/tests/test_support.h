// Helpers shared by the shell's tests: app folders to launch and the environment to launch them in.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"

namespace zuno::shell::testing {

using morva::base::testing::ChildProcess;
using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

// A minimal app: an index page with the given body markup and a zuno-package.json with a valid identity.
std::filesystem::path write_app(const TempDir& dir, const std::string& relative, const std::string& head_markup = "");

// The launch variables, MORVA_WINDOW_* and MORVA_LOG removed, so a child resolves only what the test gives it.
std::map<std::string, std::optional<std::string>> clean_launch_env();

}  // namespace zuno::shell::testing
