/*
 * Sends a script's API calls to the issuer with the stored access token and hands the outcomes
 * back by polling. `IssuerRequestTable::start` gives each request a thread and a channel, the
 * thread runs `authenticated_request`, and `poll` picks the outcome off the channel later. The
 * request itself goes through the method check, the URL check, custody and one exchange, with a
 * token refresh and a second exchange after a 401. The table has no lock of its own; a worker
 * thread shares only the `AuthHost` and its end of the channel.
 */
#include "host-functions/auth/issuer_requests.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "host-functions/auth/oidc/provider.h"
#include "morva-base/text.h"
#include "morva-base/json/text.h"
#include "morva-base/url.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kRequest = "host.auth.request";
constexpr std::string_view kPathRefused = "host.auth.request path must be issuer-relative ('/…')";

std::unexpected<HostError> request_failed(std::string message) {
  return std::unexpected(HostError::operation_failed(kRequest, std::move(message)));
}

// Only ASCII letters change, by the fixed distance between the cases: 'g' (103) becomes 'G' (71),
// so "get" matches "GET" below. Other bytes pass through untouched.
std::string ascii_uppercase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (base::is_ascii_lower(c)) c = static_cast<char>(c - 32);
  }
  return upper;
}

// The rules cover the whole string, query included: "/api/apps?x=1" passes, while "//host/x",
// "/a/../b", "/a/%2E%2e/b" and the empty string are refused.
bool path_is_issuer_relative(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//")) return false;
  if (path.find("://") != std::string_view::npos || path.find("..") != std::string_view::npos) return false;
  // An encoded dot or a backslash can be turned into a step up by the URL parser or a server behind it.
  if (base::ascii_lowercase(path).find("%2e") != std::string::npos || path.find('\\') != std::string_view::npos) return false;
  for (const char c : path) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and fall
    // under the 0x20 limit. As unsigned it is 195 and passes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

Json result_object(const IssuerResponse& response) {
  Json result = Json::object();
  result["status"] = response.status;
  // An empty body and one that is not JSON both reach the script as null, so the script must tell
  // such answers apart by the status.
  result["body"] = response.body ? *response.body : Json(nullptr);
  return result;
}

}  // namespace

std::expected<IssuerResponse, HostError> send_issuer_request(std::string_view method, std::string_view url,
                                                            std::string_view bearer,
                                                            const std::optional<Json>& body) {
  net::HttpRequest request;
  request.url = std::string(url);
  request.method = std::string(method);
  request.timeout = std::chrono::seconds(kIssuerRequestTimeoutSeconds);
  request.headers = {{"Authorization", "Bearer " + std::string(bearer)}};
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = base::json::to_text(*body);
  }
  std::expected<net::HttpResponse, net::HttpError> response = oidc_http_client().send(request);
  if (!response) return request_failed(response.error().message);
  IssuerResponse answer;
  answer.status = static_cast<std::uint16_t>(response->status);
  // A body that does not parse is no error: `body` stays unset and the status still counts as the
  // answer.
  if (base::Result<Json> parsed = base::json::parse_json_text(response->body)) answer.body = std::move(*parsed);
  return answer;
}

// The path is checked twice: as text first, then as the URL parser understands the joined result.
// Trailing slashes of the issuer go first, so an issuer path of "/id/" and a path of "/api/apps"
// join as "/id/api/apps" and not with a double slash.
std::expected<std::string, HostError> issuer_request_url(std::string_view issuer, std::string_view path) {
  if (!path_is_issuer_relative(path)) return std::unexpected(HostError::invalid_argument(std::string(kPathRefused)));
  while (issuer.ends_with('/')) issuer.remove_suffix(1);
  std::string url = std::string(issuer) + std::string(path);
  // The joined URL must still name the issuer: same origin, and the issuer's path as a prefix of its own.
  base::Result<base::Url> base_url = base::Url::parse(issuer);
  base::Result<base::Url> joined = base::Url::parse(url);
  if (!base_url || !joined || !joined->origin().same_origin(base_url->origin())) {
    return std::unexpected(HostError::invalid_argument(std::string(kPathRefused)));
  }
  std::string prefix = base_url->pathname();
  while (prefix.ends_with('/')) prefix.pop_back();
  const std::string joined_path = joined->pathname();
  // The slash added to the prefix makes the match end at a segment: with an issuer path of "/id",
  // "/id/api" passes and "/idx/api" does not. For an issuer at the root the prefix shrinks to "",
  // and the test only asks for a leading "/".
  if (!joined_path.starts_with(prefix + "/")) {
    return std::unexpected(HostError::invalid_argument(std::string(kPathRefused)));
  }
  return url;
}

std::expected<Json, HostError> authenticated_request(AuthHost& host, std::string_view method, std::string_view path,
                                                     const std::optional<Json>& body) {
  const std::string upper = ascii_uppercase(method);
  if (upper != "GET" && upper != "POST" && upper != "PUT" && upper != "DELETE") {
    return std::unexpected(
        HostError::invalid_argument("host.auth.request method must be GET/POST/PUT/DELETE, got '" + upper + "'"));
  }
  MORVA_TRY_ASSIGN(const std::string url, issuer_request_url(host.config.issuer, path));
  MORVA_TRY_ASSIGN(std::optional<TokenSet> set, host.token_store->load(host.custody_scope));
  if (!set) return request_failed("no KYX session — login required");
  MORVA_TRY_ASSIGN(IssuerResponse response, send_issuer_request(upper, url, set->access_token, body));
  // Only a 401 leads to a refresh. Other statuses, such as 403 or 500, go back to the script as
  // results and not as errors.
  if (response.status != 401) return result_object(response);
  MORVA_TRY_ASSIGN(const RefreshOutcome outcome, host.refresh_tokens());
  if (outcome == RefreshOutcome::SessionEnded) {
    return request_failed("the KYX session expired and could not be renewed — login again");
  }
  // The copy in hand still holds the access token that was just refused, so the set is read from
  // the store again before the second attempt.
  MORVA_TRY_ASSIGN(set, host.token_store->load(host.custody_scope));
  if (!set) return request_failed("session vanished during refresh — login required");
  // There is no loop: a second 401 is returned as an ordinary result, which bounds a call to two
  // exchanges and one refresh.
  MORVA_TRY_ASSIGN(response, send_issuer_request(upper, url, set->access_token, body));
  return result_object(response);
}

HostResult IssuerRequestTable::start(const std::shared_ptr<AuthHost>& host, std::string method, std::string path,
                                     std::optional<Json> body) {
  // An entry counts until `poll` has collected its outcome, even when its thread has long
  // finished. With 64 uncollected entries the next start is refused.
  if (entries_.size() >= kMaxPendingIssuerRequests) return request_failed("too many issuer requests are still pending");
  // Stopping at the largest value keeps the counter from wrapping to 0 and handing out an id that
  // may still be in the table.
  if (next_id_ == std::numeric_limits<std::uint64_t>::max()) return request_failed("request ids exhausted");
  const std::uint64_t id = next_id_++;
  // This has to be read before `path` is moved into the thread's closure. The prefix test also
  // accepts the path with a query behind it.
  const bool broker_authorisation = path.starts_with(kBrokerAuthorizePath);
  auto [sender, receiver] = base::channel<std::expected<Json, HostError>>();
  // The closure owns everything it uses; its share of `host` keeps the `AuthHost` alive even if
  // the page lets go first. It also owns the sender, so a thread that ends without sending
  // disconnects the channel, which `poll` reports.
  auto started = start_auth_thread("zuno-issuer-request", [host, method = std::move(method), path = std::move(path),
                                                           body = std::move(body), sender = std::move(sender)]() mutable {
    sender.send(authenticated_request(*host, method, path, body));
  });
  if (!started) return request_failed(started.error());
  // The entry is added only once the thread runs. A failed start uses up an id but leaves nothing
  // to collect.
  entries_.emplace(id, Entry{std::move(receiver), broker_authorisation});
  return Json{{"requestPending", id}};
}

HostResult IssuerRequestTable::poll(const Json& args, const std::function<void()>& answered_broker_authorisation) {
  // A negative number, a fraction or a string such as "3" is refused here, so the conversion below
  // always gets an unsigned integer.
  if (!args.is_object() || !args.contains("id") || !args["id"].is_number_unsigned()) {
    return std::unexpected(HostError::invalid_argument("host.auth.requestPoll requires an id"));
  }
  const std::uint64_t id = args["id"].get<std::uint64_t>();
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return std::unexpected(HostError::invalid_argument("unknown host.auth request id"));
  base::RecvStatus status = base::RecvStatus::Empty;
  std::optional<std::expected<Json, HostError>> outcome = entry->second.receiver.try_recv(&status);
  // No outcome means one of two things: the request is still running and the script gets the same
  // pending object back, or the sender is gone and no result can ever come, so the entry is
  // dropped.
  if (!outcome) {
    if (status != base::RecvStatus::Disconnected) return Json{{"requestPending", id}};
    entries_.erase(entry);
    return request_failed("issuer request stopped before returning a result");
  }
  // The flag is copied out because the erase destroys the entry. Erasing before the callback also
  // makes an outcome collectable once; another poll with this id gets "unknown host.auth request
  // id".
  const bool broker_authorisation = entry->second.broker_authorisation;
  entries_.erase(entry);
  if (outcome->has_value() && broker_authorisation && answered_broker_authorisation) answered_broker_authorisation();
  return std::move(*outcome);
}

// The client id is checked before a thread is used. The device id is added to the query only when
// the host has one, and the outcome is collected through `poll` like that of any other request in
// the table.
HostResult start_device_apps_request(IssuerRequestTable& table, const std::shared_ptr<AuthHost>& host) {
  if (host->config.client_id != kIdentityAppClientId) {
    return std::unexpected(HostError::invalid_argument("host.auth.deviceApps is available only to Vantrel ID"));
  }
  std::string path = "/api/broker/apps";
  if (const std::optional<std::string> device = host->installation_id()) path += "?deviceId=" + *device;
  return table.start(host, "GET", std::move(path), std::nullopt);
}

}  // namespace morva::host
