/*
 * Looks for a running program by walking /proc, and starts one detached through posix_spawn. The
 * search narrows each process from cheap tests to costly ones: a numeric name, the same user, the
 * same executable, then the argument list. Processes come and go during the walk, so one that
 * cannot be read is passed over, not reported. The start returns the child's pid at once and
 * leaves a background thread to reap it.
 */
#include "platform/app_launch/app_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace platform {

namespace {

namespace fs = std::filesystem;

// `resolved` is `argument` made canonical once by the caller (empty when it could not be).
bool has_argument(const fs::path& proc, const std::string& argument, const fs::path& resolved) {
  std::ifstream file(proc / "cmdline", std::ios::binary);
  // The kernel ends each argument with a NUL byte, so "app", NUL, "/srv/x", NUL is read as the
  // pieces "app" and "/srv/x". The first piece, the program's own name, is compared like the rest.
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find('\0', start);
    const std::string piece = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece == argument) return true;
    // A relative argument is the other process's, relative to its own folder: only absolute ones are resolved.
    if (!resolved.empty() && fs::path(piece).is_absolute()) {
      std::error_code error;
      const fs::path candidate = fs::weakly_canonical(piece, error);
      if (!error && candidate == resolved) return true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool user_process_runs(const fs::path& executable, const std::string& argument) {
  std::error_code error;
  // The exe link in /proc names the real file, so the wanted path must have its links resolved too
  // before the two can be equal.
  const fs::path wanted = fs::canonical(executable, error);
  if (error) return false;
  std::error_code resolve_error;
  fs::path resolved = argument.empty() ? fs::path() : fs::weakly_canonical(argument, resolve_error);
  if (resolve_error) resolved.clear();
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) continue;
    std::error_code link_error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", link_error);
    if (link_error || exe != wanted) continue;
    if (argument.empty() || has_argument(entry.path(), argument, resolved)) return true;
  }
  return false;
}

morva::base::Result<pid_t> spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                          const fs::path& folder) {
  if (argv.empty()) return morva::base::fail("nothing to start");
  // Both arrays borrow the caller's strings, which outlive the call to posix_spawn; each must end
  // with a null pointer.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& pair : environment) env.push_back(const_cast<char*>(pair.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  // The child changes folder before it executes the program, so a relative argv[0] is looked up
  // from that folder, while this process keeps its own.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return morva::base::fail("cannot start " + argv[0] + ": " + std::strerror(spawned));
  try {
    // An ended child stays a zombie until its parent waits for it. The pid is captured by value
    // because this function returns while the thread still waits.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Left unreaped: a zombie until this process ends, which is no failure of the start.
  }
  return pid;
}

}  // namespace platform
