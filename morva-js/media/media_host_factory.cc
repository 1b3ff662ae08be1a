/*
 * Keeps one media host factory for the process behind a lock and builds each page's gated host
 * from it.
 */
#include "morva-js/media/media_host_factory.h"

#include <utility>

#include "morva-base/locked.h"

namespace morva::js {

namespace {

base::Locked<std::shared_ptr<const MediaHostFactory>>& factory_slot() {
  static base::Locked<std::shared_ptr<const MediaHostFactory>> slot;
  return slot;
}

}  // namespace

void install_media_host_factory(std::shared_ptr<const MediaHostFactory> factory) {
  factory_slot().with([&](auto& slot) { slot = std::move(factory); });
}

// Copies the shared pointer under the lock, so the factory a caller holds outlives a replacement
// installed meanwhile.
std::shared_ptr<const MediaHostFactory> installed_media_host_factory() {
  return factory_slot().with([](const auto& slot) { return slot; });
}

std::optional<SharedMediaHost> create_page_media_host(MediaOriginPolicy policy, MediaHostConfig config) {
  auto factory = installed_media_host_factory();
  if (!factory) return std::nullopt;
  // The gate takes over the platform host, so the page shares only the gate.
  std::unique_ptr<MediaHost> gate =
      std::make_unique<MediaCapabilityGate>(factory->create_media_host(std::move(config)), std::move(policy));
  return SharedMediaHost(std::move(gate));
}

}  // namespace morva::js
