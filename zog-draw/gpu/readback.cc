/*
 * Copies a texture into a buffer the CPU can map and turns the result into tightly packed pixels.
 * A ReadbackBuffer is sized with each row padded to a multiple of 256 bytes, the GPU copy fills
 * it, and its read method maps it, drops the padding and unmaps it. read_texture_rgba runs that
 * whole path and then puts the channels in RGBA order. The copy has to be submitted before the
 * buffer is read.
 */
#include "zog-draw/gpu/readback.h"

#include <limits>
#include <string>

#include "zog-draw/gpu/gpu_context.h"

namespace zog::draw {

using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

Result<std::uint32_t> padded_bytes_per_row(std::uint32_t bytes_per_row) {
  // Adding 255 must not wrap. The largest input let through, 4294967040, is itself a multiple of
  // 256.
  if (bytes_per_row > std::numeric_limits<std::uint32_t>::max() - 255) {
    return fail("readback row alignment overflow for " + std::to_string(bytes_per_row) + " bytes");
  }
  // Adding 255 and clearing the low eight bits rounds up: 300 becomes 555, then 512, while 256
  // becomes 511, then 256 again.
  return (bytes_per_row + 255) & ~std::uint32_t{255};
}

Result<ReadbackBuffer> ReadbackBuffer::create(WGPUDevice device, std::string_view label, std::uint32_t bytes_per_row,
                                              std::uint32_t height) {
  if (bytes_per_row == 0) return fail("readback bytes per row must be greater than zero");
  if (height == 0) return fail("readback height must be greater than zero");
  // The full qualification is needed because inside this struct the plain name finds the data
  // member, not the free function.
  MORVA_TRY_ASSIGN(const std::uint32_t padded, ::zog::draw::padded_bytes_per_row(bytes_per_row));
  ReadbackBuffer readback;
  readback.bytes_per_row = bytes_per_row;
  readback.padded_bytes_per_row = padded;
  readback.height = height;
  // Height is widened first so that the product is computed in 64 bits.
  readback.size = std::uint64_t{height} * padded;
  WGPUBufferDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  descriptor.size = readback.size;
  readback.buffer = GpuBuffer(wgpuDeviceCreateBuffer(device, &descriptor));
  return readback;
}

Result<std::vector<std::uint8_t>> ReadbackBuffer::read(const GpuContext& context) const {
  struct Mapping {
    bool done = false;
    // Starts as an error so that only the callback can report success.
    WGPUMapAsyncStatus status = WGPUMapAsyncStatus_Error;
    std::string message;
  } mapping;
  if (size > std::numeric_limits<std::size_t>::max()) return fail("readback buffer is too large for this platform");
  WGPUBufferMapCallbackInfo callback{};
  // In this mode the callback runs only during a wait on its future, so `mapping` means nothing
  // until the wait below returns.
  callback.mode = WGPUCallbackMode_WaitAnyOnly;
  callback.callback = [](WGPUMapAsyncStatus status, WGPUStringView message, void* out, void*) {
    auto* result = static_cast<Mapping*>(out);
    result->done = true;
    result->status = status;
    // The message view need not outlive the callback, so its text is copied.
    result->message = to_std_string(message);
  };
  callback.userdata1 = &mapping;
  const WGPUFuture future =
      wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, static_cast<std::size_t>(size), callback);
  if (!context.wait(future) || !mapping.done) return fail("readback mapping callback did not complete");
  if (mapping.status != WGPUMapAsyncStatus_Success) {
    return fail(Error("GPU readback buffer mapping failed", Error(mapping.message)));
  }
  const auto* mapped = static_cast<const std::uint8_t*>(
      wgpuBufferGetConstMappedRange(buffer.get(), 0, static_cast<std::size_t>(size)));
  if (mapped == nullptr) {
    // Every exit after a successful map unmaps, since a mapped buffer can be neither mapped again
    // nor used in a submitted copy.
    wgpuBufferUnmap(buffer.get());
    return fail("GPU readback mapped range is unavailable");
  }
  const std::uint64_t out_size = std::uint64_t{bytes_per_row} * height;
  if (out_size > std::numeric_limits<std::size_t>::max()) {
    wgpuBufferUnmap(buffer.get());
    return fail("readback output is too large for this platform");
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(out_size));
  // With 300-byte rows padded to 512 and a height of 2, size is 1024: rows are taken at 0 and 512,
  // 1024 ends the loop, and 600 bytes come out.
  for (std::uint64_t at = 0; at + padded_bytes_per_row <= size; at += padded_bytes_per_row) {
    out.insert(out.end(), mapped + at, mapped + at + bytes_per_row);
  }
  // Unmapping ends the life of `mapped`, so it must follow the last row copy.
  wgpuBufferUnmap(buffer.get());
  return out;
}

void append_pixels_rgba(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes,
                        WGPUTextureFormat format) {
  if (format != WGPUTextureFormat_BGRA8Unorm && format != WGPUTextureFormat_BGRA8UnormSrgb) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return;
  }
  // Dividing and multiplying by 4 counts whole pixels only: 10 bytes reserve room for 8.
  out.reserve(out.size() + bytes.size() / 4 * 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    out.insert(out.end(), {bytes[i + 2], bytes[i + 1], bytes[i], bytes[i + 3]});
  }
}

Result<RgbaImage> read_texture_rgba(const GpuContext& context, WGPUTexture texture) {
  const std::uint32_t width = wgpuTextureGetWidth(texture);
  const std::uint32_t height = wgpuTextureGetHeight(texture);
  MORVA_TRY_ASSIGN(ReadbackBuffer readback,
                   ReadbackBuffer::create(context.device(), "readback-buffer", width * 4, height));
  GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(context.device(), nullptr));
  WGPUTexelCopyTextureInfo source{};
  source.texture = texture;
  source.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferInfo destination{};
  destination.buffer = readback.buffer.get();
  destination.layout.bytesPerRow = readback.padded_bytes_per_row;
  destination.layout.rowsPerImage = height;
  const WGPUExtent3D extent{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder.get(), &source, &destination, &extent);
  GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
  const WGPUCommandBuffer handle = commands.get();
  // Submitting before the map request makes the mapping wait for this copy, so the rows read below
  // are the finished ones.
  wgpuQueueSubmit(context.queue(), 1, &handle);
  MORVA_TRY_ASSIGN(const std::vector<std::uint8_t> rows, readback.read(context));
  RgbaImage image{width, height, {}};
  append_pixels_rgba(image.pixels, rows, wgpuTextureGetFormat(texture));
  return image;
}

}  // namespace zog::draw
