/*
 * Serves tokens and single named entries from one FileCredentialStore, turning its failures into
 * host errors in file_result. The token methods go through the entry methods under the name
 * kCustodyEntry, so a token set is an ordinary entry of its service and is never split into
 * chunks. dev_secrets_file hands out one shared instance, built by the first call that finds both
 * the switch on and a profile folder.
 */
#include "host-functions/custody/dev_secret_file.h"

#include <mutex>

#include "engine-config/config.h"
#include "host-functions/custody/keyring_error.h"
#include "morva-base/env.h"
#include "morva-base/log.h"

namespace morva::host {

namespace {

constexpr std::string_view kDevSecrets = "host.devSecrets";

template <class T>
HostExpected<T> file_result(base::Result<T> result) {
  if (!result) return std::unexpected(keyring_host_error(kDevSecrets, result.error()));
  // The branch is chosen at compile time because a void result has no value to move out:
  // `std::move(*result)` would not compile as its return value.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace

std::string DevSecretFile::debug_form() const {
  return "DevSecretFile { path: " + file_.file().string() + ", lock: ProfileLock }";
}

HostExpected<std::optional<std::string>> DevSecretFile::get(std::string_view service, std::string_view name) {
  return file_result(file_.load(service, name));
}

HostExpected<void> DevSecretFile::set(std::string_view service, std::string_view name, std::string_view text) {
  return file_result(file_.store(service, name, text));
}

HostExpected<bool> DevSecretFile::remove(std::string_view service, std::string_view name) {
  return file_result(file_.remove(service, name));
}

HostExpected<std::vector<std::string>> DevSecretFile::names(std::string_view service) {
  return file_result(file_.list(service));
}

HostExpected<std::optional<TokenSet>> DevSecretFile::load(std::string_view service) {
  MORVA_TRY_ASSIGN(const std::optional<std::string> text, get(service, kCustodyEntry));
  // A missing entry is a success without a set; only text that is there but cannot be read as a
  // token set is a failure.
  if (!text) return std::optional<TokenSet>();
  base::Result<TokenSet> set = read_token_set(*text);
  if (!set) {
    return std::unexpected(
        HostError::operation_failed(kDevSecrets, "custodied token set is malformed: " + set.error().one_line()));
  }
  return std::optional<TokenSet>(std::move(*set));
}

HostExpected<void> DevSecretFile::store(std::string_view service, const TokenSet& set) {
  // `this->` is needed because the parameter `set` hides the method of the same name.
  return this->set(service, kCustodyEntry, token_set_text(set));
}

HostExpected<bool> DevSecretFile::clear(std::string_view service) { return remove(service, kCustodyEntry); }

bool dev_secrets_switched_on() { return base::env_raw("MORVA_ZUNO_DEV_SECRETS_FILE") == "1"; }

HostExpected<std::shared_ptr<DevSecretFile>> dev_secrets_file() {
  // Tested on every call, ahead of the kept instance, so with the switch off the result is a
  // successful null pointer that callers must check for.
  if (!dev_secrets_switched_on()) return std::shared_ptr<DevSecretFile>();
  static std::mutex mutex;
  static std::shared_ptr<DevSecretFile> file;
  std::lock_guard lock(mutex);
  if (file) return file;
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  // `file` stays null on this path, so a later call tries again instead of repeating a remembered
  // failure.
  if (!profile) {
    return std::unexpected(HostError::operation_failed(kDevSecrets, "no home directory for ~/.morva/dev-secrets.json"));
  }
  file = std::make_shared<DevSecretFile>(*profile / ".morva" / "dev-secrets.json");
  base::diag("zuno-dev",
             "MORVA_ZUNO_DEV_SECRETS_FILE=1: tokens and vault secrets are kept unencrypted in ~/.morva/dev-secrets.json");
  return file;
}

}  // namespace morva::host
