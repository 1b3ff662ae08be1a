// The host vault: a small secret store per app (text values under short keys) in the credential store, one entry
// per key plus the key index "__host.vault.index" ({"keys":[...]}, ascending, each once) through which keys are
// listed; or, with the developer switch on, in the developer secrets file. The scope is the app's vault service
// name. Key rule (checked on the key without surrounding white space, which is then used unchanged): not empty,
// at most 128 bytes, not starting with "__host.", only ASCII letters, digits, '.', '_', '-', ':'. Values: at most
// 65,536 bytes of UTF-8.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/custody/custody.h"
#include "host-functions/custody/dev_secret_file.h"
#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::string_view kVaultIndexEntry = "__host.vault.index";
inline constexpr std::size_t kVaultKeyLimit = 128;
inline constexpr std::size_t kVaultScopeLimit = 192;
inline constexpr std::size_t kVaultValueLimit = 65536;

class VaultStore {
 public:
  virtual ~VaultStore() = default;
  [[nodiscard]] virtual std::string debug_form() const = 0;
  [[nodiscard]] virtual HostExpected<std::optional<std::string>> get(std::string_view scope, std::string_view key) = 0;
  [[nodiscard]] virtual HostExpected<void> put(std::string_view scope, std::string_view key,
                                               std::string_view value) = 0;
  // Whether the key's entry existed.
  [[nodiscard]] virtual HostExpected<bool> remove(std::string_view scope, std::string_view key) = 0;
  // In ascending byte order.
  [[nodiscard]] virtual HostExpected<std::vector<std::string>> list_keys(std::string_view scope) = 0;
  // How many key entries existed and were deleted (the index entry not counted).
  [[nodiscard]] virtual HostExpected<std::size_t> clear(std::string_view scope) = 0;
};

// On the credential store. With `morva_folder`, put, delete and clear hold the scope's profile lock, so that two
// processes' index rewrites never lose each other's keys.
class KeyringVaultStore final : public VaultStore {
 public:
  explicit KeyringVaultStore(std::shared_ptr<platform::CredentialStore> store,
                             std::optional<std::filesystem::path> morva_folder = std::nullopt)
      : store_(std::move(store)), morva_folder_(std::move(morva_folder)) {}

  [[nodiscard]] std::string debug_form() const override { return "KeyringVaultStore { store: CredentialStore }"; }
  [[nodiscard]] HostExpected<std::optional<std::string>> get(std::string_view scope, std::string_view key) override;
  [[nodiscard]] HostExpected<void> put(std::string_view scope, std::string_view key, std::string_view value) override;
  [[nodiscard]] HostExpected<bool> remove(std::string_view scope, std::string_view key) override;
  [[nodiscard]] HostExpected<std::vector<std::string>> list_keys(std::string_view scope) override;
  [[nodiscard]] HostExpected<std::size_t> clear(std::string_view scope) override;

 private:
  [[nodiscard]] HostExpected<std::optional<platform::ProfileLock>> lock(std::string_view scope) const;

  std::shared_ptr<platform::CredentialStore> store_;
  std::optional<std::filesystem::path> morva_folder_;
};

// The developer secrets file as a vault store: the scope's entries are the keys, with no index.
class DevSecretVaultStore final : public VaultStore {
 public:
  explicit DevSecretVaultStore(std::shared_ptr<DevSecretFile> file) : file_(std::move(file)) {}

  [[nodiscard]] std::string debug_form() const override { return file_->debug_form(); }
  [[nodiscard]] HostExpected<std::optional<std::string>> get(std::string_view scope, std::string_view key) override;
  [[nodiscard]] HostExpected<void> put(std::string_view scope, std::string_view key, std::string_view value) override;
  [[nodiscard]] HostExpected<bool> remove(std::string_view scope, std::string_view key) override;
  [[nodiscard]] HostExpected<std::vector<std::string>> list_keys(std::string_view scope) override;
  [[nodiscard]] HostExpected<std::size_t> clear(std::string_view scope) override;

 private:
  std::shared_ptr<DevSecretFile> file_;
};

[[nodiscard]] HostExpected<void> validate_vault_key(std::string_view key);

[[nodiscard]] HostExpected<std::set<std::string>> read_vault_index(platform::CredentialStore& store,
                                                                   std::string_view scope);
[[nodiscard]] HostExpected<void> write_vault_index(platform::CredentialStore& store, std::string_view scope,
                                                   const std::set<std::string>& keys);

// One app's vault, opened once per page.
struct HostVault {
  std::string scope;
  std::shared_ptr<VaultStore> store;

  [[nodiscard]] HostExpected<std::optional<std::string>> get(std::string_view key) const;
  // The key, unchanged.
  [[nodiscard]] HostExpected<std::string> put(std::string_view key, std::string_view value) const;
  [[nodiscard]] HostExpected<std::vector<std::string>> list_keys() const;
};

// Checks the scope (not empty, at most 192 bytes, the key rule's characters, all on the trimmed text) and makes
// the vault over `store`.
[[nodiscard]] HostExpected<std::shared_ptr<HostVault>> validate_vault_scope(std::string_view scope,
                                                                            std::shared_ptr<VaultStore> store);
// The store the process uses: the developer secrets file when switched on, else the user's credential store
// ("host.vault.keyring" when it cannot be opened).
[[nodiscard]] HostExpected<std::shared_ptr<VaultStore>> open_process_vault_store();
[[nodiscard]] HostExpected<std::shared_ptr<HostVault>> open_vault_store(std::string_view scope);

// host.vault's methods, in the dispatch table's order.
enum class VaultMethod { Get, Put, Delete, ListKeys };
[[nodiscard]] HostResult run_vault_method(const HostVault& vault, VaultMethod method, const base::json::Json& args);

}  // namespace morva::host
