/*
 * Turns image files into textures over several frames. request records a Pending entry and hands a
 * job to the pool; the job reads and decodes on a worker and sends its result, tagged with the job
 * number, through a channel. poll receives it on the caller's thread, finds its key in jobs_, and
 * has upload create the texture and store it with insert. Entries, their recency and the byte
 * count are touched by the caller's thread alone, so they need no lock. load_sync does the same
 * work without the pool or the channel.
 */
#include "zog-draw/image/image_cache.h"

#include <algorithm>
#include <utility>

#include "morva-base/text.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/image/decode.h"

namespace zog::draw {

namespace {

using State = ImageCacheEntry::State;

std::optional<DecodedImage> decode_with(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  auto image = decode_image(bytes, limits);
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace

std::uint32_t device_max_texture_dimension(WGPUDevice device) {
  WGPULimits limits{};
  if (device != nullptr && wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success &&
      limits.maxTextureDimension2D > 0) {
    return limits.maxTextureDimension2D;
  }
  return 8192;
}

std::size_t ImageCacheKeyHash::operator()(const ImageCacheKey& key) const {
  std::size_t hash = std::hash<std::string>{}(key.path);
  if (key.stamp) hash ^= std::hash<std::uint64_t>{}(key.stamp->first * 31 + key.stamp->second) + 0x9e3779b9;
  return hash;
}

// Reads the stamp anew at each call, which is how a rewritten file misses its old entry.
ImageCacheKey image_cache_key(const std::filesystem::path& path) { return {path.string(), file_stamp(path)}; }

ImageCache::ImageCache(WGPUDevice device, Options options)
    : device_(device),
      budget_(options.budget),
      max_dimension_(options.max_dimension != 0 ? options.max_dimension : device_max_texture_dimension(device)),
      pool_(options.workers, std::move(options.spawner)) {
  auto [sender, receiver] = morva::base::channel<DecodeResult>();
  sender_.emplace(std::move(sender));
  receiver_.emplace(std::move(receiver));
}

ImageCache::~ImageCache() = default;

// A texel takes four bytes, so the default budget of 268435456 bytes allows 67108864 of them, an
// image of 8192 x 8192. A budget below 4 still gives a limit of 1.
DecodeLimits ImageCache::limits() const {
  // An image whose texels could not fit the budget is never worth decoding.
  return {max_dimension_, std::max<std::uint64_t>(budget_ / 4, 1)};
}

bool ImageCache::request(const std::filesystem::path& path) {
  ImageCacheKey key = image_cache_key(path);
  if (const auto found = entries_.find(key); found != entries_.end()) return found->second.state == State::Pending;
  const std::uint64_t job = next_job_++;
  const DecodeLimits limits = this->limits();
  // The job captures copies of the path, the limits and the sender, and nothing of the cache
  // itself, because it runs on a worker while the cache changes on the caller's thread.
  const bool queued = pool_.submit([job, path_text = key.path, limits, sender = *sender_] {
    auto bytes = morva::base::read_file_bytes(path_text);
    std::vector<std::uint8_t> data;
    if (bytes) data.assign(bytes->begin(), bytes->end());
    run_decode_job({std::move(data), job, limits.max_side},
                   [&](std::span<const std::uint8_t> encoded) { return decode_with(encoded, limits); }, sender);
  });
  if (!queued) {
    insert(key, {State::Failed});
    return false;
  }
  ++decodes_started_;
  // The decode may already be over at this point, but its result waits in the channel until poll,
  // so recording the job after queuing it loses nothing.
  jobs_.emplace(job, key);
  insert(key, {State::Pending});
  return true;
}

std::size_t ImageCache::poll(WGPUQueue queue) {
  std::size_t taken = 0;
  while (auto result = receiver_->try_recv()) {
    ++taken;
    const auto job = jobs_.find(result->first);
    if (job == jobs_.end()) continue;
    const ImageCacheKey key = std::move(job->second);
    jobs_.erase(job);
    ImageCacheKey current = image_cache_key(key.path);
    // The file changed while it was decoded: these pixels are of a version nobody will ask for.
    if (current != key) continue;
    const std::shared_ptr<const DecodedImage>& image = result->second;
    if (!image || !upload(current, image->width, image->height, image->pixels, queue)) {
      // The failure is stored under the current stamp, so request answers false for this file
      // until it changes on disk.
      insert(current, {State::Failed});
    }
  }
  return taken;
}

// The key is used again after the erase, so it must not refer to an element of recency_. The erase
// also keeps each key in the list once.
void ImageCache::touch(const ImageCacheKey& key, ImageCacheEntry& entry) {
  entry.last_use = ++tick_;
  forget_recency(key);
  recency_.push_back(key);
}

void ImageCache::forget_recency(const ImageCacheKey& key) { std::erase(recency_, key); }

std::optional<ReadyImage> ImageCache::get_ready(const std::filesystem::path& path) {
  const ImageCacheKey key = image_cache_key(path);
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.state != State::Ready) return std::nullopt;
  touch(key, found->second);
  return ReadyImage{found->second.texture, found->second.width, found->second.height};
}

std::optional<ImageView> ImageCache::get_view(const std::filesystem::path& path) {
  auto ready = get_ready(path);
  if (!ready) return std::nullopt;
  return ImageView{default_view(ready->texture->get()), ready->texture, ready->width, ready->height};
}

std::optional<ImageView> ImageCache::load_sync(const std::filesystem::path& path, WGPUQueue queue) {
  const ImageCacheKey key = image_cache_key(path);
  // A file whose decode is still Pending gives none here; it is not decoded a second time.
  if (entries_.contains(key)) return get_view(path);
  auto image = decode_image_file(path, limits());
  if (!image) return std::nullopt;
  const auto ready = upload(key, image->width, image->height, image->pixels, queue);
  if (!ready) return std::nullopt;
  return ImageView{default_view(ready->texture->get()), ready->texture, ready->width, ready->height};
}

std::optional<ReadyImage> ImageCache::upload(const ImageCacheKey& key, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> pixels, WGPUQueue queue) {
  if (width == 0 || height == 0 || width > max_dimension_ || height > max_dimension_ || device_ == nullptr) {
    return std::nullopt;
  }
  // Widened before multiplying: 32768 x 32768 x 4 is 2^32, which would wrap to 0 in 32 bits and
  // let any pixel span pass the check below.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (pixels.size() < bytes) return std::nullopt;
  // The pixels are sRGB-encoded; an sRGB texture hands the image program linear values to filter and blend.
  auto texture = std::make_shared<const GpuTexture>(
      create_texture(device_, "image:" + key.path,
                     {WGPUTextureFormat_RGBA8UnormSrgb, width, height,
                      WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding}));
  write_texture_rgba(queue, pixels.first(bytes), texture->get(), width * 4, width, height);
  insert(key, {State::Ready, width, height, 0, bytes, texture});
  // The caller gets its own share of the texture, which stays valid even when insert refuses the
  // entry for its size.
  return ReadyImage{std::move(texture), width, height};
}

void ImageCache::insert(const ImageCacheKey& key, ImageCacheEntry entry) {
  ++tick_;
  if (const auto old = entries_.find(key); old != entries_.end()) {
    // The replaced entry gives its bytes back first, or the same image would be counted twice.
    if (old->second.state == State::Ready) used_ -= std::min(used_, old->second.bytes);
    entries_.erase(old);
    forget_recency(key);
  }
  if (entry.state == State::Ready && entry.bytes > budget_) entry = {State::Failed};
  if (entry.state != State::Ready) entry.bytes = 0;
  entry.last_use = tick_;
  used_ += entry.bytes;
  entries_.insert_or_assign(key, std::move(entry));
  recency_.push_back(key);
  // With a budget of 100, a stored image of 60 and a new one of 50 make 110, so the older leaves
  // and 50 remain. The new entry is last in line and fits the budget alone, so it survives.
  // Pending and Failed entries met on the way go too, though they free no bytes; a decode whose
  // entry went is still in jobs_, so poll can store its result.
  while (used_ > budget_ && !recency_.empty()) {
    const ImageCacheKey oldest = std::move(recency_.front());
    recency_.pop_front();
    const auto found = entries_.find(oldest);
    if (found == entries_.end()) break;
    if (found->second.state == State::Ready) used_ -= std::min(used_, found->second.bytes);
    entries_.erase(found);
  }
}

const ImageCacheEntry* ImageCache::entry(const ImageCacheKey& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace zog::draw
