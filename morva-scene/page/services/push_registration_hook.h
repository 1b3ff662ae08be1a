// The push device registration step of the page's tick. Push messaging comes after the page in the scene's order,
// so the page cannot call it directly: the shell installs the step here before the event loop starts, and the
// page's tick runs it on the UI thread once per tick, after the page's network requests.
#pragma once

#include <functional>

namespace morva::scene {

using PushRegistrationStep = std::function<void()>;

// Replaces the installed step; an empty function removes it. UI thread only.
void install_push_registration_step(PushRegistrationStep step);

// Runs the installed step, if any.
void run_push_registration_step();

}  // namespace morva::scene
