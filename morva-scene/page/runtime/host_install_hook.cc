/*
 * Holds the process's one host install step in a function-local static, which stays empty until a
 * step is moved in.
 */
#include "morva-scene/page/runtime/host_install_hook.h"

#include <utility>

namespace morva::scene {

namespace {

HostInstallStep& installed_step() {
  static HostInstallStep step;
  return step;
}

}  // namespace

void install_host_install_step(HostInstallStep step) { installed_step() = std::move(step); }

const HostInstallStep& installed_host_install_step() { return installed_step(); }

}  // namespace morva::scene
