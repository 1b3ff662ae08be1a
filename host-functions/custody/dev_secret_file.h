// The developer secrets file: for app development, sign-in tokens and vault values kept unencrypted in
// ~/.morva/dev-secrets.json instead of the credential store, switched on for the whole process by
// MORVA_ZUNO_DEV_SECRETS_FILE=1. It has the credential file's form and guards (folder 0700, file 0600, an
// exclusive temporary name that is never followed through a link, the profile lock around every change): one
// object per service mapping entry names to texts, written with two-space indentation and sorted names. A token
// set is kept whole under "__host.auth.tokens"; vault values under their keys, with no index.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/custody/custody.h"
#include "platform/credential_store.h"

namespace morva::host {

class DevSecretFile final : public TokenStore {
 public:
  explicit DevSecretFile(std::filesystem::path path) : file_(std::move(path)) {}

  [[nodiscard]] const std::filesystem::path& path() const { return file_.file(); }
  // The file as a credential store, for the shell's purge of a whole service.
  [[nodiscard]] platform::CredentialStore& entries() { return file_; }

  [[nodiscard]] std::string debug_form() const override;
  [[nodiscard]] HostExpected<std::optional<TokenSet>> load(std::string_view service) override;
  [[nodiscard]] HostExpected<void> store(std::string_view service, const TokenSet& set) override;
  [[nodiscard]] HostExpected<bool> clear(std::string_view service) override;

  // The entries of one service; every failure is OperationFailed of "host.devSecrets".
  [[nodiscard]] HostExpected<std::optional<std::string>> get(std::string_view service, std::string_view name);
  [[nodiscard]] HostExpected<void> set(std::string_view service, std::string_view name, std::string_view text);
  // Whether the entry existed; a service left empty is removed from the file.
  [[nodiscard]] HostExpected<bool> remove(std::string_view service, std::string_view name);
  // In ascending byte order.
  [[nodiscard]] HostExpected<std::vector<std::string>> names(std::string_view service);

 private:
  platform::FileCredentialStore file_;
};

// Whether the switch is on: exactly "1".
[[nodiscard]] bool dev_secrets_switched_on();

// The process's file when the switch is on (its path fixed by the first call that finds it on; the unencrypted
// keeping announced once on standard error), none when it is off, or "no home directory for
// ~/.morva/dev-secrets.json".
[[nodiscard]] HostExpected<std::shared_ptr<DevSecretFile>> dev_secrets_file();

}  // namespace morva::host
