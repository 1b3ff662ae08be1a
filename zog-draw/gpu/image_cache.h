// Decoded images as GPU textures, by key (an image's resolved path, or a name of the renderer's own such as a
// web-view frame's), with least-recently-used eviction under a byte budget once a frame is submitted (so no
// texture a frame's draws name goes while it is encoded). Files are decoded on the calling
// thread: `load` decodes and installs at once; `request` decodes and holds the result until the next
// `install_decoded`, so an image asked for while a frame is encoded shows from the next frame on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zog-draw/gpu/gpu_object.h"
#include "zog-draw/gpu/image_decode.h"

namespace zog::draw {

struct CachedImage {
  GpuTexture texture;
  GpuTextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes = 0;
  std::uint64_t last_used = 0;
};

class ImageCache {
 public:
  static constexpr std::uint64_t kDefaultBudget = 268'435'456;

  ImageCache(WGPUDevice device, WGPUQueue queue, std::uint64_t budget = kDefaultBudget);

  // The entry under `key`, marked as just used; null when there is none.
  [[nodiscard]] const CachedImage* lookup(const std::string& key);
  // The entry of an image file (keyed by the path as given), decoding and uploading it first when needed. Null
  // when it cannot be had: it fails to read or decode (reported once on standard error, then remembered), or a
  // side exceeds the device's largest 2D texture.
  [[nodiscard]] const CachedImage* load(const std::filesystem::path& path);
  // Starts the load of a file that is neither cached, pending nor known to fail; answers whether one was started.
  bool request(const std::filesystem::path& path);
  // Installs the images decoded by earlier requests; returns how many.
  std::size_t install_decoded();
  // Whether decoded images wait for the next `install_decoded`.
  [[nodiscard]] bool has_pending() const { return !decoded_.empty(); }
  // Registers a texture of the caller's under `key`, replacing an older entry.
  void insert(const std::string& key, GpuTexture texture, std::uint32_t width, std::uint32_t height,
              std::uint64_t bytes);
  // Drops the least recently used entries until the cache is within its budget.
  void trim();
  // The texture under `key`, or null.
  [[nodiscard]] WGPUTexture texture(const std::string& key) const;

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
  [[nodiscard]] bool failed(const std::filesystem::path& path) const { return failed_.contains(path.string()); }

 private:
  // Decodes a file; records and reports a failure.
  [[nodiscard]] std::optional<DecodedImage> decode(const std::filesystem::path& path);
  const CachedImage* install(const std::string& key, const DecodedImage& image);

  WGPUDevice device_;
  WGPUQueue queue_;
  std::uint64_t budget_;
  std::uint32_t max_dimension_ = 8192;
  std::uint64_t clock_ = 0;
  std::uint64_t bytes_ = 0;
  std::unordered_map<std::string, CachedImage> entries_;
  std::unordered_set<std::string> failed_;
  std::vector<std::pair<std::string, DecodedImage>> decoded_;
};

}  // namespace zog::draw
