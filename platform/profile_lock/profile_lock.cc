/*
 * Takes an exclusive flock on one file per name and ties it to the object that owns the
 * descriptor. The folders are opened first, the outer one before the inner, since the open below
 * creates just the file. An fd_ of -1 marks an object that was moved from and holds nothing.
 */
#include "platform/profile_lock/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "morva-base/private_files.h"

namespace platform {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

fs::path profile_lock_file(const fs::path& morva_folder, std::string_view name) {
  return morva_folder / "locks" / (std::string(name) + ".lock");
}

Result<ProfileLock> ProfileLock::acquire(const fs::path& morva_folder, std::string_view name) {
  // A '/' could lead out of the locks folder, and a NUL would cut the path short at c_str(), so
  // that two different names could end up on one file.
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return fail("a profile lock name must be a plain file name: " + std::string(name));
  }
  MORVA_TRY(morva::base::open_private_folder(morva_folder));
  MORVA_TRY(morva::base::open_private_folder(morva_folder / "locks"));
  const fs::path file = profile_lock_file(morva_folder, name);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int code = errno;
    return fail(Error(std::error_code(code, std::generic_category()).message()).context("cannot open " + file.string()));
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    return fail(Error(std::error_code(code, std::generic_category()).message()).context("cannot lock " + file.string()));
  }
  return ProfileLock(fd);
}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
  // Without this check a self-move would close the descriptor and lose the lock.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

ProfileLock::~ProfileLock() {
  // Closing the only descriptor of the open file releases the flock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
