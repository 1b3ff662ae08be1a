// The passkey ceremonies of the process: one at a time, run on a worker thread ("passkey-create", "passkey-get")
// against the device's authenticator while the page polls. The slot remembers the page that began the ceremony;
// only that page collects its outcome, once.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host-functions/host_error.h"
#include "host-functions/passkey/options.h"

namespace platform {
class PasskeyAuthenticator;
}

namespace morva::host {

struct CreatedCredential {
  PasskeyBytes credential_id;
  PasskeyBytes client_data_json;
  PasskeyBytes attestation_object;
  std::vector<std::string> transports;
};

struct PasskeyAssertion {
  PasskeyBytes credential_id;
  PasskeyBytes client_data_json;
  PasskeyBytes authenticator_data;
  PasskeyBytes signature;
  std::optional<PasskeyBytes> user_handle;
};

using PasskeyOutcome = std::variant<CreatedCredential, PasskeyAssertion>;

// Who began a ceremony: the page's own passkey host.
using PasskeyPage = const void*;

class PasskeyPlatform {
 public:
  virtual ~PasskeyPlatform() = default;
  [[nodiscard]] virtual bool is_available() = 0;
  [[nodiscard]] virtual std::expected<void, HostError> begin_create(PasskeyPage page, PasskeyCreateRequest request) = 0;
  [[nodiscard]] virtual std::expected<void, HostError> begin_get(PasskeyPage page, PasskeyGetRequest request) = 0;
  // Nothing while the page's ceremony runs or when it began none; else its outcome, once.
  [[nodiscard]] virtual std::expected<std::optional<PasskeyOutcome>, HostError> poll(PasskeyPage page) = 0;
};

// Ceremonies on the device's authenticator.
[[nodiscard]] std::shared_ptr<PasskeyPlatform> authenticator_passkey_platform(
    std::shared_ptr<platform::PasskeyAuthenticator> authenticator);
// No authenticator: never available, every begin refused as unsupported.
[[nodiscard]] std::shared_ptr<PasskeyPlatform> unsupported_passkey_platform();
// The device's authenticator when it has one, else the unsupported platform.
[[nodiscard]] std::shared_ptr<PasskeyPlatform> open_passkey_platform();

// The client data the authenticator signs: {"type","challenge","origin","crossOrigin":false}, compact, in UTF-8.
[[nodiscard]] PasskeyBytes build_client_data_json(std::string_view type, const PasskeyBytes& challenge,
                                                  std::string_view origin);

// Empties the slot; for tests.
void reset_passkey_slot_for_testing();

}  // namespace morva::host
