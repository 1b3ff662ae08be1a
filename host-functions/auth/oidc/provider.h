// The identity service's endpoints, read from its OpenID Connect discovery document, and the HTTP client every
// sign-in request of the host uses: no browser identity, no cookies, a 30-second bound per request, and no
// redirect followed by the client (discovery follows them itself, hop by hop; token and revocation requests never,
// so a redirect cannot re-send a code or a refresh token to another server).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host-functions/host_error.h"
#include "morva-base/json/json.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"

namespace morva::host {

inline constexpr std::chrono::seconds kOidcRequestTimeout{30};
inline constexpr int kDiscoveryMaxRedirects = 10;

struct ProviderMetadata {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::optional<std::string> revocation_endpoint;
  std::optional<std::string> jwks_uri;
  // The issuer's signing keys ({"keys": [...]}) as last fetched from `jwks_uri`; none until then.
  std::shared_ptr<const base::json::Json> jwks;
};

[[nodiscard]] net::HttpClient oidc_http_client();

// Tokens travel only over TLS, or to this machine: "{what} must use https unless its host is loopback".
[[nodiscard]] bool is_https_or_loopback(const base::Url& url);

// The document of `issuer` (every trailing "/" removed, "/.well-known/openid-configuration" appended). Every
// failure is OperationFailed "host.auth.discover".
[[nodiscard]] std::expected<ProviderMetadata, HostError> discover_provider(std::string_view issuer);

// The key set at the document's `jwks_uri` ("discovery document names no jwks_uri" without one).
[[nodiscard]] std::expected<base::json::Json, HostError> fetch_jwks(const ProviderMetadata& metadata);

// The issuer text without its trailing "/" characters.
[[nodiscard]] std::string_view issuer_base(std::string_view issuer);

}  // namespace morva::host
