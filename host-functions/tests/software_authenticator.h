// Test support: a software passkey authenticator, driven by the tests through the platform factory. P-256 keys
// made with OpenSSL, attestation "none" in CBOR with the attested credential data, authenticator data that starts
// with the SHA-256 of the rp id, and assertions signed over the authenticator data followed by the SHA-256 of the
// client data. A ceremony can be held open until the test lets it go.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/passkey/passkey_authenticator.h"

namespace morva::host::testing {

class SoftwareAuthenticator final : public platform::PasskeyAuthenticator {
 public:
  SoftwareAuthenticator();
  ~SoftwareAuthenticator() override;

  bool is_available() override { return true; }
  base::Result<platform::MadeCredential> make_credential(const platform::MakeCredentialRequest& request) override;
  base::Result<platform::Assertion> get_assertion(const platform::GetAssertionRequest& request) override;

  // Ceremonies wait at their start while held; `release` lets every waiting one go on.
  void hold();
  void release();
  // The ceremonies that have begun, held or not.
  [[nodiscard]] int started() const;
  // The requests last seen.
  [[nodiscard]] std::optional<platform::MakeCredentialRequest> last_create() const;
  [[nodiscard]] std::optional<platform::GetAssertionRequest> last_get() const;

 private:
  struct Credential {
    std::string rp_id;
    platform::Bytes user_id;
    void* key = nullptr;  // EVP_PKEY
  };
  void wait_while_held();

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int started_ = 0;
  std::uint32_t counter_ = 0;
  std::map<platform::Bytes, Credential> credentials_;
  std::optional<platform::MakeCredentialRequest> last_create_;
  std::optional<platform::GetAssertionRequest> last_get_;
};

// Checks an ES256 signature (DER) over `message` with the P-256 public key of an attestation object's attested
// credential data (its COSE key).
[[nodiscard]] bool verifies_with_attested_key(const platform::Bytes& attestation_object, const platform::Bytes& message,
                                              const platform::Bytes& signature);
// The SHA-256 of the bytes.
[[nodiscard]] platform::Bytes sha256_of(const platform::Bytes& bytes);

}  // namespace morva::host::testing
