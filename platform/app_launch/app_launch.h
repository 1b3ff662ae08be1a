// Starting a desktop app in the background and telling whether one runs: the processes of this user whose
// executable is a given file, and a detached start with a chosen environment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morva-base/error.h"

namespace platform {

// Whether a process of this user runs `executable` (its /proc/PID/exe is that file) and, when `argument` is not
// empty, has it among its arguments.
[[nodiscard]] bool user_process_runs(const std::filesystem::path& executable, const std::string& argument = {});

// Starts `argv` in a session of its own, in `folder` when one is given, with exactly `environment` ("NAME=value")
// and standard input, output and error on /dev/null. It is reaped in the background and never waited for.
[[nodiscard]] morva::base::Result<pid_t> spawn_detached(const std::vector<std::string>& argv,
                                                        const std::vector<std::string>& environment,
                                                        const std::filesystem::path& folder = {});

}  // namespace platform
