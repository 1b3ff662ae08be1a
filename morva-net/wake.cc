/*
 * Keeps one hook for the whole process and calls it to wake the event loop. install_wake_hook
 * fills the slot once, and both wake functions read it.
 */
#include "morva-net/wake.h"

#include <optional>

#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"

namespace morva::net {

namespace {

base::Locked<std::optional<WakeHook>>& wake_hook() {
  // Never destroyed: detached workers may wake the loop while the process exits.
  static auto* hook = new base::Locked<std::optional<WakeHook>>();
  return *hook;
}

}  // namespace

bool install_wake_hook(WakeHook hook) {
  return wake_hook().with([&](std::optional<WakeHook>& held) {
    if (held) return false;
    held = std::move(hook);
    return true;
  });
}

void wake_event_loop() {
  // Calls its own copy of the hook, not the stored one from inside with().
  const std::optional<WakeHook> hook = wake_hook().get();
  if (!hook) {
    base::diag("wake", "EVENT_LOOP_PROXY not initialized");
    return;
  }
  if ((*hook)()) {
    base::progress("wake", "event loop woken");
  } else {
    base::diag("wake", "event loop proxy send failed");
  }
}

void try_wake_event_loop() {
  if (!wake_hook().with([](const std::optional<WakeHook>& held) { return held.has_value(); })) return;
  // An installed hook is never removed, so it is still there after the check.
  wake_event_loop();
}

}  // namespace morva::net
