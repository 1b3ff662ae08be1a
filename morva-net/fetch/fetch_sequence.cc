/*
 * Each pass of the loop sends one HTTP hop, then either returns the page's answer or rewrites the
 * request for the redirect's target. The request is taken by value, so its target, method, body
 * and headers may change between passes, while its mode, credentials mode and document stay as
 * they came. Whatever depends on the target (origin, address space, cookies, token, CORS, client)
 * is worked out anew in each pass. The state kept between requests is the token record, which hops
 * read under a shared lock and its setter replaces under an exclusive one.
 */
#include "morva-net/fetch/fetch_sequence.h"

#include <algorithm>
#include <array>
#include <shared_mutex>

#include "morva-base/log.h"
#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-net/fetch/cors.h"
#include "morva-net/http_client.h"

namespace morva::net {

namespace {

using Clock = std::chrono::steady_clock;

struct AuthenticatedOriginsSlot {
  std::shared_mutex lock;
  std::optional<AuthenticatedFetchOrigins> origins;
};
AuthenticatedOriginsSlot& authenticated_origins_slot() {
  // Never deleted, so a fetch thread still running while the process exits cannot meet a destroyed
  // lock.
  static auto* slot = new AuthenticatedOriginsSlot();
  return *slot;
}

// Other 3xx statuses, such as 300 and 304, are final answers here and go to the page as they are.
bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void erase_ignoring_case(std::map<std::string, std::string>& headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& entry) { return base::equals_ignoring_ascii_case(entry.first, name); });
}

bool contains_ignoring_case(const std::map<std::string, std::string>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return base::equals_ignoring_ascii_case(entry.first, name); });
}

// The app's bearer token for this hop, when the document is of the app's own origin and the target is paired
// with an audience. Never under "omit": the request is then sent without credentials of any kind.
std::optional<std::string> bearer_token_for(const ValidatedFetchRequest& request, const FetchOrigin& target) {
  if (request.credentials == CredentialsMode::Omit) return std::nullopt;
  AuthenticatedOriginsSlot& slot = authenticated_origins_slot();
  // Held until the token has been read, so replacing the record waits for running reads. The
  // callback must not call `set_authenticated_fetch_origins` itself: that would ask for the
  // exclusive lock while this thread holds the shared one.
  const std::shared_lock guard(slot.lock);
  if (!slot.origins || !slot.origins->bearer_for_audience) return std::nullopt;
  if (request.document_origin.serialization != slot.origins->app_origin) return std::nullopt;
  const auto pair = std::find_if(slot.origins->origins.begin(), slot.origins->origins.end(),
                                 [&](const auto& entry) { return entry.first == target.serialization; });
  if (pair == slot.origins->origins.end()) return std::nullopt;
  // A failed read does not fail the fetch: it is logged and the hop goes out without a token.
  base::Result<std::optional<std::string>> token = slot.origins->bearer_for_audience(pair->second);
  if (!token) {
    base::write_stderr_line("[host.auth] authenticated fetch: custody read failed: " + token.error().one_line());
    return std::nullopt;
  }
  return *token;
}

// Negative once the budget is spent: with 30 seconds allowed and 31 gone it gives -1 second, so
// callers compare with zero or less.
std::chrono::nanoseconds remaining_budget(Clock::time_point start, std::size_t budget_secs) {
  return std::chrono::seconds(budget_secs) - (Clock::now() - start);
}

// The last response turned into the page's answer.
base::Result<FetchBridgeResponse> final_answer(const HttpResponse& response, bool cross_origin, FetchMode mode,
                                               CredentialsMode cors_credentials) {
  // Comes before the body check, so a body that was cut off or too long still gives the plain
  // opaque answer, and the page learns neither status nor failure.
  if (cross_origin && mode == FetchMode::NoCors) {
    return FetchBridgeResponse{.status = 0, .opaque = true, .response_type = "opaque"};
  }
  FetchBridgeResponse answer;
  const std::optional<std::string_view> type = response.header("content-type");
  answer.content_type = type && is_visible_ascii(*type) ? std::string(*type) : "text/plain";
  const bool cors = cross_origin && mode == FetchMode::Cors;
  const CorsExposure exposure(response.headers, cors_credentials);
  for (const auto& [raw_name, value] : response.headers) {
    std::string name = base::ascii_lowercase(raw_name);
    // Cookies stay hidden from scripts even on same-origin answers. Of several headers with one
    // name, the last one that passes these tests is kept.
    if (name == "set-cookie" || name == "set-cookie2" || !is_visible_ascii(value)) continue;
    if (cors && !exposure.shows(name)) continue;
    answer.headers.insert_or_assign(std::move(name), value);
  }
  // The headers arrived but the body did not: the whole fetch fails, so the page never gets a
  // shortened body as a success.
  if (response.body_error) {
    if (response.body_error->kind == HttpErrorKind::TooLarge) {
      return base::fail("browser fetch response body exceeds the " + std::to_string(kMaxBridgeResponseBytes) +
                        "-byte limit");
    }
    return base::fail("failed to read browser fetch response body");
  }
  answer.body = response.body;
  answer.response_type = cors ? "cors" : "basic";
  answer.opaque = false;
  answer.status = static_cast<std::uint16_t>(response.status);
  return answer;
}

}  // namespace

void set_authenticated_fetch_origins(std::optional<AuthenticatedFetchOrigins> origins) {
  AuthenticatedOriginsSlot& slot = authenticated_origins_slot();
  const std::unique_lock guard(slot.lock);
  slot.origins = std::move(origins);
}

FetchNetwork default_fetch_network() { return FetchNetwork{default_host_resolver()}; }

base::Result<FetchBridgeResponse> perform_browser_fetch(ValidatedFetchRequest request, bool page_fetch,
                                                        std::size_t budget_secs, const FetchNetwork& network) {
  // The permit lives until this function returns, so all hops and preflights of a fetch share one
  // slot. The clock starts after it is granted, which keeps time spent acquiring it out of the
  // budget.
  MORVA_TRY_ASSIGN(const RemoteRequestPermit permit, acquire_remote_request_slot());
  const Clock::time_point start = Clock::now();
  const AddressSpace document_space = fetch_document_space(request.document_url);
  std::size_t redirects = 0;

  for (;;) {
    MORVA_TRY_ASSIGN(const FetchOrigin target_origin, http_fetch_origin(request.target_url));
    const bool cross_origin = !(target_origin == request.document_origin);
    if (cross_origin && request.mode == FetchMode::SameOrigin) {
      return base::fail("redirect crossed a same-origin fetch boundary");
    }
    // Repeated on every hop, because a redirect can name a host in another address space. The
    // addresses found here go on to both the preflight and the client.
    MORVA_TRY_ASSIGN(const GuardedTarget target,
                     guard_fetch_target(request.target_url.href(), document_space, network.resolver));
    if (request.document_url.scheme() == "https" && request.target_url.scheme() == "http" &&
        target.space != AddressSpace::Local) {
      return base::fail("secure document fetch was redirected to insecure HTTP");
    }
    const bool send_credentials = request.credentials == CredentialsMode::Include ||
                                  (request.credentials == CredentialsMode::SameOrigin && !cross_origin);
    // A copy for this hop alone: the token and the "origin" header added below must not be carried
    // into the next one.
    std::map<std::string, std::string> hop_headers = request.headers;

    // A bearer token is a credential: the hop then counts as credentialed for CORS, so a cross-origin target
    // must name the document origin (not "*") and allow credentials.
    CredentialsMode cors_credentials = request.credentials;
    if (page_fetch && !contains_ignoring_case(hop_headers, "authorization")) {
      if (std::optional<std::string> token = bearer_token_for(request, target_origin)) {
        hop_headers.insert_or_assign("authorization", "Bearer " + *token);
        cors_credentials = CredentialsMode::Include;
      }
    }

    const bool cors = cross_origin && request.mode == FetchMode::Cors;
    if (cors) {
      // Collected after the token was added, so its header is examined too, and before "origin" is
      // added, so that one is not.
      std::vector<std::string> unsafe = cors_unsafe_header_names(hop_headers);
      if (!is_cors_safelisted_method(request.method) || !unsafe.empty()) {
        MORVA_TRY(cors_preflight(PreflightRequest{.document_origin = request.document_origin.serialization,
                                                  .target_origin = target_origin.serialization,
                                                  .target_url = request.target_url.href(),
                                                  .method = request.method,
                                                  .unsafe_header_names = std::move(unsafe),
                                                  .credentials = cors_credentials,
                                                  .target_space = target.space,
                                                  .addresses = target.addresses},
                                 remaining_budget(start, budget_secs)));
      }
      hop_headers.insert_or_assign("origin", request.document_origin.serialization);
    }

    // Read again because a preflight may have used up time since the hop began.
    const std::chrono::nanoseconds remaining = remaining_budget(start, budget_secs);
    if (remaining.count() <= 0) return base::fail("browser fetch exceeded its time budget");
    MORVA_TRY_ASSIGN(const auto client,
                     pinned_fetch_client(request.target_url.href(), target.addresses, send_credentials, remaining));

    // Rounded up because `HttpClient::send` takes a time-out of zero as "none given": 0.4 ms left
    // becomes 1 ms, not 0.
    HttpRequest outgoing{.url = request.target_url.href(),
                         .timeout = std::chrono::ceil<std::chrono::milliseconds>(remaining),
                         .max_body_bytes = kMaxBridgeResponseBytes,
                         .method = request.method,
                         .body = request.body};
    for (const auto& [name, value] : hop_headers) {
      if (!is_http_token(name)) return base::fail("fetch header name is invalid");
      if (!is_valid_header_value(value)) return base::fail("fetch header value is invalid");
      outgoing.headers.emplace_back(name, value);
    }
    const auto response = client->send(outgoing);
    if (!response) return base::fail("browser fetch transport failed");
    // Done before the CORS check and the redirect test, so cookies are also taken from redirects
    // and from responses the page may not read.
    if (send_credentials) (void)persist_cookie(response->headers, request.target_url.href());
    if (cors) MORVA_TRY(check_cors_response(response->headers, request.document_origin.serialization, cors_credentials));

    if (!is_redirect_status(response->status)) {
      return final_answer(*response, cross_origin, request.mode, cors_credentials);
    }
    // Counts redirects already followed: ten are followed and an eleventh fails, so at most 11
    // requests go out besides preflights.
    if (redirects == kMaxBridgeRedirects) return base::fail("browser fetch exceeded its redirect limit");
    const std::optional<std::string_view> location = response->header("location");
    if (!location || !is_visible_ascii(*location)) return base::fail("redirect response omitted a valid Location");
    base::Result<base::Url> next = base::Url::parse(*location, &request.target_url);
    if (!next) return base::fail("redirect Location is invalid");
    if (next->scheme() != "http" && next->scheme() != "https") {
      return base::fail("redirect target is not a safe HTTP(S) URL");
    }
    MORVA_TRY_ASSIGN(const FetchOrigin next_origin, http_fetch_origin(*next));
    // Compared with the hop just answered, not with the document. Clearing `page_fetch` lasts for
    // the rest of the chain, so a later return to a listed origin gets no token either.
    if (!(next_origin == target_origin)) {
      // Credentials the script set for one origin never travel to another, nor does the app's token.
      erase_ignoring_case(request.headers, "authorization");
      erase_ignoring_case(request.headers, "proxy-authorization");
      page_fetch = false;
    }
    // A PUT answered with 302 keeps its method and body, a POST becomes a GET; 307 and 308 change
    // nothing.
    const bool to_get = (response->status == 303 && request.method != "GET" && request.method != "HEAD") ||
                        ((response->status == 301 || response->status == 302) && request.method == "POST");
    if (to_get) {
      request.method = "GET";
      request.body.reset();
      // These describe the body that was just dropped.
      for (std::string_view name : {"content-encoding", "content-language", "content-location", "content-type"}) {
        erase_ignoring_case(request.headers, name);
      }
    }
    ++redirects;
    request.target_url = std::move(*next);
  }
}

}  // namespace morva::net
