/*
 * Makes GPU textures and buffers and keeps released ones in free lists for reuse. Taking a
 * resource moves it out of its list and releasing it moves it back, so it sits either with its
 * holder or in the pool. Each pooled struct carries the key it was filed under, and the release
 * files it by that key again. Uploads check the length, round it up to a size class, then write
 * through the queue into a reused or new buffer.
 */
#include "zog-draw/gpu/resource_pool.h"

#include <algorithm>
#include <bit>

namespace zog::draw {

using morva::base::fail;
using morva::base::Result;

namespace {

constexpr std::uint32_t kUploadAlignment = 4;
constexpr std::uint64_t kMiB = 1'048'576;

}  // namespace

GpuTexture create_texture(WGPUDevice device, std::string_view label, const TextureRequest& request) {
  WGPUTextureDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.usage = request.usages;
  descriptor.dimension = WGPUTextureDimension_2D;
  descriptor.size = {request.width, request.height, 1};
  descriptor.format = request.format;
  descriptor.mipLevelCount = 1;
  descriptor.sampleCount = 1;
  return GpuTexture(wgpuDeviceCreateTexture(device, &descriptor));
}

GpuTextureView default_view(WGPUTexture texture) { return GpuTextureView(wgpuTextureCreateView(texture, nullptr)); }

GpuBuffer create_buffer(WGPUDevice device, std::string_view label, std::uint64_t size, WGPUBufferUsage usages) {
  WGPUBufferDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.usage = usages;
  descriptor.size = std::max<std::uint64_t>(size, 4);
  return GpuBuffer(wgpuDeviceCreateBuffer(device, &descriptor));
}

Result<GpuBuffer> create_buffer_with_contents(WGPUDevice device, WGPUQueue queue, std::string_view label,
                                              std::span<const std::uint8_t> bytes, WGPUBufferUsage usages) {
  // The queue write below needs copy-destination usage, so it is added whatever the caller asked
  // for.
  GpuBuffer buffer = create_buffer(device, label, bytes.size(), usages | WGPUBufferUsage_CopyDst);
  MORVA_TRY(write_buffer(queue, buffer.get(), bytes));
  return buffer;
}

std::string unaligned_upload_message(std::uint64_t length, std::uint32_t alignment) {
  return "buffer upload length " + std::to_string(length) + " is not aligned to " + std::to_string(alignment) +
         " bytes";
}

Result<void> write_buffer(WGPUQueue queue, WGPUBuffer buffer, std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kUploadAlignment != 0) {
    return fail("invalid GPU buffer write: " + unaligned_upload_message(bytes.size(), kUploadAlignment));
  }
  // An empty write succeeds and leaves the buffer's contents as they were.
  if (!bytes.empty()) wgpuQueueWriteBuffer(queue, buffer, 0, bytes.data(), bytes.size());
  return {};
}

std::uint64_t buffer_size_class(std::uint64_t length) {
  const std::uint64_t size = std::max<std::uint64_t>(length, 4);
  // Rounds up to whole MiB: 1,500,000 bytes become 2,097,152. Exactly 1 MiB takes the power-of-two
  // path and stays 1 MiB; 100 bytes become 128.
  if (size > kMiB) return (size + kMiB - 1) / kMiB * kMiB;
  return std::bit_ceil(size);
}

PooledTarget ResourcePool::acquire_target(const TextureRequest& request) {
  PooledTarget target{request, {}, {}};
  auto& free = free_textures_[request];
  if (!free.empty()) {
    target.texture = std::move(free.back());
    free.pop_back();
  } else {
    target.texture = create_texture(device_, "alloc:tex", request);
  }
  // Reused textures need a new view too, as the release drops the old one.
  target.view = default_view(target.texture.get());
  return target;
}

void ResourcePool::release_target(PooledTarget target) {
  target.view.reset();
  // The request must still be the one the texture was made with, or a later acquire gets a texture
  // of another size or format.
  free_textures_[target.request].push_back(std::move(target.texture));
}

Result<PooledBuffer> ResourcePool::upload(WGPUQueue queue, std::span<const std::uint8_t> bytes,
                                          WGPUBufferUsage usages) {
  // Checked before a buffer leaves its free list, so a bad length changes nothing in the pool.
  if (bytes.size() % kUploadAlignment != 0) return fail(unaligned_upload_message(bytes.size(), kUploadAlignment));
  PooledBuffer pooled;
  pooled.size_class = buffer_size_class(bytes.size());
  pooled.usages = usages | WGPUBufferUsage_CopyDst;
  auto& free = free_buffers_[{pooled.size_class, pooled.usages}];
  if (!free.empty()) {
    pooled.buffer = std::move(free.back());
    free.pop_back();
  } else {
    pooled.buffer = create_buffer(device_, "alloc:buf", pooled.size_class, pooled.usages);
  }
  // Only the given bytes are written: 100 bytes in a reused 128-byte buffer leave the last 28 from
  // its earlier use.
  MORVA_TRY(write_buffer(queue, pooled.buffer.get(), bytes));
  return pooled;
}

// Release only after submitting the commands that read the buffer: a queue write for its next user
// would otherwise land before them.
void ResourcePool::release_buffer(PooledBuffer buffer) {
  free_buffers_[{buffer.size_class, buffer.usages}].push_back(std::move(buffer.buffer));
}

// Looks up with `find`, since indexing would insert an empty list.
std::size_t ResourcePool::free_targets(const TextureRequest& request) const {
  const auto found = free_textures_.find(request);
  return found == free_textures_.end() ? 0 : found->second.size();
}

std::uint64_t texel_bytes(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_R8Unorm:
      return 1;
    case WGPUTextureFormat_RGBA16Float:
    case WGPUTextureFormat_Depth32FloatStencil8:
      return 8;
    case WGPUTextureFormat_RGBA32Float:
      return 16;
    default:
      return 4;
  }
}

std::uint64_t texture_bytes(const TextureRequest& request) {
  // Widened before multiplying, so large sides don't wrap at 32 bits. 1920 x 1080 in RGBA16Float
  // gives 16,588,800.
  return std::uint64_t{request.width} * request.height * texel_bytes(request.format);
}

std::uint64_t ResourcePool::free_bytes() const {
  std::uint64_t bytes = 0;
  for (const auto& [request, textures] : free_textures_) bytes += texture_bytes(request) * textures.size();
  // Counts the size class, not the bytes last uploaded.
  for (const auto& [key, buffers] : free_buffers_) bytes += key.first * buffers.size();
  return bytes;
}

}  // namespace zog::draw
