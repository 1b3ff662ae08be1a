// Cross-origin rules that the network side enforces itself (Fetch Standard, CORS protocol): which methods and
// request headers need no preflight, how a response grants access, which response headers a script sees, and the
// fetch bridge's preflight with its process-wide cache. The asset road uses the same safelists.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-net/cookie_store.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/network_guard.h"

namespace morva::net {

// GET, HEAD and POST, ASCII case ignored.
[[nodiscard]] bool is_cors_safelisted_method(std::string_view method);
// A byte a safelisted header value may not hold: controls but tab, DEL, and "():<>?@[\]{}" and the double quote.
[[nodiscard]] bool is_cors_unsafe_request_header_byte(unsigned char byte);
// The CORS-safelisted request headers; `name` in lower case. A "range" must be one range whose end, when given,
// is not below its start.
[[nodiscard]] bool is_cors_safelisted_header(std::string_view name, std::string_view value);
// The lower-case names of the headers that are not safelisted, sorted, without duplicates.
[[nodiscard]] std::vector<std::string> cors_unsafe_header_names(const std::map<std::string, std::string>& headers);
[[nodiscard]] std::vector<std::string> cors_unsafe_header_names(const std::vector<HttpHeader>& headers);

// The first header of that name split at commas, trimmed, empty pieces left out; nothing when it is absent or not
// visible ASCII.
[[nodiscard]] std::vector<std::string> header_value_list(const std::vector<HttpHeader>& headers, std::string_view name);

// Whether a response grants the document origin access under the credentials mode.
[[nodiscard]] base::Result<void> check_cors_response(const std::vector<HttpHeader>& headers,
                                                     std::string_view document_origin, CredentialsMode credentials);

// Which headers of a cross-origin "cors" response a script sees: the safelisted response headers and the exposed
// ones, or every one for "*" without credentials. Cookie-setting headers are never shown.
class CorsExposure {
 public:
  CorsExposure(const std::vector<HttpHeader>& headers, CredentialsMode credentials);
  [[nodiscard]] bool shows(std::string_view lower_name) const;

 private:
  bool all_ = false;
  std::set<std::string, std::less<>> names_;
};
[[nodiscard]] bool is_cors_safelisted_response_header(std::string_view lower_name);

// One preflight of the fetch bridge: OPTIONS to the target unless a cached answer still covers the request.
struct PreflightRequest {
  std::string document_origin;  // serialisation
  std::string target_origin;    // serialisation
  std::string target_url;
  std::string method;
  std::vector<std::string> unsafe_header_names;
  CredentialsMode credentials = CredentialsMode::SameOrigin;
  AddressSpace target_space = AddressSpace::Public;
  std::vector<SocketAddress> addresses;
};
[[nodiscard]] base::Result<void> cors_preflight(const PreflightRequest& request, std::chrono::nanoseconds remaining);

// How long a preflight answer is kept: its first "access-control-max-age" at most 600 seconds, else 5 seconds.
[[nodiscard]] std::chrono::seconds preflight_lifetime(const std::vector<HttpHeader>& headers);

}  // namespace morva::net
