// Token custody: the signed-in user's `TokenSet` of one app kept between runs under one custody service name of
// the credential store. A set whose JSON exceeds 1,024 UTF-16 code units is split into chunk entries of two
// banks, with a small manifest in the main entry, written so that a reader always finds the old set or the new
// one whole:
//
//   "__host.auth.tokens"          the whole set, or the manifest {"__host.auth.chunks":N,"bank":B}
//   "__host.auth.tokens.<i>"      chunk i of bank 0 (0 to 63)
//   "__host.auth.tokens.next.<i>" chunk i of bank 1
//
// The stores of this platform have no length limit, but the layout is kept so that every platform reads it alike.
// Callers reach custody through `TokenStore` alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host-functions/custody/token_set.h"
#include "host-functions/host_error.h"
#include "platform/credential_store.h"
#include "platform/profile_lock/profile_lock.h"

namespace morva::host {

template <class T>
using HostExpected = std::expected<T, HostError>;

inline constexpr std::string_view kCustodyEntry = "__host.auth.tokens";
inline constexpr std::size_t kCustodyChunkUnits = 1024;
inline constexpr std::size_t kCustodyMaxChunks = 64;

struct ChunkManifest {
  std::uint64_t chunks = 0;
  std::uint8_t bank = 0;  // 0 when missing
};

// The entry name of chunk `index` of `bank`.
[[nodiscard]] std::string custody_chunk_entry(std::uint8_t bank, std::size_t index);

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  [[nodiscard]] virtual std::string debug_form() const = 0;
  [[nodiscard]] virtual HostExpected<std::optional<TokenSet>> load(std::string_view service) = 0;
  // The set as the store holds it now, past any cache of this process (which it then refreshes): what a refresh
  // must start from when another process may have renewed the tokens.
  [[nodiscard]] virtual HostExpected<std::optional<TokenSet>> load_uncached(std::string_view service) {
    return load(service);
  }
  [[nodiscard]] virtual HostExpected<void> store(std::string_view service, const TokenSet& set) = 0;
  // Whether the main entry existed.
  [[nodiscard]] virtual HostExpected<bool> clear(std::string_view service) = 0;
};

// What the process last read of each custody service. A failure is served from memory for 30 s only, so that one
// locked keyring or bus time-out does not break custody until the next restart.
class TokenReadCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kFailureLifetime{30};

  explicit TokenReadCache(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

 private:
  friend class KeyringTokenStore;
  struct Failure {
    std::string message;
    std::chrono::steady_clock::time_point at;
  };
  using CachedRead = std::variant<std::optional<TokenSet>, Failure>;

  Clock now_;
  std::mutex mutex_;
  std::map<std::string, CachedRead, std::less<>> entries_;
};

// The one cache of the process.
[[nodiscard]] std::shared_ptr<TokenReadCache> process_token_read_cache();

class KeyringTokenStore final : public TokenStore {
 public:
  // `read_cache` may be null (shared custody). With `morva_folder`, every store and clear holds the profile lock
  // of its service, so two processes' chunked writes never interleave.
  KeyringTokenStore(std::shared_ptr<platform::CredentialStore> store, std::shared_ptr<TokenReadCache> read_cache,
                    std::optional<std::filesystem::path> morva_folder = std::nullopt)
      : store_(std::move(store)), read_cache_(std::move(read_cache)), morva_folder_(std::move(morva_folder)) {}

  [[nodiscard]] std::string debug_form() const override;
  [[nodiscard]] HostExpected<std::optional<TokenSet>> load(std::string_view service) override;
  [[nodiscard]] HostExpected<std::optional<TokenSet>> load_uncached(std::string_view service) override;
  [[nodiscard]] HostExpected<void> store(std::string_view service, const TokenSet& set) override;
  [[nodiscard]] HostExpected<bool> clear(std::string_view service) override;

 private:
  [[nodiscard]] HostExpected<std::optional<platform::ProfileLock>> lock(std::string_view service) const;

  std::shared_ptr<platform::CredentialStore> store_;
  std::shared_ptr<TokenReadCache> read_cache_;
  std::optional<std::filesystem::path> morva_folder_;
};

[[nodiscard]] HostExpected<std::optional<TokenSet>> read_custody(platform::CredentialStore& store,
                                                                 std::string_view service);
// The manifest written; none when the set went whole into the main entry.
[[nodiscard]] HostExpected<std::optional<ChunkManifest>> write_custody(platform::CredentialStore& store,
                                                                       std::string_view service,
                                                                       std::string_view text);
// Deletes the chunk entries of both banks except the `keep` manifest's own.
[[nodiscard]] HostExpected<void> sweep_custody_chunks(platform::CredentialStore& store, std::string_view service,
                                                      const std::optional<ChunkManifest>& keep);

// The user's credential store, opened through the platform's choice ("host.auth.keyring" when it cannot be).
[[nodiscard]] HostExpected<std::shared_ptr<platform::CredentialStore>> open_keyring_entry_store();
// The same store with the process's read cache attached.
[[nodiscard]] HostExpected<std::shared_ptr<TokenStore>> open_auth_keyring();

// The app's token store: the developer secrets file when it is switched on; else, for shared custody, the
// credential store without read cache (apps in other processes write the same entries); else with the
// process's read cache.
[[nodiscard]] HostExpected<std::shared_ptr<TokenStore>> choose_token_store(bool shared_custody);

}  // namespace morva::host
