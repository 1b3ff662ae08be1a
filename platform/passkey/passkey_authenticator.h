// The device's platform authenticator for passkeys (WebAuthn, https://www.w3.org/TR/webauthn-2/): the two
// ceremonies an authenticator performs, making a credential and getting an assertion over the client data the
// caller built. Each call blocks for as long as the user is in front of the authenticator's prompt.
//
// Linux has no platform authenticator: `open_passkey_authenticator` gives none unless a factory was installed
// (tests install a software authenticator).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"

namespace platform {

using Bytes = std::vector<std::uint8_t>;

enum class UserVerification : std::uint8_t { Required, Preferred, Discouraged };

struct MakeCredentialRequest {
  std::string rp_id;
  std::string rp_name;
  Bytes user_id;
  std::string user_name;
  std::string user_display_name;
  Bytes client_data_json;  // the authenticator signs its SHA-256
  std::vector<Bytes> exclude_credentials;
  UserVerification user_verification = UserVerification::Preferred;
  std::uint32_t timeout_ms = 60000;
};

struct MadeCredential {
  Bytes credential_id;
  Bytes attestation_object;  // CBOR: fmt, attStmt, authData
};

struct GetAssertionRequest {
  std::string rp_id;
  Bytes client_data_json;
  std::vector<Bytes> allow_credentials;
  UserVerification user_verification = UserVerification::Preferred;
  std::uint32_t timeout_ms = 60000;
};

struct Assertion {
  Bytes credential_id;
  Bytes authenticator_data;
  Bytes signature;
  Bytes user_handle;  // empty when the authenticator returned none
};

class PasskeyAuthenticator {
 public:
  virtual ~PasskeyAuthenticator() = default;
  // Whether a user-verifying authenticator is there to use.
  [[nodiscard]] virtual bool is_available() = 0;
  // A failure carries the authenticator's reason (the user cancelled, the time ran out, no credential matched).
  [[nodiscard]] virtual morva::base::Result<MadeCredential> make_credential(const MakeCredentialRequest& request) = 0;
  [[nodiscard]] virtual morva::base::Result<Assertion> get_assertion(const GetAssertionRequest& request) = 0;
};

// The device's authenticator, or none.
[[nodiscard]] std::shared_ptr<PasskeyAuthenticator> open_passkey_authenticator();
// Replaces how `open_passkey_authenticator` finds one; an empty factory puts back the system's (none here).
using PasskeyAuthenticatorFactory = std::function<std::shared_ptr<PasskeyAuthenticator>()>;
void set_passkey_authenticator_factory(PasskeyAuthenticatorFactory factory);

}  // namespace platform
