// Decoding local raster images (PNG, JPEG, GIF and WebP, told apart by their leading bytes) into tightly packed
// 8-bit RGBA with straight alpha, synchronously on the calling thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::scene {

// Larger files are not read, larger images not decoded: a page must not make the painter allocate without bound.
inline constexpr std::uintmax_t kMaxImageFileBytes = 64u * 1024 * 1024;
inline constexpr std::uint64_t kMaxImagePixels = 64u * 1024 * 1024;

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, WebP };

struct ImageInfo {
  ImageFormat format = ImageFormat::Png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows top to bottom
};

// The file's bytes when it is a regular file (a symbolic link is not followed) of at most kMaxImageFileBytes.
[[nodiscard]] std::optional<std::string> read_image_file(const std::filesystem::path& path);

// The format and dimensions from the image's header; none for bytes that are not a recognised raster image.
[[nodiscard]] std::optional<ImageInfo> read_image_info(std::string_view bytes);

// The first frame as RGBA; fails with "unrecognised image format", "image too large" or the decoder's reason.
[[nodiscard]] base::Result<DecodedImage> decode_image(std::string_view bytes);

}  // namespace morva::scene
