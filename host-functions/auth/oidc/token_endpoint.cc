/*
 * Posts forms to the token and revocation endpoints and sorts the outcome. A token request ends in
 * one of three ways: a parsed TokenResponse, a HostError when no usable answer came, or a
 * TokenRejected when the server answered outside 200-299. The two failures stay apart so that a
 * caller can react to a refusal differently from a broken connection, and token_endpoint_error
 * folds them into one when that difference no longer matters. Revocation uses the same form POST
 * but ignores the answer. No state is kept here.
 */
#include "host-functions/auth/oidc/token_endpoint.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

#include "host-functions/auth/oidc/provider.h"
#include "morva-base/json/text.h"
#include "morva-base/text.h"
#include "morva-net/loader_text.h"
#include "morva-scene/loader/form_submission.h"

namespace morva::host {

namespace {

using base::json::Json;

// Fixed here because revoke_token, unlike post_token_request, takes no operation label from its
// caller.
constexpr std::string_view kRevoke = "host.auth.revoke";

// Shared by token and revocation requests. It returns whatever status arrives, so a redirect
// reaches the caller as a plain 3xx answer, which post_token_request reports as a rejection.
std::expected<net::HttpResponse, net::HttpError> post_form(std::string_view endpoint, const FormPairs& pairs) {
  net::HttpRequest request;
  request.url = std::string(endpoint);
  request.method = "POST";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  request.body = scene::form_urlencoded(pairs);
  request.timeout = kOidcRequestTimeout;
  return oidc_http_client().send(request);
}

// A member that may be absent or null; present, it must have the wanted type.
template <class T>
base::Result<std::optional<T>> optional_member(const Json& object, std::string_view name, std::size_t index) {
  // `object` must be an object or an array, which both callers ensure: operator[] with an index
  // throws on a scalar. `index` matters only for arrays, and one past the end counts as absent.
  const Json* member = nullptr;
  if (object.is_object()) {
    auto it = object.find(std::string(name));
    if (it != object.end()) member = &*it;
  } else if (index < object.size()) {
    member = &object[index];
  }
  if (!member || member->is_null()) return std::optional<T>();
  if constexpr (std::is_same_v<T, std::string>) {
    if (!member->is_string()) return base::fail("invalid type for `" + std::string(name) + "`: " + base::json::found(*member) + ", expected a string");
    return std::optional<T>(member->get<std::string>());
  } else {
    // A signed integer is taken as long as it is not negative, because the JSON type stores signed
    // and unsigned numbers apart. So 3600 passes in either form, while -1, 1.5 and "3600" are
    // refused.
    if (!member->is_number_unsigned() && !(member->is_number_integer() && member->get<std::int64_t>() >= 0)) {
      return base::fail("invalid type for `" + std::string(name) + "`: " + base::json::found(*member) + ", expected u64");
    }
    return std::optional<T>(member->get<std::uint64_t>());
  }
}

base::Result<TokenResponse> read_token_response(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json json, base::json::parse_json_text(text));
  // Must precede the member reads, since optional_member treats whatever is not an object as an
  // array.
  if (!json.is_object() && !json.is_array()) return base::fail("expected struct TokenResponse");
  // The last argument is the member's position in an array answer, in the order of TokenResponse's
  // fields.
  MORVA_TRY_ASSIGN(std::optional<std::string> access, optional_member<std::string>(json, "access_token", 0));
  MORVA_TRY_ASSIGN(std::optional<std::string> type, optional_member<std::string>(json, "token_type", 1));
  MORVA_TRY_ASSIGN(std::optional<std::uint64_t> expires, optional_member<std::uint64_t>(json, "expires_in", 2));
  MORVA_TRY_ASSIGN(std::optional<std::string> refresh, optional_member<std::string>(json, "refresh_token", 3));
  MORVA_TRY_ASSIGN(std::optional<std::string> id, optional_member<std::string>(json, "id_token", 4));
  // Presence is checked after the types of all five members, so {"id_token": 5} is reported as a
  // wrong type and not as a missing access_token.
  if (!access) return base::fail("missing field `access_token`");
  if (!type) return base::fail("missing field `token_type`");
  return TokenResponse{std::move(*access), std::move(*type), expires, std::move(refresh), std::move(id)};
}

// Never fails: whatever the body holds, the result carries the status and a message, at least the
// "HTTP ..." text set on the next line.
TokenRejected rejection(int status, std::string_view body) {
  TokenRejected rejected{status, std::nullopt, "HTTP " + net::status_with_reason(status)};
  base::Result<Json> json = base::json::parse_json_text(body);
  if (!json || !json->is_object()) return rejected;
  base::Result<std::optional<std::string>> error = optional_member<std::string>(*json, "error", 0);
  base::Result<std::optional<std::string>> description = optional_member<std::string>(*json, "error_description", 1);
  // All or nothing: a description of the wrong type discards a readable error too. A 400 with
  // error "invalid_grant" and description "expired" gives "invalid_grant: expired"; if the
  // description is 5, the message stays "HTTP 400 Bad Request" and `error` stays empty.
  if (!error || !*error || !description) return rejected;
  rejected.error = **error;
  rejected.message = *description ? **error + ": " + **description : **error;
  return rejected;
}

}  // namespace

std::expected<TokenResponse, TokenEndpointFailure> post_token_request(std::string_view operation,
                                                                       std::string_view endpoint,
                                                                       const FormPairs& pairs) {
  std::expected<net::HttpResponse, net::HttpError> response = post_form(endpoint, pairs);
  if (!response) {
    return std::unexpected(HostError::operation_failed(operation, "token request failed: " + response.error().message));
  }
  // Comes before the status check, so a refusal whose body could not be read is a HostError, not a
  // TokenRejected.
  if (response->body_error) {
    return std::unexpected(
        HostError::operation_failed(operation, "token response could not be read: " + response->body_error->message));
  }
  if (response->status < 200 || response->status > 299) return std::unexpected(rejection(response->status, response->body));
  base::Result<TokenResponse> read = read_token_response(response->body);
  if (!read) {
    return std::unexpected(HostError::operation_failed(operation, "token response is malformed: " + read.error().one_line()));
  }
  return std::move(*read);
}

HostError token_endpoint_error(TokenEndpointFailure failure, std::string_view operation) {
  // The failure is taken by value, so the error can be moved out. After this line the variant can
  // only hold a TokenRejected, which makes the std::get below valid.
  if (auto* error = std::get_if<HostError>(&failure)) return std::move(*error);
  return HostError::operation_failed(operation,
                                     "token endpoint rejected the request: " + std::get<TokenRejected>(failure).message);
}

// A separate step for the caller: post_token_request hands token_type on exactly as the server
// sent it.
std::expected<void, HostError> check_bearer_token_type(std::string_view type, std::string_view operation) {
  if (base::equals_ignoring_ascii_case(type, "bearer")) return {};
  return std::unexpected(HostError::operation_failed(
      operation, "unsupported token_type '" + std::string(type) + "': only Bearer tokens are supported"));
}

std::optional<std::uint64_t> expires_at_unix_after(std::optional<std::uint64_t> expires_in, std::uint64_t now_unix) {
  if (!expires_in) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Compares with the room left instead of adding first, because an unsigned sum would wrap to a
  // time in the past. With now 1000 and 3600 the result is 4600; with now at kMax - 10 and 20, 20
  // exceeds 10 and the result is kMax.
  return *expires_in > kMax - now_unix ? kMax : now_unix + *expires_in;
}

std::expected<void, HostError> revoke_token(std::string_view endpoint, std::string_view token, std::string_view hint,
                                            std::string_view client_id) {
  std::expected<net::HttpResponse, net::HttpError> response =
      post_form(endpoint, {{"token", std::string(token)}, {"token_type_hint", std::string(hint)},
                           {"client_id", std::string(client_id)}});
  if (!response) {
    return std::unexpected(HostError::operation_failed(kRevoke, "revocation request failed: " + response.error().message));
  }
  // The status is not looked at, so a 400 or a 503 also ends here as success.
  return {};
}

void revoke_custody_tokens(const std::string& issuer, const std::string& access_token,
                           const std::optional<std::string>& refresh_token, const std::string& client_id) {
  // Discovery runs afresh, since only the issuer is passed in. The call is synchronous and makes
  // up to two more requests after it, so sign-out waits for all of them.
  std::expected<ProviderMetadata, HostError> metadata = discover_provider(issuer);
  if (!metadata || !metadata->revocation_endpoint) return;
  // The result is dropped on purpose: a failure here must not keep the access token below from
  // being revoked.
  if (refresh_token) (void)revoke_token(*metadata->revocation_endpoint, *refresh_token, "refresh_token", client_id);
  (void)revoke_token(*metadata->revocation_endpoint, access_token, "access_token", client_id);
}

}  // namespace morva::host
