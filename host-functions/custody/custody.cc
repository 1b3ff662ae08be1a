/*
 * Keeps one token set per service in a credential store: in the main entry alone when it fits,
 * otherwise in numbered chunks with a manifest in the main entry. Chunks alternate between two
 * banks of names, so a new chunked set is written beside the old one and becomes current with the
 * single write of the manifest. KeyringTokenStore puts an optional shared cache in front and holds
 * the cache mutex, then the profile lock, around its changes. The last functions choose between
 * the development secret file and the keyring.
 */
#include "host-functions/custody/custody.h"

#include <vector>

#include "engine-config/config.h"
#include "host-functions/custody/dev_secret_file.h"
#include "host-functions/custody/keyring_error.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"

namespace morva::host {

// The manifest's JSON form, for example three chunks in bank 1. The bank may be left out and then
// takes its default; the chunk count may not.
constexpr auto describe(std::type_identity<ChunkManifest>) {
  using base::Presence;
  return base::record<ChunkManifest>("ChunkManifest", base::field("__host.auth.chunks", &ChunkManifest::chunks),
                                     base::field("bank", &ChunkManifest::bank, Presence::Default));
}

namespace {

constexpr std::string_view kCustody = "host.auth.custody";
constexpr std::string_view kKeyring = "host.auth.keyring";
constexpr std::string_view kManifestKey = "__host.auth.chunks";
constexpr std::uint8_t kBanks = 2;

HostError custody_failed(std::string message) { return HostError::operation_failed(kCustody, std::move(message)); }

// Must pass before a manifest read from the store is used: chunks drives the read loop, and
// write_custody computes 1 - bank, which for a bank of 2 would wrap to 255 and name no real bank.
HostExpected<void> check_manifest_bounds(const ChunkManifest& manifest) {
  if (manifest.chunks < 1 || manifest.chunks > kCustodyMaxChunks || manifest.bank >= kBanks) {
    return std::unexpected(custody_failed("invalid custody chunk manifest bounds"));
  }
  return {};
}

std::string manifest_text(const ChunkManifest& manifest) {
  return base::json::to_text(base::json::serialize(manifest));
}

// The message of the manifest reader, or the manifest.
base::Result<ChunkManifest> read_manifest(const base::json::Json& json) {
  return base::json::deserialize<ChunkManifest>(json);
}

// The text in chunks of at most 1,024 UTF-16 code units, never splitting a character.
std::vector<std::string_view> split_into_chunks(std::string_view text) {
  std::vector<std::string_view> chunks;
  std::size_t start = 0;
  std::size_t units = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const base::Utf8Char c = base::decode_utf8_at(text, offset);
    // A character above U+FFFF takes two UTF-16 units. With 1,023 of 1,024 units used it would
    // make 1,025, so the chunk ends before it and the character opens the next one. Offsets are in
    // bytes, and only the limit is counted in units.
    const std::size_t width = c.code_point > 0xFFFF ? 2 : 1;
    if (units + width > kCustodyChunkUnits && offset > start) {
      chunks.push_back(text.substr(start, offset - start));
      start = offset;
      units = 0;
    }
    units += width;
    offset += c.length;
  }
  // The remainder is added even when empty, so there is at least one chunk and empty text is
  // stored as a single entry.
  chunks.push_back(text.substr(start));
  return chunks;
}

}  // namespace

std::string custody_chunk_entry(std::uint8_t bank, std::size_t index) {
  // Index 3 ends in ".3" in bank 0 and in ".next.3" in bank 1. The names belong to the bank, not
  // to its role: bank 1 keeps ".next." while it is the current one.
  return std::string(kCustodyEntry) + (bank == 0 ? "." : ".next.") + std::to_string(index);
}

// The main entry decides the form: a manifest leads to its chunks, and any other text is taken as
// the token set itself. A missing main entry is an empty result, not an error.
HostExpected<std::optional<TokenSet>> read_custody(platform::CredentialStore& store, std::string_view service) {
  base::Result<std::optional<std::string>> main = store.load(service, kCustodyEntry);
  if (!main) return std::unexpected(keyring_host_error(kCustody, main.error()));
  if (!*main) return std::optional<TokenSet>();
  std::string text = std::move(**main);

  base::Result<base::json::Json> json = base::json::parse_json_text(text, base::json::RepeatedKeys::Keep);
  std::optional<ChunkManifest> manifest;
  // Text that does not parse is not reported here; it falls through to read_token_set, whose error
  // then describes it.
  if (json) {
    base::Result<ChunkManifest> read = read_manifest(*json);
    if (read) {
      manifest = *read;
    } else if (json->is_object() && json->contains(kManifestKey)) {
      // The manifest key shows that the entry was meant as a manifest, so the error names the
      // manifest instead of calling the token set malformed.
      return std::unexpected(custody_failed("custody chunk manifest is unreadable: " + read.error().one_line()));
    }
  }
  if (manifest) {
    MORVA_TRY(check_manifest_bounds(*manifest));
    std::string joined;
    for (std::size_t i = 0; i < manifest->chunks; ++i) {
      base::Result<std::optional<std::string>> chunk = store.load(service, custody_chunk_entry(manifest->bank, i));
      if (!chunk) return std::unexpected(keyring_host_error(kCustody, chunk.error()));
      // A missing chunk is an error rather than an empty result, so a damaged set is not mistaken
      // for having none.
      if (!*chunk) {
        return std::unexpected(custody_failed("custodied token set is missing chunk " + std::to_string(i) + " of " +
                                              std::to_string(manifest->chunks)));
      }
      joined += **chunk;
    }
    text = std::move(joined);
  }
  base::Result<TokenSet> set = read_token_set(text);
  if (!set) return std::unexpected(custody_failed("custodied token set is malformed: " + set.error().one_line()));
  return std::optional<TokenSet>(std::move(*set));
}

// Returns the manifest it stored, or none for a single entry. The caller hands this to
// sweep_custody_chunks as the chunks to keep; nothing old is removed here.
HostExpected<std::optional<ChunkManifest>> write_custody(platform::CredentialStore& store, std::string_view service,
                                                         std::string_view text) {
  const std::vector<std::string_view> chunks = split_into_chunks(text);
  // Checked before the first write, so a set that is too large leaves the stored one untouched.
  if (chunks.size() > kCustodyMaxChunks) return std::unexpected(custody_failed("token set exceeds custody chunk limit"));
  if (chunks.size() == 1) {
    if (base::Result<void> written = store.store(service, kCustodyEntry, text); !written) {
      return std::unexpected(keyring_host_error(kCustody, written.error()));
    }
    return std::optional<ChunkManifest>();
  }

  // The chunks go to the bank the current manifest does not use, and the manifest is switched last: until then
  // the main entry still leads to the complete old set.
  std::uint8_t bank = 0;
  base::Result<std::optional<std::string>> main = store.load(service, kCustodyEntry);
  // Without the main entry the bank in use is unknown, and guessing could overwrite the live
  // chunks, so the write stops.
  if (!main) return std::unexpected(keyring_host_error(kCustody, main.error()));
  if (*main) {
    if (base::Result<base::json::Json> json = base::json::parse_json_text(**main, base::json::RepeatedKeys::Keep)) {
      if (base::Result<ChunkManifest> current = read_manifest(*json)) {
        MORVA_TRY(check_manifest_bounds(*current));
        // A manifest in bank 0 sends the new chunks to bank 1, and the next write goes back to
        // bank 0. If the main entry holds no manifest, bank 0 is used.
        bank = static_cast<std::uint8_t>(1 - current->bank);
      }
    }
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // A failure part way leaves stray chunks in the spare bank only. The main entry is unchanged,
    // so the next write picks the same bank and overwrites them.
    if (base::Result<void> written = store.store(service, custody_chunk_entry(bank, i), chunks[i]); !written) {
      return std::unexpected(keyring_host_error(kCustody, written.error()));
    }
  }
  const ChunkManifest manifest{chunks.size(), bank};
  if (base::Result<void> written = store.store(service, kCustodyEntry, manifest_text(manifest)); !written) {
    return std::unexpected(keyring_host_error(kCustody, written.error()));
  }
  return std::optional<ChunkManifest>(manifest);
}

// Run this only after the main entry is switched or removed, or it would delete chunks that a
// reader still needs. Keeping 3 chunks of bank 1 removes all of bank 0 and bank 1 from index 3 up;
// with no manifest to keep, both banks are emptied.
HostExpected<void> sweep_custody_chunks(platform::CredentialStore& store, std::string_view service,
                                        const std::optional<ChunkManifest>& keep) {
  for (std::uint8_t bank = 0; bank < kBanks; ++bank) {
    const std::size_t first = keep && keep->bank == bank ? keep->chunks : 0;
    // A gap does not end the walk: an interrupted write may have left chunks beyond it.
    for (std::size_t i = first; i < kCustodyMaxChunks; ++i) {
      if (base::Result<bool> removed = store.remove(service, custody_chunk_entry(bank, i)); !removed) {
        return std::unexpected(keyring_host_error(kCustody, removed.error()));
      }
    }
  }
  return {};
}

// Made on the first call and shared from then on, so stores opened by open_auth_keyring see each
// other's entries and use the same mutex.
std::shared_ptr<TokenReadCache> process_token_read_cache() {
  static const std::shared_ptr<TokenReadCache> cache = std::make_shared<TokenReadCache>();
  return cache;
}

std::string KeyringTokenStore::debug_form() const {
  return std::string("KeyringTokenStore { store: CredentialStore, read_cache: ") + (read_cache_ ? "Some(..)" : "None") +
         " }";
}

// Without a folder there is no lock, and the empty result counts as success. Callers hold the
// returned lock in a local until they return.
HostExpected<std::optional<platform::ProfileLock>> KeyringTokenStore::lock(std::string_view service) const {
  if (!morva_folder_) return std::optional<platform::ProfileLock>();
  base::Result<platform::ProfileLock> held = platform::ProfileLock::acquire(*morva_folder_, service);
  if (!held) return std::unexpected(keyring_host_error(kCustody, held.error()));
  return std::optional<platform::ProfileLock>(std::move(*held));
}

HostExpected<std::optional<TokenSet>> KeyringTokenStore::load(std::string_view service) {
  if (!read_cache_) return read_custody(*store_, service);
  // Held during the store read as well, so callers arriving together cause one read and the rest
  // find its result.
  std::lock_guard lock(read_cache_->mutex_);
  const auto now = read_cache_->now_();
  if (auto it = read_cache_->entries_.find(service); it != read_cache_->entries_.end()) {
    // A successful read has no lifetime, not even one that found no token set; it is served until
    // the entry is overwritten.
    if (const auto* set = std::get_if<std::optional<TokenSet>>(&it->second)) return *set;
    const auto& failure = std::get<TokenReadCache::Failure>(it->second);
    if (now - failure.at < TokenReadCache::kFailureLifetime) {
      return std::unexpected(custody_failed("cached keychain read failure: " + failure.message));
    }
  }
  HostExpected<std::optional<TokenSet>> read = read_custody(*store_, service);
  auto& entry = read_cache_->entries_[std::string(service)];
  if (read) {
    entry = *read;
  } else {
    const auto* failed = std::get_if<HostError::OperationFailed>(&read.error().value());
    const auto* invalid = std::get_if<HostError::InvalidArgument>(&read.error().value());
    // Keeps the bare message, since custody_failed wraps it again when it is served from the
    // cache. The time was taken before the read, so a slow failure uses up part of its lifetime.
    entry = TokenReadCache::Failure{failed ? failed->message : invalid ? invalid->message : read.error().to_string(), now};
  }
  return read;
}

HostExpected<std::optional<TokenSet>> KeyringTokenStore::load_uncached(std::string_view service) {
  if (!read_cache_) return read_custody(*store_, service);
  std::lock_guard lock(read_cache_->mutex_);
  HostExpected<std::optional<TokenSet>> read = read_custody(*store_, service);
  // Only a success updates the cache; after a failure the earlier entry stays for load.
  if (read) read_cache_->entries_[std::string(service)] = *read;
  return read;
}

HostExpected<void> KeyringTokenStore::store(std::string_view service, const TokenSet& set) {
  const std::string text = token_set_text(set);
  std::unique_lock<std::mutex> cache_lock;
  // The cache mutex comes before the profile lock here and in clear; one shared order keeps the
  // two from deadlocking. It is held to the end, so no cached load falls between the write and the
  // cache update.
  if (read_cache_) cache_lock = std::unique_lock(read_cache_->mutex_);
  MORVA_TRY_ASSIGN(const std::optional<platform::ProfileLock> held, lock(service));
  MORVA_TRY_ASSIGN(const std::optional<ChunkManifest> manifest, write_custody(*store_, service, text));
  // Reached only when the write succeeded, so a failed one leaves the cached entry as it was.
  if (read_cache_) read_cache_->entries_[std::string(service)] = std::optional<TokenSet>(set);
  // The new set is stored and cached: stray chunks left behind are no reason to report the sign-in failed.
  if (HostExpected<void> swept = sweep_custody_chunks(*store_, service, manifest); !swept) {
    base::diag("host.auth", "custody: stale token chunks not removed: " + swept.error().to_string());
  }
  return {};
}

HostExpected<bool> KeyringTokenStore::clear(std::string_view service) {
  std::unique_lock<std::mutex> cache_lock;
  if (read_cache_) cache_lock = std::unique_lock(read_cache_->mutex_);
  MORVA_TRY_ASSIGN(const std::optional<platform::ProfileLock> held, lock(service));
  // The main entry goes first: chunks left by an interruption are then out of a reader's reach.
  // The other order could leave a manifest pointing at missing chunks.
  base::Result<bool> existed = store_->remove(service, kCustodyEntry);
  if (!existed) return std::unexpected(keyring_host_error(kCustody, existed.error()));
  if (read_cache_) read_cache_->entries_[std::string(service)] = std::optional<TokenSet>();
  // Unlike in store, a failed sweep is reported, because leftover chunks still hold parts of the
  // tokens. The cache already says that there is no set.
  MORVA_TRY(sweep_custody_chunks(*store_, service, std::nullopt));
  return *existed;
}

HostExpected<std::shared_ptr<platform::CredentialStore>> open_keyring_entry_store() {
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  if (!profile) {
    return std::unexpected(HostError::operation_failed(kKeyring, "no home directory for ~/.morva/credentials.json"));
  }
  base::Result<std::shared_ptr<platform::CredentialStore>> store = platform::open_user_credential_store(*profile);
  if (!store) return std::unexpected(keyring_host_error(kKeyring, store.error()));
  return *store;
}

namespace {

HostExpected<std::shared_ptr<TokenStore>> keyring_token_store(std::shared_ptr<TokenReadCache> cache) {
  MORVA_TRY_ASSIGN(std::shared_ptr<platform::CredentialStore> store, open_keyring_entry_store());
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  return std::shared_ptr<TokenStore>(std::make_shared<KeyringTokenStore>(
      std::move(store), std::move(cache), profile ? std::optional(*profile / ".morva") : std::nullopt));
}

}  // namespace

HostExpected<std::shared_ptr<TokenStore>> open_auth_keyring() {
  return keyring_token_store(process_token_read_cache());
}

HostExpected<std::shared_ptr<TokenStore>> choose_token_store(bool shared_custody) {
  // The development file wins over both keyring forms, and an error while looking for it is
  // returned instead of falling back to the keyring.
  MORVA_TRY_ASSIGN(const std::shared_ptr<DevSecretFile> dev, dev_secrets_file());
  if (dev) return std::shared_ptr<TokenStore>(dev);
  // With shared custody there is no cache, so each load reads the credential store and sees what
  // other processes have written.
  if (shared_custody) return keyring_token_store(nullptr);
  return open_auth_keyring();
}

}  // namespace morva::host
