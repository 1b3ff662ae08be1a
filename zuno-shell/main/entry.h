// The program's modes after the command line is parsed: the runtime information, the subcommands and the
// window launch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "morva-base/error.h"
#include "zuno-shell/main/cli.h"

namespace zuno::shell {

// Replaces the process-wide launch switches; `word` holds the seven switches, first switch in the lowest byte.
void store_shell_launch_flags(uint64_t word);

// Runs the mode the command line asks for. Writes the runtime information itself; an error is for `main` to print.
[[nodiscard]] morva::base::Result<void> run_shell(const Cli& cli);

// The window icon: "icon.png" in the parent folder of the first web-root candidate that has one.
[[nodiscard]] std::optional<std::filesystem::path> find_window_icon(const std::filesystem::path& executable);

}  // namespace zuno::shell
