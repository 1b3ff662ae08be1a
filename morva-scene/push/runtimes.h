// The two push runtimes of the process, each one io_context on one thread, made on first use and kept for the
// life of the process: "morva-speech-push" carries the speech link, "lumo-push-sync" the assistant hub's sync
// feed.
#pragma once

#include "morva-base/error.h"
#include "pollox-client/runtime.h"

namespace morva::scene {

// The runtime, or "speech Pollox runtime failed to start" when its thread could not be made (a later call tries
// again).
[[nodiscard]] base::Result<pollox::Runtime*> speech_push_runtime();
// The runtime, or "lumo push-sync runtime failed to start".
[[nodiscard]] base::Result<pollox::Runtime*> push_sync_runtime();

}  // namespace morva::scene
