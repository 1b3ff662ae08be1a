// What the painters need to know of a local raster image before the renderer decodes it: its format (PNG, JPEG, GIF
// or WebP, told apart by its leading bytes) and size, read from its header by the drawing library's decoders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>


namespace morva::scene {

// Larger files are not read: a page must not make the painter allocate without bound.
inline constexpr std::uintmax_t kMaxImageFileBytes = 64u * 1024 * 1024;

// In the order of zog::draw::ImageFormat.
enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, WebP };

struct ImageInfo {
  ImageFormat format = ImageFormat::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The file's bytes when it is a regular file (a symbolic link is not followed) of at most kMaxImageFileBytes.
[[nodiscard]] std::optional<std::string> read_image_file(const std::filesystem::path& path);

// The format and dimensions from the image's header; none for bytes that are not a recognised raster image.
[[nodiscard]] std::optional<ImageInfo> read_image_info(std::string_view bytes);

}  // namespace morva::scene
