/*
 * Holds the process-wide shell state and active package root in two independently locked
 * function-local statics, which the accessors below reach through a guard or by copy.
 */
#include "morva-base/shell_slots.h"

namespace morva::base {

namespace {

Locked<ShellState>& shell_state_slot() {
  static Locked<ShellState> slot;
  return slot;
}

Locked<std::optional<std::filesystem::path>>& package_root_slot() {
  static Locked<std::optional<std::filesystem::path>> slot;
  return slot;
}

}  // namespace

std::string_view shell_mode_name(ShellMode mode) {
  switch (mode) {
    case ShellMode::Home:
      return "Home";
    case ShellMode::IRApp:
      return "IRApp";
    case ShellMode::Browser:
      return "Browser";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Home";
}

Locked<ShellState>::Handle lock_shell_state() { return shell_state_slot().lock(); }

std::optional<std::string> shell_current_url() {
  return shell_state_slot().with([](const ShellState& state) { return state.current_url; });
}

void set_active_package_root(std::optional<std::filesystem::path> root) {
  // An empty path is stored as no value, so readers need to test only for presence.
  if (root && root->empty()) root.reset();
  auto old = package_root_slot().replace(std::move(root));
  (void)old;
}

std::optional<std::filesystem::path> current_package_root() { return package_root_slot().get(); }

}  // namespace morva::base
