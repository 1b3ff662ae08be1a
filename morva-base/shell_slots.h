// Process-wide state that the shell owns and the rest of the engine reaches directly: the shell state through
// which page code asks the window runner for shell actions, and the active package root under which the shown
// view package's assets resolve. Each lives behind a lock of its own, created on first use by whichever thread
// comes first. A poisoned lock cannot arise in C++, so the readers' "poisoned" paths do not exist here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "morva-base/locked.h"

namespace morva::base {

// The runner and the page runtime own the writers of these fields; readers copy what they need.
struct ShellState {
  std::optional<std::string> current_url;
};

// Holds the shell state's lock for as long as the guard lives.
[[nodiscard]] Locked<ShellState>::Handle lock_shell_state();

// A copy of the current URL, or nothing when none is set.
[[nodiscard]] std::optional<std::string> shell_current_url();

// Replaces the active package root; the old value is dropped after the lock is released.
void set_active_package_root(std::filesystem::path root);
// A copy of the active package root, or nothing before one is set.
[[nodiscard]] std::optional<std::filesystem::path> current_package_root();

}  // namespace morva::base
