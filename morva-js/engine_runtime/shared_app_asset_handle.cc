#include "morva-js/engine_runtime/shared_app_asset_handle.h"

#include <utility>

#include "morva-base/locked.h"

namespace morva::js {

namespace {
base::Locked<std::shared_ptr<AppAssetHandle>>& handle_slot() {
  static base::Locked<std::shared_ptr<AppAssetHandle>> slot;
  return slot;
}
}  // namespace

std::shared_ptr<AppAssetHandle> shared_app_asset_handle() { return handle_slot().get(); }

void set_shared_app_asset_handle(std::shared_ptr<AppAssetHandle> handle) {
  // The old handle is dropped after the lock is released: its destructor may take other locks.
  handle_slot().replace(std::move(handle));
}

void clear_shared_app_asset_handle() { set_shared_app_asset_handle(nullptr); }

}  // namespace morva::js
