// Image files as GPU textures. The first `request` of a file queues its decode on a bounded pool of workers;
// `poll`, at the start of each frame, uploads what has been decoded; later frames look the texture up. Textures are
// kept while a byte budget allows, the least recently used leaving first. A file is known by its path and its
// stamp, so a file rewritten on disk is a new image and the old one ages out. Used on the UI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "morva-base/channel.h"
#include "zog-draw/geometry/computations.h"
#include "zog-draw/gpu/gpu_object.h"
#include "zog-draw/image/decode.h"
#include "zog-draw/image/decode_pool.h"

namespace zog::draw {

struct ImageCacheKey {
  std::string path;
  std::optional<FileStamp> stamp;  // none when the file's metadata cannot be read
  friend bool operator==(const ImageCacheKey&, const ImageCacheKey&) = default;
};

struct ImageCacheKeyHash {
  std::size_t operator()(const ImageCacheKey& key) const;
};

// The device's largest 2D texture side (8192 when it cannot be read, or without a device).
[[nodiscard]] std::uint32_t device_max_texture_dimension(WGPUDevice device);

// The key of the file as it is now.
[[nodiscard]] ImageCacheKey image_cache_key(const std::filesystem::path& path);

using SharedTexture = std::shared_ptr<const GpuTexture>;

struct ImageCacheEntry {
  enum class State : std::uint8_t { Pending, Ready, Failed };
  State state = State::Pending;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t last_use = 0;
  std::uint64_t bytes = 0;  // Ready entries only: 4 x width x height
  SharedTexture texture;
};

// A Ready image: the texture is shared, so it outlives the entry for as long as a holder keeps it.
struct ReadyImage {
  SharedTexture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ImageView {
  GpuTextureView view;
  SharedTexture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class ImageCache {
 public:
  static constexpr std::uint64_t kDefaultBudget = 268'435'456;

  struct Options {
    std::uint64_t budget = kDefaultBudget;
    // The largest texture side; 0 reads the device's limit.
    std::uint32_t max_dimension = 0;
    std::size_t workers = DecodePool::default_workers();
    DecodePool::Spawner spawner;  // how workers start; the system's threads when empty
  };

  // `device` may be null for a cache that only keeps books (nothing can then be uploaded).
  explicit ImageCache(WGPUDevice device) : ImageCache(device, Options{}) {}
  ImageCache(WGPUDevice device, Options options);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // Whether the file's image is still on its way: true while its decode runs, and when this call queued it (the
  // caller draws without it and asks for another frame); false for a Ready or Failed image. A decode that cannot
  // be queued (no worker could start) makes the image Failed.
  bool request(const std::filesystem::path& path);
  // Applies the finished decodes without waiting: uploads the images, records the failures, and drops results for
  // files that changed since their decode started. Returns how many results were taken.
  std::size_t poll(WGPUQueue queue);
  // A Ready image, touched; none for a Pending, Failed or unknown one.
  [[nodiscard]] std::optional<ReadyImage> get_ready(const std::filesystem::path& path);
  [[nodiscard]] std::optional<ImageView> get_view(const std::filesystem::path& path);
  // As `get_view` for a known file. An unknown file is decoded now, on this thread, and uploaded; a failure then
  // is not remembered, so a later call tries again.
  [[nodiscard]] std::optional<ImageView> load_sync(const std::filesystem::path& path, WGPUQueue queue);
  // The texture of decoded pixels, stored Ready under `key`; none (and nothing stored) for an empty image or one
  // with a side above the largest texture.
  std::optional<ReadyImage> upload(const ImageCacheKey& key, std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> pixels, WGPUQueue queue);
  // Stores an entry, replacing the key's old one, then evicts the least recently used until the Ready bytes fit
  // the budget. A Ready image larger than the whole budget is stored Failed: it could never stay, and asking for
  // it again every frame would decode it forever.
  void insert(const ImageCacheKey& key, ImageCacheEntry entry);

  // Blocks until the queued decodes have finished (their results then wait for `poll`).
  void wait_for_decodes() { pool_.wait_idle(); }

  [[nodiscard]] const ImageCacheEntry* entry(const ImageCacheKey& key) const;
  [[nodiscard]] bool has_pending() const { return !jobs_.empty(); }
  [[nodiscard]] std::uint64_t used() const { return used_; }
  [[nodiscard]] std::uint64_t budget() const { return budget_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] std::uint32_t max_dimension() const { return max_dimension_; }
  [[nodiscard]] std::uint64_t decodes_started() const { return decodes_started_; }

 private:
  [[nodiscard]] DecodeLimits limits() const;
  void touch(const ImageCacheKey& key, ImageCacheEntry& entry);
  void forget_recency(const ImageCacheKey& key);

  WGPUDevice device_;
  std::uint64_t budget_;
  std::uint32_t max_dimension_;
  std::uint64_t tick_ = 0;
  std::uint64_t used_ = 0;
  std::uint64_t decodes_started_ = 0;
  std::uint64_t next_job_ = 0;
  std::unordered_map<ImageCacheKey, ImageCacheEntry, ImageCacheKeyHash> entries_;
  std::deque<ImageCacheKey> recency_;  // oldest first
  std::unordered_map<std::uint64_t, ImageCacheKey> jobs_;  // decodes on their way, by job id
  std::optional<morva::base::Sender<DecodeResult>> sender_;
  std::optional<morva::base::Receiver<DecodeResult>> receiver_;
  // Last, so that it is destroyed first: workers still running finish before the channel goes.
  DecodePool pool_;
};

}  // namespace zog::draw
