#include "morva-scene/paint/image_header.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace morva::scene {

namespace {

std::optional<ImageFormat> sniff(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (bytes.starts_with("\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::Gif;
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ImageFormat::WebP;
  return std::nullopt;
}

const std::uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

// ---- PNG, through libpng's simplified interface.

std::optional<ImageInfo> png_info(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  const ImageInfo info{ImageFormat::Png, image.width, image.height};
  png_image_free(&image);
  return info;
}

// ---- JPEG, with errors turned into a jump back instead of the library's default exit.

struct JpegError {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX]{};
};

void jpeg_error_exit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void jpeg_silent(j_common_ptr /*info*/, int /*level*/) {}

// Reads the header. Kept free of objects with destructors, which a long jump would skip.
bool run_jpeg(std::string_view bytes, ImageInfo& info, JpegError& error) {
  jpeg_decompress_struct decoder{};
  decoder.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  error.manager.emit_message = jpeg_silent;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&decoder);
    return false;
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, data_of(bytes), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&decoder, TRUE);
  info = {ImageFormat::Jpeg, decoder.image_width, decoder.image_height};
  jpeg_destroy_decompress(&decoder);
  return true;
}

std::optional<ImageInfo> jpeg_info(std::string_view bytes) {
  ImageInfo info;
  JpegError error;
  if (!run_jpeg(bytes, info, error)) return std::nullopt;
  return info;
}

// ---- GIF, read from memory through giflib's input callback.

struct GifSource {
  std::string_view bytes;
  std::size_t at = 0;
};

int gif_read(GifFileType* file, GifByteType* buffer, int length) {
  auto* source = static_cast<GifSource*>(file->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                                               source->bytes.size() - source->at);
  std::memcpy(buffer, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

std::optional<ImageInfo> gif_info(std::string_view bytes) {
  GifSource source{bytes};
  int error = 0;
  GifFileType* file = DGifOpen(&source, gif_read, &error);
  if (file == nullptr) return std::nullopt;
  const ImageInfo info{ImageFormat::Gif, static_cast<std::uint32_t>(std::max(file->SWidth, 0)),
                       static_cast<std::uint32_t>(std::max(file->SHeight, 0))};
  DGifCloseFile(file, &error);
  return info;
}

// ---- WebP.

std::optional<ImageInfo> webp_info(std::string_view bytes) {
  int width = 0, height = 0;
  if (!WebPGetInfo(data_of(bytes), bytes.size(), &width, &height)) return std::nullopt;
  return ImageInfo{ImageFormat::WebP, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

std::optional<std::string> read_image_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxImageFileBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

std::optional<ImageInfo> read_image_info(std::string_view bytes) {
  const auto format = sniff(bytes);
  if (!format) return std::nullopt;
  std::optional<ImageInfo> info;
  switch (*format) {
    case ImageFormat::Png: info = png_info(bytes); break;
    case ImageFormat::Jpeg: info = jpeg_info(bytes); break;
    case ImageFormat::Gif: info = gif_info(bytes); break;
    case ImageFormat::WebP: info = webp_info(bytes); break;
  }
  if (info && (info->width == 0 || info->height == 0)) return std::nullopt;
  return info;
}

}  // namespace morva::scene
