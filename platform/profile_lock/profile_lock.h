// A lock between the processes of one user around a read-modify-write of shared per-user state (the credential
// file, a token set in the credential store, a vault's key index): an exclusive flock on
// "<morva folder>/locks/<name>.lock". Each acquisition opens the file afresh, so two threads of one process
// exclude each other too; the lock goes with the object (or with the process, should it die).
#pragma once

#include <filesystem>
#include <string_view>

#include "morva-base/error.h"

namespace platform {

class ProfileLock {
 public:
  // Waits until the lock is held. `morva_folder` is the user's ".morva" folder; its "locks" folder is made
  // private (0700) on the way, and neither it nor the lock file may be a link. `name` must not be empty nor hold
  // a '/'.
  [[nodiscard]] static morva::base::Result<ProfileLock> acquire(const std::filesystem::path& morva_folder,
                                                                std::string_view name);

  ProfileLock(ProfileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ProfileLock& operator=(ProfileLock&& other) noexcept;
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  ~ProfileLock();

 private:
  explicit ProfileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file of `name`.
[[nodiscard]] std::filesystem::path profile_lock_file(const std::filesystem::path& morva_folder, std::string_view name);

}  // namespace platform
