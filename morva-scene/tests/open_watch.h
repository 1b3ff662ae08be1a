// Test support: whether a file was opened or read while the watch lived (the kernel's inotify), so a check can
// show that a planted file was never touched, not only that its bytes never arrived.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

namespace morva::scene::testing {

class OpenWatch {
 public:
  // Links are followed: the file they lead to is watched.
  explicit OpenWatch(const std::filesystem::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  [[nodiscard]] bool armed() const { return fd_ >= 0 && watch_ >= 0; }
  // Whether the file was opened or read since the watch began, or since the last call.
  [[nodiscard]] bool touched() {
    char events[4096];
    bool any = false;
    while (::read(fd_, events, sizeof events) > 0) any = true;
    return any;
  }

 private:
  int fd_ = -1;
  int watch_ = -1;
};

}  // namespace morva::scene::testing
