// Test support: running a program as a child process with an environment of its own.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/testing/temp_dir.h"

namespace morva::base::testing {

struct ChildResult {
  int exit_code = -1;  // 128 + the signal number when a signal ended the child
  std::string out;
  std::string err;
};

// Changes to the inherited environment: a value sets a variable, nothing removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// A program started in the background with empty standard input, its standard output and error collected in
// files. A program name without a slash is looked up in PATH.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args, const EnvChanges& env = {},
               const std::optional<std::filesystem::path>& cwd = std::nullopt);
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // What the program has written to standard error so far.
  [[nodiscard]] std::string err_so_far() const;
  // The program's process id, to send it a signal.
  [[nodiscard]] int pid() const { return pid_; }
  // Whether the program has ended (without collecting it).
  [[nodiscard]] bool running() const;
  // Waits for the program to end.
  ChildResult wait();

 private:
  TempDir outputs_;
  int pid_ = -1;
  std::optional<ChildResult> result_;
};

// Runs a program and waits for it.
ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const EnvChanges& env = {}, const std::optional<std::filesystem::path>& cwd = std::nullopt);

}  // namespace morva::base::testing
