// The fetch bridge: a page's fetch() (in an engine without asset jobs), the page's dynamic script fetches and its
// module imports reach the network through it. A request is checked (`validate_fetch_request`), carried hop by hop
// through the network guard and the CORS rules (`perform_browser_fetch`, fetch_sequence.h), and answered exactly
// once. Every refusal and failure is the same network-error answer to the page; the reason goes to the log only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/cookie_store.h"
#include "morva-net/loader_text.h"

namespace morva::net {

enum class FetchMode : std::uint8_t { SameOrigin = 0, Cors = 1, NoCors = 2 };
enum class CredentialsMode : std::uint8_t { Omit = 0, SameOrigin = 1, Include = 2 };

// "same-origin", "cors", "no-cors" and "omit", "same-origin", "include", compared exactly.
[[nodiscard]] std::optional<FetchMode> fetch_mode_from_text(std::string_view text);
[[nodiscard]] std::optional<CredentialsMode> credentials_mode_from_text(std::string_view text);
[[nodiscard]] std::string_view fetch_mode_text(FetchMode mode);
[[nodiscard]] std::string_view credentials_mode_text(CredentialsMode mode);

// The internal request headers through which the page side tells the bridge how to treat a request.
inline constexpr std::string_view kInternalDocumentUrlHeader = "x-morva-internal-document-url";
inline constexpr std::string_view kInternalFetchModeHeader = "x-morva-internal-fetch-mode";
inline constexpr std::string_view kInternalCredentialsModeHeader = "x-morva-internal-credentials-mode";

// An origin as the bridge compares it. An http(s) URL's host is lower case and its port explicit or the scheme's
// default; any other document URL has an opaque origin serialised "null". Serialisations take no part in equality.
struct FetchOrigin {
  std::string serialization;
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;

  friend bool operator==(const FetchOrigin& a, const FetchOrigin& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
  }
};
// The origin of an http(s) URL: fails with "HTTP URL has no host" or "HTTP URL has no port".
[[nodiscard]] base::Result<FetchOrigin> http_fetch_origin(const base::Url& url);
// A document's origin: the http(s) form, the opaque form for any other scheme.
[[nodiscard]] base::Result<FetchOrigin> document_fetch_origin(const base::Url& url);

// An HTTP token (RFC 9110) and a field value without control bytes other than tab, nor surrounding blanks.
[[nodiscard]] bool is_http_token(std::string_view text);
[[nodiscard]] bool is_valid_header_value(std::string_view value);

// What the page side hands to a fetch worker. `headers` holds the script's headers with the internal ones, in the
// script's letter case and the map's order.
struct FetchBridgeRequest {
  std::string request_id;
  std::string url;
  std::string method = "GET";
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
};

struct ValidatedFetchRequest {
  base::Url document_url;
  base::Url target_url;
  FetchOrigin document_origin;
  std::optional<std::string> body;
  std::string method;
  std::map<std::string, std::string> headers;  // lower-case names
  FetchMode mode = FetchMode::Cors;
  CredentialsMode credentials = CredentialsMode::SameOrigin;
};

// The one answer of a page fetch.
struct FetchBridgeResponse {
  std::string request_id;
  std::uint16_t status = 0;
  std::string body;
  std::string content_type;
  std::map<std::string, std::string> headers;  // lower-case names
  bool opaque = false;
  std::string response_type;  // "basic", "cors", "opaque" or "error"
};

// Status 0, no body, "text/plain", no headers, type "error".
[[nodiscard]] FetchBridgeResponse blocked_fetch_response(std::string request_id);

// Checks a request and gives what the fetch sequence carries; the first broken rule's text otherwise. The caller's
// header list is left as it is.
[[nodiscard]] base::Result<ValidatedFetchRequest> validate_fetch_request(std::string_view url, std::string_view method,
                                                                         const std::vector<HttpHeader>& headers,
                                                                         const std::optional<std::string>& body);

// The body of a page fetch thread: validates, fetches within `web_fetch_timeout`, sends exactly one answer (the
// blocked answer on any failure, whose reason is logged as "browser fetch blocked") and wakes the event loop.
void browser_fetch_worker(FetchBridgeRequest request, const base::Sender<FetchBridgeResponse>& answers);

// A module import: its bytes or the failure text come back on `reply`.
struct ModuleFetchRequest {
  base::Sender<base::Result<std::string>> reply;
  std::string module_url;
  std::string document_url;
  CredentialsMode credentials = CredentialsMode::SameOrigin;
};

// The one module fetch thread ("morva-modfetch"), started by the first call; every call gives its request
// channel. Modules are fetched one after the other, in arrival order.
[[nodiscard]] base::Sender<ModuleFetchRequest> spawn_module_fetch_worker();
// What the module fetch thread does with one request (GET with the module "accept" header, mode "cors"; a status
// outside 2xx is "module fetch returned HTTP status N").
[[nodiscard]] base::Result<std::string> fetch_module(const ModuleFetchRequest& request);

}  // namespace morva::net
