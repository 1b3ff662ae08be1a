/*
 * Keeps one process-wide factory behind a mutex; the setter replaces it, and each open call asks
 * the current one for an authenticator.
 */
#include "platform/passkey/passkey_authenticator.h"

#include <mutex>

namespace platform {

namespace {

struct FactorySlot {
  std::mutex mutex;
  PasskeyAuthenticatorFactory factory;
};

FactorySlot& factory_slot() {
  static FactorySlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<PasskeyAuthenticator> open_passkey_authenticator() {
  PasskeyAuthenticatorFactory factory;
  {
    // Copied under the lock but called after it: the mutex is not recursive, so a factory that
    // installs another would otherwise deadlock.
    std::scoped_lock lock(factory_slot().mutex);
    factory = factory_slot().factory;
  }
  return factory ? factory() : nullptr;
}

void set_passkey_authenticator_factory(PasskeyAuthenticatorFactory factory) {
  std::scoped_lock lock(factory_slot().mutex);
  factory_slot().factory = std::move(factory);
}

}  // namespace platform
