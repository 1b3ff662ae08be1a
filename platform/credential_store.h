// The credential store: secrets addressed by a service name and a key, kept for the current user. On Windows
// this is the system's credential manager; here it is the desktop's Secret Service (secret_service_store.h) or a
// JSON file in the user's ".morva" folder that only the user may read (0600), in the form the developer secrets
// file also uses: one object per service, mapping keys to texts. Which of the two a user has is chosen once and
// recorded (`open_user_credential_store`). Sign-in, the secret vault, the installation key and the shell's purge
// all go through this interface.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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

// One JSON file, read afresh for every operation and replaced whole (through a temporary file beside it, named
// after the file and the process id, created exclusively and never through a link) for every change, so that a
// crash never leaves half a file. A missing file reads as empty; one that is not an object of objects of texts
// fails every operation with "<path> is malformed: <reason>" and is never overwritten. Its folder is made 0700
// and the file 0600. Every change holds the profile lock named after the file (`ProfileLock` in the file's
// folder), so the changes of two processes never interleave.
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
  // Reads, lets `change` edit the entries (answering whether anything changed) and writes them back, all under
  // the file's profile lock.
  [[nodiscard]] morva::base::Result<void> modify(const std::function<bool(CredentialMap&)>& change);

  std::filesystem::path file_;
  std::mutex mutex_;  // serialises this process's read-modify-write of the file
};

// The store's file in a profile folder: "credentials.json" in its ".morva" folder.
[[nodiscard]] std::filesystem::path credential_store_file(const std::filesystem::path& profile_folder);

// ---- Which store a user has ----

enum class CredentialStoreKind { File, SecretService };

// What the choice may ask of the desktop: whether a Secret Service answers on the session bus, and how to open
// one. Tests put fakes here.
struct CredentialStoreBackends {
  std::function<bool()> secret_service_answers;
  std::function<morva::base::Result<std::shared_ptr<CredentialStore>>()> open_secret_service;
};
// The desktop's: the Secret Service through libsecret, asked for at most 2 s.
[[nodiscard]] CredentialStoreBackends desktop_credential_backends();

// The file that records a user's choice: "credential-store" in the ".morva" folder, holding "file" or
// "secret-service".
[[nodiscard]] std::filesystem::path credential_store_choice_file(const std::filesystem::path& profile_folder);

// The choice, in this order: `forced` (MORVA_CREDENTIAL_STORE: "file" or "secret-service"); the recorded one;
// "file" when credentials.json exists (the secrets of earlier runs stay where they are); the Secret Service when
// one answers; else "file", with one line on standard error. A choice made here is recorded (0600). A Secret
// Service that was chosen but does not answer is an error, never a quiet switch to the file, which would lose
// the user's sign-in and the device's identity.
// `record` false makes the choice without writing it down (a dry run that must leave the profile as it was).
[[nodiscard]] morva::base::Result<std::shared_ptr<CredentialStore>> select_credential_store(
    const std::filesystem::path& profile_folder, const std::optional<std::string>& forced,
    const CredentialStoreBackends& backends, bool record = true);

// MORVA_CREDENTIAL_STORE, when set.
[[nodiscard]] std::optional<std::string> forced_credential_store();

// `select_credential_store` with MORVA_CREDENTIAL_STORE and the desktop's backends, once per process: later calls
// answer the same store (or the same failure).
[[nodiscard]] morva::base::Result<std::shared_ptr<CredentialStore>> open_user_credential_store(
    const std::filesystem::path& profile_folder);

}  // namespace platform
