// The installation key: a P-256 key of this app installation, kept in the credential store, from whose public
// half the device identifier comes ("zuno-" and the unpadded base64url SHA-256 of the uncompressed point), and
// with which proofs are signed: compact JSON Web Signatures (RFC 7515) over the caller's claims with "iat" set,
// ES256 (RFC 7518) with deterministic nonces (RFC 6979), the public key in the header. Every operation loads the
// key afresh and wipes it afterwards; failures are logged and give nothing, which callers read as "not enrolled".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/base64url.h"
#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "platform/credential_store.h"

namespace morva::scene {

// Bytes that are overwritten with zeros before their memory goes.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { wipe(); }

  [[nodiscard]] std::span<std::uint8_t> span() { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t> span() const { return bytes_; }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }

 private:
  void wipe();
  std::vector<std::uint8_t> bytes_;
};

struct InstallationKey {
  SecretBytes scalar;                           // the private scalar, 32 bytes big-endian
  std::array<std::uint8_t, 65> public_point{};  // uncompressed SEC1: 0x04, x, y
};

// Where the key lives: the per-user credential store (never the developer secrets file) unless a test installs
// its own; an empty opener puts the per-user store back.
using KeyStoreOpener = std::function<base::Result<std::shared_ptr<platform::CredentialStore>>()>;
void set_installation_key_store(KeyStoreOpener opener);

// The service name for an app's key: "dev.morva.zuno.installation." followed by the app id.
[[nodiscard]] std::string installation_key_service(std::string_view app_id);

// Loads the app's key, or makes and stores one when the store has none. A stored value that does not decode to a
// valid scalar, or a store that cannot be read, gives nothing and is left as it is: the installation's identity
// is never replaced behind its back.
[[nodiscard]] std::optional<InstallationKey> load_or_create_installation_key(std::string_view app_id);
[[nodiscard]] std::optional<std::string> installation_device_id(std::string_view app_id);
// `claims` must be a JSON object; nothing when it is not, when no key is available or the clock reads before 1970.
[[nodiscard]] std::optional<std::string> installation_proof(std::string_view app_id, base::json::Json claims);

// ---- The pieces, for the proofs' readers and tests ----

using base::decode_base64url;
using base::encode_base64url;

// The public point of a valid scalar.
[[nodiscard]] std::optional<std::array<std::uint8_t, 65>> p256_public_point(std::span<const std::uint8_t> scalar);
// The RFC 6979 nonce for the scalar and a SHA-256 digest.
[[nodiscard]] SecretBytes rfc6979_nonce(std::span<const std::uint8_t> scalar, std::span<const std::uint8_t> digest);
// ES256 over `message`: r and s, 32 bytes each.
[[nodiscard]] std::optional<std::array<std::uint8_t, 64>> es256_sign(std::span<const std::uint8_t> scalar,
                                                                     std::string_view message);

}  // namespace morva::scene
