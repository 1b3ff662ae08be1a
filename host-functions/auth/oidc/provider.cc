/*
 * Fetches the issuer's discovery document and key set and refuses addresses that would leave TLS.
 * discover_provider checks the issuer, follows redirects by hand, reads the members and compares
 * the issuer named inside with the one asked for, before any endpoint is handed out. fetch_jwks
 * then uses the jwks_uri of that result through the same redirect loop. No state is shared between
 * calls: each request sequence builds its own client, and the caller holds the metadata.
 */
#include "host-functions/auth/oidc/provider.h"

#include <nlohmann/json.hpp>

#include <array>

#include "morva-base/json/text.h"
#include "morva-base/loopback.h"
#include "morva-net/loader_text.h"

namespace morva::host {

namespace {

using base::json::Json;

// Also the label of fetch_jwks failures, so an error under it may come from the key request as
// well as from discovery.
constexpr std::string_view kDiscover = "host.auth.discover";

HostError discover_failed(std::string message) { return HostError::operation_failed(kDiscover, std::move(message)); }

// A required text member, an optional one (absent or null), in the order of a positional array.
struct MemberRule {
  // Looked up by name when the document is an object, and by the rule's place in kMembers when it
  // is an array.
  std::string_view name;
  bool required;
};
// The order carries meaning twice: it is the position in an array document, and read_metadata
// fills ProviderMetadata from values[0] to values[4] by the same index. Moving an entry here means
// changing that return as well.
constexpr std::array<MemberRule, 5> kMembers = {{{"issuer", true},
                                                 {"authorization_endpoint", true},
                                                 {"token_endpoint", true},
                                                 {"revocation_endpoint", false},
                                                 {"jwks_uri", false}}};

// Accepts an object or a positional array. An array of three texts fills the three required
// members and leaves both optional ones empty; elements past the fifth are ignored, as are unknown
// object members.
base::Result<ProviderMetadata> read_metadata(const Json& document) {
  std::array<std::optional<std::string>, kMembers.size()> values;
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    const Json* member = nullptr;
    if (document.is_object()) {
      auto it = document.find(std::string(kMembers[i].name));
      if (it != document.end()) member = &*it;
    } else if (document.is_array()) {
      if (i < document.size()) member = &document[i];
    } else {
      return base::fail("expected a JSON object");
    }
    // Null counts as absent: "revocation_endpoint": null gives an empty optional, while "issuer":
    // null fails as a missing field.
    if (!member || member->is_null()) {
      if (kMembers[i].required) return base::fail("missing field `" + std::string(kMembers[i].name) + "`");
      continue;
    }
    if (!member->is_string()) {
      return base::fail("invalid type for `" + std::string(kMembers[i].name) + "`: expected a string");
    }
    values[i] = member->get<std::string>();
  }
  // The first three can be dereferenced because the loop has already returned if a required member
  // was absent. The key set starts as null, since fetching it is a separate step.
  return ProviderMetadata{*values[0], *values[1], *values[2], values[3], values[4], nullptr};
}

// An endpoint that parses but would carry tokens in the clear to another machine.
std::optional<std::string> insecure_endpoint(const ProviderMetadata& metadata) {
  // The element type is optional so that required and optional endpoints go through one loop; the
  // required ones are simply never empty.
  const std::array<std::pair<std::string_view, const std::optional<std::string>>, 4> endpoints = {{
      {"authorization_endpoint", metadata.authorization_endpoint},
      {"token_endpoint", metadata.token_endpoint},
      {"revocation_endpoint", metadata.revocation_endpoint},
      {"jwks_uri", metadata.jwks_uri},
  }};
  for (const auto& [name, text] : endpoints) {
    if (!text) continue;
    base::Result<base::Url> url = base::Url::parse(*text);
    if (url && !is_https_or_loopback(*url)) return std::string(name) + " must use https unless its host is loopback";
  }
  return std::nullopt;
}

// One GET, redirects followed here so that every hop is held to the scheme rule.
std::expected<net::HttpResponse, std::string> get_following_redirects(std::string url) {
  // The client follows no redirect itself, so a 3xx answer comes back here with its Location
  // header to be judged.
  const net::HttpClient client = oidc_http_client();
  // Taken once, before the loop, so all hops share one 30-second budget instead of each starting a
  // new one.
  const auto deadline = std::chrono::steady_clock::now() + kOidcRequestTimeout;
  for (int hop = 0;; ++hop) {
    net::HttpRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}};
    std::expected<net::HttpResponse, net::HttpError> response = client.bounded_by(deadline).send(request);
    if (!response) return std::unexpected(response.error().message);
    const int status = response->status;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const std::optional<std::string_view> location = response->header("Location");
    // A redirect status without a Location is returned like a final answer; both callers then
    // refuse it because it is outside 200-299.
    if (!redirect || !location) return std::move(*response);
    // Checked only once another redirect is due. Hop 0 is the first request, so ten redirects are
    // followed, and an eleventh fails after eleven requests.
    if (hop >= kDiscoveryMaxRedirects) return std::unexpected("too many redirects");
    // Resolved against the address of the current hop, so a relative Location such as "/keys"
    // stays on the server that sent it.
    base::Result<base::Url> next = base::Url::parse(*location, url);
    if (!next) return std::unexpected("redirect to an invalid URL: " + next.error().message());
    // Must come before the next pass of the loop, which would already have sent the request.
    if (!is_https_or_loopback(*next)) return std::unexpected("redirect to " + next->href() + " leaves https");
    url = next->href();
  }
}

}  // namespace

net::HttpClient oidc_http_client() {
  net::HttpClientOptions options;
  options.cookie_jar = nullptr;
  // With 0 a redirect surfaces as an ordinary 3xx response, which get_following_redirects relies
  // on and which post_form needs so that a form is not sent on elsewhere.
  options.max_redirects = 0;
  options.request_timeout_secs = kOidcRequestTimeout.count();
  options.browser_identity = false;
  return net::HttpClient(std::move(options));
}

// Plain http passes only for a loopback host; any other scheme is refused even on loopback.
bool is_https_or_loopback(const base::Url& url) {
  return url.scheme() == "https" || (url.scheme() == "http" && base::is_loopback_host(url));
}

// The result is a view into the caller's text and must not outlive it. "x//" gives "x", and a text
// of slashes alone gives an empty view.
std::string_view issuer_base(std::string_view issuer) {
  while (!issuer.empty() && issuer.back() == '/') issuer.remove_suffix(1);
  return issuer;
}

std::expected<ProviderMetadata, HostError> discover_provider(std::string_view issuer) {
  const std::string base(issuer_base(issuer));
  // Judged before the first request, so an issuer that parses as plain http on another machine is
  // never contacted.
  if (base::Result<base::Url> parsed = base::Url::parse(base); parsed && !is_https_or_loopback(*parsed)) {
    return std::unexpected(discover_failed("issuer must use https unless its host is loopback"));
  }
  std::expected<net::HttpResponse, std::string> response =
      get_following_redirects(base + "/.well-known/openid-configuration");
  if (!response) return std::unexpected(discover_failed("OIDC discovery request failed: " + response.error()));
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(discover_failed("OIDC discovery returned HTTP " + net::status_with_reason(response->status)));
  }
  // The status can be good although reading the body failed, so this is checked before the text is
  // parsed.
  if (response->body_error) {
    return std::unexpected(discover_failed("OIDC discovery document is malformed: " + response->body_error->message));
  }
  base::Result<Json> document = base::json::parse_json_text(response->body);
  if (!document) {
    return std::unexpected(discover_failed("OIDC discovery document is malformed: " + document.error().one_line()));
  }
  base::Result<ProviderMetadata> metadata = read_metadata(*document);
  if (!metadata) {
    return std::unexpected(discover_failed("OIDC discovery document is malformed: " + metadata.error().one_line()));
  }
  // Both sides are compared without trailing slashes, so a document saying "x/" matches a request
  // for "x". Any other difference is refused, because the endpoints would then belong to a
  // different issuer. The metadata keeps the document's own spelling.
  if (issuer_base(metadata->issuer) != base) {
    return std::unexpected(discover_failed("discovery document claims issuer '" + metadata->issuer +
                                           "' but was fetched from '" + base + "'"));
  }
  if (std::optional<std::string> insecure = insecure_endpoint(*metadata)) {
    return std::unexpected(discover_failed(std::move(*insecure)));
  }
  return std::move(*metadata);
}

// Returns the keys without storing them; the metadata is const here, so filling its `jwks` is left
// to the caller.
std::expected<Json, HostError> fetch_jwks(const ProviderMetadata& metadata) {
  if (!metadata.jwks_uri) return std::unexpected(discover_failed("discovery document names no jwks_uri"));
  std::expected<net::HttpResponse, std::string> response = get_following_redirects(*metadata.jwks_uri);
  if (!response) return std::unexpected(discover_failed("JWKS request failed: " + response.error()));
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(discover_failed("JWKS request returned HTTP " + net::status_with_reason(response->status)));
  }
  base::Result<Json> keys = base::json::parse_json_text(response->body);
  // The order matters: contains() runs before operator[], which on a non-const object would insert
  // a null member for a missing name. An empty "keys" array passes.
  if (!keys || !keys->is_object() || !keys->contains("keys") || !(*keys)["keys"].is_array()) {
    return std::unexpected(discover_failed("JWKS document is malformed"));
  }
  return std::move(*keys);
}

}  // namespace morva::host
