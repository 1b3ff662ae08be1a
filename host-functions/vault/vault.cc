/*
 * Keeps small named secrets apart by scope and answers the bridge's calls on them. A call's JSON
 * arguments are read first, then the app's vault checks the key and the value's size and hands its
 * scope to the shared store. On the credential store the names in use are kept in an index entry
 * beside the values, so changes take the scope's profile lock, if a folder for it is known, around
 * both. The developer secrets file lists its names itself and needs no index. Which store serves
 * the process is decided when a vault is opened.
 */
#include "host-functions/vault/vault.h"

#include "engine-config/config.h"
#include "host-functions/custody/keyring_error.h"
#include "host-functions/modules/env.h"
#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"

namespace morva::host {

// The JSON of the index entry, for example {"keys":["B","a"]}.
struct VaultIndex {
  std::vector<std::string> keys;
};

// The name "keys" is part of what is already stored: under another name, existing indexes would
// fail as malformed.
constexpr auto describe(std::type_identity<VaultIndex>) {
  return base::record<VaultIndex>("VaultIndex", base::field("keys", &VaultIndex::keys));
}

namespace {

using base::json::Json;

constexpr std::string_view kGet = "host.vault.get";
constexpr std::string_view kPut = "host.vault.put";
constexpr std::string_view kDelete = "host.vault.delete";
constexpr std::string_view kListKeys = "host.vault.listKeys";
constexpr std::string_view kKeyring = "host.vault.keyring";
// Apps can't use names that start like this, which keeps the index entry out of their reach.
constexpr std::string_view kReservedPrefix = "__host.";

HostError invalid(std::string message) { return HostError::invalid_argument(std::move(message)); }

// An empty text passes, so callers test for that first.
bool has_only_name_chars(std::string_view text) {
  for (const char c : text) {
    if (!is_host_name_char(c)) return false;
  }
  return true;
}

// An entry that is absent is an empty optional and not an error. Failures carry the get label even
// when the index is being read for a put or a listing.
HostExpected<std::optional<std::string>> load_entry(platform::CredentialStore& store, std::string_view scope,
                                                    std::string_view name) {
  base::Result<std::optional<std::string>> read = store.load(scope, name);
  if (!read) return std::unexpected(keyring_host_error(kGet, read.error()));
  return std::move(*read);
}

// Whether the entry existed.
HostExpected<bool> delete_entry(platform::CredentialStore& store, std::string_view scope, std::string_view name) {
  base::Result<bool> removed = store.remove(scope, name);
  if (!removed) return std::unexpected(keyring_host_error(kDelete, removed.error()));
  return *removed;
}

}  // namespace

// Checks the text without its outer spaces but hands nothing back, so the caller goes on with the
// key as it was given: " token " passes and keeps its spaces. The limit counts the trimmed bytes.
HostExpected<void> validate_vault_key(std::string_view key) {
  const std::string_view t = base::trim_ascii(key);
  if (t.empty()) return std::unexpected(invalid("host vault keys must not be empty"));
  if (t.size() > kVaultKeyLimit) return std::unexpected(invalid("host vault keys must be at most 128 bytes"));
  // Tested after trimming, so leading spaces don't get a reserved name through.
  if (t.starts_with(kReservedPrefix)) {
    return std::unexpected(invalid("host vault keys starting with '" + std::string(kReservedPrefix) + "' are reserved"));
  }
  if (!has_only_name_chars(t)) {
    return std::unexpected(invalid("host vault keys may contain only letters, numbers, '.', '_', '-', and ':'"));
  }
  return {};
}

HostExpected<std::set<std::string>> read_vault_index(platform::CredentialStore& store, std::string_view scope) {
  MORVA_TRY_ASSIGN(const std::optional<std::string> text, load_entry(store, scope, kVaultIndexEntry));
  // A scope without an index has no listed keys yet; the first put starts from this empty set.
  if (!text) return std::set<std::string>();
  // The lambda joins both ways to fail, text that is not JSON and JSON of the wrong shape, into
  // one result, so they share one message.
  base::Result<VaultIndex> index = [&]() -> base::Result<VaultIndex> {
    MORVA_TRY_ASSIGN(const Json json, base::json::parse_json_text(*text));
    return base::json::deserialize<VaultIndex>(json);
  }();
  // A damaged index must be an error. Taken for an empty one, it would let the next put write an
  // index with its own key alone, and the other entries would drop out of listing and clearing.
  if (!index) {
    return std::unexpected(
        HostError::operation_failed(kListKeys, "vault key index is malformed: " + index.error().one_line()));
  }
  // One bad name fails the whole index, so clear never deletes under a name the vault would
  // refuse.
  for (const std::string& key : index->keys) MORVA_TRY(validate_vault_key(key));
  return std::set<std::string>(index->keys.begin(), index->keys.end());
}

// Takes a set, so the stored list has no duplicates and is in byte order.
HostExpected<void> write_vault_index(platform::CredentialStore& store, std::string_view scope,
                                     const std::set<std::string>& keys) {
  const VaultIndex index{std::vector<std::string>(keys.begin(), keys.end())};
  if (base::Result<void> written = store.store(scope, kVaultIndexEntry, base::json::to_text(base::json::serialize(index)));
      !written) {
    return std::unexpected(keyring_host_error(kPut, written.error()));
  }
  return {};
}

// ---- On the credential store ----

HostExpected<std::optional<platform::ProfileLock>> KeyringVaultStore::lock(std::string_view scope) const {
  // Without a folder this succeeds with no lock, and nothing then keeps two processes from
  // overwriting each other's index.
  if (!morva_folder_) return std::optional<platform::ProfileLock>();
  base::Result<platform::ProfileLock> held = platform::ProfileLock::acquire(*morva_folder_, scope);
  if (!held) return std::unexpected(keyring_host_error(kPut, held.error()));
  return std::optional<platform::ProfileLock>(std::move(*held));
}

HostExpected<std::optional<std::string>> KeyringVaultStore::get(std::string_view scope, std::string_view key) {
  // Reads one entry and leaves the index alone, so it needs no lock and works even when the index
  // is damaged.
  return load_entry(*store_, scope, key);
}

HostExpected<void> KeyringVaultStore::put(std::string_view scope, std::string_view key, std::string_view value) {
  // The name is not used again, but the object has to live until the index is written.
  MORVA_TRY_ASSIGN(const std::optional<platform::ProfileLock> held, lock(scope));
  // The value goes first: should the index step fail, the value stays stored but unlisted.
  if (base::Result<void> written = store_->store(scope, key, value); !written) {
    return std::unexpected(keyring_host_error(kPut, written.error()));
  }
  // The index is read under the lock and not remembered between calls, so keys added by another
  // process are kept.
  MORVA_TRY_ASSIGN(std::set<std::string> keys, read_vault_index(*store_, scope));
  keys.insert(std::string(key));
  return write_vault_index(*store_, scope, keys);
}

HostExpected<bool> KeyringVaultStore::remove(std::string_view scope, std::string_view key) {
  MORVA_TRY_ASSIGN(const std::optional<platform::ProfileLock> held, lock(scope));
  // The entry goes before its name. If the index step then fails, the key is still listed, and a
  // second remove answers false but takes the name out.
  MORVA_TRY_ASSIGN(const bool existed, delete_entry(*store_, scope, key));
  MORVA_TRY_ASSIGN(std::set<std::string> keys, read_vault_index(*store_, scope));
  // An unlisted key leaves the index as it is, so deleting an unknown key writes nothing.
  if (keys.erase(std::string(key)) > 0) MORVA_TRY(write_vault_index(*store_, scope, keys));
  return existed;
}

HostExpected<std::vector<std::string>> KeyringVaultStore::list_keys(std::string_view scope) {
  MORVA_TRY_ASSIGN(const std::set<std::string> keys, read_vault_index(*store_, scope));
  return std::vector<std::string>(keys.begin(), keys.end());
}

HostExpected<std::size_t> KeyringVaultStore::clear(std::string_view scope) {
  MORVA_TRY_ASSIGN(const std::optional<platform::ProfileLock> held, lock(scope));
  // A malformed index stops the clear here, before anything is deleted. Entries the index does not
  // name are not touched.
  MORVA_TRY_ASSIGN(const std::set<std::string> keys, read_vault_index(*store_, scope));
  std::size_t removed = 0;
  for (const std::string& key : keys) {
    MORVA_TRY_ASSIGN(const bool existed, delete_entry(*store_, scope, key));
    // A name whose entry is already gone is not counted: two listed keys with one entry left give
    // 1.
    if (existed) ++removed;
  }
  // The index goes last, so after a failure in the loop it still names the remaining keys and
  // another clear can finish.
  MORVA_TRY(delete_entry(*store_, scope, kVaultIndexEntry));
  return removed;
}

// ---- On the developer secrets file ----

HostExpected<std::optional<std::string>> DevSecretVaultStore::get(std::string_view scope, std::string_view key) {
  return file_->get(scope, key);
}

HostExpected<void> DevSecretVaultStore::put(std::string_view scope, std::string_view key, std::string_view value) {
  return file_->set(scope, key, value);
}

HostExpected<bool> DevSecretVaultStore::remove(std::string_view scope, std::string_view key) {
  return file_->remove(scope, key);
}

HostExpected<std::vector<std::string>> DevSecretVaultStore::list_keys(std::string_view scope) {
  return file_->names(scope);
}

// Goes through the names the file lists for the scope and counts those that were still there when
// removed.
HostExpected<std::size_t> DevSecretVaultStore::clear(std::string_view scope) {
  MORVA_TRY_ASSIGN(const std::vector<std::string> names, file_->names(scope));
  std::size_t removed = 0;
  for (const std::string& name : names) {
    MORVA_TRY_ASSIGN(const bool existed, file_->remove(scope, name));
    if (existed) ++removed;
  }
  return removed;
}

// ---- One app's vault ----

HostExpected<std::optional<std::string>> HostVault::get(std::string_view key) const {
  MORVA_TRY(validate_vault_key(key));
  return store->get(scope, key);
}

HostExpected<std::string> HostVault::put(std::string_view key, std::string_view value) const {
  // The key is checked first, so when both are wrong the error is about the key. Both checks come
  // before the store is called.
  MORVA_TRY(validate_vault_key(key));
  if (value.size() > kVaultValueLimit) return std::unexpected(invalid("host vault values must be at most 64 KiB"));
  MORVA_TRY(store->put(scope, key, value));
  return std::string(key);
}

HostExpected<std::vector<std::string>> HostVault::list_keys() const { return store->list_keys(scope); }

HostExpected<std::shared_ptr<HostVault>> validate_vault_scope(std::string_view scope,
                                                              std::shared_ptr<VaultStore> store) {
  const std::string_view t = base::trim_ascii(scope);
  if (t.empty()) return std::unexpected(invalid("host vault scope must not be empty"));
  if (t.size() > kVaultScopeLimit) return std::unexpected(invalid("host vault scope must be at most 192 bytes"));
  if (!has_only_name_chars(t)) {
    return std::unexpected(invalid("host vault scope may contain only letters, numbers, '.', '_', '-', and ':'"));
  }
  // The scope is kept as given; trimming served the check alone.
  return std::make_shared<HostVault>(HostVault{std::string(scope), std::move(store)});
}

HostExpected<std::shared_ptr<VaultStore>> open_process_vault_store() {
  // A failure here is returned and does not fall through to the keyring. Null means that the
  // developer file is switched off.
  MORVA_TRY_ASSIGN(std::shared_ptr<DevSecretFile> dev, dev_secrets_file());
  if (dev) return std::shared_ptr<VaultStore>(std::make_shared<DevSecretVaultStore>(std::move(dev)));
  HostExpected<std::shared_ptr<platform::CredentialStore>> store = open_keyring_entry_store();
  if (!store) {
    // The opening failure under the vault's own label.
    const auto* failed = std::get_if<HostError::OperationFailed>(&store.error().value());
    // An operation failure already has a label of its own, so only its inner message is taken and
    // put under the vault's; any other kind of error is used as its full text.
    return std::unexpected(HostError::operation_failed(kKeyring, failed ? failed->message : store.error().to_string()));
  }
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  // With no profile folder the store still opens, but works without the lock.
  return std::shared_ptr<VaultStore>(std::make_shared<KeyringVaultStore>(
      std::move(*store), profile ? std::optional(*profile / ".morva") : std::nullopt));
}

HostExpected<std::shared_ptr<HostVault>> open_vault_store(std::string_view scope) {
  // The store is opened before the scope is checked, so when both would fail, the store's error is
  // the one returned.
  MORVA_TRY_ASSIGN(std::shared_ptr<VaultStore> store, open_process_vault_store());
  return validate_vault_scope(scope, std::move(store));
}

HostResult run_vault_method(const HostVault& vault, VaultMethod method, const Json& args) {
  // Listing is answered first because it takes no key; the other methods fail below if the key is
  // missing.
  if (method == VaultMethod::ListKeys) {
    MORVA_TRY_ASSIGN(const std::vector<std::string> keys, vault.list_keys());
    Json list = Json::array();
    for (const std::string& key : keys) list.push_back(key);
    return list;
  }
  MORVA_TRY_ASSIGN(const std::string key, string_field(args, "key"));
  switch (method) {
    case VaultMethod::Get: {
      MORVA_TRY_ASSIGN(const std::optional<std::string> value, vault.get(key));
      // An absent entry becomes null, while a stored empty string stays a string.
      return value ? Json(*value) : Json(nullptr);
    }
    case VaultMethod::Put: {
      MORVA_TRY_ASSIGN(const std::string value, string_field(args, "value"));
      MORVA_TRY_ASSIGN(std::string stored, vault.put(key, value));
      Json result = Json::object();
      result["key"] = std::move(stored);
      return result;
    }
    case VaultMethod::Delete: {
      // The store's remove is called directly and does not check the key, so the check has to
      // happen here; without it an app could delete the index entry.
      MORVA_TRY(validate_vault_key(key));
      MORVA_TRY_ASSIGN(const bool deleted, vault.store->remove(vault.scope, key));
      Json result = Json::object();
      result["key"] = key;
      result["deleted"] = deleted;
      return result;
    }
    // Listing has returned above, so this case only completes the switch.
    case VaultMethod::ListKeys:
      break;
  }
  return Json(nullptr);
}

}  // namespace morva::host
