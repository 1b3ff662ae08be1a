// The identity service's token endpoint (authorization-code and refresh grants) and its revocation endpoint
// (RFC 6749, RFC 7009): form-encoded POSTs over the sign-in client, which follows no redirect.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host-functions/host_error.h"

namespace morva::host {

struct TokenResponse {
  std::string access_token;
  std::string token_type;
  std::optional<std::uint64_t> expires_in;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
};

// A status outside 200-299. `message`: "error: description", "error", or "HTTP 502 Bad Gateway".
struct TokenRejected {
  int status = 0;
  std::optional<std::string> error;
  std::string message;
};
using TokenEndpointFailure = std::variant<HostError, TokenRejected>;

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// `operation` labels every HostError the request makes ("host.auth.exchange", "host.auth.refresh").
[[nodiscard]] std::expected<TokenResponse, TokenEndpointFailure> post_token_request(std::string_view operation,
                                                                                     std::string_view endpoint,
                                                                                     const FormPairs& pairs);

// A rejection becomes "token endpoint rejected the request: " + its message; a HostError stays as it is.
[[nodiscard]] HostError token_endpoint_error(TokenEndpointFailure failure, std::string_view operation);

// "bearer" in any ASCII case, else "unsupported token_type '{type}': only Bearer tokens are supported".
[[nodiscard]] std::expected<void, HostError> check_bearer_token_type(std::string_view type, std::string_view operation);

// Now plus `expires_in` in Unix seconds, saturating; none stays none.
[[nodiscard]] std::optional<std::uint64_t> expires_at_unix_after(std::optional<std::uint64_t> expires_in,
                                                                 std::uint64_t now_unix);

// One revocation; any answer counts as done. Fails only when no answer came ("revocation request failed: ...").
[[nodiscard]] std::expected<void, HostError> revoke_token(std::string_view endpoint, std::string_view token,
                                                          std::string_view hint, std::string_view client_id);

// Sign-out's revocation of a custodied set, refresh token first; every failure is dropped.
void revoke_custody_tokens(const std::string& issuer, const std::string& access_token,
                           const std::optional<std::string>& refresh_token, const std::string& client_id);

}  // namespace morva::host
