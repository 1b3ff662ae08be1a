/*
 * Turns image files into sRGB textures and keeps them by key. `load` looks up, decodes and uploads
 * in one call, while `request` parks the pixels in `decoded_` until `install_decoded` uploads
 * them; both end in `insert`, which keeps `bytes_` equal to the sum of the entries' sizes.
 * `clock_` steps on each lookup hit and each insert, which gives `trim` its order of age. Only
 * `trim` enforces the budget, so the total may stand above it until then.
 */
#include "zog-draw/gpu/image_cache.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/surface_config.h"

namespace zog::draw {

ImageCache::ImageCache(WGPUDevice device, WGPUQueue queue, std::uint64_t budget)
    : device_(device), queue_(queue), budget_(budget) {
  WGPULimits limits{};
  // When the query fails or reports 0, the member's default of 8192 stays; a 0 passed on to the
  // decoder would switch its size check off.
  if (wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success && limits.maxTextureDimension2D > 0) {
    max_dimension_ = limits.maxTextureDimension2D;
  }
}

const CachedImage* ImageCache::lookup(const std::string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  found->second.last_used = ++clock_;
  return &found->second;
}

std::optional<DecodedImage> ImageCache::decode(const std::filesystem::path& path) {
  const std::string key = path.string();
  auto image = decode_image_file(path, max_dimension_);
  if (!image) {
    std::fprintf(stderr, "[web-rendering] %s\n", image.error().one_line().c_str());
    // No method takes a key out of this set, so a file that failed once is not tried again by this
    // cache, even if it is repaired.
    failed_.insert(key);
    return std::nullopt;
  }
  return std::move(*image);
}

const CachedImage* ImageCache::load(const std::filesystem::path& path) {
  const std::string key = path.string();
  if (const CachedImage* cached = lookup(key)) return cached;
  if (failed_.contains(key)) return nullptr;
  const auto image = decode(path);
  return image ? install(key, *image) : nullptr;
}

bool ImageCache::request(const std::filesystem::path& path) {
  const std::string key = path.string();
  if (entries_.contains(key) || failed_.contains(key)) return false;
  for (const auto& [pending, image] : decoded_) {
    if (pending == key) return false;
  }
  if (auto image = decode(path)) decoded_.emplace_back(key, std::move(*image));
  return true;
}

std::size_t ImageCache::install_decoded() {
  const std::size_t count = decoded_.size();
  for (const auto& [key, image] : decoded_) (void)install(key, image);
  decoded_.clear();
  return count;
}

const CachedImage* ImageCache::install(const std::string& key, const DecodedImage& image) {
  // The pixels are sRGB-encoded; an sRGB texture hands the image program linear values to filter and blend.
  GpuTexture texture = create_texture(device_, "image-cache-texture",
                                      {WGPUTextureFormat_RGBA8UnormSrgb, image.width, image.height,
                                       WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding});
  write_texture_rgba(queue_, image.pixels, texture.get(), image.width * 4, image.width, image.height);
  insert(key, std::move(texture), image.width, image.height, image.pixels.size());
  return lookup(key);
}

void ImageCache::insert(const std::string& key, GpuTexture texture, std::uint32_t width, std::uint32_t height,
                        std::uint64_t bytes) {
  if (const auto old = entries_.find(key); old != entries_.end()) {
    bytes_ -= old->second.bytes;
    entries_.erase(old);
  }
  CachedImage entry;
  // The view is made before the texture handle is moved into the entry, since the moved-from
  // handle no longer names it.
  entry.view = default_view(texture.get());
  entry.texture = std::move(texture);
  entry.width = width;
  entry.height = height;
  entry.bytes = bytes;
  entry.last_used = ++clock_;
  bytes_ += bytes;
  entries_.emplace(key, std::move(entry));
}

WGPUTexture ImageCache::texture(const std::string& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : found->second.texture.get();
}

void ImageCache::trim() {
  // With a budget of 100 and entries of 60, 50 and 40, oldest first, the total of 150 falls to 90
  // after one eviction and the loop stops.
  while (bytes_ > budget_ && !entries_.empty()) {
    const auto oldest = std::ranges::min_element(
        entries_, {}, [](const auto& entry) { return entry.second.last_used; });
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
  }
}

}  // namespace zog::draw
