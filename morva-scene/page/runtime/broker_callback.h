// The identity broker's hand-over reaches the window's page as one "zunobrokercallback" event at the window: the
// broker's thread raises a process-wide flag, and the tick of the top-level page runtime swaps it down and fires
// the event. An inline frame's runtime never takes it, so a frame ticking first cannot swallow the event meant
// for the page; raising it twice before a tick fires one event.
#pragma once

#include <atomic>

namespace morva::scene {

class WebPageRuntime;

// The process-wide flag; any thread may raise it.
[[nodiscard]] std::atomic<bool>& broker_callback_flag();
void raise_broker_callback();

// The tick's broker step: nothing for an inline frame's runtime or when the flag is down.
void deliver_broker_callback(WebPageRuntime& runtime);

}  // namespace morva::scene
