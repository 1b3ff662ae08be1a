#include "platform/process_tree/process_tree.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

std::string system_text(int error) { return std::strerror(error); }

}  // namespace

morva::base::Result<pid_t> spawn_process_group(const std::vector<std::string>& argv) {
  if (argv.empty()) return morva::base::fail("no program to start");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) return morva::base::fail(system_text(error));
  // Group 0: the child's own pid becomes its group id.
  int error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  if (error == 0) error = posix_spawnp(&child, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return morva::base::fail("cannot start " + argv[0] + ": " + system_text(error));
  return child;
}

morva::base::Result<int> kill_process_tree(pid_t child) {
  if (child <= 0) return morva::base::fail("not a child process id");
  // A group that is gone already (every member exited) is no failure: the child is still reaped below.
  if (::killpg(child, SIGKILL) != 0 && errno != ESRCH) {
    return morva::base::fail("cannot kill process group " + std::to_string(child) + ": " + system_text(errno));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno == EINTR) continue;
    return morva::base::fail("cannot wait for process " + std::to_string(child) + ": " + system_text(errno));
  }
  return status;
}

}  // namespace platform
