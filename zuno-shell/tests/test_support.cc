#include "zuno-shell/tests/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "morva-base/text.h"

extern char** environ;

namespace zuno::shell::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = fs::temp_directory_path() /
          ("zuno-shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
  // Canonical, so that expected messages match the canonical paths the shell reports.
  path_ = fs::canonical(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

fs::path TempDir::mkdir(const std::string& relative) const {
  fs::path folder = path_ / relative;
  fs::create_directories(folder);
  return folder;
}

fs::path write_app(const TempDir& dir, const std::string& relative, const std::string& head_markup) {
  dir.write(relative + "/index.html",
            "<!doctype html><html><head>" + head_markup + "</head><body><p>app</p></body></html>");
  dir.write(relative + "/zuno-package.json",
            R"({"appUniversalName":"test-app","nativeUrlScheme":"dev.example.test","productName":"Test App"})");
  return dir.path() / relative;
}

std::map<std::string, std::optional<std::string>> clean_launch_env() {
  return {
      {"MORVA_ZUNO_DEV_URL", std::nullopt},  {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt},
      {"MORVA_ZUNO_DEV_APP_ROOT", std::nullopt}, {"MORVA_ZUNO_APP_PATH", std::nullopt},
      {"MORVA_WINDOW_TITLE", std::nullopt},  {"MORVA_WINDOW_WIDTH", std::nullopt},
      {"MORVA_WINDOW_HEIGHT", std::nullopt},
  };
}

namespace {
// An output file the child has not created yet reads as empty.
std::string read_file(const fs::path& path) { return morva::base::read_file_bytes(path.string()).value_or(""); }
}  // namespace

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::optional<std::string>>& env,
                           const std::optional<fs::path>& cwd) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value) vars[name] = *value; else vars.erase(name);
  }
  std::vector<std::string> env_entries;
  for (const auto& [name, value] : vars) env_entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{program.string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string out = (outputs_.path() / "out").string();
  const std::string err = (outputs_.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (!result_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ChildProcess::err_so_far() const { return read_file(outputs_.path() / "err"); }

bool ChildProcess::running() const {
  if (result_) return false;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

ChildResult ChildProcess::wait() {
  if (result_) return *result_;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  ChildResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(outputs_.path() / "out");
  result.err = read_file(outputs_.path() / "err");
  result_ = result;
  return result;
}

ChildResult run_child(const fs::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& env,
                      const std::optional<fs::path>& cwd) {
  return ChildProcess(program, args, env, cwd).wait();
}

}  // namespace zuno::shell::testing
