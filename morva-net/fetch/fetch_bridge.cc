/*
 * Checks fetch requests coming from scripts and module loads, runs them and delivers the result.
 * The caller's context (document URL, mode and credentials) travels as internal headers, which
 * validation strips out before it examines the rest and builds a ValidatedFetchRequest. A bridged
 * fetch is validated, performed, answered through a channel and followed by a wake of the event
 * loop, with failures turned into an error response. Module loads build the same internal headers
 * themselves and pass through the same validation, but return the body or an error; one detached
 * thread, started on first use, serves them in turn.
 */
#include "morva-net/fetch/fetch_bridge.h"

#include <pthread.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <mutex>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-net/fetch/cors.h"
#include "morva-net/fetch/fetch_sequence.h"
#include "morva-net/http_client.h"
#include "morva-net/wake.h"

namespace morva::net {

namespace {

// Compared byte for byte with lower-case names, so new entries must be in lower case. The array
// size has to follow the list: too many names fail to compile, too few leave empty entries at the
// end.
constexpr std::array<std::string_view, 21> kForbiddenHeaderNames = {
    "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
    "connection",     "content-length",  "cookie",                         "cookie2",
    "set-cookie",     "date",            "dnt",                            "expect",
    "host",           "keep-alive",      "origin",                         "referer",
    "te",             "trailer",         "transfer-encoding",              "upgrade",
    "via"};

bool is_forbidden_method(std::string_view method) {
  return base::equals_ignoring_ascii_case(method, "CONNECT") || base::equals_ignoring_ascii_case(method, "TRACE") ||
         base::equals_ignoring_ascii_case(method, "TRACK");
}

// A method-override header that smuggles a forbidden method past the method check.
bool overrides_to_forbidden_method(std::string_view name, std::string_view value) {
  if (name != "x-http-method" && name != "x-http-method-override" && name != "x-method-override") return false;
  // Each item of the list is tested, so "GET, trace" is refused for its second item although the
  // first is harmless.
  for (std::string_view piece : base::split_at(value, ',')) {
    if (is_forbidden_method(base::trim_ascii(piece))) return true;
  }
  return false;
}

// Expects `name` trimmed and in lower case, as validate_fetch_request passes it. The prefixes
// cover whole families of names, the array the single ones.
bool is_forbidden_header_name(std::string_view name, std::string_view value) {
  if (name.starts_with("proxy-") || name.starts_with("sec-") || name.starts_with("x-morva-internal-")) return true;
  if (overrides_to_forbidden_method(name, value)) return true;
  return std::find(kForbiddenHeaderNames.begin(), kForbiddenHeaderNames.end(), name) != kForbiddenHeaderNames.end();
}

// Takes the first header whose name is `name` without regard to ASCII case out of `headers`.
std::optional<std::string> take_header(std::vector<HttpHeader>& headers, std::string_view name) {
  const auto found = std::find_if(headers.begin(), headers.end(), [&](const HttpHeader& header) {
    return base::equals_ignoring_ascii_case(header.first, name);
  });
  if (found == headers.end()) return std::nullopt;
  // The value is moved out first because erase invalidates `found`.
  std::string value = std::move(found->second);
  headers.erase(found);
  return value;
}

spdlog::logger& bridge_log() { return base::logger("morva_scene::browser_fetch"); }

}  // namespace

// Matching is exact and case-sensitive. Unknown text gives nothing, which validation reports as an
// error instead of falling back to a default mode.
std::optional<FetchMode> fetch_mode_from_text(std::string_view text) {
  if (text == "same-origin") return FetchMode::SameOrigin;
  if (text == "cors") return FetchMode::Cors;
  if (text == "no-cors") return FetchMode::NoCors;
  return std::nullopt;
}

std::optional<CredentialsMode> credentials_mode_from_text(std::string_view text) {
  if (text == "omit") return CredentialsMode::Omit;
  if (text == "same-origin") return CredentialsMode::SameOrigin;
  if (text == "include") return CredentialsMode::Include;
  return std::nullopt;
}

std::string_view fetch_mode_text(FetchMode mode) {
  switch (mode) {
    case FetchMode::SameOrigin:
      return "same-origin";
    case FetchMode::Cors:
      return "cors";
    case FetchMode::NoCors:
      return "no-cors";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new mode is not handled.
  return "cors";
}

std::string_view credentials_mode_text(CredentialsMode mode) {
  switch (mode) {
    case CredentialsMode::Omit:
      return "omit";
    case CredentialsMode::SameOrigin:
      return "same-origin";
    case CredentialsMode::Include:
      return "include";
  }
  return "same-origin";
}

// Scheme and host are lower-cased and the port is filled in even when the URL leaves it out, so a
// URL with ":443" and one without it give the same https origin. Fails when the host is missing or
// empty, or when no port is given and the scheme has no default.
base::Result<FetchOrigin> http_fetch_origin(const base::Url& url) {
  if (!url.has_host() || url.hostname().empty()) return base::fail("HTTP URL has no host");
  const std::string scheme = base::ascii_lowercase(url.scheme());
  const std::optional<std::uint16_t> port = url.port_number() ? url.port_number() : base::default_port(scheme);
  if (!port) return base::fail("HTTP URL has no port");
  FetchOrigin origin{.scheme = scheme, .host = base::ascii_lowercase(url.hostname()), .port = *port};
  origin.serialization = origin.scheme + "://" + origin.host;
  // The serialisation leaves out a default port: https on 443 has no suffix, http on 8080 ends in
  // ":8080". check_cors_response compares origins byte for byte, so a superfluous ":443" would
  // make a matching response look foreign.
  const bool default_port = (scheme == "http" && *port == 80) || (scheme == "https" && *port == 443);
  if (!default_port) origin.serialization += ":" + std::to_string(*port);
  return origin;
}

base::Result<FetchOrigin> document_fetch_origin(const base::Url& url) {
  if (url.scheme() == "http" || url.scheme() == "https") return http_fetch_origin(url);
  // A document of another scheme serialises as "null" instead of failing, so it can still fetch.
  // Its scheme, host and port are kept beside that text, with port 0 when the URL has none.
  return FetchOrigin{.serialization = "null",
                     .scheme = url.scheme(),
                     .host = url.has_host() ? url.hostname() : std::string(),
                     .port = url.port_number().value_or(0)};
}

// Empty text is no token, so an empty method or header name fails validation here.
bool is_http_token(std::string_view text) {
  static constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return base::is_ascii_alphanumeric(c) || kTokenPunctuation.find(c) != std::string_view::npos;
  });
}

// An empty value is valid, and so is a tab inside one, but not a space or tab at either end. CR
// and LF are refused because they would end the header line and let the value begin another.
bool is_valid_header_value(std::string_view value) {
  if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t')) {
    return false;
  }
  return std::none_of(value.begin(), value.end(), [](char c) {
    // Where char is signed, bytes of 128 and above would be negative and fail the `< 32` test; the
    // cast lets them through.
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0 || byte == '\r' || byte == '\n' || byte == 127 || (byte < 32 && byte != '\t');
  });
}

// Carries no reason for the failure; browser_fetch_worker writes that to the log only.
FetchBridgeResponse blocked_fetch_response(std::string request_id) {
  return FetchBridgeResponse{.request_id = std::move(request_id),
                             .status = 0,
                             .content_type = "text/plain",
                             .opaque = false,
                             .response_type = "error"};
}

base::Result<ValidatedFetchRequest> validate_fetch_request(std::string_view url, std::string_view method,
                                                           const std::vector<HttpHeader>& headers,
                                                           const std::optional<std::string>& body) {
  // Works on a copy, so the internal headers can be removed and whatever remains is checked as an
  // ordinary request header.
  std::vector<HttpHeader> rest = headers;
  const std::optional<std::string> document_text = take_header(rest, kInternalDocumentUrlHeader);
  if (!document_text) return base::fail("fetch bridge omitted the active document URL");
  const std::optional<std::string> mode_text = take_header(rest, kInternalFetchModeHeader);
  // An absent mode means cors, and absent credentials mean same-origin; text that is present but
  // unknown is an error. The document URL has no such default.
  const std::optional<FetchMode> mode = mode_text ? fetch_mode_from_text(*mode_text) : FetchMode::Cors;
  if (!mode) return base::fail("fetch mode is unsupported");
  const std::optional<std::string> credentials_text = take_header(rest, kInternalCredentialsModeHeader);
  const std::optional<CredentialsMode> credentials =
      credentials_text ? credentials_mode_from_text(*credentials_text) : CredentialsMode::SameOrigin;
  if (!credentials) return base::fail("fetch credentials mode is unsupported");

  base::Result<base::Url> document_url = base::Url::parse(*document_text);
  if (!document_url) return base::fail("active document URL is invalid");
  // Relative URLs are resolved against the document: "../z" on a page at "/x/y" becomes "/z". The
  // checks on scheme and user info therefore run on the resolved URL, since the raw text may
  // contain neither.
  base::Result<base::Url> target_url = base::Url::parse(url, &*document_url);
  if (!target_url) return base::fail("fetch URL could not be resolved against the document");
  if (target_url->scheme() != "http" && target_url->scheme() != "https") {
    return base::fail("native browser fetch permits only HTTP(S) targets");
  }
  if (!target_url->username().empty() || !target_url->password().empty()) {
    return base::fail("fetch URLs containing credentials are forbidden");
  }
  if (!is_http_token(method)) return base::fail("fetch method is invalid");
  if (is_forbidden_method(method)) return base::fail("fetch method is forbidden");

  std::map<std::string, std::string> validated;
  for (const auto& [raw_name, value] : rest) {
    // Normalised before the checks and the merge, so "X-A" and "x-a" are one header and capitals
    // cannot get a forbidden name past the list.
    const std::string name = base::ascii_lowercase(base::trim_ascii(raw_name));
    if (!is_http_token(name)) return base::fail("fetch header name is invalid");
    if (!is_valid_header_value(value)) return base::fail("fetch header value is invalid");
    // The name has already passed the token check, so it brings no control characters into the
    // message and the log.
    if (is_forbidden_header_name(name, value)) return base::fail("fetch header " + name + " is forbidden");
    const auto [slot, inserted] = validated.try_emplace(name, value);
    // Repeated headers become one, in the order given: "1" and "2" give "1, 2". Each value was
    // checked on its own before joining.
    if (!inserted) slot->second += ", " + value;
  }

  MORVA_TRY_ASSIGN(FetchOrigin document_origin, document_fetch_origin(*document_url));
  MORVA_TRY_ASSIGN(const FetchOrigin target_origin, http_fetch_origin(*target_url));
  if (*mode == FetchMode::NoCors) {
    if (!is_cors_safelisted_method(method)) return base::fail("no-cors fetch requires a CORS-safelisted method");
    // Judges the merged values: two accept values of 100 bytes each pass singly, but joined they
    // are 202 bytes, over the limit of 128, and the request is refused.
    if (!cors_unsafe_header_names(validated).empty()) {
      return base::fail("no-cors fetch contains a non-safelisted header");
    }
  } else if (*mode == FetchMode::SameOrigin && !(target_origin == document_origin)) {
    return base::fail("same-origin fetch targeted another origin");
  }
  return ValidatedFetchRequest{.document_url = std::move(*document_url),
                               .target_url = std::move(*target_url),
                               .document_origin = std::move(document_origin),
                               .body = body,
                               .method = std::string(method),
                               .headers = std::move(validated),
                               .mode = *mode,
                               .credentials = *credentials};
}

void browser_fetch_worker(FetchBridgeRequest request, const base::Sender<FetchBridgeResponse>& answers) {
  // The lambda gives MORVA_TRY_ASSIGN something to return from. In the function body itself, an
  // early return on failure would skip the answer and the wake below.
  base::Result<FetchBridgeResponse> answer = [&]() -> base::Result<FetchBridgeResponse> {
    MORVA_TRY_ASSIGN(ValidatedFetchRequest validated,
                     validate_fetch_request(request.url, request.method, request.headers, request.body));
    return perform_browser_fetch(std::move(validated), true, web_fetch_timeout());
  }();
  FetchBridgeResponse response;
  if (answer) {
    response = std::move(*answer);
    // The validated request does not carry the id, so it is put back here for the receiver to pair
    // the answer with its request.
    response.request_id = request.request_id;
  } else {
    bridge_log().warn("browser fetch blocked reason={}", answer.error().one_line());
    response = blocked_fetch_response(request.request_id);
  }
  (void)answers.send(std::move(response));
  // Comes after the send, so the answer is already in the channel when the event loop wakes to
  // look for it.
  try_wake_event_loop();
}

// Unlike browser_fetch_worker, which passes any HTTP status on to its caller, this treats a status
// outside 200 to 299 as an error, so an error page's body is not returned as module source.
base::Result<std::string> fetch_module(const ModuleFetchRequest& request) {
  const std::vector<HttpHeader> headers = {
      {std::string(kInternalDocumentUrlHeader), request.document_url},
      {std::string(kInternalFetchModeHeader), "cors"},
      {std::string(kInternalCredentialsModeHeader), std::string(credentials_mode_text(request.credentials))},
      {"accept", std::string(kScriptAcceptHeader)},
  };
  MORVA_TRY_ASSIGN(ValidatedFetchRequest validated,
                   validate_fetch_request(request.module_url, "GET", headers, std::nullopt));
  MORVA_TRY_ASSIGN(FetchBridgeResponse response, perform_browser_fetch(std::move(validated), false, web_fetch_timeout()));
  if (response.status < 200 || response.status > 299) {
    return base::fail("module fetch returned HTTP status " + std::to_string(response.status));
  }
  // `body` is a member, not a local variable, so without std::move the return would copy it.
  return std::move(response.body);
}

base::Sender<ModuleFetchRequest> spawn_module_fetch_worker() {
  // The initialiser of a static local runs once even when several threads make the first call
  // together, so there is one worker thread and each caller gets a copy of the same sender.
  static const base::Sender<ModuleFetchRequest> sender = [] {
    auto [requests, receiver] = base::channel<ModuleFetchRequest>();
    try {
      std::thread([receiver = std::move(receiver)]() mutable {
        // The kernel keeps 15 bytes of a thread's name.
        pthread_setname_np(pthread_self(), "morva-modfetch");
        // Requests are fetched one after another, so a slow module delays those queued behind it.
        // A failed fetch is sent as the reply and does not end the loop.
        while (std::optional<ModuleFetchRequest> request = receiver.recv()) {
          (void)request->reply.send(fetch_module(*request));
        }
      }).detach();
    } catch (const std::system_error&) {
      // std::thread throws this when the system cannot start a thread; without the worker nothing
      // would read the channel, and module requests would wait for replies that never come.
      base::invariant_failed("module fetch worker thread should start");
    }
    return requests;
  }();
  return sender;
}

}  // namespace morva::net
