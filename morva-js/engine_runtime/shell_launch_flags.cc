#include "morva-js/engine_runtime/shell_launch_flags.h"

#include <mutex>

namespace morva::js {

namespace {
struct FlagStore {
  std::mutex mutex;
  std::optional<ShellLaunchFlags> flags;
};

FlagStore& flag_store() {
  static FlagStore store;
  return store;
}
}  // namespace

void write_shell_launch_flags(const ShellLaunchFlags& flags) {
  auto& store = flag_store();
  std::lock_guard lock(store.mutex);
  store.flags = flags;
}

std::optional<ShellLaunchFlags> stored_shell_launch_flags() {
  auto& store = flag_store();
  std::lock_guard lock(store.mutex);
  return store.flags;
}

}  // namespace morva::js
