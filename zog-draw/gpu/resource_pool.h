// Creating and reusing the renderer's GPU textures and buffers: a pool of free render targets keyed by their
// request and of free buffers keyed by size class and usages, and the upload of vertex and index data.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/gpu/gpu_object.h"

namespace zog::draw {

// What a caller asks of a 2D colour texture. Requests are equal only when all four fields are.
struct TextureRequest {
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  WGPUTextureUsage usages = WGPUTextureUsage_None;

  friend auto operator<=>(const TextureRequest&, const TextureRequest&) = default;
};

struct PooledTarget {
  TextureRequest request;
  GpuTexture texture;
  GpuTextureView view;
};

struct PooledBuffer {
  GpuBuffer buffer;
  std::uint64_t size_class = 0;
  WGPUBufferUsage usages = WGPUBufferUsage_None;
};

// Bytes per texel of a colour or depth format the renderer uses (the WebGPU block size; 4 for formats it does
// not know), and the bytes of a texture of the request.
[[nodiscard]] std::uint64_t texel_bytes(WGPUTextureFormat format);
[[nodiscard]] std::uint64_t texture_bytes(const TextureRequest& request);

// A 2D texture of the request's size, format and usages, one mip level and one sample.
[[nodiscard]] GpuTexture create_texture(WGPUDevice device, std::string_view label, const TextureRequest& request);
// The view over the whole texture in its own format.
[[nodiscard]] GpuTextureView default_view(WGPUTexture texture);
// A buffer of max(size, 4) bytes, not mapped.
[[nodiscard]] GpuBuffer create_buffer(WGPUDevice device, std::string_view label, std::uint64_t size,
                                      WGPUBufferUsage usages);
// A buffer holding `bytes` (4 zero bytes when there are none).
[[nodiscard]] morva::base::Result<GpuBuffer> create_buffer_with_contents(WGPUDevice device, WGPUQueue queue,
                                                                         std::string_view label,
                                                                         std::span<const std::uint8_t> bytes,
                                                                         WGPUBufferUsage usages);

// "buffer upload length 6 is not aligned to 4 bytes".
[[nodiscard]] std::string unaligned_upload_message(std::uint64_t length, std::uint32_t alignment);

// Writes `bytes` at offset 0. A length that is not a multiple of 4 cannot be written: the caller gets
// "invalid GPU buffer write: " with the alignment message and nothing is written (the caller draws nothing of it).
[[nodiscard]] morva::base::Result<void> write_buffer(WGPUQueue queue, WGPUBuffer buffer,
                                                     std::span<const std::uint8_t> bytes);

// The pooled size of an upload of `length` bytes: at least 4; the next power of two up to 1 MiB, whole MiB above.
[[nodiscard]] std::uint64_t buffer_size_class(std::uint64_t length);

class ResourcePool {
 public:
  explicit ResourcePool(WGPUDevice device) : device_(device) {}

  // The most recently released texture of this request, else a new one labelled "alloc:tex"; with a new view.
  [[nodiscard]] PooledTarget acquire_target(const TextureRequest& request);
  void release_target(PooledTarget target);

  // A buffer of the upload's size class with `usages` plus copy-destination, holding `bytes`. Fails with the
  // alignment message when the length is not a multiple of 4.
  [[nodiscard]] morva::base::Result<PooledBuffer> upload(WGPUQueue queue, std::span<const std::uint8_t> bytes,
                                                         WGPUBufferUsage usages);
  void release_buffer(PooledBuffer buffer);

  [[nodiscard]] std::size_t free_targets(const TextureRequest& request) const;
  // The GPU memory of the free targets and buffers the pool keeps for reuse.
  [[nodiscard]] std::uint64_t free_bytes() const;
  [[nodiscard]] WGPUDevice device() const { return device_; }

 private:
  WGPUDevice device_;
  std::map<TextureRequest, std::vector<GpuTexture>> free_textures_;
  std::map<std::pair<std::uint64_t, WGPUBufferUsage>, std::vector<GpuBuffer>> free_buffers_;
};

}  // namespace zog::draw
