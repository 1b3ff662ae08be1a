// Process-wide state that the shell owns and the rest of the engine reaches directly: the shell state (what the
// window shows and how the user got there) and the active package root under which the shown view package's assets
// resolve. Each lives behind a lock of its own, created on first use by whichever thread comes first. A poisoned
// lock cannot arise in C++, so the readers' "poisoned" paths do not exist here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/locked.h"

namespace morva::base {

// What the window shows: the shell's home page, a precompiled view package, or a web page.
enum class ShellMode : std::uint8_t { Home = 0, IRApp = 1, Browser = 2 };
// The mode's name as logs write it ("Home", "IRApp", "Browser").
[[nodiscard]] std::string_view shell_mode_name(ShellMode mode);

// The navigation code of the scene owns the writers of these fields; readers copy what they need.
struct ShellState {
  std::vector<std::string> back_history;
  std::vector<std::string> forward_history;
  std::optional<std::string> current_url;
  std::optional<std::string> title;
  bool can_go_back = false;
  bool can_go_forward = false;
  bool loading = false;
  ShellMode mode = ShellMode::Home;

  friend bool operator==(const ShellState&, const ShellState&) = default;
};

// Holds the shell state's lock for as long as the guard lives.
[[nodiscard]] Locked<ShellState>::Handle lock_shell_state();

// A copy of the current URL, or nothing when none is set.
[[nodiscard]] std::optional<std::string> shell_current_url();

// Replaces the active package root; nothing (or an empty path) clears it. The old value is dropped after the lock
// is released.
void set_active_package_root(std::optional<std::filesystem::path> root);
// A copy of the active package root, or nothing while none is set.
[[nodiscard]] std::optional<std::filesystem::path> current_package_root();

}  // namespace morva::base
