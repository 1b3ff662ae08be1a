/*
 * Starts a program with posix_spawnp, its two output streams redirected to files in outputs_, and
 * hands their contents back with the exit code. Because files rather than pipes take the output,
 * the child cannot stall on a full pipe, and err_so_far can read while it runs. The constructor
 * leaves pid_ set; wait reaps the child and fills result_, which from then on answers wait and
 * running and tells the destructor that nothing is left to kill.
 */
#include "morva-base/testing/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "morva-base/text.h"

extern char** environ;

namespace morva::base::testing {

namespace fs = std::filesystem;

namespace {
// An output file the child has not created yet reads as empty.
std::string read_output(const fs::path& path) { return read_file_bytes(path.string()).value_or(""); }
}  // namespace

ChildProcess::ChildProcess(const fs::path& program, const std::vector<std::string>& args, const EnvChanges& env,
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
  // The pointers are taken only once env_entries is complete, since a later push_back could move
  // the strings they point into.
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
  // File actions run in order, so a relative output path still resolves against the parent's
  // directory, while a relative program path with a slash resolves against cwd.
  if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd->c_str());
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) throw std::runtime_error("could not start " + program.string() + ": " + std::strerror(rc));
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (!result_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string ChildProcess::err_so_far() const { return read_output(outputs_.path() / "err"); }

bool ChildProcess::running() const {
  if (result_) return false;
  siginfo_t info{};
  // WNOWAIT leaves an ended child to be reaped by wait. With WNOHANG, si_pid stays 0 while the
  // child has not ended.
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

ChildResult ChildProcess::wait() {
  if (result_) return *result_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ChildResult result;
  // A child ended by SIGKILL, signal 9, gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_output(outputs_.path() / "out");
  result.err = read_output(outputs_.path() / "err");
  result_ = result;
  return result;
}

ChildResult run_child(const fs::path& program, const std::vector<std::string>& args, const EnvChanges& env,
                      const std::optional<fs::path>& cwd) {
  return ChildProcess(program, args, env, cwd).wait();
}

}  // namespace morva::base::testing
