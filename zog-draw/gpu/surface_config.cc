/*
 * Picks the format, present mode and alpha mode of a window surface, and uploads pixel rows to a
 * texture. choose_surface_config queries the surface twice and hands both answers to
 * choose_surface_config_from, which decides without calling the GPU library;
 * SurfaceConfig::to_wgpu then turns the choice into the library's structure. A choice that cannot
 * be made is not returned as an error: the program stops with a message, in most cases the debug
 * form of a GpuInitError.
 */
#include "zog-draw/gpu/surface_config.h"

#include <algorithm>

#include "morva-base/error.h"

namespace zog::draw {

std::string GpuInitError::debug_form() const {
  switch (kind) {
    case Kind::UnsupportedPlatform:
      return "UnsupportedPlatform";
    case Kind::CreateSurface:
      return "CreateSurface(" + detail + ")";
    case Kind::AdapterUnavailable:
      return "AdapterUnavailable(" + detail + ")";
    case Kind::RequestDevice:
      return "RequestDevice(" + detail + ")";
    case Kind::MissingCapability:
      return "MissingCapability(\"" + detail + "\")";
    case Kind::ZeroSize:
      return "ZeroSize { width: " + std::to_string(width) + ", height: " + std::to_string(height) + " }";
  }
  return {};
}

WGPUSurfaceConfiguration SurfaceConfig::to_wgpu(WGPUDevice device) const {
  // Zero-initialising leaves the extension chain null and the list of view formats empty.
  // desired_maximum_frame_latency is not passed on.
  WGPUSurfaceConfiguration config{};
  config.device = device;
  config.format = format;
  config.usage = usage;
  config.width = width;
  config.height = height;
  config.alphaMode = alpha_mode;
  config.presentMode = present_mode;
  return config;
}

bool is_srgb_format(WGPUTextureFormat format) {
  switch (format) {
    case WGPUTextureFormat_RGBA8UnormSrgb:
    case WGPUTextureFormat_BGRA8UnormSrgb:
    case WGPUTextureFormat_BC1RGBAUnormSrgb:
    case WGPUTextureFormat_BC2RGBAUnormSrgb:
    case WGPUTextureFormat_BC3RGBAUnormSrgb:
      return true;
    default:
      return false;
  }
}

namespace {

// Being noreturn, it lets callers use the size or list right after their check, with no failure
// path of their own.
[[noreturn]] void no_configuration(const GpuInitError& error) {
  morva::base::invariant_failed("surface must support a nonzero presentation configuration: " +
                                error.debug_form());
}

template <typename T>
T preferred_or_first(const std::vector<T>& list, T preferred, const char* name) {
  // Must come first, since front() on an empty vector is undefined. With Fifo preferred, {Mailbox,
  // Fifo} gives Fifo and {Mailbox, Immediate} gives Mailbox.
  if (list.empty()) no_configuration({GpuInitError::Kind::MissingCapability, name, 0, 0});
  return std::ranges::find(list, preferred) != list.end() ? preferred : list.front();
}

}  // namespace

SurfaceConfig choose_surface_config_from(const SurfaceCapabilityLists& first, const SurfaceCapabilityLists& second,
                                         std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) no_configuration({GpuInitError::Kind::ZeroSize, {}, width, height});
  if (first.formats.empty()) no_configuration({GpuInitError::Kind::MissingCapability, "formats", 0, 0});
  SurfaceConfig config;
  config.width = width;
  config.height = height;
  const auto srgb = std::ranges::find_if(first.formats, is_srgb_format);
  config.format = srgb != first.formats.end() ? *srgb : first.formats.front();
  config.present_mode = preferred_or_first(first.present_modes, WGPUPresentMode_Fifo, "present modes");
  config.alpha_mode = preferred_or_first(first.alpha_modes, WGPUCompositeAlphaMode_Opaque, "alpha modes");

  if (second.formats.empty()) morva::base::invariant_failed("surface must expose a format");
  // List order decides among several matches: {BGRA8UnormSrgb, BGRA8Unorm, RGBA8Unorm} gives
  // BGRA8Unorm, while a list holding only RGBA8UnormSrgb gives that.
  const auto linear = std::ranges::find_if(second.formats, [](WGPUTextureFormat f) { return !is_srgb_format(f); });
  config.format = linear != second.formats.end() ? *linear : second.formats.front();
  return config;
}

namespace {

SurfaceCapabilityLists query_capabilities(WGPUAdapter adapter, WGPUSurface surface) {
  WGPUSurfaceCapabilities caps{};
  SurfaceCapabilityLists lists;
  // A failed query is not reported here. It leaves the lists empty, and choose_surface_config_from
  // then stops on the missing formats.
  if (wgpuSurfaceGetCapabilities(surface, adapter, &caps) == WGPUStatus_Success) {
    lists.formats.assign(caps.formats, caps.formats + caps.formatCount);
    lists.present_modes.assign(caps.presentModes, caps.presentModes + caps.presentModeCount);
    lists.alpha_modes.assign(caps.alphaModes, caps.alphaModes + caps.alphaModeCount);
    // The library owns these arrays, so they are freed only after the vectors have copied them.
    wgpuSurfaceCapabilitiesFreeMembers(caps);
  }
  return lists;
}

}  // namespace

SurfaceConfig choose_surface_config(WGPUAdapter adapter, WGPUSurface surface, std::uint32_t width,
                                    std::uint32_t height) {
  // Tested before the queries, so a zero size is reported as such even if the surface also offers
  // nothing.
  if (width == 0 || height == 0) no_configuration({GpuInitError::Kind::ZeroSize, {}, width, height});
  const SurfaceCapabilityLists first = query_capabilities(adapter, surface);
  const SurfaceCapabilityLists second = query_capabilities(adapter, surface);
  return choose_surface_config_from(first, second, width, height);
}

void write_texture_rgba(WGPUQueue queue, std::span<const std::uint8_t> data, WGPUTexture texture,
                        std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height) {
  WGPUTexelCopyTextureInfo destination{};
  destination.texture = texture;
  destination.aspect = WGPUTextureAspect_All;
  WGPUTexelCopyBufferLayout layout{};
  // May exceed width * 4 when rows are padded, and a queue write, unlike a buffer-to-texture copy,
  // needs no multiple of 256. At 400 bytes a row, 100 x 50 RGBA texels take 20,000 bytes of data.
  layout.bytesPerRow = bytes_per_row;
  layout.rowsPerImage = height;
  const WGPUExtent3D size{width, height, 1};
  // The queue copies the bytes during the call, so the caller may release data once it returns.
  wgpuQueueWriteTexture(queue, &destination, data.data(), data.size(), &layout, &size);
}

}  // namespace zog::draw
