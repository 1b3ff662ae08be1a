/*
 * Starts the program with `posix_spawnp`, sending its stdout and stderr to two temporary files,
 * and waits for it to end before reading them back. Files rather than pipes mean a child that
 * prints a lot cannot block on a reader that is still waiting. Both files are removed whether or
 * not the spawn succeeded.
 */
#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "morva-base/text.h"

extern char** environ;

namespace morva::scene::testing {
namespace {

std::string temp_file() {
  char pattern[] = "/tmp/morva-child-XXXXXX";
  const int fd = ::mkstemp(pattern);
  // Only the name is needed: `mkstemp` has created the file, and the child opens it again by path.
  if (fd >= 0) ::close(fd);
  return pattern;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const EnvChanges& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& change : env) replaced = replaced || change.first == name;
    // Inherited entries whose name appears in `env` are dropped first, so a new value never sits
    // beside the old one and a nullopt simply stays dropped.
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (value) environment.push_back(name + "=" + *value);
  }

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  // `args` and `envp` hold borrowed pointers, so `argv` and `environment` must not change until
  // the spawn returns.
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out_path = temp_file();
  const std::string err_path = temp_file();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // No `O_CREAT` here: opening relies on `temp_file` having made the file.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_TRUNC, 0600);
  pid_t pid = 0;
  ChildResult result;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = std::string("spawn failed: ") + std::strerror(rc);
  } else {
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal keeps the default -1.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = morva::base::read_file_bytes(out_path).value_or("");
    result.err = morva::base::read_file_bytes(err_path).value_or("");
  }
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return result;
}

}  // namespace morva::scene::testing
