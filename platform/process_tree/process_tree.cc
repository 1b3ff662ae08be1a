/*
 * Starts children in process groups of their own and later signals or reaps them by pid, which
 * doubles as the group id. Two paths share this scheme: a plain start ended by a kill that also
 * reaps, and a piped start that the caller signals and then reaps without blocking. No state is
 * kept here, so the caller must hold on to the pid until one reap succeeds; after that the system
 * may give the number to another process.
 */
#include "platform/process_tree/process_tree.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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
  // killpg with 0 would signal the caller's own group, and waitpid with 0 or below could take
  // other children, so neither may get such an id.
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
  // The raw wait status, not an exit code: on Linux a child ended by SIGKILL gives 9, one that had
  // already exited with code 3 gives 768 (3 << 8).
  return status;
}

namespace {

std::error_code errno_code(int error) { return {error, std::system_category()}; }

// The inherited environment with `additions` set on top, as "NAME=value" texts.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& additions) {
  std::vector<std::string> entries;
  for (char** item = environ; item && *item; ++item) {
    const std::string_view entry = *item;
    // An entry without '=' counts as a name as a whole, since substr with npos keeps everything.
    // Skipping replaced names avoids a duplicate: with HOME=/a inherited and HOME set to /b, just
    // HOME=/b is passed on.
    const std::string_view name = entry.substr(0, entry.find('='));
    if (additions.contains(std::string(name))) continue;
    entries.emplace_back(entry);
  }
  for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
  return entries;
}

// The list borrows from `texts` and ends in the null that exec expects; changing or destroying
// `texts` before the spawn would leave the pointers dangling.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

std::expected<PipedChild, std::error_code> spawn_piped_child(const PipedChildSpec& spec) {
  if (spec.argv.empty()) return std::unexpected(errno_code(EINVAL));
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(errno_code(errno));
  UniqueFd out_read(out[0]), out_write(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return std::unexpected(errno_code(errno));
  UniqueFd err_read(err[0]), err_write(err[1]);

  std::vector<std::string> argv = spec.argv;
  std::vector<std::string> env = child_environment(spec.env);
  std::vector<char*> argv_list = pointers(argv);
  std::vector<char*> env_list = pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return std::unexpected(errno_code(error));
  if (const int error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::unexpected(errno_code(error));
  }
  int error = 0;
  if (spec.stdin_null) error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // dup2 clears close-on-exec on the copy, so only the two write ends reach the child.
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  if (error == 0 && spec.cwd_fd >= 0) {
    error = posix_spawn_file_actions_addfchdir_np(&actions, spec.cwd_fd);
  } else if (error == 0 && !spec.cwd.empty()) {
    error = posix_spawn_file_actions_addchdir_np(&actions, spec.cwd.c_str());
  }
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
  pid_t child = 0;
  // argv_list[0] stays what the child sees as its own name even when spec.program starts a
  // different file.
  if (error == 0) error = posix_spawnp(&child, spec.program.empty() ? argv_list[0] : spec.program.c_str(), &actions, &attributes, argv_list.data(), env_list.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return std::unexpected(errno_code(error));

  PipedChild started;
  started.pid = child;
  started.stdout_pipe = std::move(out_read);
  started.stderr_pipe = std::move(err_read);
  // The child has not been reaped yet, so its pid cannot have been reused and the descriptor
  // refers to this child even if it has ended already. On failure the field keeps its default.
  const long pidfd = ::syscall(SYS_pidfd_open, child, 0);
  if (pidfd >= 0) started.pidfd = UniqueFd(static_cast<int>(pidfd));
  return started;
}

std::expected<void, std::error_code> signal_process_group(pid_t leader, int signal) {
  if (leader <= 0) return std::unexpected(errno_code(EINVAL));
  if (::killpg(leader, signal) != 0 && errno != ESRCH) return std::unexpected(errno_code(errno));
  return {};
}

std::expected<std::optional<ChildExit>, std::error_code> try_reap_child(pid_t child) {
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child runs. A status is handed out once: a later call for the
    // same pid fails, normally with ECHILD, so the caller must keep the first answer.
    const pid_t reaped = ::waitpid(child, &status, WNOHANG);
    if (reaped == 0) return std::optional<ChildExit>();
    if (reaped < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_code(errno));
    }
    break;
  }
  ChildExit exit;
  // exit(3) gives code 3; after SIGKILL the code stays empty, yet the outer optional is filled,
  // which tells an ended child from a running one.
  if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
  return std::optional<ChildExit>(exit);
}

}  // namespace platform
