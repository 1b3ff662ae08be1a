#include "morva-scene/push/runtimes.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace morva::scene {

namespace {

// The runtimes started so far. They are halted when the process ends, before the libraries their tasks use clean
// up: exit handlers run in the reverse order of their registration, and OpenSSL's is registered first.
std::mutex& started_mutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::vector<pollox::Runtime*>& started_runtimes() {
  static auto* runtimes = new std::vector<pollox::Runtime*>();
  return *runtimes;
}
void halt_started_runtimes() {
  std::lock_guard lock(started_mutex());
  for (pollox::Runtime* runtime : started_runtimes()) runtime->halt();
}
void remember_started(pollox::Runtime* runtime) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    // With no option the call returns at once; asking for the digests initialises OpenSSL, and registers its exit
    // handler, if nothing has yet.
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    std::atexit(halt_started_runtimes);
  });
  std::lock_guard lock(started_mutex());
  started_runtimes().push_back(runtime);
}

// A runtime made once, even when several first users race. It is never destroyed (its waiting tasks would be
// destroyed with it while the process ends); its thread is halted at exit.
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
      remember_started(runtime);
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
