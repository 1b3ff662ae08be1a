#include "morva-scene/push/runtimes.h"

#include <memory>
#include <mutex>

namespace morva::scene {

namespace {

// A runtime made once, even when several first users race. It is never destroyed, so no task is cut off while
// the process ends.
struct RuntimeSlot {
  const char* thread_name;
  const char* failure;
  std::mutex mutex;
  pollox::Runtime* runtime = nullptr;

  base::Result<pollox::Runtime*> get() {
    std::lock_guard lock(mutex);
    if (!runtime) {
      auto started = pollox::Runtime::start(thread_name);
      if (!started) return base::fail(base::Error(failure, std::move(started).error()));
      runtime = started->release();
    }
    return runtime;
  }
};

}  // namespace

base::Result<pollox::Runtime*> speech_push_runtime() {
  static RuntimeSlot slot{"morva-speech-push", "speech Pollox runtime failed to start"};
  return slot.get();
}

base::Result<pollox::Runtime*> push_sync_runtime() {
  static RuntimeSlot slot{"lumo-push-sync", "lumo push-sync runtime failed to start"};
  return slot.get();
}

}  // namespace morva::scene
