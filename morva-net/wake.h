// Waking the UI thread's event loop from a worker: a network or load result that must be applied at once is sent
// through its channel, then the loop is woken. The network knows no window: the window installs the hook that
// sends the wake-up when its event loop exists.
#pragma once

#include <functional>

namespace morva::net {

// Sends one wake-up to the event loop; false when the loop no longer takes events.
using WakeHook = std::function<bool()>;

// Installs the process's hook. The first one stays: false when a hook was installed before.
bool install_wake_hook(WakeHook hook);

// Wakes the event loop from any thread. Never fails: without a hook "[wake] EVENT_LOOP_PROXY not initialized" is
// logged, a failed send "[wake] event loop proxy send failed", a sent one "[wake] event loop woken".
void wake_event_loop();
// The quiet form for workers that may run without a window: nothing at all while no hook is installed.
void try_wake_event_loop();

}  // namespace morva::net
