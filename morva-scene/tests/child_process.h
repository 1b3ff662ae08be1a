// Runs a program as a child process with an environment of its own and collects what it prints.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morva::scene::testing {

struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// `argv[0]` is looked up in PATH. The child gets this process's environment with `env` applied on top
// (a value of nullopt removes the variable).
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
ChildResult run_child(const std::vector<std::string>& argv, const EnvChanges& env = {});

}  // namespace morva::scene::testing
