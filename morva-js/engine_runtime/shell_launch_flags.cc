/*
 * Keeps one process-wide optional set of launch flags behind a lock; it is empty until the first
 * write, and readers get a copy.
 */
#include "morva-js/engine_runtime/shell_launch_flags.h"

#include "morva-base/locked.h"

namespace morva::js {

namespace {
base::Locked<std::optional<ShellLaunchFlags>>& flag_store() {
  static base::Locked<std::optional<ShellLaunchFlags>> store;
  return store;
}
}  // namespace

void write_shell_launch_flags(const ShellLaunchFlags& flags) { flag_store().replace(flags); }

std::optional<ShellLaunchFlags> stored_shell_launch_flags() { return flag_store().get(); }

}  // namespace morva::js
