// The HTTP side of a top-level page load: the GET with its own redirect handling (native redirects are left
// to the runner), the body read with one retry after a transient failure, and the process-wide HTML cache
// with its Cache-Control policy.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"

namespace morva::net {

// The last response of a redirect chain (its body already read, or its body error kept).
struct PageResponse {
  HttpResponse response;
};
// A redirect to a target this loader does not follow (another scheme, or a sign-in return).
struct NativeRedirect {
  std::string target;
};
struct FetchFailed {
  std::string message;
  std::optional<HttpErrorKind> kind;  // none for a failure of the redirect chain itself
};
using PageFetchOutcome = std::variant<PageResponse, NativeRedirect, FetchFailed>;

// Up to 11 requests: the first and at most 10 redirects, each a GET through the shared page client with
// "Accept" set to `accept`, the time-out bounding the request until its body is read, and a body of at most
// kMaxPageBodyBytes decoded bytes.
[[nodiscard]] PageFetchOutcome fetch_with_redirects(std::string_view url, std::string_view accept,
                                                    std::size_t timeout_secs);
// The same over another client (tests give their own); `on_headers`, when set, hears each response's status as
// soon as its headers arrive.
[[nodiscard]] PageFetchOutcome fetch_with_redirects(const HttpClient& client, std::string_view url,
                                                    std::string_view accept, std::size_t timeout_secs,
                                                    const std::function<void(int status)>& on_headers = {});

// The absolute target of a Location value, joined to `current` when it is relative.
[[nodiscard]] base::Result<std::string> resolve_redirect_location(std::string_view current, std::string_view location);

// The in-window sign-in redirect URIs, which the host API registers when it installs an app's host functions.
// A registered URI matches any URL with the same scheme, host, port and path (query and fragment ignored).
void register_login_redirect_uri(std::string uri);
[[nodiscard]] bool is_login_redirect_uri(std::string_view url);

using base::is_http_url;

// Retries deserve: a body that broke off or could not be decoded, or another failure whose message names the
// response body. A time-out is not one (another try could only take as long again), nor a body over its
// limit (it would be as long again).
[[nodiscard]] bool is_transient_body_error(const HttpError& error);

// The body of `response` as text (invalid UTF-8 replaced) with its final URL. After a transient failure the
// requested URL is fetched once more, whole, with "Accept" "text/html,application/xhtml+xml".
[[nodiscard]] base::Result<std::pair<std::string, std::string>> read_html_body_with_retry(
    const HttpClient& client, std::string_view requested_url, const HttpResponse& response,
    std::size_t timeout_secs);

// The HTML cache: a fresh entry's text, or nothing (an expired entry is removed).
[[nodiscard]] std::optional<std::string> html_cache_lookup(const std::string& key);
// Stores a 2xx response's text when its Cache-Control allows it and returns the time to live.
[[nodiscard]] std::optional<std::chrono::duration<double>> html_cache_policy(const std::string& final_url,
                                                                             std::span<const HttpHeader> headers,
                                                                             const std::string& html);
// Empties the cache (tests).
void html_cache_clear();

}  // namespace morva::net
