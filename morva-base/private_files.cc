/*
 * Wraps POSIX file calls, turning a failed call's errno into an Error with the path and the
 * system's text.
 */
#include "morva-base/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace morva::base {
namespace {

Error system_error(std::string message, int error) { return Error(std::move(message), Error(std::strerror(error))); }

// Two 32-bit draws fill the high and low halves; 16 zero-padded hex digits and the terminator take
// the 17 bytes.
std::string random_tag() {
  std::random_device device;
  const std::uint64_t tag = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(tag));
  return text;
}

}  // namespace

Result<std::filesystem::path> open_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // ec is not looked at: if a parent could not be made, mkdir below fails and reports it.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(system_error("cannot create the folder " + folder.string(), errno));
  }
  struct stat info {};
  // lstat looks at a link itself, not its target, so a link fails the S_ISDIR test below.
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error("cannot inspect the folder " + folder.string(), errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return fail("the folder " + folder.string() + " is not a folder of this user");
  }
  // Bits above 0777 are ignored; a folder found with 0755 gets a chmod, one with 0700 none.
  if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail(system_error("cannot make the folder " + folder.string() + " private", errno));
  }
  return folder;
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  // Kept in the target's own directory because rename cannot move a file across file systems.
  const std::filesystem::path temp = target.string() + ".tmp." + std::to_string(::getpid()) + "." + random_tag();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(system_error("cannot create " + temp.string(), errno));
  std::size_t written = 0;
  // write may take fewer bytes than asked, so each round resumes at written; empty input skips the
  // loop and leaves an empty file.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // Saved first, since close and unlink can overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail(system_error("cannot write " + temp.string(), error));
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(system_error("cannot rename " + temp.string() + " to " + target.string(), error));
  }
  return {};
}

}  // namespace morva::base
