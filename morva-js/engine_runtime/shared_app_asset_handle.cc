#include "morva-js/engine_runtime/shared_app_asset_handle.h"

#include <mutex>
#include <utility>

namespace morva::js {

namespace {
struct HandleSlot {
  std::mutex mutex;
  std::shared_ptr<AppAssetHandle> handle;
};

HandleSlot& handle_slot() {
  static HandleSlot slot;
  return slot;
}
}  // namespace

std::shared_ptr<AppAssetHandle> shared_app_asset_handle() {
  auto& slot = handle_slot();
  std::lock_guard lock(slot.mutex);
  return slot.handle;
}

void set_shared_app_asset_handle(std::shared_ptr<AppAssetHandle> handle) {
  std::shared_ptr<AppAssetHandle> old;
  auto& slot = handle_slot();
  std::lock_guard lock(slot.mutex);
  old = std::exchange(slot.handle, std::move(handle));
}

void clear_shared_app_asset_handle() { set_shared_app_asset_handle(nullptr); }

}  // namespace morva::js
