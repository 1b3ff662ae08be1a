// Child processes with their whole tree: a child starts as the leader of a process group of its own, so that
// everything it starts stays in that group unless it moves itself out; killing the tree signals the whole group
// with SIGKILL and then reaps the child.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "morva-base/error.h"

namespace platform {

// Starts `argv` (searched on PATH) in a new process group whose id is the child's pid.
[[nodiscard]] morva::base::Result<pid_t> spawn_process_group(const std::vector<std::string>& argv);

// SIGKILL to the child's group, then waits for the child: its wait status. A group already gone still reaps the
// child; a child that cannot be waited for (never ours, or reaped before) fails with the system's text.
[[nodiscard]] morva::base::Result<int> kill_process_tree(pid_t child);

}  // namespace platform
