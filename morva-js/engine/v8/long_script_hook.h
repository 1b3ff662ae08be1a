// What the process does from inside a script that has run long. Kept apart from the realm's header, which most of
// the engine includes: only the window installs a hook.
#pragma once

#include <chrono>
#include <functional>

namespace morva::js {

// Called with how long the running script's outermost entry has run: asked on the UI thread right after the
// process's stop check answered false (see `set_script_stop_check`), from an interrupt of the running script, about
// every 100 ms once it has run 100 ms. A native lower on the stack may be waiting for the script, so the hook takes
// nothing such a native may hold. A window draws a page's first frame there when the page's blocking scripts hold
// it up. One hook per process; an empty one removes it.
void set_long_script_hook(std::function<void(std::chrono::milliseconds)> hook);

}  // namespace morva::js
