// JSON Web Tokens as sign-in reads them: the claims of a token's payload, the audiences a token names, and the
// checks an id token must pass before its claims are kept: its RS256 or ES256 signature (RFC 7515, RFC 7518)
// against the issuer's published keys, and its issuer, audience and expiry (OpenID Connect Core 3.1.3.7).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_error.h"
#include "morva-base/json/json.h"

namespace morva::host {

// The decoded payload, any JSON value; failures are OperationFailed "host.auth.claims".
[[nodiscard]] std::expected<base::json::Json, HostError> decode_id_token_claims(std::string_view token);

// "aud": one text, or the texts of an array in order; otherwise none.
[[nodiscard]] std::vector<std::string> token_audiences(const base::json::Json& claims);

// How long past "exp" a token is still taken, for clocks that disagree.
inline constexpr std::uint64_t kIdTokenLeewaySeconds = 60;

struct IdTokenExpectations {
  std::string issuer;     // the discovered issuer
  std::string client_id;  // must be among the audiences
  std::uint64_t now_unix = 0;
};

// The issuer's key set ({"keys": [...]}); asked again, with `refetch` true, once when no key matches.
using JwksSource = std::function<std::expected<base::json::Json, HostError>(bool refetch)>;

// The claims of a token that passes every check; the first failure is OperationFailed "host.auth.exchange".
[[nodiscard]] std::expected<base::json::Json, HostError> verify_id_token(std::string_view token,
                                                                         const IdTokenExpectations& expected,
                                                                         const JwksSource& keys);

}  // namespace morva::host
