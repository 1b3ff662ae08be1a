// The device's compiled shaders and pipelines kept between runs, so that a second launch of an app skips the
// shader compilation its first frames need. The GPU library hands the cache opaque blobs under opaque keys; this
// cache keeps each one as a file of a per-user folder. The folder is written for one identity (the adapter and the
// GPU library's version): a folder written for another one is emptied and started again, never read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "platform/webgpu/webgpu.h"

namespace morva::gpu {

// The GPU library's version: the loaded library file's path, size and modification time, since the library
// reports none of its own. "unknown" when the file cannot be found.
[[nodiscard]] std::string gpu_library_version();

// What a cache is written for: the adapter's vendor, architecture, device, description, backend and ids, and the
// library version, one per line.
[[nodiscard]] std::string pipeline_cache_identity(WGPUAdapter adapter, std::string_view library_version);

// The name of the file in the cache folder that holds its identity.
inline constexpr const char* kPipelineCacheIdentityFile = "identity";

class PipelineCache {
 public:
  // The cache in `folder` (created private, its parents as needed) for `identity`. A folder whose identity file
  // names another identity is emptied of its entries, with one line on standard error: "[gpu-cache] ignoring the
  // pipeline cache in FOLDER: it was written for another GPU library or adapter". Fails when the folder cannot be
  // made or its identity cannot be written.
  [[nodiscard]] static base::Result<std::shared_ptr<PipelineCache>> open(const std::filesystem::path& folder,
                                                                        std::string identity);

  // The descriptor to chain to a device descriptor: the library calls back into this cache, which must outlive
  // the device.
  [[nodiscard]] WGPUDawnCacheDeviceDescriptor device_descriptor();

  // The stored value of `key` copied into `value` when `size` is its length; its length alone when `value` is
  // null or `size` is 0; 0 when nothing is stored (or `size` is neither).
  std::size_t load(std::string_view key, void* value, std::size_t size);
  // Keeps `value` under `key`, replacing what was there. A failed write leaves the cache without the entry.
  void store(std::string_view key, std::string_view value);

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  // Counts since the cache was opened: loads that found an entry, and entries written.
  [[nodiscard]] std::uint64_t hits() const { return hits_.load(); }
  [[nodiscard]] std::uint64_t stores() const { return stores_.load(); }

 private:
  explicit PipelineCache(std::filesystem::path folder) : folder_(std::move(folder)) {}
  [[nodiscard]] std::filesystem::path entry_path(std::string_view key) const;

  std::filesystem::path folder_;
  std::mutex mutex_;
  // Values read for a size query, handed over by the copy that follows it.
  std::map<std::string, std::string, std::less<>> read_;
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> stores_{0};
};

}  // namespace morva::gpu
