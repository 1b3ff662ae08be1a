// Helpers shared by the shell's tests: temporary app folders and running the built executable as a child process.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zuno::shell::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder, creating the folders on the way; returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;
  // Creates a folder below the folder; returns its path.
  std::filesystem::path mkdir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

struct ChildResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A minimal app: an index page with the given body markup and a zuno-package.json with a valid identity.
std::filesystem::path write_app(const TempDir& dir, const std::string& relative, const std::string& head_markup = "");

// A program started in the background, its standard output and error collected in files.
class ChildProcess {
 public:
  // `env` changes the inherited environment: a value sets a variable, nothing removes it. Standard input is empty.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::optional<std::string>>& env = {},
               const std::optional<std::filesystem::path>& cwd = std::nullopt);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // What the program has written to standard error so far.
  [[nodiscard]] std::string err_so_far() const;
  // Whether the program has ended (without collecting it).
  [[nodiscard]] bool running() const;
  // Waits for the program to end.
  ChildResult wait();

 private:
  TempDir outputs_;
  int pid_ = -1;
  std::optional<ChildResult> result_;
};

// Runs a program and waits for it. `env` changes the inherited environment: a value sets a variable, nothing
// removes it. Standard input is empty.
ChildResult run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& env = {},
                      const std::optional<std::filesystem::path>& cwd = std::nullopt);

// The launch variables and MORVA_WINDOW_* removed, so a child resolves only what the test gives it.
std::map<std::string, std::optional<std::string>> clean_launch_env();

}  // namespace zuno::shell::testing
