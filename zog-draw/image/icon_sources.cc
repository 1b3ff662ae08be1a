#include "zog-draw/image/icon_sources.h"

#include <atomic>
#include <utility>

namespace zog::draw {

namespace {

std::atomic<const AssetProvider*> g_provider{nullptr};

}  // namespace

bool set_asset_provider(AssetProvider provider) {
  // Kept for the life of the process: frames may ask it at any time.
  const auto* installed = new AssetProvider(std::move(provider));
  const AssetProvider* expected = nullptr;
  if (g_provider.compare_exchange_strong(expected, installed)) return true;
  delete installed;
  return false;
}

const AssetProvider* asset_provider() { return g_provider.load(); }

}  // namespace zog::draw
