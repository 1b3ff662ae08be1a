/*
 * Loads a local image file into memory under a size limit and reads its format and dimensions
 * through the drawing library.
 */
#include "morva-scene/paint/image_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <span>

#include "zog-draw/image/decode.h"

namespace morva::scene {

std::optional<std::string> read_image_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Checking the open descriptor rather than the path ties the type and size to the very file read
  // below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxImageFileBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  // A single read may return fewer bytes than asked for, so reading continues until the buffer is
  // full or nothing more comes.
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
  const auto header = zog::draw::read_image_header(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!header) return std::nullopt;
  return ImageInfo{static_cast<ImageFormat>(header->format), header->width, header->height};
}

}  // namespace morva::scene
