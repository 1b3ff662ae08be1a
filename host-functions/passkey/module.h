// host.passkey: WebAuthn registration and authentication on the device's authenticator, bound to the identity
// issuer: its origin is the origin of the client data, and the relying party is its host or a registrable suffix
// of it. A page begins a ceremony and then polls for the credential. Capability "host.passkey".
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host-functions/host_call.h"
#include "host-functions/passkey/ceremony.h"

namespace morva::host {

struct PasskeyHost {
  std::string issuer;
  std::shared_ptr<PasskeyPlatform> platform;
  // When the issuer makes a usable origin and the authenticator is there.
  [[nodiscard]] bool is_available() const;
};

enum class PasskeyMethod { IsAvailable, BeginCreate, BeginGet, Poll };

// The page's passkey host, or why the page has none. Unless the issuer check is waived, the page must have the
// issuer's scheme, host and port.
[[nodiscard]] std::expected<std::shared_ptr<PasskeyHost>, std::string> passkey_availability(
    std::string_view page_url, const std::optional<std::string>& issuer, bool issuer_check_waived,
    std::shared_ptr<PasskeyPlatform> platform);

[[nodiscard]] HostResult run_passkey_method(PasskeyHost& host, PasskeyMethod method, const base::json::Json& args);

}  // namespace morva::host
