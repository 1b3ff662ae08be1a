// The app asset handle that every newly built page runtime clones. The shell clears it whenever it
// registers a new app root, so pages built afterwards pick up the new registration.
#pragma once

#include <memory>

namespace morva::js {

// The shared state behind a page's app asset reads; the asset runtime that fills it derives from this.
class AppAssetHandle {
 public:
  virtual ~AppAssetHandle() = default;
};

// A new reference to the current handle, or null when none is held.
[[nodiscard]] std::shared_ptr<AppAssetHandle> shared_app_asset_handle();

// Stores the handle that pages built from now on clone.
void set_shared_app_asset_handle(std::shared_ptr<AppAssetHandle> handle);

// Drops the held handle; pages already built keep their own references.
void clear_shared_app_asset_handle();

}  // namespace morva::js
