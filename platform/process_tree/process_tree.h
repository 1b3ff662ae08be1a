// Child processes with their whole tree: a child starts as the leader of a process group of its own, so that
// everything it starts stays in that group unless it moves itself out; killing the tree signals the whole group
// with SIGKILL and then reaps the child.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "morva-base/error.h"
#include "platform/unique_fd.h"

namespace platform {

// Starts `argv` (searched on PATH) in a new process group whose id is the child's pid.
[[nodiscard]] morva::base::Result<pid_t> spawn_process_group(const std::vector<std::string>& argv);

// SIGKILL to the child's group, then waits for the child: its wait status. A group already gone still reaps the
// child; a child that cannot be waited for (never ours, or reaped before) fails with the system's text.
[[nodiscard]] morva::base::Result<int> kill_process_tree(pid_t child);

// A child whose output the caller reads: standard output and standard error each on a pipe of their own, standard
// input from /dev/null or inherited, the leader of a new process group.
struct PipedChildSpec {
  // The program to start, argv[0] when empty; a name without '/' is looked up on PATH by the system.
  std::string program;
  std::vector<std::string> argv;
  // The working folder: `cwd_fd` when it holds a folder opened by the caller, else `cwd` when not empty.
  std::filesystem::path cwd;
  int cwd_fd = -1;
  // Set on top of the inherited environment, each replacing a variable of the same name.
  std::map<std::string, std::string> env;
  bool stdin_null = true;
};

struct PipedChild {
  pid_t pid = 0;
  UniqueFd stdout_pipe;
  UniqueFd stderr_pipe;
  // Readable once the child has ended, for poll(2); empty when the kernel offers none.
  UniqueFd pidfd;
};

// Starts the child; a failure (no such program, a working folder that cannot be entered) is the system's error.
[[nodiscard]] std::expected<PipedChild, std::error_code> spawn_piped_child(const PipedChildSpec& spec);

// Sends `signal` to every process of the group `leader` leads, reaping nobody. A group that is gone is no failure.
[[nodiscard]] std::expected<void, std::error_code> signal_process_group(pid_t leader, int signal);

// How a child ended, without waiting: none while it runs; `code` is empty when a signal ended it.
struct ChildExit {
  std::optional<int> code;
};
[[nodiscard]] std::expected<std::optional<ChildExit>, std::error_code> try_reap_child(pid_t child);

}  // namespace platform
