/*
 * Holds font bytes behind one pointer and size, whether they come from a vector taken over or from
 * a file mapped into memory. Readers keep the shared pointer for as long as they use the bytes,
 * since the destructor removes the mapping.
 */
#include "zog-text/shaping/font_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zog::text {

std::shared_ptr<const FontData> FontData::from_bytes(std::vector<std::uint8_t> bytes) {
  std::shared_ptr<FontData> font(new FontData());
  font->owned_ = std::move(bytes);
  // Taken after the move, so it points into the vector the object now owns.
  font->data_ = font->owned_.data();
  font->size_ = font->owned_.size();
  return font;
}

morva::base::Result<std::shared_ptr<const FontData>> FontData::map_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return morva::base::fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return morva::base::fail(std::strerror(err));
  }
  std::shared_ptr<FontData> font(new FontData());
  // mmap rejects a zero length, so an empty file succeeds with null data and size 0.
  if (st.st_size > 0) {
    void* mapping = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
      const int err = errno;
      ::close(fd);
      return morva::base::fail(std::strerror(err));
    }
    font->mapping_ = mapping;
    font->mapping_size_ = static_cast<std::size_t>(st.st_size);
    font->data_ = static_cast<const std::uint8_t*>(mapping);
    font->size_ = font->mapping_size_;
  }
  ::close(fd);
  return font;
}

FontData::~FontData() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_size_);
}

}  // namespace zog::text
