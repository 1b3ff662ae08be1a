// The credential store: secrets addressed by a service name and a key, kept for the current user. On Windows
// this is the system's credential manager; here it is a JSON file in the user's ".morva" folder that only the
// user may read (0600), in the form the developer secrets file also uses: one object per service, mapping keys
// to texts. Sign-in, the secret vault and the shell's purge all go through this interface.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The service's keys in ascending byte order; none for an unknown service.
  [[nodiscard]] virtual morva::base::Result<std::vector<std::string>> list(std::string_view service) = 0;
  [[nodiscard]] virtual morva::base::Result<std::optional<std::string>> load(std::string_view service,
                                                                             std::string_view key) = 0;
  [[nodiscard]] virtual morva::base::Result<void> store(std::string_view service, std::string_view key,
                                                        std::string_view value) = 0;
  // Whether the entry was there.
  [[nodiscard]] virtual morva::base::Result<bool> remove(std::string_view service, std::string_view key) = 0;
  // Removes every entry of the service and says how many there were.
  [[nodiscard]] virtual morva::base::Result<std::size_t> clear(std::string_view service) = 0;
};

// Services to keys to values.
using CredentialMap = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

// Kept in memory only: for tests, and as the fall-back when no file can be had.
class MemoryCredentialStore final : public CredentialStore {
 public:
  [[nodiscard]] morva::base::Result<std::vector<std::string>> list(std::string_view service) override;
  [[nodiscard]] morva::base::Result<std::optional<std::string>> load(std::string_view service,
                                                                     std::string_view key) override;
  [[nodiscard]] morva::base::Result<void> store(std::string_view service, std::string_view key,
                                                std::string_view value) override;
  [[nodiscard]] morva::base::Result<bool> remove(std::string_view service, std::string_view key) override;
  [[nodiscard]] morva::base::Result<std::size_t> clear(std::string_view service) override;

 private:
  std::mutex mutex_;
  CredentialMap entries_;
};

// One JSON file, read afresh for every operation and replaced whole (through a temporary file beside it) for
// every change, so that a crash never leaves half a file. A missing file reads as empty.
class FileCredentialStore final : public CredentialStore {
 public:
  explicit FileCredentialStore(std::filesystem::path file) : file_(std::move(file)) {}

  [[nodiscard]] const std::filesystem::path& file() const { return file_; }
  [[nodiscard]] morva::base::Result<std::vector<std::string>> list(std::string_view service) override;
  [[nodiscard]] morva::base::Result<std::optional<std::string>> load(std::string_view service,
                                                                     std::string_view key) override;
  [[nodiscard]] morva::base::Result<void> store(std::string_view service, std::string_view key,
                                                std::string_view value) override;
  [[nodiscard]] morva::base::Result<bool> remove(std::string_view service, std::string_view key) override;
  [[nodiscard]] morva::base::Result<std::size_t> clear(std::string_view service) override;

 private:
  [[nodiscard]] morva::base::Result<CredentialMap> read() const;
  [[nodiscard]] morva::base::Result<void> write(const CredentialMap& entries) const;

  std::filesystem::path file_;
  std::mutex mutex_;  // serialises this process's read-modify-write of the file
};

// The store's file in a profile folder: "credentials.json" in its ".morva" folder.
[[nodiscard]] std::filesystem::path credential_store_file(const std::filesystem::path& profile_folder);

}  // namespace platform
