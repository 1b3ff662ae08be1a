/*
 * Keeps one callable for the whole process in a function-local static, created empty on first use;
 * installing overwrites it and running calls it.
 */
#include "morva-scene/page/services/push_registration_hook.h"

#include <utility>

namespace morva::scene {

namespace {

PushRegistrationStep& installed_step() {
  static PushRegistrationStep step;
  return step;
}

}  // namespace

void install_push_registration_step(PushRegistrationStep step) { installed_step() = std::move(step); }

void run_push_registration_step() {
  if (const auto& step = installed_step()) step();
}

}  // namespace morva::scene
