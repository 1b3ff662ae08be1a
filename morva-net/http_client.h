// The one HTTP client of the process, over libcurl: the desktop browser identity a page's requests carry
// (default headers and User-Agent), the process cookie jar, per-request time-outs and body limits, redirects
// followed by the client or left to the caller (who may check each hop before requesting it), and response
// decoding. The shared clients of the page loader and the network time-outs read from the environment live here
// too, with the test-environment overrides that pin host resolution to loopback addresses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-net/cookie_store.h"

namespace morva::net {

// What went wrong with a request, as far as the callers' retry rules need to know.
enum class HttpErrorKind : std::uint8_t {
  Timeout,   // the time-out (or the deadline of the client) passed, before or during the body
  Connect,   // no connection (refused, no route, name not resolved)
  Body,      // the response started but its body could not be read whole
  TooLarge,  // the body, announced or received (counted after decoding), is longer than the request's limit
  Decode,    // the body's content-encoding could not be decoded
  Status,    // a status the caller treats as an error (4xx, 5xx)
  Refused,   // the hop guard refused the target: nothing was sent
  Other,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Other;
  std::string message;  // the display text
};

struct HttpResponse {
  int status = 0;
  std::vector<HttpHeader> headers;  // the final response's headers, in order, names as sent
  std::string url;                  // the URL the response came from (after any redirects the client followed)
  std::string body;
  // Set when the status and headers arrived but reading the body failed; `body` then holds what arrived.
  std::optional<HttpError> body_error;

  // The first header of that name (ASCII case ignored).
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  // Every header of that name, in order.
  [[nodiscard]] std::vector<std::string_view> header_values(std::string_view name) const;
};

// How many decoded bytes a body may hold: a compressed body counts as it inflates, and the read stops at the
// limit with a TooLarge error. Pages (and the documents of inline frames and form responses) and scripts
// 32 MiB, style sheets 8 MiB.
inline constexpr std::size_t kMaxPageBodyBytes = std::size_t{32} << 20;
inline constexpr std::size_t kMaxScriptBodyBytes = std::size_t{32} << 20;
inline constexpr std::size_t kMaxStyleSheetBodyBytes = std::size_t{8} << 20;

// The Accept header of script and module requests.
inline constexpr std::string_view kScriptAcceptHeader = "application/javascript, text/javascript, */*";

struct HttpRequest {
  std::string url;
  // Replace the default header of the same name (ASCII case ignored); added otherwise.
  std::vector<HttpHeader> headers;
  // The time for the request, from its start until its body is read; 0 keeps the client's own.
  std::chrono::milliseconds timeout{0};
  // A body longer than this, announced or received, is not kept (a TooLarge error); 0 for no limit.
  std::size_t max_body_bytes = 0;
  // GET unless set; a POST sends `body` (empty when none), another method sends it when there is one.
  std::string method = "GET";
  std::optional<std::string> body;
  // Called with the status code as soon as a final response's headers have arrived, before its body is read
  // (interim 1xx responses and the hops of redirects the client follows itself are not reported).
  std::function<void(int status)> on_headers;
  // A streamed body: when set, the final response's head goes to `on_head` and its body to `on_body_chunk` as
  // the bytes arrive, and nothing of the body is kept in the response. Either may answer false to end the read
  // there (`on_head`: read no body), which is no failure.
  std::function<bool(int status, const std::vector<HttpHeader>& headers)> on_head;
  std::function<bool(std::string_view chunk)> on_body_chunk;
  // Asked at least every kStopCheckInterval while the request runs, whatever arrives; true ends it. Before the
  // response's head that is a failure ("request stopped"), after it the read simply ends.
  std::function<bool()> stop_requested;
};

inline constexpr std::chrono::milliseconds kStopCheckInterval{250};

// Checks one hop before it is requested: the "host:port:address[,address...]" entries its connection must go to
// (none: the client's own lookup), or the reason it is refused.
using HopGuard = std::function<std::expected<std::vector<std::string>, std::string>(const std::string& url)>;

struct HttpClientOptions {
  std::shared_ptr<CookieJar> cookie_jar;  // none: no cookies sent or kept
  // How many redirects the client follows itself; 0: a 3xx response is returned as it is, and the caller checks
  // each hop before it requests the next.
  int max_redirects = 0;
  std::size_t connect_timeout_secs = 5;  // 0: the HTTP library's own (five minutes)
  std::size_t request_timeout_secs = 0;  // 0: none
  // "host:port:address[,address...]" entries: connections to that host and port go to those addresses, with no
  // name lookup of the client's own.
  std::vector<std::string> pinned_hosts;
  bool no_proxy = false;  // ignore the system's proxy settings
  // Requests carry the desktop browser's headers and User-Agent (see default_browser_headers); without, only
  // their own headers (not even an Expect of the HTTP library's own), and bodies are not decoded.
  bool browser_identity = true;
  // When set, no request runs past this instant: each one's time-out is cut to the time left, and a request
  // made after it fails at once with a Timeout error.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // When set, every hop passes it first; the client then follows its redirects itself (up to `max_redirects`),
  // so that no hop goes out unchecked. A refused hop fails the request with a Refused error.
  HopGuard hop_guard;
};

// A blocking client, safe to use from any thread: every request runs on the calling thread.
class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

  // One request (GET unless the request names POST). Fails when no response arrived; a response whose body failed comes back with `body_error`.
  [[nodiscard]] std::expected<HttpResponse, HttpError> send(const HttpRequest& request) const;
  // One GET that must be read whole: a body error is the failure, and so is a status from 400 to 599
  // (a Status error "HTTP status <code> for <url>").
  [[nodiscard]] std::expected<HttpResponse, HttpError> get(const HttpRequest& request) const;

  [[nodiscard]] const HttpClientOptions& options() const { return options_; }

  // The same client with every request ending by `deadline` (or by its own deadline, when that is earlier).
  [[nodiscard]] HttpClient bounded_by(std::chrono::steady_clock::time_point deadline) const;
  // The same client with every hop passing `guard` (in place of any guard it had).
  [[nodiscard]] HttpClient guarded_by(HopGuard guard) const;

 private:
  [[nodiscard]] std::expected<HttpResponse, HttpError> send_guarded(const HttpRequest& request) const;

  HttpClientOptions options_;
};

// The fourteen headers that present the engine as a current desktop browser, names in lower case, in order.
[[nodiscard]] std::vector<HttpHeader> default_browser_headers();
inline constexpr std::string_view kDesktopUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/147.0.0.0 Safari/537.36";

// Whole seconds, at least 1, read at every call: MORVA_WEB_FETCH_TIMEOUT_SECS (30, at most 30),
// MORVA_WEB_RESOURCE_TIMEOUT_SECS (5) and MORVA_WEB_PAGE_TIMEOUT_SECS (20).
[[nodiscard]] std::size_t web_fetch_timeout();
[[nodiscard]] std::size_t web_resource_timeout();
[[nodiscard]] std::size_t web_page_timeout();

// The shared clients, built on first use. The page client follows no redirects and has no request time-out
// of its own (its users set one per request); the loader client follows up to 10 and stops at the page
// time-out; the anonymous client carries no cookies.
[[nodiscard]] std::shared_ptr<const HttpClient> shared_page_client();
[[nodiscard]] std::shared_ptr<const HttpClient> page_loader_client();
[[nodiscard]] std::shared_ptr<const HttpClient> anonymous_client();

// The client of the page's asset jobs: no cookies, no redirects (the asset request policy follows them
// itself), 30 seconds for a whole request.
[[nodiscard]] std::shared_ptr<const HttpClient> asset_http_client();

// The test environment of a web-platform-tests run: host names pinned to loopback addresses and one extra
// trusted root certificate.
struct WptTestEnvironment {
  std::map<std::string, std::string> hosts;  // host name -> IP address text
  std::string root_certificate;              // PEM bytes
};

// Nothing when the test environment is off (see wpt_report_enabled). A setting that is present but wrong
// stops the program with one of the fixed messages ("WPT DNS must be loopback-only", ...).
[[nodiscard]] std::optional<WptTestEnvironment> wpt_test_environment();
// The same checks without stopping: the message of the first setting that is wrong.
[[nodiscard]] std::expected<std::optional<WptTestEnvironment>, std::string> read_wpt_test_environment();

}  // namespace morva::net
