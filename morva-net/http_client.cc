/*
 * Turns a request into one libcurl transfer, and its outcome into a response or an error. While
 * the transfer runs, libcurl calls `on_header` and `on_body`, which share a `Transfer` on the
 * stack of `send`. A failure before the headers end is returned as an error; a later one travels
 * inside the response as `body_error`, which `get` turns back into an error. A client with a hop
 * guard takes another path: `send_guarded` asks the guard about each URL, sends the hop through a
 * copy without a guard and follows redirects itself. The clients at the end are built on first use
 * and then shared.
 */
#include "morva-net/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "engine-config/config.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::net {

namespace {

constexpr std::size_t kMaxWptHosts = 256;
constexpr std::size_t kMaxWptCertificateBytes = 65536;

// Global initialisation has to be finished before any thread creates a handle; `call_once` makes
// simultaneous first requests wait for it.
void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool is_ip_address(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, address.c_str(), &v4) == 1 || inet_pton(AF_INET6, address.c_str(), &v6) == 1;
}

// What the callbacks of one transfer learn and what `send` reads afterwards. libcurl and the two
// pointers refer to objects of the running `send` call, so none of this may outlive it.
struct Transfer {
  std::string body;
  std::vector<HttpHeader> headers;
  // Zero means no limit.
  std::size_t max_body = 0;
  // The client follows redirects itself: a redirect's own headers announce no body the caller gets.
  bool following_redirects = false;
  int status = 0;  // of the status line last seen
  bool over_limit = false;
  bool headers_done = false;  // the header block of the response last seen has ended
  bool set_cookie = false;    // some response of the transfer (a redirect's too) set a cookie
  const std::function<void(int)>* on_headers = nullptr;
  const HttpRequest* request = nullptr;  // for a streamed body's callbacks
  bool ended_by_caller = false;          // a streamed body's callback ended the read
};

// Wider than the five redirect codes browsers follow: 304 counts too, so `send_guarded` also needs
// a Location before it goes on.
bool is_redirect_status(int status) { return status >= 300 && status <= 399; }

// A Content-Length beyond the limit: the body is not read at all.
bool announces_too_long_body(const Transfer& transfer) {
  if (transfer.max_body == 0 || (transfer.following_redirects && is_redirect_status(transfer.status))) return false;
  for (const auto& [name, value] : transfer.headers) {
    if (!base::equals_ignoring_ascii_case(name, "content-length")) continue;
    std::uint64_t length = 0;
    const char* end = value.data() + value.size();
    const auto [stop, ec] = std::from_chars(value.data(), end, length);
    // The whole value must be a number that fits. One that is malformed or overflows is passed
    // over here, and the count in `on_body` still holds a stored body to the limit.
    if (ec == std::errc() && stop == end && length > transfer.max_body) return true;
  }
  return false;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // A streamed body is neither stored nor counted against `max_body`; for it, only an announced
  // length can break the limit.
  if (transfer->request->on_body_chunk) {
    if (transfer->request->on_body_chunk(std::string_view(data, n))) return n;
    transfer->ended_by_caller = true;
    return 0;  // ends the transfer
  }
  // Tested before appending, so the stored body never passes the limit. With a limit of 10 and 8
  // bytes held, 2 more are taken, while 3 more end the transfer and leave the 8.
  if (transfer->max_body != 0 && transfer->body.size() + n > transfer->max_body) {
    transfer->over_limit = true;
    return 0;  // aborts the transfer
  }
  transfer->body.append(data, n);
  return n;
}

// Keeps the header lines of the last response only: a new status line (an interim 1xx, or the next hop of a
// redirect the client follows) starts the list again.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer->headers.clear();
    transfer->headers_done = false;
    const auto space = line.find(' ');
    int status = 0;
    // Parsing stops at the first character that is not a digit: "HTTP/1.1 200 OK" gives 200. A
    // line without a space gives 0.
    if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
    transfer->status = status;
    return size * count;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) transfer->headers_done = true;
  // False for interim answers such as 103, and for a 302 when libcurl follows it; a 302 counts as
  // final when redirects are not followed. The two callbacks below are held back by this.
  const bool final_response =
      transfer->status >= 200 && !(transfer->following_redirects && is_redirect_status(transfer->status));
  if (line.empty() && final_response && transfer->on_headers && *transfer->on_headers) {
    (*transfer->on_headers)(transfer->status);
  }
  // Runs on the blank line, when the header list is complete. libcurl reports the early end as a
  // write error, which `send` turns into success through `ended_by_caller`.
  if (line.empty() && final_response && transfer->request->on_head &&
      !transfer->request->on_head(transfer->status, transfer->headers)) {
    transfer->ended_by_caller = true;
    return 0;  // ends the transfer before its body
  }
  if (line.empty() && announces_too_long_body(*transfer)) {
    transfer->over_limit = true;
    return 0;  // aborts the transfer
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    // Repeated names stay separate entries in arrival order, which `header_values` relies on.
    transfer->headers.emplace_back(std::string(line.substr(0, colon)),
                                   std::string(base::trim_ascii(line.substr(colon + 1))));
    if (base::equals_ignoring_ascii_case(transfer->headers.back().first, "set-cookie")) transfer->set_cookie = true;
  }
  return size * count;
}

// A write error is also what libcurl reports when a callback ends the transfer, so `send` looks at
// `over_limit` and `ended_by_caller` before it trusts this mapping. TLS failures fall under
// `Other`.
HttpErrorKind error_kind(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpErrorKind::Connect;
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpErrorKind::Decode;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_GOT_NOTHING:
      return HttpErrorKind::Body;
    default:
      return HttpErrorKind::Other;
  }
}

// The request's own headers replace the defaults of the same name.
std::vector<HttpHeader> merged_headers(const std::vector<HttpHeader>& own, bool browser_identity) {
  // Without the browser identity nothing is added, and the caller's list is the whole of it.
  if (!browser_identity) return own;
  std::vector<HttpHeader> headers;
  for (auto& header : default_browser_headers()) {
    const bool replaced = std::any_of(own.begin(), own.end(), [&](const HttpHeader& h) {
      return base::equals_ignoring_ascii_case(h.first, header.first);
    });
    if (!replaced) headers.push_back(std::move(header));
  }
  headers.insert(headers.end(), own.begin(), own.end());
  return headers;
}

// "32 MiB" for whole mebibytes, else the byte count.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // 16777216 gives "16 MiB", 1500000 gives "1500000 bytes".
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// What went wrong, in the words a log line needs: the limit or time-out that stopped the request, and the HTTP
// library's own text otherwise. `response_started` tells a body that failed from a request that got no answer.
std::string failure_message(HttpErrorKind kind, CURLcode code, const char* detail, const std::string& url,
                            bool response_started, std::size_t limit, std::chrono::milliseconds timeout) {
  // Must be decided by kind, as the code behind it is only a write error whose text would not
  // mention the limit.
  if (kind == HttpErrorKind::TooLarge) {
    return "response body of " + url + " exceeds the limit of " + size_text(limit) + " (counted after decoding)";
  }
  if (kind == HttpErrorKind::Timeout) {
    const std::string limit_text = timeout.count() > 0 ? " (time-out " + std::to_string(timeout.count()) + " ms)" : "";
    return response_started ? "timed out reading the response body of " + url + limit_text
                            : "timed out waiting for a response from " + url + limit_text;
  }
  std::string text = curl_easy_strerror(code);
  // Headers longer than the HTTP library holds (a giant Set-Cookie, say) are reported as a failed allocation:
  // say what it is.
  const std::string_view details(detail);
  if (code == CURLE_OUT_OF_MEMORY && !response_started) text = "a response header is too long";
  if (!details.empty()) text += ": " + std::string(details);
  if (!response_started) return "error sending request for url (" + url + "): " + text;
  if (kind == HttpErrorKind::Decode) return "error decoding response body of " + url + ": " + text;
  return "error reading response body of " + url + ": " + text;
}

// Runs the transfer; with a stop check, through the multi interface so that the check is made at least every
// kStopCheckInterval, even while nothing arrives.
CURLcode perform(CURL* easy, const std::function<bool()>& stop_requested, bool& stopped) {
  // Without a stop check the simpler blocking call does the same work.
  if (!stop_requested) return curl_easy_perform(easy);
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, easy);
  CURLcode result = CURLE_OK;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    // Before the stop check, so that a transfer which has just finished is not reported as
    // stopped.
    if (running == 0) break;
    if (stop_requested()) {
      stopped = true;
      break;
    }
    // Returns early when a socket has something to do, so the interval delays only the stop check
    // and not the data.
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(kStopCheckInterval.count()), nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  int left = 0;
  // The multi interface leaves the transfer's own result in this queue. A stopped transfer has no
  // entry, so the result stays `CURLE_OK` and `stopped` is what tells the caller.
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
  }
  // The easy handle is taken out before the multi handle goes, because `send` still reads the
  // status and URL from it and cleans it up.
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

[[noreturn]] void stop_with(const std::string& message) {
  base::write_stderr_line(message);
  std::exit(1);
}

}  // namespace

// The first header of that name wins. The view points into this response and is valid only as long
// as its headers are; an empty value differs from an absent header.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (base::equals_ignoring_ascii_case(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::vector<std::string_view> HttpResponse::header_values(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [n, v] : headers) {
    if (base::equals_ignoring_ascii_case(n, name)) values.emplace_back(v);
  }
  return values;
}

// The browser version stands in three of these entries, so a change to one belongs in all three.
// "accept-encoding" never goes out as a plain line: `send` hands it to libcurl as an option, so
// that bodies arrive decoded.
std::vector<HttpHeader> default_browser_headers() {
  return {
      {"accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8"},
      {"accept-language", "en-US,en;q=0.9"},
      {"accept-encoding", "gzip, deflate, br, zstd"},
      {"sec-ch-ua", R"("Google Chrome";v="147", "Not.A/Brand";v="8", "Chromium";v="147")"},
      {"sec-ch-ua-mobile", "?0"},
      {"sec-ch-ua-platform", R"("macOS")"},
      {"sec-ch-ua-platform-version", R"("26.4.1")"},
      {"sec-ch-ua-arch", R"("arm")"},
      {"sec-ch-ua-bitness", R"("64")"},
      {"sec-ch-ua-full-version", R"("147.0.7727.138")"},
      {"sec-ch-ua-full-version-list",
       R"("Google Chrome";v="147.0.7727.138", "Not.A/Brand";v="8.0.0.0", "Chromium";v="147.0.7727.138")"},
      {"sec-ch-ua-form-factors", R"("Desktop")"},
      {"sec-ch-ua-model", R"("")"},
      {"sec-ch-ua-wow64", "?0"},
  };
}

// In seconds. The environment can shorten this but not lengthen it: 10 gives 10, 60 gives 30. The
// two below have no such cap.
std::size_t web_fetch_timeout() { return std::min<std::size_t>(config::env_usize_or("MORVA_WEB_FETCH_TIMEOUT_SECS", 30), 30); }
std::size_t web_resource_timeout() { return config::env_usize_or("MORVA_WEB_RESOURCE_TIMEOUT_SECS", 5); }
std::size_t web_page_timeout() { return config::env_usize_or("MORVA_WEB_PAGE_TIMEOUT_SECS", 20); }

// Three outcomes: no environment when WPT reporting is off, a complete one, or an error when
// reporting is on and a part is absent or invalid. There is no fallback to normal networking in
// the last case.
std::expected<std::optional<WptTestEnvironment>, std::string> read_wpt_test_environment() {
  if (!wpt_report_enabled()) return std::nullopt;
  const auto policy = base::env_raw("MORVA_WPT_HOST_RESOLUTION");
  if (!policy) return std::unexpected("WPT hostname policy required");
  const auto read = base::json::parse_json_text(*policy);
  if (!read) return std::unexpected("valid WPT hostname policy");
  const base::json::Json& parsed = *read;
  if (!parsed.is_object()) return std::unexpected("valid WPT hostname policy");
  // An empty table is refused like an oversized one.
  if (parsed.empty() || parsed.size() > kMaxWptHosts) return std::unexpected("bounded WPT hostname policy");
  WptTestEnvironment environment;
  for (const auto& [host, address] : parsed.items()) {
    if (!address.is_string()) return std::unexpected("valid WPT hostname policy");
    const std::string text = address.get<std::string>();
    // Host names are refused as addresses, since using one would need the resolver that test runs
    // must not reach.
    if (!is_ip_address(text)) return std::unexpected("WPT IP address");
    if (!is_loopback(text)) return std::unexpected("WPT DNS must be loopback-only");
    environment.hosts.emplace(host, text);
  }
  const auto certificate = base::env_raw("MORVA_EXTRA_ROOT_CERT");
  if (!certificate) return std::unexpected("WPT pinned root certificate required");
  auto bytes = base::read_file_bytes(*certificate);
  if (!bytes) return std::unexpected("WPT root certificate");
  if (bytes->size() > kMaxWptCertificateBytes) return std::unexpected("bounded WPT certificate");
  environment.root_certificate = std::move(*bytes);
  return environment;
}

// The same reading for start-up, where an error ends the process; `send` reads the environment
// itself and returns the error instead.
std::optional<WptTestEnvironment> wpt_test_environment() {
  auto environment = read_wpt_test_environment();
  if (!environment) stop_with(environment.error());
  return std::move(*environment);
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  if (options_.hop_guard) return send_guarded(request);
  ensure_curl_initialised();
  const auto wpt = read_wpt_test_environment();
  if (!wpt) return std::unexpected(HttpError{HttpErrorKind::Other, wpt.error()});
  const auto url = base::Url::parse(request.url);
  if (!url) return std::unexpected(HttpError{HttpErrorKind::Other, "builder error: relative URL without a base: " + request.url});
  if (url->scheme() != "http" && url->scheme() != "https") {
    return std::unexpected(HttpError{HttpErrorKind::Other, "URL scheme is not allowed: " + request.url});
  }

  // The request's own time-out comes first, then the client's. If both are zero there is no limit,
  // and the option is not set further down.
  std::chrono::milliseconds timeout =
      request.timeout.count() != 0 ? request.timeout : std::chrono::seconds(options_.request_timeout_secs);
  if (options_.deadline) {
    // Rounded up, since libcurl takes zero as no limit: 0.3 ms left becomes 1 ms. The deadline can
    // only shorten: a 30 s time-out with 12 s left becomes 12 s.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*options_.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return std::unexpected(HttpError{HttpErrorKind::Timeout, "the time-out passed before " + request.url +
                                                                   " was requested"});
    }
    if (timeout.count() == 0 || left < timeout) timeout = left;
  }

  CURL* easy = curl_easy_init();
  if (!easy) return std::unexpected(HttpError{HttpErrorKind::Other, "failed to create an HTTP transfer"});
  Transfer transfer;
  transfer.max_body = request.max_body_bytes;
  transfer.following_redirects = options_.max_redirects > 0;
  transfer.on_headers = &request.on_headers;
  transfer.request = &request;
  // libcurl writes into this until the handle is cleaned up. It starts empty so that
  // `failure_message` can tell when there is no detail.
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* header_list = nullptr;
  curl_slist* connect_to = nullptr;
  curl_slist* pinned = nullptr;

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // POST comes here even without a body and then sends an empty one. A PUT with a body is set up
  // as a POST and renamed below. A body on a GET is not sent.
  if (request.method == "POST" || (request.method != "GET" && request.body)) {
    // The body is copied by the client, so the request may go out of scope first.
    const std::string& body = request.body ? *request.body : std::string();
    // The size must be set before the copy: libcurl copies that many bytes, where it would
    // otherwise stop at the first zero byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.method == "HEAD") {
    // A HEAD response announces a body length but carries no body.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" && request.method != "POST") {
    // Changes only the method's name in the request line; how the body is handled was settled
    // above.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // Keeps libcurl from using signals for time-outs, which would be unsound in a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  if (options_.browser_identity) curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kDesktopUserAgent).c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  // With zero redirects libcurl does not follow, and the 3xx response comes back to the caller
  // like any other.
  if (options_.max_redirects > 0) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options_.max_redirects));
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.connect_timeout_secs));
  if (timeout.count() != 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));

  const auto headers = merged_headers(request.headers, options_.browser_identity);
  for (const auto& [name, value] : headers) {
    // The client announces and decodes the encodings itself.
    if (base::equals_ignoring_ascii_case(name, "accept-encoding")) {
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, value.c_str());
      continue;
    }
    header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
  }
  // A POST without a Content-Type of its own announces none (the client would add a form type).
  if (request.method == "POST" && std::none_of(headers.begin(), headers.end(), [](const HttpHeader& h) {
        return base::equals_ignoring_ascii_case(h.first, "content-type");
      })) {
    header_list = curl_slist_append(header_list, "Content-Type:");
  }
  // An empty value removes the header. libcurl may otherwise announce "Expect: 100-continue" for a
  // larger body and wait for the server's consent before sending it.
  if (!options_.browser_identity) header_list = curl_slist_append(header_list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
  // These entries fill libcurl's name cache ahead of the transfer, so it connects to the given
  // addresses while the URL's host name still serves for the Host header and the certificate
  // check.
  for (const std::string& entry : options_.pinned_hosts) pinned = curl_slist_append(pinned, entry.c_str());
  if (pinned != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, pinned);
  if (options_.no_proxy) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  if (options_.cookie_jar) {
    // A failure here is logged only, and the request goes on without the store's cookies.
    if (auto attached = options_.cookie_jar->attach(easy); !attached) {
      base::logger("morva_scene::web_loader").warn("cookie store not attached: {}", attached.error().message());
    }
  }

  if (*wpt) {
    // Test runs reach only the harness's loopback servers, never the system resolver or a proxy.
    const WptTestEnvironment& environment = **wpt;
    const std::string host = url->hostname();
    // Refused before anything is sent. The handle and lists have no owner that frees them, so this
    // early return does it by hand.
    if (!environment.hosts.contains(host)) {
      curl_slist_free_all(header_list);
      curl_slist_free_all(pinned);
      curl_easy_cleanup(easy);
      return std::unexpected(HttpError{HttpErrorKind::Connect, "WPT external DNS is disabled"});
    }
    for (const auto& [name, address] : environment.hosts) {
      const std::string target = address.find(':') != std::string::npos ? "[" + address + "]" : address;
      connect_to = curl_slist_append(connect_to, (name + "::" + target + ":").c_str());
    }
    curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_blob blob{const_cast<char*>(environment.root_certificate.data()), environment.root_certificate.size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }

  bool stopped = false;
  CURLcode code = perform(easy, request.stop_requested, stopped);
  // An end the caller asked for is no failure, so the body received so far is returned without an
  // error. A stop before the headers ended is reported further down.
  if (transfer.ended_by_caller || (stopped && transfer.headers_done)) code = CURLE_OK;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
  // Copied now, as the text belongs to the handle and goes with it.
  const std::string final_url = effective ? effective : request.url;
  // The order matters: the handle leaves the shared cookie store first, then it is cleaned up, and
  // only then are the lists freed, because libcurl uses them without copying.
  if (options_.cookie_jar) curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
  curl_easy_cleanup(easy);
  curl_slist_free_all(header_list);
  curl_slist_free_all(connect_to);
  curl_slist_free_all(pinned);
  // The cookie engine took the response's cookies as they came; the store is held to its limits at once.
  if (options_.cookie_jar && transfer.set_cookie) {
    forget_evicted_cookies(*options_.cookie_jar, options_.cookie_jar->enforce_limits());
  }

  std::optional<HttpError> error;
  if (code != CURLE_OK) {
    // `over_limit` goes first, since the code alone would make this a body error.
    HttpErrorKind kind = transfer.over_limit ? HttpErrorKind::TooLarge : error_kind(code);
    // The headers arrived whole: what failed was the body (or its decoding).
    if (transfer.headers_done && kind == HttpErrorKind::Other) kind = HttpErrorKind::Body;
    error = HttpError{kind, failure_message(kind, code, error_buffer, request.url, transfer.headers_done,
                                            request.max_body_bytes, timeout)};
  }
  // A response is one whose headers ended; a failure before that is the request's.
  if (stopped && !transfer.headers_done) return std::unexpected(HttpError{HttpErrorKind::Other, "request stopped"});
  if (status == 0 || (error && !transfer.headers_done)) {
    return std::unexpected(error.value_or(HttpError{HttpErrorKind::Other, "no response"}));
  }

  HttpResponse response;
  response.status = static_cast<int>(status);
  response.headers = std::move(transfer.headers);
  response.url = final_url;
  response.body = std::move(transfer.body);
  // The body may be incomplete when this is set, so callers of `send` have to look at it before
  // using the body.
  response.body_error = std::move(error);
  return response;
}

std::expected<HttpResponse, HttpError> HttpClient::get(const HttpRequest& request) const {
  auto response = send(request);
  if (!response) return response;
  if (response->body_error) return std::unexpected(*response->body_error);
  // A 3xx is returned as a success, which matters for clients that do not follow redirects.
  if (response->status >= 400 && response->status <= 599) {
    return std::unexpected(
        HttpError{HttpErrorKind::Status, "HTTP status " + std::to_string(response->status) + " for " + request.url});
  }
  return response;
}

// A request's time-out applies to each hop afresh; only the client's deadline bounds the whole
// chain.
std::expected<HttpResponse, HttpError> HttpClient::send_guarded(const HttpRequest& request) const {
  HttpRequest hop = request;
  // Hops of a redirect chain are not the final response: only that one is announced.
  hop.on_headers = options_.max_redirects > 0 ? nullptr : request.on_headers;
  for (int redirects = 0;; ++redirects) {
    // Asked before each hop, so a URL named by a redirect is judged before anything is sent to it.
    const auto pins = options_.hop_guard(hop.url);
    if (!pins) return std::unexpected(HttpError{HttpErrorKind::Refused, pins.error()});
    HttpClientOptions options = options_;
    // Without this the inner `send` would come straight back here, without end. The zero below
    // makes libcurl hand over each redirect instead of following it past the guard.
    options.hop_guard = nullptr;
    options.max_redirects = 0;
    // The options are copied from the client's own in each round, so one hop's pins do not reach
    // the next.
    options.pinned_hosts.insert(options.pinned_hosts.end(), pins->begin(), pins->end());
    auto response = HttpClient(std::move(options)).send(hop);
    if (!response || options_.max_redirects == 0 || !is_redirect_status(response->status)) {
      // Announced only now, after the body was read, since before that this loop had not decided
      // whether the response was the last.
      if (response && request.on_headers && options_.max_redirects > 0) request.on_headers(response->status);
      return response;
    }
    const std::optional<std::string_view> location = response->header("location");
    // A redirect without a usable target is returned to the caller as it is, and so is one whose
    // Location does not parse.
    if (!location || base::trim_ascii(*location).empty()) return response;
    // With a limit of 10, ten redirects are followed and the eleventh is an error, after 11
    // requests in all.
    if (redirects >= options_.max_redirects) {
      return std::unexpected(HttpError{HttpErrorKind::Other, "error sending request for url (" + request.url +
                                                                 "): too many redirects"});
    }
    const auto current = base::Url::parse(hop.url);
    const auto next = base::Url::parse(base::trim_ascii(*location), current ? &*current : nullptr);
    if (!next) return response;
    // As a browser does: 303 turns every method but HEAD into GET, 301 and 302 turn POST into GET.
    const bool to_get = (response->status == 303 && hop.method != "HEAD") ||
                        ((response->status == 301 || response->status == 302) && hop.method == "POST");
    if (to_get) {
      hop.method = "GET";
      hop.body.reset();
    }
    hop.url = next->href();
  }
}

// Gives a changed copy and leaves this client alone, so a shared client can be narrowed for one
// use. A guard it already had is replaced.
HttpClient HttpClient::guarded_by(HopGuard guard) const {
  HttpClientOptions options = options_;
  options.hop_guard = std::move(guard);
  return HttpClient(std::move(options));
}

HttpClient HttpClient::bounded_by(std::chrono::steady_clock::time_point deadline) const {
  HttpClientOptions options = options_;
  // The earlier deadline wins, so repeated calls can tighten the bound but never loosen it.
  if (!options.deadline || deadline < *options.deadline) options.deadline = deadline;
  return HttpClient(std::move(options));
}

namespace {

std::shared_ptr<const HttpClient> build_client(bool with_jar, int max_redirects, std::size_t request_timeout) {
  // A misconfigured test environment stops the program before the first request.
  (void)wpt_test_environment();
  HttpClientOptions options;
  if (with_jar) options.cookie_jar = shared_cookie_jar();
  options.max_redirects = max_redirects;
  options.connect_timeout_secs = web_resource_timeout();
  options.request_timeout_secs = request_timeout;
  return std::make_shared<const HttpClient>(std::move(options));
}

}  // namespace

// Has no time limit of its own: one comes from the request or from `bounded_by`. Redirects come
// back to the caller.
std::shared_ptr<const HttpClient> shared_page_client() {
  static const auto client = build_client(true, 0, 0);
  return client;
}

// The time-outs are read from the environment at the first call and then kept for the life of the
// process.
std::shared_ptr<const HttpClient> page_loader_client() {
  static const auto client = build_client(true, 10, web_page_timeout());
  return client;
}

// Without a cookie store, cookies set by one response are not sent with a later request.
std::shared_ptr<const HttpClient> anonymous_client() {
  static const auto client = build_client(false, 10, web_resource_timeout());
  return client;
}

// Redirects are returned rather than followed, and the 30 seconds are fixed, whereas the
// connection time-out still comes from the environment.
std::shared_ptr<const HttpClient> asset_http_client() {
  static const auto client = build_client(false, 0, 30);
  return client;
}

}  // namespace morva::net
