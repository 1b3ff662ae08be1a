// The natives every page engine gets at creation: the timer natives on `__morva_native` and the natives behind the
// `morva` namespace.
#pragma once

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::js {

// `__morva_native.scheduleTimer (delay, repeat)` gives a timer id; `cancelTimer (id)` drops one. Neither throws:
// unconvertible arguments read as 0 and false. A `__morva_native` that is an object already is kept.
[[nodiscard]] base::Result<void> install_timer_natives(EngineRealm& realm, const base::SharedCell<TimerQueue>& timers);

// `__morva_core_dispatchMutation (json)` hands a mutation to the handler in the slot (true when it took it) and
// `__morva_assets_fetch (path)`, guarded by the "network" capability; then the namespace script publishes them
// under `morva`.
[[nodiscard]] base::Result<void> install_namespace_natives(EngineRealm& realm,
                                                           const base::SharedCell<MutationHandlerSlot>& handler,
                                                           const base::SharedCell<CapabilitySet>& capabilities);

}  // namespace morva::js
